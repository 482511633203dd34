/*
 * Makes a throwaway certificate and key by running openssl once in the constructor, then turns the
 * two files into a server's TLS configuration. An empty cert path is the mark of failure that
 * pronto() reads, so tests ask it before using the configuration.
 */
#include "support/CertificatoProva.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <gtest/gtest.h>

namespace testkit {

CertificatoProva::CertificatoProva(const CartellaTemp& cartella)
{
    cert = cartella.file(QStringLiteral("prova.pem"));
    chiave = cartella.file(QStringLiteral("prova.key"));
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                                        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                        QStringLiteral("-keyout"), chiave, QStringLiteral("-out"), cert});
    // Only cert is cleared; chiave keeps its path even though the key may not exist.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        cert.clear();
}

bool CertificatoProva::pronto() const
{
    if (!cert.isEmpty())
        return true;
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        ADD_FAILURE() << "openssl non disponibile: serve per il certificato del server di prova";
    return false;
}

QSslConfiguration CertificatoProva::configurazioneServer() const
{
    QSslConfiguration conf;
    QFile fc(cert), fk(chiave);
    // Both files must open before anything is set, so a certificate never goes in without its key.
    if (fc.open(QIODevice::ReadOnly) && fk.open(QIODevice::ReadOnly)) {
        conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(fc.readAll()));
        conf.setPrivateKey(QSslKey(fk.readAll(), QSsl::Rsa));
        // The server asks no certificate of its clients.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    return conf;
}

} // namespace testkit
