#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace stampa {

// One e-mail carrying a PDF.
struct MessaggioEmail {
    QString Server;  // host[:port]
    int Porta = 0;   // 0 = from the server text, else 25 (465 with Ssl)
    bool Ssl = false;
    QString Login;
    QString Password;
    QString Mittente;  // "Name <address>" or an address
    // Address lists as the mail standard writes them (IndirizziEmail.h): "," or ";" between addresses.
    QStringList Destinatari;
    QString RispondiA;
    QString Oggetto;
    QString Testo;
    QString Allegato;  // path of the PDF
    bool Notifica = false;
    QDateTime Data;  // the message's date; not valid = when it is composed
};

enum class EsitoEmail { Inviata, AutenticazioneRifiutata, Errore };

// An address the server refused while it took the others, with its answer.
struct DestinatarioRifiutato {
    QString indirizzo;
    QString risposta;
};

// What became of one sending. Inviata: the server took the message for `accettati`, and refused
// `rifiutati` (who never get it). Otherwise nobody got it, and `errore` says why.
struct RisultatoEmail {
    EsitoEmail esito = EsitoEmail::Errore;
    QString errore;
    QStringList accettati;
    QList<DestinatarioRifiutato> rifiutati;

    // The refused addresses, joined by "; " for a message.
    QString IndirizziRifiutati() const;
};

// Sends the e-mail of a PDF. The real one speaks SMTP through libcurl.
class TrasportoEmail {
public:
    virtual ~TrasportoEmail() = default;
    virtual RisultatoEmail Invia(const MessaggioEmail& m) = 0;
};

class TrasportoCurl : public TrasportoEmail {
public:
    // A CA file to trust besides the system store ("" = the system store only).
    QString Ca;
    // A recipient, sender or reply-to address that a mail server would not take refuses the
    // whole message before any connection; the server's refusal of some recipients does not stop
    // the others.
    RisultatoEmail Invia(const MessaggioEmail& m) override;
    // The message as it goes on the wire: folded header lines of at most 76 characters, texts
    // with accented letters in encoded words of at most 75, the date with its numeric offset,
    // a base64 body. No message (empty, with the reason in `errore`) when an address cannot be
    // sent (it is named) or the attachment is not a regular file readable whole (64 MiB at most).
    static QByteArray Componi(const MessaggioEmail& m, const QByteArray& confine, QString* errore = nullptr);
};

} // namespace stampa
