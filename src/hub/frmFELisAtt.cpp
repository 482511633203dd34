/*
 * Reads the issued invoices from the Hub into a list and works on the selected ones: download,
 * deletion, change of state and the copy of the SDI reception data into FatTestFE. Apart from the
 * selection, it sends the local queue through a frmFEAppo. ComLista_Click fills elenco, on which
 * the commands for selected documents depend. Hub calls let window events run, so the button
 * handlers that read, change or send return at once if InElaborazione() is true. Refusals by the
 * Hub for single invoices are gathered in one text and shown at the end, so they do not stop the
 * others.
 */
#include "hub/frmFELisAtt.h"

#include "common/Intercetta.h"
#include "common/CartelleFe.h"
#include "common/CodiciConto.h"
#include "common/FunVarie.h"
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "hub/DescrizioniStati.h"
#include "hub/InvioCodaHub.h"
#include "hub/frmFEAppo.h"
#include "hub/ListaHubComune.h"
#include "hub/ScaricoSicuro.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "hub/WebService.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/xml/XmlNodeList.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QDir>
#include <QPointer>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

} // namespace

frmFELisAtt::frmFELisAtt() : frmFELisBase(QStringLiteral("frmFELisAtt"), ElencoDocumentiHub::Tipo::Emessi)
{
    setCaption(QStringLiteral("Lista Fatture Attive"));
    creaControlliComuni(QStringLiteral("Lab"), {QStringLiteral("Data documento Da:"), QStringLiteral("a:")},
                        QStringLiteral("Cliente:"), {QStringLiteral("Selez. &Tutto"), QStringLiteral("&Desel. Tutto")});
    PicSelez.Crea(0, {4920, 60, 8280, 420});
    PicSelez(0).setBorderStyle(0);
    PicSelez.Crea(1, {4920, 60, 8280, 420});
    PicSelez(1).setVisible(false);
    Aggiungi<Label>(QStringLiteral("labStati"), {120, 90, 1740, 255, QStringLiteral("Stato documenti:"), -1, &PicSelez(0)});
    cobStati = Aggiungi<ComboBox>(QStringLiteral("cobStati"), {1920, 60, 3600, 315, QString(), -1, &PicSelez(0)});
    cobStati->setStyle(2);
    ComCambiaSelez = Aggiungi<CommandButton>(QStringLiteral("ComCambiaSelez"), {5400, 60, 1800, 315, QStringLiteral("Cambia Selezioni"), -1, &PicSelez(0)});
    ComCambiaSelez->setVisible(false);
    lab.Crea(35, {8640, 510, 1800, 315});
    lab.Crea(37, {10560, 510, 2640, 315});
    lab(35).setBorderStyle(1);
    lab(37).setBorderStyle(1);

    Aggiungi<Label>(QStringLiteral("labTitLetti"), {2880, 540, 1080, 255, QStringLiteral("Doc. letti:"), -1, picComandi});
    LabTotTit = Aggiungi<Label>(QStringLiteral("LabTotTit"), {2880, 840, 1080, 255, QStringLiteral("Totale"), -1, picComandi});
    labLetti->Move(3960, 540, 1200);
    LabTotale->Move(3960, 840, 1560);
    labLetti->setAlignment(vbRightJustify);
    LabTotale->setAlignment(vbRightJustify);
    // The index is the command code that comDownDoc_Click branches on: 0 download, 1 delete, 3
    // download with attachments, 5 change of state. A new button needs its own branch there, since
    // an unlisted index would ask the Hub for a download with attachments.
    comDownDoc.Crea(0, {2880, 60, 1080, 375, QStringLiteral("&Scarica"), -1, picComandi});
    comDownDoc.Crea(1, {4020, 60, 1080, 375, QStringLiteral("&Cancella"), -1, picComandi});
    comDownDoc.Crea(3, {5160, 60, 1200, 375, QStringLiteral("Scar. &Alleg."), -1, picComandi});
    comDownDoc.Crea(5, {6420, 60, 1320, 375, QStringLiteral("Ca&mbio stato"), -1, picComandi});
    comDownDoc(0).setToolTipText(QStringLiteral("Scarica XML e file notifiche"));
    comDownDoc(1).setToolTipText(QStringLiteral("Cancella Documento"));
    comDownDoc(3).setToolTipText(QStringLiteral("Scarica XML, file notifiche e allegati"));
    comDownDoc(5).setToolTipText(QStringLiteral("Cambio stato documenti"));
    cobCambioStato = Aggiungi<ComboBox>(QStringLiteral("cobCambioStato"), {7800, 90, 2040, 315, QString(), -1, picComandi});
    // The position of an entry is its code: comDownDoc_Click uses 1 to 4 both as index into
    // perCambio and in the switch that picks the Hub operation, and 0 is the prompt. The order
    // must change in all three places together.
    for (const char* voce : {"Selezionare tipo", "Validazione", "Firma", "Firma e Conferma", "Conferma"})
        cobCambioStato->AddItem(QString::fromUtf8(voce));
    comDatiSdi = Aggiungi<CommandButton>(QStringLiteral("comDatiSdi"), {5640, 480, 1560, 375, QStringLiteral("Dati &Ric. SDI"), -1, picComandi});

    PicVisibile = Aggiungi<PictureBox>(QStringLiteral("PicVisibile"), {13080, 7800, 2040, 1080});
    PicVisibile->setBorderStyle(0);
    comInviaDoc = Aggiungi<CommandButton>(QStringLiteral("comInviaDoc"), {60, 60, 900, 435, QStringLiteral("&Invia"), -1, PicVisibile});
    comInviaDoc->setToolTipText(QStringLiteral("Invia file XML"));
    Aggiungi<Label>(QStringLiteral("labTerminale"), {1020, 30, 960, 255, QStringLiteral("Terminale"), -1, PicVisibile});
    txt.Crea(40, {1020, 270, 960, 315, QString(), -1, PicVisibile});
    CheFileFirmati = Aggiungi<CheckBox>(QStringLiteral("CheFileFirmati"), {60, 600, 1800, 285, QStringLiteral("Invio file firmati"), -1, PicVisibile});
    // Hidden, yet in use: CaricaPropri sets it from the InvioFileFirmati parameter and
    // comInviaDoc_Click passes its value to the send.
    CheFileFirmati->setVisible(false);
    ComAnnulla = Aggiungi<CommandButton>(QStringLiteral("ComAnnulla"), {60, 600, 1920, 435, QStringLiteral("&Esci"), -1, PicVisibile});
    ComAnnulla->eventi().Click = [this](int) { ComAnnulla_Click(); };
    comDownDoc.eventi().Click = [this](int i) { comDownDoc_Click(i); };
    comDatiSdi->eventi().Click = [this](int) { comDatiSdi_Click(); };
    comInviaDoc->eventi().Click = [this](int) { comInviaDoc_Click(); };
}

QList<Control*> frmFELisAtt::ComandiDaBloccare() const
{
    QList<Control*> comandi = frmFELisBase::ComandiDaBloccare();
    comandi << cobCambioStato << comDatiSdi << comInviaDoc << ComAnnulla;
    return comandi;
}

void frmFELisAtt::CaricaPropri()
{
    cobStati->Clear();
    // This entry, at position 0, means no filter on the state. The others must begin with their
    // two-letter code, because ComLista_Click sends the first two characters of the chosen text to
    // the Hub.
    cobStati->AddItem(QStringLiteral("Qualsiasi"));
    for (const QString& stato : DescrizioniStati::StatiDocumentiEmessi())
        cobStati->AddItem(stato);
    cobStati->setListIndex(0);
    // Proposes the current user's code as terminal. The user may blank it, and comInviaDoc_Click
    // then asks to send without a selection on the terminal.
    txt(40).setText(ggMenuClient ? ggMenuClient->CodiceUtente() : QString());
    cobCambioStato->setListIndex(0);
    const long focus = ImpostazioniAvvio::Programma().glColBackGotFocus;
    mlColSfondoSel = ug().ValoreLungo(
        Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("ColSfondoSel"), vb::Variant(std::int32_t(focus))), true);
    // 0 is treated as no setting and falls back on the focus colour, so a stored 0 (black) cannot
    // serve as the selection colour.
    if (mlColSfondoSel == 0)
        mlColSfondoSel = focus;
    CheFileFirmati->setValue(
        Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("InvioFileFirmati"), vb::Variant(QString()))
                .toString()
                .compare(QLatin1String("S"), Qt::CaseInsensitive)
            == 0
        ? 1
        : 0);
    msDirScarico = CartelleFe::CartellaEmesse();
}

// The customer's two codes go to elenco.Carica and not to the Hub: the call in ComLista_Click
// carries the period, the company's own VAT number and the state, and the customer filter is
// applied to the answer.
ElencoDocumentiHub::Filtro frmFELisAtt::FiltroCorrente() const
{
    return {Lab(35).Caption(), Lab(37).Caption()};
}

void frmFELisAtt::AggiornaDescrizioneConto()
{
    vb::Variant campi = vb::Variant::Array{QStringLiteral("PartIva"), QStringLiteral("CodFisc")};
    CodiciConto::ControllaConto(txt(30), Lab(30), 0, 3, &campi, -1);
    const auto valore = [&](int i, const QString& nome) {
        // campi went in with the names of the wanted fields and comes back with their values in
        // the same positions. An element still equal to its own name was not filled in: if the
        // first is still "PartIva", the caption becomes empty instead of showing the field name. A
        // result that is no longer an array, an Empty and a Null also give an empty text.
        const vb::Variant v = campi.IsArray() ? campi.toArray().value(i) : vb::Variant();
        return v.IsEmpty() || v.IsNull() || v.toString() == nome ? QString() : v.toString();
    };
    Lab(35).setCaption(valore(0, QStringLiteral("PartIva")));
    Lab(37).setCaption(valore(1, QStringLiteral("CodFisc")));
}

// The creation and change date-times of the listed documents, matched by position; a child
// naming another id leaves that document's dates empty.
static void leggiDate(ElencoDocumentiHub& elenco)
{
    const QStringList ids = elenco.msIdHub;
    WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) { return s.LeggiDateDocumenti(token, ids); });
    const hub::HubRisposta& r = *WebService::ggHubRisposta();
    // The dates are extra information: a failed reading leaves them as they were and gives no
    // message.
    if (r.CodiceStato != 0)
        return;
    xml::XmlDocument date;
    if (!date.loadXML(TestoXml::TogliDichiarazioneXml(r.TestoRisposta)) || date.documentElement().isNull())
        return;
    // k counts element children and moves on after a mismatch too, which keeps answer and list
    // aligned. With ids 7, 8, 9 and an answer for 7, 5, 9, document 1 is skipped and the last
    // child still lands on document 2.
    long k = 0;
    for (const xml::XmlNode& figlio : date.documentElement().childNodes()) {
        if (figlio.nodeName().startsWith(QLatin1Char('#')))
            continue;
        if (k >= elenco.NumeroDocumenti())
            break;
        bool trovato = false;
        const QString id = TestoXml::LeggiAttributoXml(figlio, QStringLiteral("id"), QString(), QString(), trovato).toString();
        if (!trovato || id == elenco.msIdHub.value(k)) {
            bool c = false, m = false;
            elenco.msDataCreaz[k] = TestoXml::DataDaHub(
                TestoXml::LeggiValoreNodoXml(figlio, QStringLiteral("dataCreazione"), QString(), QString(), c).toString());
            elenco.msDataModif[k] = TestoXml::DataDaHub(
                TestoXml::LeggiValoreNodoXml(figlio, QStringLiteral("dataModifica"), QString(), QString(), m).toString());
        }
        ++k;
    }
}

void frmFELisAtt::ComLista_Click()
{
    if (InElaborazione())
        return;
    try {
        if (!ListaHubComune::ControlliDate(*this))
            return;
        // A customer was entered but has neither code, so FiltroCorrente would be empty and could
        // not tell that customer's invoices from the others.
        if (!ug().EVuoto(txt(30).Text(), 8) && ug().EVuoto(Lab(35).Caption(), 8) && ug().EVuoto(Lab(37).Caption(), 8)) {
            ListaHubComune::Messaggio(QStringLiteral("Il cliente richiesto non ha la partita iva e il codice fiscale"));
            txt(30).SetFocus();
            return;
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return;
    }
    FunVarie::Clessidra(true);
    InizioElaborazione(0);
    // The old rows and totals go away before the call, so a failed reading does not leave them on
    // view as if they were the new result.
    ListaHubComune::NascondiElenco(*this);
    LabTotTit->setVisible(false);
    LabTotale->setVisible(false);
    const auto fine = [this] { ListaHubComune::ChiudiLettura(*this); };
    try {
        if (!ListaHubComune::ApriLettura(*this)) {
            fine();
            return;
        }
        const QString stato = cobStati->ListIndex() < 1 ? QString() : cobStati->List(cobStati->ListIndex()).left(2);
        const QString partitaIva = ggMenuClient ? ggMenuClient->LeggiValoreParametro(QStringLiteral("Ditta.PartIva"), QString()).toString()
                                                : QString();
        const QString da = txt(10).Text();
        const QString a = txt(20).Text();
        WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
            return s.ElencoFattureAttive(token, da, a, QString(), partitaIva, QString(), stato);
        });
        // Copied and not referenced: events run at DoEvents below, and another Hub call could
        // replace the current answer before Carica has read it.
        const hub::HubRisposta risposta = *WebService::ggHubRisposta();
        if (!ListaHubComune::RispostaConDati(*this, risposta))
            return;
        labLettura->setCaption(QStringLiteral("Preparazione dati"));
        forms::DoEvents();
        PosizCampi(false);
        const ElencoDocumentiHub::Esito esito = elenco.Carica(risposta.TestoRisposta, FiltroCorrente());
        if (esito.numero < 1)
            PicLettura->setVisible(false);
        // leggiDate is handed over as a function, so MostraElenco decides when the second Hub call
        // is made; the total labels appear only if it answers true.
        if (ListaHubComune::MostraElenco(*this, esito.numero, vb::Format(vb::Variant(esito.totale), QStringLiteral("#,##0.00")),
                                         [this] { leggiDate(elenco); })) {
            LabTotTit->setVisible(true);
            LabTotale->setVisible(true);
        }
        fine();
    } catch (const std::exception& e) {
        // The list may be half filled, so it is hidden before the reading is closed; the error box
        // comes last, after the closing steps.
        ListaHubComune::NascondiElenco(*this);
        fine();
        MostraEccezione(e);
    }
}

// ---- commands on the selected documents

namespace {

QString valoreNodo(const xml::XmlNode& nodo, const QString& percorso)
{
    bool trovato = false;
    return TestoXml::LeggiValoreNodoXml(nodo, percorso, QString(), QString(), trovato).toString();
}

bool domanda(const QString& testo)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80, false, 600,
                             std::nullopt, 2)
           == 1;
}

} // namespace

// Checks the selection as a whole before a command: the first row in a wrong state refuses the
// lot, so nothing is done for the rows before it. psStatiValidi is a list with a comma after each
// code, the last included; an empty one accepts every state.
bool frmFELisAtt::VerSelez(const QString& psStatiValidi)
{
    long conta = 0;
    for (long r : elenco.PosizioniSelezionate()) {
        if (!psStatiValidi.isEmpty()) {
            const QString stato = valoreNodo(elenco.NodoDocumento(elenco.Documento(r)), QStringLiteral("stato"));
            // The comma is part of the search: for a deletion, with "DF,DI,DV,DC,", a DI row looks
            // for "DI," and passes, while a DA row looks for "DA," and is refused.
            if (!psStatiValidi.contains(stato + QLatin1Char(','), Qt::CaseInsensitive)) {
                ListaHubComune::Messaggio(QStringLiteral("Riga selezionato con stato ") + stato
                                          + QStringLiteral(" non valido per il comando richiesto") + CrLf + QStringLiteral("Valori validi: ")
                                          + DescrizioniStati::DescrStatiFE(psStatiValidi.left(psStatiValidi.size() - 1)));
                return false;
            }
        }
        ++conta;
    }
    if (conta == 0) {
        ListaHubComune::Messaggio(QStringLiteral("Selezionare i documenti da scaricare"));
        return false;
    }
    labDaFare->setCaption(vb::Format(vb::Variant(std::int32_t(conta)), QStringLiteral("#,##0")));
    return true;
}

// Two paths: a change of state is one Hub call for the whole selection, while the other commands
// make one call per document and can be stopped between two of them. Checks, question and login
// come first, so a refusal up to there leaves the Hub's documents and the disk untouched.
void frmFELisAtt::comDownDoc_Click(int Index)
{
    if (InElaborazione())
        return;
    // Stays empty for the downloads (0 and 3), which VerSelez reads as any state allowed.
    QString stati;
    const int cambio = cobCambioStato->ListIndex();
    if (Index == 1)
        stati = QStringLiteral("DF,DI,DV,DC,");
    if (Index == 5) {
        if (cambio < 1 || cambio > 4) {
            ListaHubComune::Messaggio(QStringLiteral("Selezione il tipo di cambio stato"));
            if (cobCambioStato->PuoRicevereFuoco())
                cobCambioStato->SetFocus();
            return;
        }
        // Allowed states by position in cobCambioStato; 0 is excluded above. Choice 1
        // (Validazione) takes DI or DV, choices 2 and 3, the two with signing, take DF or DA, and
        // 4 (Conferma) takes DC.
        static const QString perCambio[] = {QString(), QStringLiteral("DI,DV,"), QStringLiteral("DF,DA,"), QStringLiteral("DF,DA,"),
                                            QStringLiteral("DC,")};
        stati = perCambio[cambio];
    }
    if (!VerSelez(stati))
        return;
    if (Index == 1 && !domanda(QStringLiteral("Confermi cancellazione dall'Hub delle fatture selezionate?")))
        return;
    if (!ListaHubComune::ApriSessione(*this, 1))
        return;
    QString errori;
    try {
        if (Index == 5) {
            QStringList ids;
            for (long r : elenco.PosizioniSelezionate())
                ids.append(elenco.msIdHub.value(elenco.Documento(r)));
            FunVarie::Clessidra(true);
            WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
                switch (cambio) {
                case 1: return s.ValidaDocumenti(token, ids);
                case 2: return s.FirmaDocumenti(token, ids);
                case 3: return s.FirmaConfermaDocumenti(token, ids);
                default: return s.ConfermaDocumenti(token, ids);
                }
            });
            FunVarie::Clessidra(false);
            const hub::HubRisposta r = *WebService::ggHubRisposta();
            // A non-zero status concerns the whole call and gives one line. With status 0 single
            // documents may still have failed, and their "errore" children are read one by one.
            if (r.CodiceStato != 0) {
                errori += CrLf + QStringLiteral("Errore ") + QString::number(r.CodiceStato) + QStringLiteral(" - ") + r.DescrizioneErrore;
            } else {
                xml::XmlDocument esiti;
                if (esiti.loadXML(TestoXml::TogliDichiarazioneXml(r.TestoRisposta)) && !esiti.documentElement().isNull())
                    for (const xml::XmlNode& figlio : esiti.documentElement().childNodes()) {
                        if (figlio.nodeName().startsWith(QLatin1Char('#')))
                            continue;
                        bool trovato = false;
                        TestoXml::TrovaNodoXml(figlio, QStringLiteral("errore"), 0, 1, 0, trovato);
                        if (!trovato)
                            continue;
                        const QString id = TestoXml::LeggiAttributoXml(figlio, QStringLiteral("id"), QString(), QString(), trovato).toString();
                        errori += CrLf + QStringLiteral("Errore per ID ") + id + QStringLiteral(": ") + valoreNodo(figlio, QStringLiteral("errore"));
                    }
            }
        } else {
            PicInScar->setVisible(true);
            labfatti->setCaption(QStringLiteral("0"));
            FunVarie::Clessidra(true);
            long fatti = 0;
            xml::XmlDocument risposta;
            for (long r : elenco.PosizioniSelezionate()) {
                // Looked at between documents: what has been downloaded or deleted so far stays
                // so, and the closing steps after the loop still run.
                if (Interrotta())
                    break;
                labfatti->setCaption(vb::Format(vb::Variant(std::int32_t(++fatti)), QStringLiteral("#,##0")));
                // Lets the figure be drawn and a request to stop arrive; Interrotta() is asked
                // again at the next turn.
                forms::DoEvents();
                // r is a selected position in the list, d the document's place in elenco; ids and
                // nodes are kept by d, so mixing the two could act on the wrong invoice.
                const long d = elenco.Documento(r);
                const xml::XmlNode documento = elenco.NodoDocumento(d);
                const QString fattura = valoreNodo(documento, QStringLiteral("numero")) + QStringLiteral(" - ")
                                        + TestoXml::DataDaHub(valoreNodo(documento, QStringLiteral("data")));
                const QString id = elenco.msIdHub.value(d);
                WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
                    return Index == 0 ? s.ScaricaDocumento(token, id)
                                      : Index == 1 ? s.CancellaDocumento(token, id) : s.ScaricaDocumentoAllegati(token, id);
                });
                const hub::HubRisposta h = *WebService::ggHubRisposta();
                if (h.CodiceStato != 0) {
                    errori += CrLf + QStringLiteral("Errore ") + QString::number(h.CodiceStato) + QStringLiteral(" - ") + h.DescrizioneErrore
                              + CrLf + QStringLiteral("nella fattura ") + fattura;
                    continue;
                }
                if (Index == 1)
                    continue;
                risposta.loadXML(TestoXml::TogliDichiarazioneXml(h.TestoRisposta));
                const xml::XmlNode radice = risposta.documentElement();
                const QString nome = radice.isNull() ? QString() : valoreNodo(radice, QStringLiteral("nome"));
                if (nome.isEmpty()) {
                    errori += CrLf + QStringLiteral("Non esiste fattura ") + fattura;
                    continue;
                }
                bool trovato = false;
                xml::XmlNode base64 = TestoXml::TrovaNodoXml(radice, QStringLiteral("base64"), 0, 1, 1, trovato);
                // Unlike a refusal by the Hub, a record without "base64" raises error 91 and ends
                // the whole run in the catch; files written before it stay.
                if (base64.isNull())
                    vb::SollevaErrore(91, QStringLiteral("frmFELisAtt"));
                // nodeTypedValue gives decoded bytes for a node typed bin.base64, so the type is
                // set when the answer does not declare it.
                if (base64.dataType().isNull())
                    base64.setDataType(QStringLiteral("bin.base64"));
                QDir().mkpath(msDirScarico);
                // The "sha256" of the answer goes along for comparison with the content, and
                // Sostituisci lets a repeated download replace the earlier file. A refused name or
                // digest is noted and the loop goes on to the next invoice.
                const ScaricoSicuro::Risultato scritto =
                    ScaricoSicuro::ScriviDocumento(msDirScarico, nome, base64.nodeTypedValue().toByteArray(),
                                                   valoreNodo(radice, QStringLiteral("sha256")), ScaricoSicuro::Politica::Sostituisci);
                if (scritto.esito == ScaricoSicuro::Esito::NomeNonValido)
                    errori += CrLf + QStringLiteral("Nome file non valido per fattura ") + fattura;
                else if (scritto.esito == ScaricoSicuro::Esito::DigestErrato)
                    errori += CrLf + QStringLiteral("Hash non corrispondente per fattura ") + fattura;
            }
            FunVarie::Clessidra(false);
            PicInScar->setVisible(false);
        }
        FineElaborazione();
    } catch (const std::exception& e) {
        FunVarie::Clessidra(false);
        PicInScar->setVisible(false);
        FineElaborazione();
        MostraEccezione(e);
        return;
    }
    // After a download the Hub's documents are unchanged, so the list stays and
    // ComSeleziona_Click(1) runs. A deletion or change of state makes it out of date and it is
    // read again; that must come after FineElaborazione, or ComLista_Click would return at its
    // first test.
    const bool scarico = Index == 0 || Index == 3;
    // mid(2) drops the CrLf that the text starts with, as each entry puts one before itself: a
    // single entry for status 5 is shown as "Errore 5 - ..." without a blank row above.
    if (!errori.isEmpty())
        ListaHubComune::Messaggio(errori.mid(2));
    else
        ListaHubComune::Messaggio(scarico ? QStringLiteral("File scaricati nella directory ") + msDirScarico
                                          : QStringLiteral("Operazione completata"));
    if (scarico)
        ComSeleziona_Click(1);
    else
        ComLista_Click();
}

// Copies data already held in elenco into FatTestFE, matching FEIDHub, without calling the Hub:
// the values are those of the last reading. Ids without a row are gathered and reported, and the
// other rows are still updated.
void frmFELisAtt::comDatiSdi_Click()
{
    if (InElaborazione())
        return;
    try {
        const QVector<long> selezionate = elenco.PosizioniSelezionate();
        if (selezionate.isEmpty()) {
            ListaHubComune::Messaggio(QStringLiteral("Selezionare i documenti da aggiornare"));
            return;
        }
        if (!domanda(QStringLiteral("Confermi aggiornamento informazioni ricezione SDI delle fatture selezionate?")))
            return;
        long aggiornate = 0;
        QString nonTrovati;
        db::AccessoDati accesso;
        for (long r : selezionate) {
            const long d = elenco.Documento(r);
            // Row by row, each with its own update: no transaction around them.
            const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                     QStringLiteral("Select * from FatTestFE") + QStringLiteral(" Where FEIDHub = ")
                                                         + ug().FormattaSql(elenco.msIdHub.value(d), 8),
                                                     false, db::AccessoDati::Dynaset);
            if (accesso.NessunRecord(rs)) {
                nonTrovati += CrLf + elenco.msIdHub.value(d);
            } else {
                accesso.ModificaRecord(rs);
                // Without a reception date the field is left out of the update and keeps its old
                // value; the SDI identifier is written in either case.
                const vb::Date data = elenco.mtDataRicSdi.value(d, vb::Date::NessunaData());
                if (!data.isNessunaData())
                    accesso.ScriviCampo(rs, QStringLiteral("FEDataRicSdi"), vb::Variant(data));
                accesso.ScriviCampo(rs, QStringLiteral("FEidentificativoSdi"), vb::Variant(elenco.msIdentSdi.value(d)));
                accesso.AggiornaRecord(rs);
                ++aggiornate;
            }
            accesso.ChiudiRecordset(rs);
        }
        if (!nonTrovati.isEmpty())
            nonTrovati = CrLf + QStringLiteral("Non trovati gli Id Documento") + nonTrovati;
        ListaHubComune::Messaggio(QStringLiteral("Elaborazione terminata") + CrLf + QStringLiteral("Aggiornate ")
                                  + vb::Format(vb::Variant(std::int32_t(aggiornate)), QStringLiteral("0")) + QStringLiteral(" fatture")
                                  + nonTrovati);
    } catch (const std::exception& e) {
        // The rows written before the error stay written: the box says so.
        const QString dopo = QStringLiteral("Dati non aggiornati completamente");
        frmMsgCom::MsgErrfrm(ComeErroreVb(e), QString(), dopo);
    }
}

// ---- the send of the queue

void frmFELisAtt::comInviaDoc_Click()
{
    if (InElaborazione())
        return;
    db::AccessoDati accesso;
    QString h;
    // The send form can be closed and destroyed while it works; the QPointer then turns null, and
    // the two ends below test it before use.
    QPointer<frmFEAppo> appo;
    try {
        if (ug().EVuoto(ggMenuClient ? ggMenuClient->LeggiValoreParametro(QStringLiteral("Ditta.PartIva"), QString()) : vb::Variant())) {
            ListaHubComune::Messaggio(QStringLiteral("Manca la partita iva nella tabella ditta"));
            return;
        }
        const QString terminale = txt(40).Text();
        // An empty terminal means no selection by terminal; the question below says so in words,
        // so the user confirms the wider send knowingly.
        const bool conTerminale = !ug().EVuoto(vb::Variant(terminale));
        h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                  InvioCodaHub::SqlFattureDaInviare(terminale), false, db::AccessoDati::Dynaset);
        // Covers the early returns, which do not close the recordset themselves. It is destroyed
        // on leaving the try, while accesso, declared outside, still exists.
        db::ChiusuraRecordset chiusura{accesso, h};
        if (accesso.NessunRecord(h)) {
            ListaHubComune::Messaggio(QStringLiteral("Non ci sono fatture da inviare")
                                      + (conTerminale ? QStringLiteral(" per il terminale ") + terminale : QString()));
            return;
        }
        const QString domandaInvio =
            QStringLiteral("Confermi l'invio di ") + QString::number(accesso.ContaRecord(h)) + QStringLiteral(" fatture")
            + (conTerminale ? QStringLiteral(" predisposte dal terminale ") + terminale
                            : QStringLiteral(" senza selezione sul terminale che le ha predisposte"));
        if (!domanda(domandaInvio))
            return;
        // Busy from the login on, which may wait long on the Hub: a close meanwhile asks first.
        // "&Interrompi" sits on the reading panel: shown for the send, so that the user can stop it.
        InizioElaborazione(0);
        labLettura->setCaption(QStringLiteral("Operazione in corso"));
        PicLettura->setVisible(true);
        PicLettura->ZOrder(0);
        appo = new frmFEAppo;
        // Set before Load, because an empty osComLocale means background mode and the form must
        // know its mode when it loads.
        appo->osComLocale = QStringLiteral("Invia");
        appo->Load();
        appo->Show();
        QString errore;
        // A failed login undoes what was begun: recordset, helper form, panel and busy state. The
        // Hub's answer is preferred for the text, and errore serves when there is none.
        if (!appo->AttivaComLocale(errore)) {
            const auto& r = WebService::ggHubRisposta();
            accesso.ChiudiRecordset(h);
            appo->FineComLocale();
            PicLettura->setVisible(false);
            ListaHubComune::Messaggio(QStringLiteral("Errore ") + QString::number(r ? r->CodiceStato : 0) + QStringLiteral(": ")
                                      + (r ? r->DescrizioneErrore : errore));
            FineElaborazione();
            return;
        }
        appo->InterruzioneEsterna = [this] { return Interrotta(); };
        long inviate = 0;
        // h stays open during the send and is closed only afterwards, since InviaPlimor works on
        // it. The count comes back in inviate, the failures as text that is put straight after the
        // heading.
        QString nonInviate = appo->InviaPlimor(accesso, h, CheFileFirmati->Value() == 1, inviate);
        PicLettura->setVisible(false);
        FineElaborazione();
        if (appo)
            appo->FineComLocale();
        accesso.ChiudiRecordset(h);
        if (!nonInviate.isEmpty())
            nonInviate = QStringLiteral("\r\nFatture non inviate per errori") + nonInviate;
        ListaHubComune::Messaggio(QStringLiteral("Inviate ") + vb::Format(vb::Variant(static_cast<int>(inviate)), QStringLiteral("#,##0")).trimmed()
                                  + QStringLiteral(" fatture") + nonInviate);
    } catch (const std::exception& e) {
        PicLettura->setVisible(false);
        // The exception may come before InizioElaborazione or after FineElaborazione, so the busy
        // state is ended only if it is still on.
        if (InElaborazione())
            FineElaborazione();
        if (appo && appo->Caricata())
            appo->FineComLocale();
        MostraEccezione(e);
    }
}
