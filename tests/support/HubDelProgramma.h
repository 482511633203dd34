#pragma once

// The program's Hub service pointed at the stand-in Hub of the test. Only for tests that link
// the program's Hub code.
#include "DemoHub.h"
#include "ModelloHub.h"
#include "hub/WebService.h"
#include "platform/hub/ClientHubHttp.h"
#include "shell/ImpostazioniAvvio.h"
#include "support/HubLocale.h"

namespace testkit {

// The program's settings for the stand-in's account.
inline void ImpostaAccountHub()
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    imp.gsHubLogin = HubLocale::Utente;
    imp.gsHubPwd = HubLocale::Password;
    imp.gsHubAzie = QStringLiteral("001");
    imp.gbHubAttivo = true;
}

// The stand-in's account gets the test password (and the demo documents with `demo`); the
// program's sessions start afresh and each call goes to the stand-in over HTTP; the program's
// settings carry the account, installation "001", the Hub switched on.
inline void UsaHubLocale(HubLocale& hub, bool demo = false)
{
    if (demo)
        hublocale::SeminaDemo(hub.modello(), HubLocale::Utente);
    hub.modello().ImpostaPassword(HubLocale::Utente, HubLocale::Password);
    WebService::Azzera();
    const QString indirizzo = hub.indirizzo();
    WebService::ImpostaFabbricaServizio([indirizzo] { return std::make_unique<hub::ClientHubHttp>(indirizzo); });
    ImpostaAccountHub();
}

// Puts the program's Hub service back as it was before the test.
inline void LasciaHub()
{
    WebService::Azzera();
    WebService::ImpostaFabbricaServizio(nullptr);
}

} // namespace testkit
