#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace testkit {

// A window that waits for its user while a level of the transaction is open holds what the level
// wrote (a company file's write lock, the rows on the server) for as long as it shows. From the
// call on, every modal window of the program that waits for its user (a form shown modally, the
// message window, MsgBox, InputBox, a file chooser; not the wait for the database server) fails
// the running test when it shows while a level is open, unless its whole text is one of the
// exceptions src/common/README.md names. Its text: a message's own, a file chooser's or an
// InputBox's title, a form's caption (with or without the company's name that forms add).
// Installed once by the tests' main.
void VigilaDomandeInTransazione();

// The exceptions as the README names them, each a window's whole text. Empty with `errore` set
// when the README cannot be read, when its list is missing or empty, or when a line of the list is
// not an exception written "- `text`: why" (a list written with another bullet would otherwise
// empty itself without a word).
QStringList DomandeAmmesseInTransazione(QString* errore = nullptr);
// The same read from `testoReadme`, the text of such a README. With `testiDelProgramma`, also
// refused when an exception is none of those texts: a part of one, a pattern.
QStringList DomandeAmmesseInTransazione(const QString& testoReadme, QString* errore,
                                        const QSet<QString>* testiDelProgramma = nullptr);

// The texts that the string literals of a C++ source spell: escapes read, adjacent literals
// joined, comments and character literals passed over.
QStringList TestiLetterali(const QByteArray& sorgente);
// Those of every .h and .cpp of the program's src/; empty when src/ cannot be read.
QSet<QString> TestiDelProgramma();

} // namespace testkit
