#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace stampa {

// One address of an e-mail: the display name and the mailbox.
struct IndirizzoEmail {
    QString nome;     // "" when none was written
    QString casella;  // local@domain in ASCII; a domain with accented letters in its encoded (IDNA) form
};

// The addresses of a list as the mail standard writes them: separated by "," (and by ";", as
// users of mail programs type them) outside quotes, comments and angle brackets; each either a
// bare address or a display name, quoted or not, with the address in angle brackets. A piece
// that is not an address a mail server takes (no "@", a group, a local part that is quoted or
// has accented letters, which servers without SMTPUTF8 refuse, a domain that is not a host
// name) goes to `nonValidi` as written; empty pieces between separators are no address.
struct ElencoIndirizzi {
    QList<IndirizzoEmail> indirizzi;
    QStringList nonValidi;
};

ElencoIndirizzi LeggiIndirizzi(const QString& testo);

} // namespace stampa
