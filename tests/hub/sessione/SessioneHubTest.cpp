/*
 * Checks the shared hub session kept by WebService: counted opens and closes, a new login when the
 * hub answers that the session has expired, and the reading of the company's hub id. A fake
 * service stands in for the hub. Accoda queues an answer for a named call, and calls with nothing
 * queued succeed, each accepted login giving the next token, T1, T2 and so on. WebService, the
 * start-up settings and the menu pointer are global state, so the fixture sets them before each
 * test and resets them after it. A last test covers the descriptions of the document states.
 */
#include "hub/DescrizioniStati.h"
#include "hub/WebService.h"
#include "platform/hub/HubServizioFinto.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <gtest/gtest.h>

namespace {

using hub::HubRisposta;
using hub::HubServizioFinto;

// Builds a hub answer. In these tests 0 is success, 100 an expired session, and other codes a
// refusal.
HubRisposta stato(int codice, const QString& testo = {}, const QString& token = {})
{
    HubRisposta r;
    r.CodiceStato = codice;
    r.DescrizioneErrore = testo;
    r.Token = token;
    return r;
}

class SessioneHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session count and the last answer are static and would otherwise carry over from an
        // earlier test in the same process.
        WebService::Azzera();
        auto f = std::make_unique<HubServizioFinto>();
        // The plain pointer is taken before ownership moves away, so that the tests can still
        // queue answers and look at the recorded calls.
        finto = f.get();
        // A lambda that owned the unique_ptr directly could not be copied, which a std::function
        // requires. The shared_ptr around it makes the lambda copyable.
        auto consegna = std::make_shared<std::unique_ptr<HubServizioFinto>>(std::move(f));
        // The fake can be handed out once; a second call of the factory would return null. The
        // tests therefore depend on one service being kept from first use to the end.
        WebService::ImpostaFabbricaServizio([consegna] { return std::move(*consegna); });
        ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        imp.gsHubLogin = QStringLiteral("mario");
        imp.gsHubPwd = QStringLiteral("segreta");
        imp.gsHubAzie = QStringLiteral("001");
        imp.gbHubAttivo = true;
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        ggMenuClient = &menu;
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
    }
    void TearDown() override
    {
        WebService::Azzera();
        WebService::ImpostaFabbricaServizio(nullptr);
        // Assigning a fresh object puts the fields set in SetUp, and those changed by a test, back
        // to their defaults.
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        ggMenuClient = nullptr;
    }

    // Not owned: the service belongs to WebService once the factory has been called.
    HubServizioFinto* finto = nullptr;
    menu::MenuClientFinto menu;
};

// Two forms open the session, but only the first open logs in and only the last close logs out.
// The count goes 1, 2, 1, 0.
TEST_F(SessioneHub, DueFormUnSoloAccessoEUscitaDallUltima)
{
    EXPECT_EQ(WebService::ApriSessioneHub().toLong(), 0);
    EXPECT_EQ(WebService::ApriSessioneHub().toLong(), 0);
    EXPECT_EQ(finto->Accessi(), 1);
    ASSERT_EQ(finto->ChiamateDi(QStringLiteral("Accedi")).size(), 1);
    const auto accesso = finto->ChiamateDi(QStringLiteral("Accedi")).first();
    EXPECT_EQ(accesso.argomenti.value(0).toString(), QStringLiteral("mario"));
    // The recorded call holds a mask in place of the password; the value really passed is checked
    // through UltimaPassword.
    EXPECT_EQ(accesso.argomenti.value(1).toString(), QStringLiteral("***"));
    EXPECT_EQ(accesso.argomenti.value(2).toString(), QStringLiteral("001"));
    EXPECT_EQ(finto->UltimaPassword(), QStringLiteral("segreta"));
    EXPECT_EQ(WebService::giHubSessioni(), 2);

    EXPECT_EQ(WebService::ChiudiSessioneHub().toLong(), 0);
    EXPECT_EQ(finto->Uscite(), 0);
    EXPECT_EQ(WebService::ChiudiSessioneHub().toLong(), 0);
    EXPECT_EQ(finto->Uscite(), 1);
    EXPECT_EQ(finto->ChiamateDi(QStringLiteral("Disconnetti")).first().token, QStringLiteral("T1"));
    // More closes than opens: no second logout, the counter stays at 0.
    EXPECT_EQ(WebService::ChiudiSessioneHub().toLong(), 0);
    EXPECT_EQ(finto->Uscite(), 1);
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

// A refused login doesn't count as an open session, and its answer stays in ggHubRisposta so that
// the caller can show the reason.
TEST_F(SessioneHub, AccessoRifiutatoLasciaLaRispostaDiAccesso)
{
    finto->Accoda(QStringLiteral("Accedi"), stato(1, QStringLiteral("Credenziali non valide")));
    EXPECT_EQ(WebService::ApriSessioneHub().toLong(), 1);
    EXPECT_EQ(WebService::giHubSessioni(), 0);
    ASSERT_TRUE(WebService::ggHubRisposta());
    EXPECT_EQ(WebService::ggHubRisposta()->DescrizioneErrore, QStringLiteral("Credenziali non valide"));
}

TEST_F(SessioneHub, SessioneScadutaRiaccessoRiuscitoOFallito)
{
    ASSERT_EQ(WebService::ApriSessioneHub().toLong(), 0);
    HubRisposta scaduta = stato(100, QStringLiteral("Sessione scaduta"), QStringLiteral("T1"));
    // Given a 100 answer, this logs in again. The count stays at 1 because the session is renewed,
    // not opened a second time, and the stored answer is now that of the new login, with T2.
    WebService::VerificaSessioneHub(scaduta);
    EXPECT_EQ(WebService::giHubSessioni(), 1);
    EXPECT_EQ(WebService::ggHubRisposta()->CodiceStato, 0);
    EXPECT_EQ(WebService::ggHubRisposta()->Token, QStringLiteral("T2"));

    finto->Accoda(QStringLiteral("Accedi"), stato(1, QStringLiteral("Credenziali non valide")));
    HubRisposta ancora = stato(100, QStringLiteral("Sessione scaduta"), QStringLiteral("T2"));
    WebService::VerificaSessioneHub(ancora);
    // When the new login is refused, the session counts as closed. The stored answer keeps code
    // 100, not the 1 of the refused login.
    EXPECT_EQ(WebService::giHubSessioni(), 0);
    EXPECT_EQ(WebService::ggHubRisposta()->CodiceStato, 100);
}

TEST_F(SessioneHub, EseguiHubRipeteUnaVoltaDopoIlRiaccesso)
{
    ASSERT_EQ(WebService::ApriSessioneHub().toLong(), 0);
    // Expired once: repeated with the new token.
    finto->Accoda(QStringLiteral("LeggiAccount"), stato(100));
    // The operation receives the token as an argument instead of capturing it, so that the repeat
    // can run with the new one.
    const auto leggi = [](hub::HubServizio& s, const QString& token) { return s.LeggiAccount(token); };
    WebService::EseguiHub(leggi);
    auto chiamate = finto->ChiamateDi(QStringLiteral("LeggiAccount"));
    ASSERT_EQ(chiamate.size(), 2);
    EXPECT_EQ(chiamate[0].token, QStringLiteral("T1"));
    EXPECT_EQ(chiamate[1].token, QStringLiteral("T2"));
    EXPECT_EQ(WebService::ggHubRisposta()->CodiceStato, 0);

    // Expired twice: reported as not carried out, with the newest session.
    finto->Accoda(QStringLiteral("LeggiAccount"), stato(100));
    // Traced: the call with T2 expires, a login gives T3, the repeat expires too, and another
    // login gives T4. There is no third attempt, so the total of calls goes from 2 to 4, and the
    // session stays open for the next operation.
    finto->Accoda(QStringLiteral("LeggiAccount"), stato(100));
    WebService::EseguiHub(leggi);
    EXPECT_EQ(finto->ChiamateDi(QStringLiteral("LeggiAccount")).size(), 4);
    EXPECT_EQ(WebService::ggHubRisposta()->CodiceStato, 100);
    EXPECT_EQ(WebService::ggHubRisposta()->DescrizioneErrore,
              QStringLiteral("Sessione dell'Hub scaduta: operazione non eseguita"));
    EXPECT_EQ(WebService::ggHubRisposta()->Token, QStringLiteral("T4"));
    EXPECT_EQ(WebService::giHubSessioni(), 1);

    // Expired and the new login refused: not repeated, the 100 answer stays for the caller.
    finto->Accoda(QStringLiteral("LeggiAccount"), stato(100, QStringLiteral("Sessione scaduta")));
    finto->Accoda(QStringLiteral("Accedi"), stato(1, QStringLiteral("Credenziali non valide")));
    WebService::EseguiHub(leggi);
    // Just one more call, 4 + 1: without a new session there is nothing to repeat with.
    EXPECT_EQ(finto->ChiamateDi(QStringLiteral("LeggiAccount")).size(), 5);
    EXPECT_EQ(WebService::ggHubRisposta()->CodiceStato, 100);
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

TEST_F(SessioneHub, IdHubAzienda)
{
    HubRisposta azienda;
    azienda.TestoRisposta = QStringLiteral("<?xml version=\"1.0\"?><azienda><id>HUB-7</id><progressivoInvio/></azienda>");
    finto->Accoda(QStringLiteral("LeggiAzienda"), azienda);
    EXPECT_EQ(WebService::LeggiIdHubAzienda(), QStringLiteral("HUB-7"));
    // The id is also stored as a menu parameter, which serves as the cache for later reads.
    EXPECT_EQ(menu.Parametri().leggi(QStringLiteral("FeHubIdCedente")).toString(), QStringLiteral("HUB-7"));
    const auto lettura = finto->ChiamateDi(QStringLiteral("LeggiAzienda")).first();
    EXPECT_EQ(lettura.argomenti.value(0).toString(), QStringLiteral("IT"));
    EXPECT_EQ(lettura.argomenti.value(1).toString(), QStringLiteral("09876543210"));
    // The session was opened just for this reading and is closed again, so the count returns to 0.
    EXPECT_EQ(WebService::giHubSessioni(), 0);
    EXPECT_EQ(finto->Uscite(), 1);

    // Cached: answered without the Hub, even when stale.
    EXPECT_EQ(WebService::LeggiIdHubAzienda(), QStringLiteral("HUB-7"));
    EXPECT_EQ(finto->Accessi(), 1);

    // An expired session is logged into again, never taken for "no id".
    menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QString());
    finto->Accoda(QStringLiteral("LeggiAzienda"), stato(100, QStringLiteral("Sessione scaduta")));
    finto->Accoda(QStringLiteral("LeggiAzienda"), azienda);
    EXPECT_EQ(WebService::LeggiIdHubAzienda(), QStringLiteral("HUB-7"));
    // One login from the first reading, one to open the session here, and one more after the
    // expired answer.
    EXPECT_EQ(finto->Accessi(), 3);

    // Not configured and nothing cached: "" without the Hub.
    menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QString());
    // With the hub switched off and the cache emptied, the result is empty and the login count
    // stays at 3.
    ImpostazioniAvvio::Programma().gbHubAttivo = false;
    EXPECT_EQ(WebService::LeggiIdHubAzienda(), QString());
    EXPECT_EQ(finto->Accessi(), 3);
}

// An error code, broken XML and an answer without elements all give an empty id, and the session
// opened for the reading is closed in each case.
TEST_F(SessioneHub, IdHubAziendaNonDisponibile)
{
    struct Caso {
        const char* nome;
        HubRisposta risposta;
    };
    HubRisposta malformata;
    malformata.TestoRisposta = QStringLiteral("<?xml version=\"1.0\"?><azienda><id>");
    HubRisposta nonAbilitata;
    nonAbilitata.TestoRisposta = QStringLiteral("<?xml version=\"1.0\"?>");
    const Caso casi[] = {{"stato 2", stato(2, QStringLiteral("Identificativo fiscale non valido"))},
                         {"malformata", malformata},
                         {"non abilitata", nonAbilitata}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Emptied on each round, so that the hub is asked and not the cache.
        menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QString());
        finto->Accoda(QStringLiteral("LeggiAzienda"), c.risposta);
        EXPECT_EQ(WebService::LeggiIdHubAzienda(), QString());
        EXPECT_EQ(WebService::giHubSessioni(), 0);
    }
}

TEST(DescrizioniStati, CodiciEListe)
{
    // The descriptions are looked up in this table, so it has to be loaded first.
    TabelleAvvio::CaricaStatiFE();
    using DescrizioniStati::DescrStatiFE;
    using DescrizioniStati::DescrStatoFE;
    struct Caso {
        const char* codice;
        bool rispondiCodice;
        const char* attesa;
    };
    // Codes are found whatever their letter case. An unknown code gives itself or an empty text,
    // depending on the flag, and an empty code stays empty even with the flag set. Different codes
    // may share a description, as RI and RF do.
    const Caso casi[] = {{"dn", false, "Da inviare a SdI"}, {"XX", true, "XX"},       {"XX", false, ""},
                         {"", true, ""},                    {"RI", false, "Rifiutato"}, {"RF", false, "Rifiutato"},
                         {"SC", false, "Scartato"},          {"SF", false, "Scartato"}};
    for (const Caso& c : casi)
        EXPECT_EQ(DescrStatoFE(QString::fromLatin1(c.codice), c.rispondiCodice), QString::fromLatin1(c.attesa)) << c.codice;
    EXPECT_EQ(DescrStatiFE(QStringLiteral("DF,DN")), QStringLiteral("Da firmare,Da inviare a SdI"));
    // The list is split at the comma without trimming: " DN" with its blank is an unknown code and
    // comes back as it is.
    EXPECT_EQ(DescrStatiFE(QStringLiteral("DF, DN")), QStringLiteral("Da firmare, DN"));
    EXPECT_EQ(DescrStatiFE(QString()), QString());
    EXPECT_EQ(DescrStatiFE(QStringLiteral("DF,DA")), QStringLiteral("Da firmare,DA"));

    const QStringList emessi = DescrizioniStati::StatiDocumentiEmessi();
    ASSERT_EQ(emessi.size(), 15);
    EXPECT_EQ(emessi.first(), QStringLiteral("DF - Da firmare"));
    EXPECT_TRUE(emessi.contains(QStringLiteral("IE - In elaborazione")));
    // DG is left out of the list for issued documents.
    EXPECT_FALSE(emessi.contains(QStringLiteral("DG - Da gestire")));
    EXPECT_EQ(emessi.last(), QStringLiteral("DT - Decorsi i termini"));
}

} // namespace
