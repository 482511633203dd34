#pragma once

// A small SMTP server on loopback that speaks TLS (STARTTLS or implicit) with a certificate made
// for the test by openssl, and keeps what it received.

#include "support/CertificatoProva.h"
#include "support/TestKit.h"

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>

class QSslSocket;

namespace testkit {

enum class Tls { StartTls, Implicita, Nessuna };

using Certificato = CertificatoProva;

// Serves one SMTP session at a time on the test's thread; records the commands it got and every
// message whole.
class ServerSmtpProva : public QTcpServer {
public:
    ServerSmtpProva(Tls tls, const Certificato& certificato);
    QStringList comandi;     // the first 8 characters of each command
    QByteArray dati;         // every message's text, one after the other
    QList<QByteArray> messaggi;  // each message's text, without the closing "."
    bool cifrato = false;    // AUTH arrived over TLS
    QStringList rifiuta;     // recipients answered 550
    QStringList accettati;   // recipients answered 250
    // A command answered thus instead, by its verb ("MAIL" -> "550 5.7.1 mittente non ammesso").
    QHash<QByteArray, QByteArray> risposte;

protected:
    void incomingConnection(qintptr descrittore) override;

private:
    void leggi(QSslSocket* s, bool& inDati);

    Tls tls_;
    QSslConfiguration conf_;
    bool attesaCredenziali_ = false;
    QByteArray corrente_;
};

// The attachment of a message as the mail standard writes it: its file name and its bytes
// decoded from base64; empty when the message has none of that type.
struct Allegato {
    QString nome;
    QByteArray byte;
};
Allegato AllegatoDi(const QByteArray& messaggio, const QByteArray& tipo = "application/pdf");

} // namespace testkit
