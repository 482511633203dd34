/*
 * Shows what the Hub holds about the account and the current company in two text panels, and
 * copies the company's transmission progressive into the invoicing settings. Both Hub buttons
 * follow one path: check gbHubAttivo, hold a ChiamataInCorso, join the session, call through
 * chiama, release the session. An answer travels two ways: chiama returns a copy for the status
 * test, while caricaRisposta parses the text of the current global answer, so it must run before
 * the next Hub call. Since the window's events run during a call, the code tests Caricata() before
 * it touches controls or data again.
 */
#include "hub/frmFEInfo.h"

#include "common/Intercetta.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <exception>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Tab = QStringLiteral("\t");
constexpr long ContestoAiuto = 31514;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString valore(const xml::XmlNode& nodo, const QString& nome)
{
    bool trovato = false;
    return TestoXml::LeggiValoreNodoXml(nodo, nome, QString(), QString(), trovato).toString();
}

bool elemento(const xml::XmlNode& nodo)
{
    // The DOM names text and comment nodes "#text" and "#comment"; skipping them keeps line breaks
    // between tags from showing up as empty records.
    return !nodo.nodeName().startsWith(QLatin1Char('#'));
}

bool si(const QString& testo)
{
    // Both "S" and "s" count as yes; an empty or different text is a no and leads to the NON
    // ATTIVO line.
    return testo.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// A Hub number ("." decimals) in the plain Italian form.
QString numero(const QString& testo)
{
    // In Italian writing the point groups thousands and the comma marks decimals, so the point is
    // replaced before the conversion: "1250.50" reaches ValoreValuta as "1250,50".
    return ug().NumeroInTesto(vb::Variant(ug().ValoreValuta(ug().SostituisciTesto(testo, QStringLiteral("."), QStringLiteral(",")), true)));
}

QString partitaIva()
{
    // Error 91 instead of a null access when there is no menu client; it leaves through
    // leggiAzienda or scriviConsumi and ends in the error box of the button's handler.
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("frmFEInfo"));
    return ggMenuClient->LeggiValoreParametro(QStringLiteral("Ditta.PartIva"), QString()).toString();
}

void messaggio(const QString& testo)
{
    ElaborazioneHub::Messaggio(testo);
}

const QString NonAbilitata = QStringLiteral("Partita iva della ditta non abilitata all'Hub");

// The progressive goes into the transmission file's name: 1 to 10 letters or digits.
bool progressivoValido(const QString& progressivo)
{
    // Anchored on the whole text: "$" alone would let a final line break through.
    static const QRegularExpression ammesso(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,10}")));
    // For example "A0012" passes, while an empty text, "12-3" and an eleven-character text are
    // refused.
    return ammesso.match(progressivo).hasMatch();
}

// While a Hub button runs, its calls let the window's events run: the three buttons stay off (a
// second click would start a whole nested read) and the close asks first (the run stops, then
// the form closes).
class ChiamataInCorso {
public:
    // The run is opened before the controls go off. Only the controls found enabled are noted in
    // spenti_, so one that was already off for another reason is not switched on by the
    // destructor. Null entries in the list are tolerated.
    ChiamataInCorso(ElaborazioneHub& elaborazione, std::initializer_list<Control*> comandi) : elaborazione_(elaborazione)
    {
        elaborazione_.Inizia();
        for (Control* c : comandi)
            if (c && c->Enabled()) {
                c->setEnabled(false);
                spenti_.append(c);
            }
    }
    // Runs on each way out of the handler, early returns and exceptions included, as the object is
    // a local there. Controls destroyed meanwhile have become null pointers and are passed over;
    // the rest are on again before Finisci ends the run.
    ~ChiamataInCorso()
    {
        for (const QPointer<Control>& c : spenti_)
            if (c)
                c->setEnabled(true);
        elaborazione_.Finisci();
    }
    ChiamataInCorso(const ChiamataInCorso&) = delete;
    ChiamataInCorso& operator=(const ChiamataInCorso&) = delete;

private:
    ElaborazioneHub& elaborazione_;
    QList<QPointer<Control>> spenti_;
};

} // namespace

// The indices carry meaning for the rest of the class: txt(10) is the account panel, txt(20) the
// one for the company and its consumption.
frmFEInfo::frmFEInfo() : Form(QStringLiteral("frmFEInfo"))
{
    const QString titolo = QStringLiteral("Informazioni fatturazione elettronica per azienda corrente");
    setCaption(titolo);
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    setKeyPreview(true);
    Move(0, 0, 9600, 7950);

    LabOper = Aggiungi<Label>(QStringLiteral("LabOper"), {120, 120, 9240, 420, titolo});
    Label1.Crea(10, {120, 660, 5000, 255, QStringLiteral("Informazioni azienda master:")});
    txt.Crea(10, {120, 930, 9240, 2400});
    Label1.Crea(0, {120, 3450, 5000, 255, QStringLiteral("Informazioni cedente / cessionario:")});
    txt.Crea(20, {120, 3720, 9240, 3000});
    ComEstrai = Aggiungi<CommandButton>(QStringLiteral("ComEstrai"), {720, 6900, 2400, 495, QStringLiteral("&Leggi informazioni")});
    ComSalvaProgr = Aggiungi<CommandButton>(QStringLiteral("ComSalvaProgr"),
                                            {3600, 6900, 2400, 495, QStringLiteral("&Salva progressivo invio")});
    ComEsci = Aggiungi<CommandButton>(QStringLiteral("ComEsci"), {6480, 6900, 2400, 495, QStringLiteral("&Chiudi")});

    LabOper->setAlignment(vbCenter);
    QFont carattere(QStringLiteral("MS Sans Serif"));
    carattere.setPointSizeF(15);
    LabOper->setFont(carattere);
    // aggiungi joins the lines with CrLf, which a single-line box would not show as separate rows.
    for (int i : {10, 20}) {
        txt(i).setMultiLine(true);
        txt(i).setScrollBars(vbBoth);
    }

    ComEstrai->eventi().Click = [this](int) { ComEstrai_Click(); };
    ComSalvaProgr->eventi().Click = [this](int) { ComSalvaProgr_Click(); };
    ComEsci->eventi().Click = [this](int) { ComEsci_Click(); };
}

void frmFEInfo::PassaA()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(Caption(), QStringLiteral("frmFEInfo"), osKeySec());
}

void frmFEInfo::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    // Stays -1 until both preparation steps have succeeded. Form_Unload reads it and calls
    // ChiusuraForm only at 1, so a form that failed to load does not go through the closing of one
    // that was made ready.
    oiLoadOk = -1;
    try {
        GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .adattaRisoluzione = true});
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        oiLoadOk = 1;
    } catch (const std::exception& e) {
        const vb::ErroreVb errore = ComeErroreVb(e);
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + CrLf, QString(), &errore);
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFEInfo::Form_QueryUnload(int& Cancel, int)
{
    elaborazione_.ChiusuraRichiesta(Cancel);
}

void frmFEInfo::Form_Unload(int&)
{
    // Covers an unload that comes while a handler still holds the session. chiudiSessione lowers
    // the count by one per turn, so the loop ends at 0, and the handler's own later call then
    // finds nothing to release.
    while (miUsiSessione > 0)
        chiudiSessione();
    if (oiLoadOk == 1)
        DispatcherForm::ChiusuraForm(*this, -1);
}

void frmFEInfo::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
    });
}

void frmFEInfo::Form_KeyPress(int& KeyAscii)
{
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}

// ---- the Hub

// Each button joins the session at its start and releases its own use at its end, so that
// another form's use is never released.
bool frmFEInfo::apriSessione()
{
    // Status 0 is success. The use is counted only then, so the caller must call chiudiSessione
    // after true and must not after false.
    if (WebService::ApriSessioneHub().toLong() == 0) {
        ++miUsiSessione;
        mbSessioneHub = true;
        return true;
    }
    const auto& risposta = WebService::ggHubRisposta();
    messaggio(QStringLiteral("Errore nella connessione all'HUB") + CrLf
              + (risposta ? risposta->DescrizioneErrore : QString()));
    return false;
}

void frmFEInfo::chiudiSessione()
{
    // Absorbs a surplus call: after Form_Unload has brought the count to 0, a handler's closing
    // call returns here and does not release a use held by another form.
    if (miUsiSessione <= 0)
        return;
    --miUsiSessione;
    mbSessioneHub = miUsiSessione > 0;
    WebService::ChiudiSessioneHub();
}

hub::HubRisposta frmFEInfo::chiama(const WebService::OperazioneHub& operazione)
{
    WebService::EseguiHub(operazione);
    const auto& risposta = WebService::ggHubRisposta();
    return risposta ? *risposta : hub::HubRisposta();
}

QString frmFEInfo::erroreHub(const hub::HubRisposta& risposta)
{
    return QStringLiteral("Errore ") + QString::number(risposta.CodiceStato) + QStringLiteral(" - ") + risposta.DescrizioneErrore;
}

xml::XmlNode frmFEInfo::caricaRisposta()
{
    if (!mgDocXml)
        mgDocXml = std::make_unique<xml::XmlDocument>();
    const auto& risposta = WebService::ggHubRisposta();
    // The XML declaration is taken off first because the DOM counts it as a child node: left in,
    // item(0) would be the declaration and not the record. A null answer is loaded as empty text
    // and gives a null node.
    mgDocXml->loadXML(TestoXml::TogliDichiarazioneXml(risposta ? risposta->TestoRisposta : QString()));
    return mgDocXml->hasChildNodes() ? mgDocXml->childNodes().item(0) : xml::XmlNode();
}

// With prima true the panel's old text is dropped; otherwise the line goes below it. A first call
// with "ID: 5" and a second with "NON ATTIVO" give two rows without a leading blank one.
void frmFEInfo::aggiungi(TextBox& pannello, const QString& riga, bool prima)
{
    pannello.setText(prima ? riga : pannello.Text() + CrLf + riga);
}

void frmFEInfo::scriviAccount()
{
    const hub::HubRisposta risposta = chiama([](hub::HubServizio& s, const QString& token) { return s.LeggiAccount(token); });
    if (!Caricata())
        return;
    TextBox& pannello = txt(10);
    if (risposta.CodiceStato != 0) {
        pannello.setText(erroreHub(risposta));
        return;
    }
    const xml::XmlNode account = caricaRisposta();
    aggiungi(pannello, QStringLiteral("Ragione sociale: ") + valore(account, QStringLiteral("ragioneSociale")), true);
    aggiungi(pannello, QStringLiteral("Fatt. acquistate: ") + numero(valore(account, QStringLiteral("fattureAcquistate"))), false);
    aggiungi(pannello, QStringLiteral("Fatt. utilizzate: ") + numero(valore(account, QStringLiteral("fattureUtilizzate"))), false);
    if (si(valore(account, QStringLiteral("attivo"))))
        aggiungi(pannello, QStringLiteral("Attivo dal ") + valore(account, QStringLiteral("dataInizio")) + QStringLiteral(" fino al ")
                               + valore(account, QStringLiteral("dataFine")), false);
    else
        aggiungi(pannello, QStringLiteral("NON ATTIVO"), false);
    aggiungi(pannello, QStringLiteral("Servizi:"), false);
    bool trovato = false;
    // Without "servizi" the search shows its own error box and the reading stops here.
    const xml::XmlNode servizi = TestoXml::TrovaNodoXml(account, QStringLiteral("servizi"), 0, 1, 1, trovato);
    if (servizi.isNull())
        vb::SollevaErrore(91, QStringLiteral("frmFEInfo.ComEstrai"));
    const xml::XmlNodeList figli = servizi.childNodes();
    for (long i = 0; i < figli.length(); ++i) {
        const xml::XmlNode servizio = figli.item(i);
        if (!elemento(servizio))
            continue;
        aggiungi(pannello, valore(servizio, QStringLiteral("codice")) + QStringLiteral(" - ")
                               + valore(servizio, QStringLiteral("descrizione")), false);
    }
}

hub::HubRisposta frmFEInfo::leggiAzienda()
{
    const QString piva = partitaIva();
    return chiama([&piva](hub::HubServizio& s, const QString& token) { return s.LeggiAzienda(token, QStringLiteral("IT"), piva); });
}

void frmFEInfo::scriviAzienda()
{
    const hub::HubRisposta risposta = leggiAzienda();
    if (!Caricata())
        return;
    TextBox& pannello = txt(20);
    // Status 2 has its own wording and must be tested before the general non-zero case, which
    // would show it as a plain numbered error.
    if (risposta.CodiceStato == 2) {
        pannello.setText(QStringLiteral("Identificativo fiscale non valido"));
        return;
    }
    if (risposta.CodiceStato != 0) {
        pannello.setText(erroreHub(risposta));
        return;
    }
    const xml::XmlNode azienda = caricaRisposta();
    // Status 0 with no record is not an error of the call: it is taken to mean that the company is
    // not enabled.
    if (azienda.isNull()) {
        pannello.setText(NonAbilitata);
        return;
    }
    aggiungi(pannello, QStringLiteral("ID: ") + valore(azienda, QStringLiteral("id")), true);
    aggiungi(pannello, QStringLiteral("Progressivo Invio: ") + valore(azienda, QStringLiteral("progressivoInvio")), false);
    aggiungi(pannello, QStringLiteral("Codice Fiscale: ") + valore(azienda, QStringLiteral("codiceFiscale")), false);
    if (si(valore(azienda, QStringLiteral("attivo"))))
        aggiungi(pannello, QStringLiteral("Attivo dal ") + valore(azienda, QStringLiteral("dataAttivazione")) + QStringLiteral(" fino al ")
                               + valore(azienda, QStringLiteral("dataScadenza")), false);
    else
        aggiungi(pannello, QStringLiteral("NON ATTIVO"), false);
    aggiungi(pannello, QStringLiteral("Progressivo invio: ") + valore(azienda, QStringLiteral("progressivoInvio")), false);
}

// Appends to the panel that scriviAzienda has just begun with prima true, so it has to run after
// it. An error here is added below the company's data and does not wipe it.
void frmFEInfo::scriviConsumi()
{
    // The year comes from the program's working date, not from the computer's clock, and is padded
    // to four digits.
    const QString anno = QStringLiteral("%1").arg(ImpostazioniAvvio::Programma().gtDataLavoro.year(), 4, 10, QLatin1Char('0'));
    const QString piva = partitaIva();
    const hub::HubRisposta risposta = chiama([&](hub::HubServizio& s, const QString& token) {
        return s.getConsumi(token, anno, QStringLiteral("IT"), piva);
    });
    if (!Caricata())
        return;
    TextBox& pannello = txt(20);
    if (risposta.CodiceStato != 0) {
        aggiungi(pannello, QStringLiteral("Errore getConsumi: ") + QString::number(risposta.CodiceStato) + QStringLiteral(" - ")
                               + risposta.DescrizioneErrore, false);
        return;
    }
    const xml::XmlNode consumi = caricaRisposta();
    if (consumi.isNull())
        return;
    const xml::XmlNodeList figli = consumi.childNodes();
    for (long i = 0; i < figli.length(); ++i) {
        const xml::XmlNode c = figli.item(i);
        if (!elemento(c))
            continue;
        bool trovato = false;
        const QString tipo = TestoXml::LeggiAttributoXml(c, QStringLiteral("tipo"), QString(), QString(), trovato).toString();
        aggiungi(pannello, QStringLiteral("Denominazione: ") + valore(c, QStringLiteral("denominazione")), false);
        // Only "S" or "s" is labelled Secondaria; a different "tipo" reads as Master.
        aggiungi(pannello, Tab + QStringLiteral("Azienda tipo: ") + (si(tipo) ? QStringLiteral("Secondaria") : QStringLiteral("Master")), false);
        aggiungi(pannello, Tab + QStringLiteral("Id Fiscale: ") + valore(c, QStringLiteral("idFiscale")), false);
        aggiungi(pannello, Tab + QStringLiteral("Anno: ") + valore(c, QStringLiteral("anno")), false);
        aggiungi(pannello, Tab + QStringLiteral("Fatt. acquistate: ") + valore(c, QStringLiteral("acquistati")), false);
        aggiungi(pannello, Tab + QStringLiteral("Fatt. utilizzate: ") + valore(c, QStringLiteral("utilizzati")), false);
    }
}

// Runs the three readings in one session use. If one throws, the following ones are skipped and
// the panels keep what the earlier ones wrote.
void frmFEInfo::ComEstrai_Click()
{
    if (!ImpostazioniAvvio::Programma().gbHubAttivo) {
        txt(10).setText(QStringLiteral("HUB non attivo"));
        txt(20).setText(QString());
        return;
    }
    // Stands before the login, so that the buttons are already off while the Hub is awaited; its
    // destructor puts them back on every return below.
    const ChiamataInCorso chiamata(elaborazione_, {ComEstrai, ComSalvaProgr, ComEsci});
    if (!apriSessione())
        return;
    FunVarie::Clessidra(true);
    try {
        // Each step writes its answer once it has come; a stopped reading starts no further step.
        for (void (frmFEInfo::*passo)() : {&frmFEInfo::scriviAccount, &frmFEInfo::scriviAzienda, &frmFEInfo::scriviConsumi})
            if (Caricata() && !elaborazione_.Interrotta())
                (this->*passo)();
        FunVarie::Clessidra(false);
    } catch (const std::exception& e) {
        FunVarie::Clessidra(false);
        frmMsgCom::MsgErrfrm(ComeErroreVb(e));
    }
    // Outside the try, so the use is released after success, stop and error alike.
    chiudiSessione();
}

void frmFEInfo::ComSalvaProgr_Click()
{
    if (!ImpostazioniAvvio::Programma().gbHubAttivo) {
        messaggio(QStringLiteral("HUB non attivo"));
        return;
    }
    const ChiamataInCorso chiamata(elaborazione_, {ComEstrai, ComSalvaProgr, ComEsci});
    if (!apriSessione())
        return;
    try {
        salvaProgressivo();
    } catch (const std::exception& e) {
        frmMsgCom::MsgErrfrm(ComeErroreVb(e));
    }
    chiudiSessione();
}

// Writes the progressive only after a chain of checks, each ending with its own message: status,
// record, missing value, form of the value. Nothing is changed before the update, so a refusal
// leaves the settings as they were. Exceptions go up to the click handler.
void frmFEInfo::salvaProgressivo()
{
    const hub::HubRisposta azienda = leggiAzienda();
    // Nothing is written for a form that is gone, nor said of a reading the user stopped.
    if (!Caricata() || elaborazione_.Interrotta())
        return;
    if (azienda.CodiceStato == 2) {
        messaggio(QStringLiteral("Identificativo fiscale non valido"));
        return;
    }
    if (azienda.CodiceStato != 0) {
        messaggio(QStringLiteral("Errore nella lettura dei dati") + CrLf + azienda.DescrizioneErrore);
        return;
    }
    const xml::XmlNode record = caricaRisposta();
    if (record.isNull()) {
        messaggio(NonAbilitata);
        return;
    }
    const QString progressivo = valore(record, QStringLiteral("progressivoInvio"));
    if (ug().EVuoto(progressivo, 8)) {
        messaggio(QStringLiteral("Progressivo invio mancante nell'Hub"));
        return;
    }
    // The value is checked before it is stored and is kept as text, so leading zeros pass: "00012"
    // is valid.
    if (!progressivoValido(progressivo)) {
        messaggio(QStringLiteral("Progressivo invio non valido: ") + progressivo);
        return;
    }
    // TabFatt holds the one row of the invoicing settings.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        ConnessioneDitta::IdDb(),
        QStringLiteral("Update TabFatt Set") + QStringLiteral(" FeProgrInvioCedente = ") + ug().FormattaSql(progressivo, 8));
    messaggio(QStringLiteral("Dati aggiornati"));
}

void frmFEInfo::ComEsci_Click()
{
    Unload();
}
