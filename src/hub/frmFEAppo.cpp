/*
 * Runs Hub jobs that another program part requests with a command text, and answers through the
 * menu parameter "FEAppo". A launch goes through accoda into a queue, eseguiCoda takes it out
 * after the current call has returned, esegui chooses the job by its command, and rispondi stores
 * the resulting array. When osComLocale is set there is no queue: the caller uses AttivaComLocale,
 * InviaPlimor and FineComLocale in that order. miOperInCorso counts work in progress and makes
 * Form_Unload ask first, while mbSessioneHub records that this form holds one use of the shared
 * Hub session.
 */
#include "hub/frmFEAppo.h"

#include "common/Intercetta.h"
#include "common/ConnessioneDitta.h"
#include "common/GestioneForm.h"
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "hub/InvioCodaHub.h"
#include "hub/WebService.h"
#include "hub/frmFELisBase.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "platform/forms/runtime/Colori.h"

#include <exception>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long ContestoAiuto = 31512;
const QString Interrotta = QStringLiteral("Operazione interrotta");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// 0 and -1 travel as 16-bit numbers, a Hub status as a 32-bit one.
vb::Variant stato(std::int32_t codice)
{
    if (codice == 0 || codice == -1)
        return vb::Variant(static_cast<std::int16_t>(codice));
    return vb::Variant(static_cast<int>(codice));
}

// Gives an empty answer before the first Hub call, so callers can read its fields without a test.
// Otherwise the reference points into the shared state, and a later Hub call changes what it
// shows.
const hub::HubRisposta& risposta()
{
    static const hub::HubRisposta nessuna;
    const auto& r = WebService::ggHubRisposta();
    return r ? *r : nessuna;
}

// The command's rest: from the second character after the name, trimmed.
QString resto(const QString& parametro, const QString& comando)
{
    // "FEInvio 12-T3" gives "12-T3": seven letters and one separator are skipped, whatever the
    // separator is.
    return parametro.mid(comando.size() + 1).trimmed();
}

bool iniziaCon(const QString& parametro, const QString& comando)
{
    return parametro.startsWith(comando, Qt::CaseInsensitive);
}

// The job a launch asks for; "" when none.
QString comandoDi(const QString& parametro)
{
    // The match is on the beginning and ignores case, but the spelling returned is the one listed
    // here, which lets esegui compare with plain equality.
    for (const QString& c : {QStringLiteral("FEAttesa"), QStringLiteral("FEInvio"), QStringLiteral("FEInfo")})
        if (iniziaCon(parametro, c))
            return c;
    return QString();
}

} // namespace

frmFEAppo::frmFEAppo() : Form(QStringLiteral("frmFEAppo"))
{
    setCaption(QStringLiteral("Trasferimento dati per fattura elettronica"));
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setMinButton(false);
    setStartUpPosition(vbStartUpScreen);
    setKeyPreview(true);
    Move(0, 0, 6000, 2200);

    LabOper = Aggiungi<Label>(QStringLiteral("LabOper"), {120, 180, 5640, 480, QStringLiteral("Operazione in corso")});
    labDescriz = Aggiungi<Label>(QStringLiteral("labDescriz"), {120, 900, 5640, 600, QString()});
    LabOper->setAlignment(vbCenter);
    QFont carattere(QStringLiteral("MS Sans Serif"));
    carattere.setPointSizeF(14);
    carattere.setBold(true);
    LabOper->setFont(carattere);
    labDescriz->setBorderStyle(1);
    labDescriz->setForeColor(vbBlue);
}

void frmFEAppo::PassaA()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(Caption(), QStringLiteral("frmFEAppo"), osKeySec());
}

void frmFEAppo::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    miOperInCorso = 0;
    // Stays -1 until preparation is complete; Form_Unload does its work only when it is 1.
    oiLoadOk = -1;
    try {
        GestioneForm::PreparaForm(*this, {.controlloSolaLettura = false, .adattaRisoluzione = true});
        // With neither a local caller nor a launch key there is nothing to do, so the program is
        // told to close and the form stays marked as not loaded.
        if (osComLocale.isEmpty() && osKeyLancia.isEmpty()) {
            ImpostazioniAvvio::Programma().gbInChiusura = true;
            return;
        }
        mbSessioneHub = false;
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        oiLoadOk = 1;
        // For a local caller the form is neither shown here nor given a queued job; the caller
        // drives it.
        if (osComLocale.isEmpty()) {
            Show();
            accoda();
        }
    } catch (const std::exception& e) {
        const vb::ErroreVb errore = ComeErroreVb(e);
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + CrLf, QString(), &errore);
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFEAppo::AttivatoDaAltri()
{
    // The form is already loaded at this point, so the launch fields must hold the new request
    // before this call.
    accoda();
}

// The job runs once the load (or the dispatcher's call) has returned; a launch arriving while
// a job runs waits for it.
void frmFEAppo::accoda()
{
    // Copied now, because the next launch sets the same three fields again.
    coda_.append({osParamLancia, osKeyLancia, osKeySecLancia});
    // The loop in eseguiCoda tests the queue after each job, so it finds this launch without
    // another deferred call.
    if (mbInCorso)
        return;
    forms::Posticipa(*this, [this] { eseguiCoda(); });
}

void frmFEAppo::eseguiCoda()
{
    // Jobs call DoEvents, so a deferred call can arrive in the middle of one. If two launches were
    // deferred before the first run, the second run finds an empty queue and does nothing.
    if (mbInCorso)
        return;
    mbInCorso = true;
    bool chiudi = false;
    // The jobs' Hub calls are this form's: only its own close stops them.
    const hub::AmbitoChiamate ambito(this);
    // Remembered so that Form_Unload can abort exactly these calls.
    proprietarioChiamate_ = this;
    try {
        while (!coda_.isEmpty()) {
            // Removed before it runs: if it fails, esegui has already answered it, and the loop in
            // the catch must not answer it again.
            const Lancio lancio = coda_.takeFirst();
            // One completed job is enough to close the form once the queue is empty; a launch
            // without a known command does not close it.
            if (esegui(lancio))
                chiudi = true;
            if (mbChiudi)
                break;
        }
    } catch (const std::exception& e) {
        mbInCorso = false;
        const vb::ErroreVb errore = ComeErroreVb(e);
        // The launches queued behind the failed one are answered too, never dropped.
        while (!coda_.isEmpty()) {
            const Lancio lancio = coda_.takeFirst();
            if (comandoDi(lancio.parametro).isEmpty())
                continue;
            try {
                rispondiErrore(lancio, errore);
            } catch (const std::exception&) {  // the menu takes no answer (91 and the like): reported below
            }
        }
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + CrLf, QString(), &errore);
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        // Cleared before Unload, otherwise Form_Unload would ask whether to stop work that has
        // already ended.
        miOperInCorso = 0;
        Unload();
        return;
    }
    mbInCorso = false;
    if (chiudi) {
        miOperInCorso = 0;
        Unload();
    }
}

// Returns true when the form should close afterwards. A failing job raises instead, after its
// launcher has been answered.
bool frmFEAppo::esegui(const Lancio& l)
{
    const QString& p = l.parametro;
    if (p.compare(QStringLiteral("FEChiudi"), Qt::CaseInsensitive) == 0) {
        mbChiudi = true;
        return true;
    }
    const QString comando = comandoDi(p);
    if (comando.isEmpty())
        return false;

    ++miOperInCorso;
    LabOper->setCaption(QStringLiteral("Operazione in corso"));
    vb::Variant::Array r;
    try {
        // The first eight characters go back in the launcher's own spelling, whereas the other two
        // jobs answer with the fixed one.
        if (comando == QStringLiteral("FEAttesa"))
            r = lavoroAttesa(l, p.left(8), resto(p, comando));
        else if (comando == QStringLiteral("FEInvio"))
            r = lavoroInvio(l, resto(p, comando));
        else
            r = lavoroInfo(l, resto(p, comando));
    } catch (const std::exception& e) {
        // The launcher always gets an answer, then the error goes to the menu.
        rispondiErrore(l, ComeErroreVb(e));
        // Lowered before the error goes on, to match the increment above.
        --miOperInCorso;
        throw;
    }
    if (comando != QStringLiteral("FEAttesa"))
        Hide();
    // Stored while the operation still counts as running, so a close requested before this point
    // cannot unload the form without its answer.
    rispondi(r);
    --miOperInCorso;
    return true;
}

// Builds the answer for a launch that failed, from its command text alone, with the same first
// argument a successful run would return. "FEInvio 12-T3" failing with error 91 gives "FEInvio",
// "12", -1, "Errore(91): " plus the description, the two keys and 0.
void frmFEAppo::rispondiErrore(const Lancio& l, const vb::ErroreVb& errore)
{
    const QString& p = l.parametro;
    const QString comando = comandoDi(p);
    QStringList parti;
    QString primo = resto(p, comando);
    // Only the first part is the argument to return: "FEInfo 7§*A§*B" answers with "7".
    if (comando == QStringLiteral("FEInfo") && ug().Dividi(primo, QStringLiteral("§*"), parti) >= 1)
        primo = parti.value(1);
    else if (comando == QStringLiteral("FEInvio") && primo.contains(QLatin1Char('-')))
        primo = primo.section(QLatin1Char('-'), 0, 0).trimmed();
    vb::Variant::Array r{vb::Variant(comando == QStringLiteral("FEAttesa") ? p.left(8) : comando), vb::Variant(primo), stato(-1),
                         vb::Variant(QStringLiteral("Errore(") + ug().NumeroInTesto(vb::Variant(errore.numero())) + QStringLiteral("): ")
                                     + errore.descrizione()),
                         vb::Variant(l.chiave), vb::Variant(l.chiaveSec)};
    // The seventh item is, for FEInvio, the number of invoices sent.
    if (comando != QStringLiteral("FEAttesa"))
        r.append(stato(0));
    rispondi(r);
}

std::int32_t frmFEAppo::apriSessione()
{
    // The form holds a single use however many jobs it runs, which matches the single close in
    // Form_Unload. The counter is tested as well because a failed new login leaves it at 0 while
    // the flag is still set; then a session has to be opened again.
    if (mbSessioneHub && WebService::giHubSessioni() >= 1)
        return 0;
    const std::int32_t esito = WebService::ApriSessioneHub().toLong();
    if (esito == 0)
        mbSessioneHub = true;
    return esito;
}

// The items are, in order: command, first argument, status, text or result, key, secondary key,
// and in some answers a seventh number. Command and keys tell the launcher which request is being
// answered.
void frmFEAppo::rispondi(const vb::Variant::Array& risposta)
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name());
    ggMenuClient->ScriviValoreParametro(QStringLiteral("FEAppo"), vb::Variant(risposta));
}

vb::Variant::Array frmFEAppo::lavoroAttesa(const Lancio& l, const QString& comando, const QString& primo)
{
    // The period ends tomorrow, so all of today falls inside it, and starts six months earlier. On
    // 10 March it runs from 11 September to 11 March.
    const vb::Date domani(ListeHub::Oggi().addDays(1));
    const QString da = domani.addMonths(-6).toString();
    const QString a = domani.toString();
    labDescriz->setCaption(QStringLiteral("Lettura fatture passive in attesa"));
    // Lets the caption appear and a request to close come in, which is why the interruption is
    // tested just below.
    DoEvents();
    const vb::Variant chiavi[] = {vb::Variant(l.chiave), vb::Variant(l.chiaveSec)};
    if (mbInterrotto)
        return {vb::Variant(comando), vb::Variant(primo), stato(-1), vb::Variant(Interrotta), chiavi[0], chiavi[1]};
    const std::int32_t login = apriSessione();
    if (login != 0)
        return {vb::Variant(comando), vb::Variant(primo), stato(login), vb::Variant(risposta().DescrizioneErrore), chiavi[0], chiavi[1]};
    // If the id is not cached this opens and closes a use of its own. The one held through
    // apriSessione keeps the counter above 0, so that inner close does not log out.
    const QString idAzienda = WebService::LeggiIdHubAzienda();
    // The operation may run twice if the session has expired, so it must take the token it is
    // given and not one read earlier. Its answer is then read through risposta().
    WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
        return s.ElencoFatturePassive(token, false, da, a, idAzienda);
    });
    const hub::HubRisposta& r = risposta();
    if (r.CodiceStato != 0)
        return {vb::Variant(comando), vb::Variant(primo), stato(r.CodiceStato), vb::Variant(r.DescrizioneErrore), chiavi[0], chiavi[1]};
    mgDocXml = std::make_unique<xml::XmlDocument>();
    mgDocXml->loadXML(TestoXml::TogliDichiarazioneXml(r.TestoRisposta));
    const xml::XmlNode radice = mgDocXml->documentElement();
    // Each child of the root counts as one waiting invoice; an answer without a root counts as
    // none.
    const int numero = radice.isNull() ? 0 : radice.childNodes().length();
    return {vb::Variant(comando), vb::Variant(primo), stato(0), vb::Variant(numero), chiavi[0], chiavi[1]};
}

// Sends the invoices queued for one terminal. Status 0 means that the run reached its end, not
// that each invoice went through: failures of single invoices are in the text, and the last item
// says how many were sent.
vb::Variant::Array frmFEAppo::lavoroInvio(const Lancio& l, const QString& resto)
{
    const QString comando = QStringLiteral("FEInvio");
    QString primo = resto;
    QString terminale = resto;
    // Split at the first dash: "12-T3" gives argument "12" and terminal "T3", and "12-A-B" gives
    // terminal "A-B". Without a dash the whole text serves as both.
    const int trattino = resto.indexOf(QLatin1Char('-'));
    if (trattino >= 0) {
        primo = resto.left(trattino).trimmed();
        terminale = resto.mid(trattino + 1).trimmed();
    }
    // Used by each exit below, so the answer has seven items whether or not the sending began.
    const auto fine = [&](const vb::Variant& codice, const QString& testo, const vb::Variant& inviate) {
        return vb::Variant::Array{vb::Variant(comando), vb::Variant(primo), codice, vb::Variant(testo),
                                  vb::Variant(l.chiave), vb::Variant(l.chiaveSec), inviate};
    };
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name());
    if (ug().EVuoto(ggMenuClient->LeggiValoreParametro(QStringLiteral("Ditta.PartIva"), QString())))
        return fine(stato(-1), QStringLiteral("Manca la partita iva nella tabella ditta"), stato(0));

    db::AccessoDati accesso;
    const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                            InvioCodaHub::SqlFattureDaInviare(terminale), false, db::AccessoDati::Dynaset);
    // Declared after accesso, so on each return it is destroyed first, while the object it refers
    // to still exists.
    db::ChiusuraRecordset chiusura{accesso, h};
    // Tested before the login, so an empty queue costs no Hub call.
    if (accesso.NessunRecord(h))
        return fine(stato(-1), QStringLiteral("Non ci sono fatture da inviare per il terminale ") + terminale, stato(0));
    const std::int32_t login = apriSessione();
    if (login != 0)
        return fine(stato(login), QStringLiteral("Hub non partito - ") + risposta().DescrizioneErrore, stato(0));
    long inviate = 0;
    const QString errori = InviaPlimor(accesso, h, false, inviate);
    // Invoices sent before the interruption remain sent, so their number and the errors so far are
    // returned along with -1.
    if (mbInterrotto)
        return fine(stato(-1), Interrotta + errori, vb::Variant(static_cast<int>(inviate)));
    return fine(stato(0), errori, vb::Variant(static_cast<int>(inviate)));
}

// The text after the command must hold at least three parts divided by "§*", or error 9 is raised.
// The first is returned to the launcher and the third is the document asked for: "7§*A§*B" asks
// for "B" and answers with "7".
vb::Variant::Array frmFEAppo::lavoroInfo(const Lancio& l, const QString& resto)
{
    const QString comando = QStringLiteral("FEInfo");
    QStringList parti;
    ug().Dividi(resto, QStringLiteral("§*"), parti);
    // Parts from 1: index 0 is not used.
    if (parti.size() < 4)
        vb::SollevaErrore(9, Name() + QStringLiteral(".FEInfo"));
    const QString primo = parti.at(1);
    const QString idDocumento = parti.at(3);
    const std::int32_t login = apriSessione();
    if (login != 0)
        return {vb::Variant(comando), vb::Variant(primo), stato(login),
                vb::Variant(QStringLiteral("Hub non partito - ") + risposta().DescrizioneErrore),
                vb::Variant(l.chiave), vb::Variant(l.chiaveSec), stato(0)};
    WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
        return s.LeggiInfoDocumenti(token, QStringList{idDocumento});
    });
    const hub::HubRisposta& r = risposta();
    if (r.CodiceStato != 0)
        return {vb::Variant(comando), vb::Variant(primo), stato(r.CodiceStato),
                vb::Variant(QStringLiteral("Errore nella richiesta dati - ") + r.DescrizioneErrore), vb::Variant(l.chiave),
                vb::Variant(l.chiaveSec)};
    return {vb::Variant(comando), vb::Variant(primo), stato(0), vb::Variant(r.TestoRisposta), vb::Variant(l.chiave),
            vb::Variant(l.chiaveSec)};
}

bool frmFEAppo::AttivaComLocale(QString& psRitErr)
{
    // Counted before the login, and still counted if that is refused: only FineComLocale lowers
    // it, on either result.
    ++miOperInCorso;
    if (apriSessione() == 0)
        return true;
    psRitErr = risposta().DescrizioneErrore;
    return false;
}

// Serves both the FEInvio job and a local caller, and leaves the sending to InvioCodaHub with two
// callbacks. They use this form, so it must stay loaded until the call returns; the count in
// miOperInCorso sees to that.
QString frmFEAppo::InviaPlimor(db::AccessoDati& pgRecFat, const QString& psRecFat, bool pbFileP7m, long& plOk)
{
    InvioCodaHub::Avanzamento avanzamento;
    // An empty text only clears the label. Any other also lets waiting events through, and so a
    // click on close can set mbInterrotto between steps.
    avanzamento.mostra = [this](const QString& testo) {
        labDescriz->setCaption(testo);
        if (!testo.isEmpty())
            DoEvents();
    };
    // Stops either because this form was asked to close or because the caller's own test, when
    // there is one, says so.
    avanzamento.interrotto = [this] { return mbInterrotto || (InterruzioneEsterna && InterruzioneEsterna()); };
    // Sent for the caller: its calls, which a close of this form stops too.
    if (!osComLocale.isEmpty())
        proprietarioChiamate_ = hub::AmbitoChiamate::Corrente();
    return InvioCodaHub::InviaPlimor(pgRecFat, psRecFat, pbFileP7m, plOk, avanzamento);
}

void frmFEAppo::FineComLocale()
{
    // Lowered first, so that Unload does not take the work just finished for work in progress.
    --miOperInCorso;
    Unload();
}

void frmFEAppo::Form_Unload(int& Cancel)
{
    // A form whose load did not complete closes at once, with no question and no notice to the
    // dispatcher.
    if (oiLoadOk != 1)
        return;
    if (miOperInCorso > 0) {
        const int scelta = frmMsgCom::msgCom(QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente"),
                                             QStringLiteral("&Ok"), QStringLiteral("&annulla"), std::nullopt, std::nullopt,
                                             80, false, 600, std::nullopt, 2);
        if (scelta != 1) {
            Cancel = 1;
            return;
        }
        // The work stops at its next step (the call in progress is aborted) and closes the
        // form itself once its answer is stored.
        mbInterrotto = true;
        WebService::ggHubServizio().Interrompi(proprietarioChiamate_);
        // The close is refused even though the user agreed, because the running job still uses the
        // form. When the job has returned, eseguiCoda clears the counter and its Unload passes
        // without a question.
        Cancel = 1;
        return;
    }
    // Gives back the one use taken by apriSessione. Others may still hold the session, so this
    // does not necessarily log out.
    if (mbSessioneHub) {
        WebService::ChiudiSessioneHub();
        mbSessioneHub = false;
    }
    // Only a form opened by a launch tells the dispatcher; a local one belongs to its caller.
    if (osComLocale.isEmpty())
        DispatcherForm::ChiusuraForm(*this, -1);
}

void frmFEAppo::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        // A result above 0 means the key has been dealt with, so it must not act a second time as
        // navigation.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
    });
}

void frmFEAppo::Form_KeyPress(int& KeyAscii)
{
    // The filter's result replaces the typed key, so the filter decides what the controls receive.
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}
