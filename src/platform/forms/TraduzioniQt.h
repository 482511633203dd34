#pragma once

namespace forms {

// Installs Qt's own Italian translations (qtbase_it) on the application, so that Qt's dialogs
// and standard buttons speak Italian whatever the process locale. Once per run; false when the
// translation files are missing (Qt's texts then stay in English).
bool CaricaTraduzioniQt();

} // namespace forms
