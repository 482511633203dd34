#pragma once

#include <QStringList>

namespace testkit {

// A question shown while a level of the transaction is open holds what the level wrote (a company
// file's write lock) for as long as it shows. From the call on, a message box of the program (its
// message window, MsgBox, InputBox, a file chooser) that shows while a level is open fails the
// running test, unless its text starts as one of the exceptions src/common/README.md names.
// Installed once by the tests' main.
void VigilaDomandeInTransazione();

// The exceptions as the README names them (patterns, each matched at the start of the text); empty
// with `errore` set when the README cannot be read.
QStringList DomandeAmmesseInTransazione(QString* errore = nullptr);

} // namespace testkit
