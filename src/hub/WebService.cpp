/*
 * Keeps one Hub service, the latest answer and a count of users in state shared by the whole
 * process, and runs Hub operations against them. EseguiHub calls the operation with the current
 * token and hands the answer to VerificaSessioneHub, which stores it or, on status 100, logs in
 * again so that the operation can be repeated once. Successful calls to ApriSessioneHub need a
 * matching ChiudiSessioneHub, since only the last close logs out.
 */
#include "hub/WebService.h"

#include "common/Intercetta.h"
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <exception>

namespace WebService {

namespace {

// The token is part of risposta, so whatever replaces the answer also replaces the token the next
// call will send.
struct StatoSessione {
    FabbricaServizio fabbrica;
    std::unique_ptr<hub::HubServizio> servizio;
    std::optional<hub::HubRisposta> risposta;
    std::int16_t sessioni = 0;
};

StatoSessione& stato()
{
    // Local to the function, so it is built on first use and does not depend on the order in which
    // other static objects start.
    static StatoSessione s;
    return s;
}

const QString ChiaveIdCedente = QStringLiteral("FeHubIdCedente");

QString partitaIvaDitta()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("WebService"));
    return ggMenuClient->LeggiValoreParametro(QStringLiteral("Ditta.PartIva"), QString()).toString();
}

} // namespace

void ImpostaFabbricaServizio(FabbricaServizio fabbrica)
{
    // A service already created stays in use; the new factory counts only after Azzera or before
    // the first ggHubServizio.
    stato().fabbrica = std::move(fabbrica);
}

hub::HubServizio& ggHubServizio()
{
    StatoSessione& s = stato();
    if (!s.servizio) {
        if (!s.fabbrica)
            vb::SollevaErrore(91, QStringLiteral("WebService.ggHubServizio"));
        // Stored only here, so a factory that raises or returns null leaves the slot empty and the
        // next call tries again.
        s.servizio = s.fabbrica();
        if (!s.servizio)
            vb::SollevaErrore(91, QStringLiteral("WebService.ggHubServizio"));
    }
    return *s.servizio;
}

std::optional<hub::HubRisposta>& ggHubRisposta() { return stato().risposta; }
std::int16_t& giHubSessioni() { return stato().sessioni; }

QString TokenCorrente()
{
    return stato().risposta ? stato().risposta->Token : QString();
}

vb::Variant ApriSessioneHub()
{
    StatoSessione& s = stato();
    try {
        // With a session open this only counts one more user: no login is sent and the current
        // answer stays as it was.
        if (s.sessioni != 0) {
            ++s.sessioni;
            return vb::Variant(std::int32_t{0});
        }
        const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        hub::HubRisposta accesso = ggHubServizio().Accedi(imp.gsHubLogin, imp.gsHubPwd, imp.gsHubAzie);
        // Kept even when the login is refused, so that callers can read its DescrizioneErrore.
        // Only status 0 opens the count.
        s.risposta = accesso;
        if (accesso.CodiceStato == 0)
            s.sessioni = 1;
        return vb::Variant(accesso.CodiceStato);
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return vb::Variant(std::int32_t{-1});
    }
}

vb::Variant ChiudiSessioneHub()
{
    StatoSessione& s = stato();
    try {
        if (s.sessioni <= 0)
            return vb::Variant(std::int32_t{0});
        // Lowered before the logout call, so a logout that raises still leaves the session counted
        // as closed.
        s.sessioni = static_cast<std::int16_t>(std::max(0, s.sessioni - 1));
        if (s.sessioni == 0 && s.risposta) {
            // The logout's answer becomes the current one; read any earlier answer before the last
            // close.
            s.risposta = ggHubServizio().Disconnetti(s.risposta->Token);
            return vb::Variant(s.risposta->CodiceStato);
        }
        return vb::Variant(std::int32_t{0});
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return vb::Variant(std::int32_t{-1});
    }
}

void VerificaSessioneHub(hub::HubRisposta& risposta)
{
    if (risposta.CodiceStato == 100) {
        // Without this reset ApriSessioneHub would just raise the counter and the expired token
        // would stay.
        stato().sessioni = 0;
        if (ApriSessioneHub().toLong() == 0)
            return;
    }
    // Reached for an answer other than 100, or when the new login failed; then the expired answer
    // replaces the login's.
    stato().risposta = risposta;
}

QString LeggiIdHubAzienda()
{
    // Every step goes on after a failure: the answer is then what is known so far.
    QString id;
    try {
        if (ggMenuClient)
            id = ggMenuClient->LeggiValoreParametro(ChiaveIdCedente, QString()).toString();
    } catch (const std::exception&) {  // any failure reads as no cached id
    }
    // A cached id is returned without contacting the Hub, and with the Hub switched off so is an
    // empty one.
    if (!ImpostazioniAvvio::Programma().gbHubAttivo || !id.isEmpty())
        return id;
    // From here this function holds its own use of the session, so the exits below release it.
    if (ApriSessioneHub().toLong() != 0)
        return id;
    try {
        stato().risposta = ggHubServizio().LeggiAzienda(TokenCorrente(), QStringLiteral("IT"), partitaIvaDitta());
    } catch (const std::exception&) {  // the lookup failed: the id stays unknown
        ChiudiSessioneHub();
        return QString();
    }
    if (stato().risposta->CodiceStato != 0) {
        ChiudiSessioneHub();
        return QString();
    }
    try {
        xml::XmlDocument documento;
        documento.loadXML(TestoXml::TogliDichiarazioneXml(stato().risposta->TestoRisposta));
        const xml::XmlNode radice = documento.documentElement();
        bool trovato = false;
        if (!radice.isNull())
            id = TestoXml::LeggiValoreNodoXml(radice, QStringLiteral("id"), QString(), QString(), trovato).toString();
    } catch (const std::exception&) {  // a malformed answer gives an empty id, stored as such
        id.clear();
    }
    try {
        if (ggMenuClient)
            ggMenuClient->ScriviValoreParametro(ChiaveIdCedente, vb::Variant(id));
    } catch (const std::exception&) {  // not cached: it is looked up again next time
    }
    ChiudiSessioneHub();
    return id;
}

void EseguiHub(const OperazioneHub& operazione)
{
    hub::HubRisposta risposta = operazione(ggHubServizio(), TokenCorrente());
    // Noted before the check, because afterwards the current answer may be the new login's and no
    // longer show the expiry.
    const bool scaduta = risposta.CodiceStato == 100;
    VerificaSessioneHub(risposta);
    // A counter of 0 after an expiry means the login failed; the answer with status 100 is already
    // current.
    if (!scaduta || giHubSessioni() == 0)
        return;
    // Logged in again: the operation was not carried out; once more with the new token.
    hub::HubRisposta ripetuta = operazione(ggHubServizio(), TokenCorrente());
    const bool ancoraScaduta = ripetuta.CodiceStato == 100;
    VerificaSessioneHub(ripetuta);
    // The second check has just logged in again, so the current answer is a login with status 0
    // and the caller would take it for success. An answer with status 100 replaces it, carrying
    // the new token so that the next call can work.
    if (ancoraScaduta && giHubSessioni() > 0) {
        hub::HubRisposta nonEseguita;
        nonEseguita.CodiceStato = 100;
        nonEseguita.DescrizioneErrore = QStringLiteral("Sessione dell'Hub scaduta: operazione non eseguita");
        nonEseguita.Token = TokenCorrente();
        stato().risposta = nonEseguita;
    }
}

void Azzera()
{
    // The factory stays installed and no logout is sent.
    StatoSessione& s = stato();
    s.servizio.reset();
    s.risposta.reset();
    s.sessioni = 0;
}

} // namespace WebService
