#pragma once

#include "platform/hub/ServizioHubBase.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

namespace hub {

class CicloCurl;

// The Hub client over HTTP(S), through libcurl. Each call waits in a nested event loop that
// keeps painting and serving timers and other windows; forms guard their own re-entry. Plain
// http is accepted only towards this machine (the stand-in Hub); TLS is always verified
// against the system's certificates, redirects are never followed, and the proxy is the one
// Qt's network layer would use for the address (none towards this machine).
//
// An answer is read as it arrives (unpacked, when the Hub compresses it) into room that grows with
// it, and refused once past protocollo::MassimoRisposta, so a Hub that sends without end costs no
// more memory than that; memory that cannot be had (for the request, the answer or its reading)
// ends the call as refused, never the program. A call ends when nothing moves for the inactivity
// timeout, and in any case at its deadline (a logout's is a few seconds). A client deleted while
// calls of its own wait (by what ran meanwhile) stops them: each answers "Operazione interrotta".
class ClientHubHttp : public ServizioHubBase {
public:
    explicit ClientHubHttp(const QString& indirizzo);
    ~ClientHubHttp() override;

    void Interrompi(const void* proprietario) override;
    bool InCorso() const override { return !inCorso_.isEmpty(); }

    // Inactivity timeout of one call (60 s by default): nothing sent or received for so long.
    void ImpostaTimeout(int millisecondi) { timeoutMs_ = millisecondi; }
    // Deadline of one call, from its start to the last byte of the answer (10 minutes by
    // default); 0 or less for none.
    void ImpostaTempoMassimo(int millisecondi) { tempoMassimoMs_ = millisecondi; }
    static constexpr int TempoMassimoPredefinito = 10 * 60 * 1000;
    // Deadline of a logout (Disconnetti), whatever the one of the other calls.
    static constexpr int TempoMassimoUscita = 3000;

    // For tests: called inside curl's write callback with the room the answer is about to grow
    // to, before it grows; what it throws stands for the growth's own failure (std::bad_alloc).
    // An empty function removes it. Window thread only, as the calls.
    static void SostituisciPrimaDellaCrescita(std::function<void(qint64)> prima);

protected:
    HubRisposta Chiama(const QString& operazione, const std::optional<QString>& token,
                       const QVariantList& argomenti) override;

private:
    struct Chiamata;
    HubRisposta chiama(const QString& operazione, const std::optional<QString>& token, const QVariantList& argomenti,
                       bool& inviata);
    static HubRisposta fallimento(const std::optional<QString>& token, const QString& testo);
    HubRisposta esito(Chiamata& c, const std::optional<QString>& token) const;
    void interrompi(const std::function<bool(const void*)>& scelta);

    QUrl indirizzo_;
    std::unique_ptr<CicloCurl> ciclo_;
    QList<Chiamata*> inCorso_;
    int timeoutMs_ = 60000;
    int tempoMassimoMs_ = TempoMassimoPredefinito;
};

} // namespace hub
