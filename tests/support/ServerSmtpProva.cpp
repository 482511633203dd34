/*
 * Plays an SMTP server on the loopback interface and records what a mail client sends, so that a
 * test can inspect it. Each connection gets a socket whose incoming data goes to leggi(), which
 * switches between command lines and message text. Whether a connection is inside DATA is its own
 * state, while the records, the pending message and the wait for credentials are shared by all
 * connections. A separate function takes an attachment back out of a received message.
 */
#include "support/ServerSmtpProva.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <gtest/gtest.h>
#include <memory>

namespace testkit {

// Port 0 lets the system choose a free one; the test reads it back from the server.
ServerSmtpProva::ServerSmtpProva(Tls tls, const Certificato& c) : tls_(tls)
{
    conf_ = c.configurazioneServer();
    listen(QHostAddress::LocalHost, 0);
}

void ServerSmtpProva::incomingConnection(qintptr descrittore)
{
    auto* s = new QSslSocket(this);
    s->setSocketDescriptor(descrittore);
    s->setSslConfiguration(conf_);
    // Shared with the lambda below, so the flag lives as long as that socket's connection.
    auto dati = std::make_shared<bool>(false);
    connect(s, &QSslSocket::readyRead, s, [this, s, dati] { leggi(s, *dati); });
    connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    // With implicit TLS the greeting must wait for the handshake; otherwise the client expects it
    // at once, in clear.
    if (tls_ == Tls::Implicita) {
        connect(s, &QSslSocket::encrypted, s, [s] { s->write("220 prova ESMTP\r\n"); });
        s->startServerEncryption();
    } else {
        s->write("220 prova ESMTP\r\n");
    }
}

void ServerSmtpProva::leggi(QSslSocket* s, bool& inDati)
{
    // One signal may bring several lines or half of one: commands wait for a full line, message
    // text is taken as it comes.
    while (inDati ? s->bytesAvailable() > 0 : s->canReadLine()) {
        if (inDati) {
            const QByteArray parte = s->readAll();
            dati += parte;
            corrente_ += parte;
            // Tested on the accumulated text, since the end mark may arrive split in two. Removing
            // 3 bytes drops ".\r\n" and leaves the message's last line end.
            if (corrente_.endsWith("\r\n.\r\n")) {
                inDati = false;
                corrente_.chop(3);
                messaggi << corrente_;
                corrente_.clear();
                s->write("250 accettato\r\n");
            }
            continue;
        }
        const QByteArray riga = s->readLine().trimmed();
        // Eight characters are enough to tell the commands apart: "RCPT TO:<x>" is recorded as
        // "RCPT TO:".
        comandi << QString::fromLatin1(riga.left(8));
        const QByteArray verbo = riga.split(' ').constFirst().toUpper();
        // A reply set by the test replaces the normal handling, side effects included: one for
        // DATA leaves the server reading commands. A credentials line is never taken for a verb.
        if (!attesaCredenziali_ && risposte.contains(verbo)) {
            s->write(risposte.value(verbo) + "\r\n");
            continue;
        }
        if (attesaCredenziali_) {
            attesaCredenziali_ = false;
            s->write("235 2.7.0 OK\r\n");
        } else if (riga == "AUTH PLAIN") {
            cifrato = s->isEncrypted();
            attesaCredenziali_ = true;
            s->write("334 \r\n");
        } else if (riga.startsWith("EHLO")) {
            // Offered only until the connection is encrypted, so the EHLO repeated after the
            // handshake no longer lists it.
            const bool offreTls = tls_ == Tls::StartTls && !s->isEncrypted();
            s->write(offreTls ? "250-prova\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n" : "250-prova\r\n250 AUTH PLAIN\r\n");
        } else if (riga == "STARTTLS" && tls_ == Tls::StartTls) {
            s->write("220 avanti\r\n");
            // The clear-text reply must leave before the handshake starts, as the client waits for
            // it.
            s->flush();
            s->startServerEncryption();
        } else if (riga.startsWith("RCPT TO:")) {
            const QString chi = QString::fromLatin1(riga.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            if (rifiuta.contains(chi)) {
                s->write("550 5.1.1 casella inesistente\r\n");
            } else {
                accettati << chi;
                s->write("250 OK\r\n");
            }
        } else if (riga.startsWith("AUTH")) {
            cifrato = s->isEncrypted();
            s->write("235 2.7.0 OK\r\n");
        } else if (riga.startsWith("DATA")) {
            inDati = true;
            s->write("354 avanti\r\n");
        } else if (riga.startsWith("QUIT")) {
            s->write("221 ciao\r\n");
            s->disconnectFromHost();
        } else {
            s->write("250 OK\r\n");
        }
    }
}

// Finds the first part of type `tipo`; an absent one gives an empty result. The file name is
// searched only from Content-Type to the blank line.
Allegato AllegatoDi(const QByteArray& messaggio, const QByteArray& tipo)
{
    // The part's header ends at its first blank line; its base64 body at the next boundary.
    const qsizetype inizio = messaggio.indexOf("Content-Type: " + tipo);
    if (inizio < 0)
        return {};
    const qsizetype corpo = messaggio.indexOf("\r\n\r\n", inizio);
    if (corpo < 0)
        return {};
    const QByteArray intestazione = messaggio.mid(inizio, corpo - inizio);
    qsizetype fine = messaggio.indexOf("\r\n--", corpo + 4);
    if (fine < 0)
        fine = messaggio.size();
    Allegato a;
    static const QRegularExpression nome(QStringLiteral("filename=\"([^\"]*)\""));
    a.nome = nome.match(QString::fromLatin1(intestazione)).captured(1);
    // With the blank line at 100 and the boundary at 180, the body starts at 104 and is 76 bytes
    // long.
    a.byte = QByteArray::fromBase64(messaggio.mid(corpo + 4, fine - corpo - 4).replace("\r\n", ""));
    return a;
}

} // namespace testkit
