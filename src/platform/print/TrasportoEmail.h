#pragma once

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
    QStringList Destinatari;
    QString RispondiA;
    QString Oggetto;
    QString Testo;
    QString Allegato;  // path of the PDF
    bool Notifica = false;
};

enum class EsitoEmail { Inviata, AutenticazioneRifiutata, Errore };

// Sends the e-mail of a PDF. The real one speaks SMTP through libcurl.
class TrasportoEmail {
public:
    virtual ~TrasportoEmail() = default;
    virtual EsitoEmail Invia(const MessaggioEmail& m, QString& errore) = 0;
};

class TrasportoCurl : public TrasportoEmail {
public:
    // A CA file to trust besides the system store ("" = the system store only).
    QString Ca;
    EsitoEmail Invia(const MessaggioEmail& m, QString& errore) override;
    // The message as it goes on the wire (headers without CR/LF smuggled in, base64 body). An
    // attachment that is not a regular file readable whole (64 MiB at most) gives no message:
    // empty, with the reason in `errore`.
    static QByteArray Componi(const MessaggioEmail& m, const QByteArray& confine, QString* errore = nullptr);
    // "Name <address>" → address; "" when the text holds no plain address.
    static QString Indirizzo(const QString& testo);
};

} // namespace stampa
