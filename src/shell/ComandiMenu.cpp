/*
 * Turns each command word sent by the menu into calls on the installed actions and leaves one
 * answer. EseguiComandoMenu empties the answer and picks a handler by the lower-cased word; the
 * launching handlers read their data from the shared menu client, and the handlers of background
 * jobs turn an answer array into a message. ImpostaAzioni has to come first, since a handler that
 * needs the actions raises 91 without them. VB errors reach the caller, except those trapped in
 * ritornoA and preparaPassaA.
 */
#include "shell/ComandiMenu.h"

#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "shell/Parametri.h"

#include <exception>

namespace ComandiMenu {

namespace {

// Borrowed, not owned: nothing here deletes it, so the object must outlive the commands that use
// it.
AzioniComandiMenu* gAzioni = nullptr;

const QString kCrLf = QStringLiteral("\r\n");

AzioniComandiMenu& azioni()
{
    if (!gAzioni)
        vb::SollevaErrore(91, QStringLiteral("EseguiComandoMenu"));
    return *gAzioni;
}

menu::MenuClient& menuClient()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("EseguiComandoMenu"));
    return *ggMenuClient;
}

const util::UtilGenerali& util()
{
    return util::UtilGenerali::Globale();
}

// Element `i` of a background job's answer.
const vb::Variant& elemento(const vb::Variant& risposta, int i)
{
    const auto& a = risposta.toArray();  // 13 when the parameter is not an answer array
    if (i < 0 || i >= a.size())
        vb::SollevaErrore(9, QStringLiteral("EseguiComandoMenu"));
    return a[i];
}

QString testo(const vb::Variant& v)
{
    return vb::Variant::concat(vb::Variant(QString()), v).toString();
}

bool statoZero(const vb::Variant& risposta)
{
    return vb::Variant::compare(elemento(risposta, 2), vb::Variant(0)) == 0;
}

// Element 2 is the error number and element 3 its text: 7 and "Timeout" give the title, a new line
// and "Err: 7 - Timeout".
QString erroreDelLavoro(const QString& titolo, const vb::Variant& risposta)
{
    return titolo + kCrLf + QStringLiteral("Err: ") + testo(elemento(risposta, 2)) + QStringLiteral(" - ")
        + testo(elemento(risposta, 3));
}

void rispostaInvio(const vb::Variant& r)
{
    QString messaggio;
    // Element 3 has two roles: with status 0 it tells what was not sent, otherwise it is the error
    // text. Element 6 is read only on success, so a failed job's array may stop at element 3.
    if (statoZero(r)) {
        messaggio = QStringLiteral("Inviate ") + vb::Format(elemento(r, 6), QStringLiteral("#,##0")).trimmed()
            + QStringLiteral(" fatture");
        if (!util().EVuoto(elemento(r, 3), 8))
            messaggio += kCrLf + QStringLiteral("Fatture non inviate per errori") + testo(elemento(r, 3));
    } else {
        messaggio = erroreDelLavoro(QStringLiteral("Errore nell'invio delle fatture"), r);
    }
    azioni().MostraMessaggio(messaggio);
}

void rispostaAttesa(const vb::Variant& r)
{
    if (statoZero(r)) {
        // A count of 0 stays silent; status 0 with a count of 4 shows "Ci sono 4 fatture in
        // attesa".
        if (vb::Variant::compare(elemento(r, 3), vb::Variant(0)) > 0)
            azioni().MostraMessaggio(QStringLiteral("Ci sono ") + testo(elemento(r, 3))
                                     + QStringLiteral(" fatture in attesa"));
        return;
    }
    azioni().MostraMessaggio(erroreDelLavoro(QStringLiteral("Errore nella richiesta di fatture in attesa"), r));
}

void rispostaInfo(const vb::Variant& r)
{
    if (statoZero(r))
        return;
    azioni().MostraMessaggio(erroreDelLavoro(QStringLiteral("Errore nella richiesta informazioni"), r));
}

void fine(vb::Variant& risposta)
{
    AzioniComandiMenu& a = azioni();
    // The flag holds only while this close runs, whatever happens inside it.
    struct InChiusura {
        AzioniComandiMenu& a;
        explicit InChiusura(AzioniComandiMenu& x) : a(x) { a.ImpostaInChiusura(true); }
        ~InChiusura() { a.ImpostaInChiusura(false); }
    };
    {
        // The block around the guard lowers the closing flag before the answer is worked out.
        InChiusura guardia(a);
        a.ChiudiProgrammaHook();
    }
    // The count includes the hidden main form, so 0 means that everything was unloaded. "No
    // Chiudi" is left for a form that stayed without a recorded reason.
    if (a.NumeroFormCaricate() == 0)
        risposta = QString();
    else if (!util().EVuoto(a.MotivoNoChiusura(), 8))
        risposta = a.MotivoNoChiusura();
    else
        risposta = QStringLiteral("No Chiudi");
}

void ritornoA(const vb::Variant& parametro)
{
    AzioniComandiMenu& a = azioni();
    const QString nome = testo(parametro);
    if (util().EVuoto(nome, 8) || !a.FormCaricata(nome)) {
        // Nothing to bring forward: refresh the help form and give the focus back.
        try {
            if (a.FormAiutoVisibile())
                a.AggiornaFormAiuto();
            a.FuocoAllaFormAttiva();
        } catch (const vb::ErroreVb&) {  // any number: a form that cannot take the focus is left as it is
        }
        return;
    }
    // Flag 0 marks a switch, not a launch; with an empty launch key, a form that takes the focus
    // keeps the launch data it has.
    a.ApriForm(nome, 0, QString(), QString(), QString(), QString());
}

void attiva(const QString& chiave)
{
    menu::MenuClient& m = menuClient();
    // The client must load the data of this key before DatiLancio is read; the form's name then
    // comes from the F switch.
    m.CaricaDatiLancio(chiave);
    const menu::DatiLancio d = m.DatiLancio();
    const QString form = util().ValoreSwitch(d.osParam, QStringLiteral("F")).trimmed();
    azioni().ApriForm(form, -1, chiave, d.osChiLancia, d.osKeySecLancia, d.osParamLancia);
}

void passaA(const QString& chiave, const vb::Variant& parametro)
{
    // No data are loaded here, unlike in attiva: the client's current launch data go with the form
    // named by the parameter.
    const menu::DatiLancio d = menuClient().DatiLancio();
    azioni().ApriForm(testo(parametro), 0, chiave, d.osChiLancia, d.osKeySecLancia, d.osParamLancia);
}

void preparaPassaA()
{
    AzioniComandiMenu& a = azioni();
    // The count is read again on each turn, because PassaA runs the form's own code. Missing
    // actions raise 91 before the loop, so that error is not skipped.
    for (int i = 0; i < a.NumeroFormCaricate(); ++i) {
        try {
            a.PassaA(i);
        } catch (const vb::ErroreVb&) {  // 438 and any other: a form without PassaA or failing is skipped
        }
    }
}

} // namespace

void ImpostaAzioni(AzioniComandiMenu* a)
{
    gAzioni = a;
}

AzioniComandiMenu* Azioni()
{
    return gAzioni;
}

void EseguiComandoMenu(const QString& /*psTesto*/, const QString& psChiave, const QString& psComando,
                       vb::Variant& pvParametro, vb::Variant& pvRisposta)
{
    // Set first, so that a handler that raises or has nothing to say leaves the empty text.
    pvRisposta = QString();
    const QString c = psComando.toLower();
    if (c == QLatin1String("fine"))
        fine(pvRisposta);
    else if (c == QLatin1String("esiste"))
        pvRisposta = true;
    else if (c == QLatin1String("ritornoa"))
        ritornoA(pvParametro);
    else if (c == QLatin1String("attiva"))
        attiva(psChiave);
    else if (c == QLatin1String("preppassaa"))
        preparaPassaA();
    else if (c == QLatin1String("passaa"))
        passaA(psChiave, pvParametro);
    else if (c == QLatin1String("keyprgprim"))
        pvRisposta = azioni().LanciaKeyPrim();
    else if (c == QLatin1String("keyprgsec"))
        pvRisposta = azioni().LanciaKeySec();
    else if (c == QLatin1String("paramprgclie"))
        pvRisposta = QStringLiteral("$Default$");
    else if (c == QLatin1String("comandoprgclie"))
        pvRisposta = QString();
    else if (c == QLatin1String("feinvio"))
        rispostaInvio(pvParametro);
    else if (c == QLatin1String("feattesa"))
        rispostaAttesa(pvParametro);
    else if (c == QLatin1String("feinfo"))
        rispostaInfo(pvParametro);
}

} // namespace ComandiMenu
