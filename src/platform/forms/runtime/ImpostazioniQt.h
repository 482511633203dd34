#pragma once

namespace forms {

// Points Qt's own settings of the process (what its file dialogs remember: the last folder, the
// history, the sidebar) at an empty folder of the run's own, so that the settings file that every
// Qt program of the user shares is neither read nor written: the folder saved there may be a
// database's, and the user's other programs keep what they saved. Once at start, after the
// QApplication is made and before any dialog; later calls do nothing. False when the folder
// cannot be made: the file dialogs then refuse to open (75, see CommonDialog).
bool IsolaImpostazioniQt();

// True once IsolaImpostazioniQt has succeeded in this process.
bool ImpostazioniQtIsolate();

} // namespace forms
