#pragma once

#include "platform/hub/ServizioHubBase.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace hub {

// The Hub client over HTTP(S). Each call waits in a nested event loop that keeps painting
// and serving timers and other windows; forms guard their own re-entry. Plain http is
// accepted only towards this machine (the stand-in Hub).
class ClientHubHttp : public ServizioHubBase {
public:
    explicit ClientHubHttp(const QString& indirizzo);
    ~ClientHubHttp() override;

    void Interrompi(const void* proprietario) override;
    bool InCorso() const override { return !inCorso_.isEmpty(); }

    // Inactivity timeout of one call (60 s by default).
    void ImpostaTimeout(int millisecondi) { timeoutMs_ = millisecondi; }

protected:
    HubRisposta Chiama(const QString& operazione, const std::optional<QString>& token,
                       const QVariantList& argomenti) override;

private:
    HubRisposta fallimento(const std::optional<QString>& token, const QString& testo) const;

    QUrl indirizzo_;
    QNetworkAccessManager rete_;
    struct InCorsoDi {
        QPointer<QNetworkReply> risposta;
        const void* proprietario;
    };
    void interrompi(const std::function<bool(const void*)>& scelta);

    QList<InCorsoDi> inCorso_;
    int timeoutMs_ = 60000;
};

} // namespace hub
