#pragma once

namespace forms {

// Makes Italian the application's default locale, so that Qt's own dialogs write dates and
// file types in Italian whatever the process locale, and installs Qt's Italian translations
// (qtbase_it) with the few texts of its file dialog that they lack. Once per run; false when
// the translation files are missing (Qt's texts then stay in English). The program's own
// figures and dates never depend on the locale: they are written with explicit Italian rules.
bool CaricaTraduzioniQt();

} // namespace forms
