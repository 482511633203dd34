#pragma once

#include "support/TestKit.h"

#include <QSslConfiguration>
#include <QString>

namespace testkit {

// A self-signed certificate for 127.0.0.1 made now by openssl, in `cartella`; "" paths when
// openssl is missing (the test then skips, or fails under CI).
struct CertificatoProva {
    QString cert, chiave;
    explicit CertificatoProva(const CartellaTemp& cartella);
    // False when there is no certificate, and then under CI=true a failure with the reason:
    // SetUp skips the test on false.
    bool pronto() const;
    // A server's TLS set-up with this certificate and its key (the default one when missing).
    QSslConfiguration configurazioneServer() const;
};

} // namespace testkit
