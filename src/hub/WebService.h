#pragma once

#include "platform/hub/HubServizio.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The one Hub session of the run, shared by every form that uses the Hub: a use counter,
// the current answer whose token every next call passes, a re-login when an answer reports
// an expired session, and the company's Hub id cached in the menu's parameter store.
namespace WebService {

using FabbricaServizio = std::function<std::unique_ptr<hub::HubServizio>()>;

// How ggHubServizio is made on first use: the start-up installs the HTTP client on the Hub
// address; a test installs a fake or a client on the stand-in Hub.
void ImpostaFabbricaServizio(FabbricaServizio fabbrica);
// ggHubServizio: created on first use, one for the whole run.
hub::HubServizio& ggHubServizio();
// ggHubRisposta: the current answer; absent until the first call.
std::optional<hub::HubRisposta>& ggHubRisposta();
// giHubSessioni: users of the session; 0 = none open.
std::int16_t& giHubSessioni();
// The token of the current answer ("" before the first call).
QString TokenCorrente();

// 0 = the session is available; the login's status when refused; -1 after a run-time error.
vb::Variant ApriSessioneHub();
// 0 when nothing was closed; the logout's status when the last use was released; -1 on error.
vb::Variant ChiudiSessioneHub();
// Makes `risposta` the current answer, or logs in again when it reports 100.
void VerificaSessioneHub(hub::HubRisposta& risposta);
// The company's Hub id ("" when not available); never shows a message.
QString LeggiIdHubAzienda();

// The one way the program calls a Hub operation: with the current token, through the session
// check; an expired session is logged into again and the operation repeated once. The caller
// then reads ggHubRisposta().
using OperazioneHub = std::function<hub::HubRisposta(hub::HubServizio&, const QString& token)>;
void EseguiHub(const OperazioneHub& operazione);

// Forgets the service, the answer and the counter (the tests' fresh run).
void Azzera();

} // namespace WebService
