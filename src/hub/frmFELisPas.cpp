/*
 * Builds the list of received invoices, queries the Hub for it and downloads the selected
 * documents, with an optional import. The constructor lays out the controls and CaricaPropri fills
 * their defaults. ComLista_Click asks the Hub for a date range and loads the answer into elenco,
 * filtered by the supplier's VAT number held in lab(35). The download buttons lead to DownDoc,
 * directly or through the PicAltriDati panel, and DownDoc copies the form's choices into options
 * for ScaricoDocumentiPassivi. Queries and downloads pump events while they work, so their entry
 * points first test InElaborazione to keep a second run from starting inside the first.
 */
#include "hub/frmFELisPas.h"

#include "common/Intercetta.h"
#include "common/CartelleFe.h"
#include "common/CodiciConto.h"
#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/frmMsgCom.h"
#include "hub/ListaHubComune.h"
#include "hub/ScaricoDocumentiPassivi.h"
#include "hub/WebService.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QDir>

using namespace forms;

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString parametro(const QString& chiave)
{
    // Without a menu client the parameter reads as an empty string, so callers treat it just like
    // one left blank.
    return ggMenuClient ? ggMenuClient->LeggiValoreParametro(chiave, QString()).toString() : QString();
}

bool trovato(const vb::Variant& esito)
{
    // A lookup counts as successful only when it returns the number -1, the numeric value of True
    // in VB. Empty, null, non-numeric and other numeric results, 1 included, count as not found.
    return !esito.IsEmpty() && !esito.IsNull() && esito.IsNumeric() && esito.toLong() == -1;
}

QString sqlTesto(const QString& colonna, const QString& valore)
{
    // The column name is joined in as it stands, so it must be a fixed name from the code; only
    // the value goes through FormattaSql.
    return colonna + QStringLiteral(" = ") + ug().FormattaSql(valore, 8);
}

} // namespace

frmFELisPas::frmFELisPas() : frmFELisBase(QStringLiteral("frmFELisPas"), ElencoDocumentiHub::Tipo::Ricevuti)
{
    setCaption(QStringLiteral("Lista Fatture Passive"));
    // The base keeps labLetti and LabTotale null until they are created, and they are dereferenced
    // further down, so the shared controls must be in place before this form adds and moves its
    // own.
    creaControlliComuni(QStringLiteral("lab"), {QStringLiteral("Data ricezione Da:"), QStringLiteral("a:")},
                        QStringLiteral("Fornitore:"), {QStringLiteral("Selez.&Tutto"), QStringLiteral("&Desel.Tutto")});
    // This label is more than display: AggiornaDescrizioneConto writes the supplier's VAT number
    // here, and both the query's check and FiltroCorrente read it back from the caption.
    lab.Crea(35, {8640, 510, 1800, 315});
    lab(35).setBorderStyle(1);
    cheNoScar = Aggiungi<CheckBox>(QStringLiteral("cheNoScar"), {5040, 135, 3120, 285, QStringLiteral("Solo documenti non scaricati")});
    CheTrasf = Aggiungi<CheckBox>(QStringLiteral("CheTrasf"), {8400, 135, 3840, 285, QStringLiteral("Mostra se in tabella trasferimento")});
    Aggiungi<Label>(QStringLiteral("labUtente"), {10560, 570, 2040, 255, QStringLiteral("Utente che scarica:")});
    LabUteScar = Aggiungi<Label>(QStringLiteral("LabUteScar"), {12600, 540, 1560, 315});
    LabUteScar->setBorderStyle(1);

    Aggiungi<Label>(QStringLiteral("labTitLetti"), {2880, 540, 1080, 255, QStringLiteral("Doc. letti:"), -1, picComandi});
    Aggiungi<Label>(QStringLiteral("labTitTotale"), {2880, 840, 1080, 255, QStringLiteral("Totale"), -1, picComandi});
    labLetti->Move(3960, 540, 1200);
    LabTotale->Move(3960, 840, 1560);
    labLetti->setAlignment(vbRightJustify);
    LabTotale->setAlignment(vbRightJustify);
    comDownDoc.Crea(0, {2880, 60, 1200, 375, QStringLiteral("&Scarica"), -1, picComandi});
    comDownDoc.Crea(1, {4140, 60, 1200, 375, QStringLiteral("D&ocum"), -1, picComandi});
    comDownDoc.Crea(2, {5400, 60, 1200, 375, QStringLiteral("&Zip"), -1, picComandi});
    comDownDoc(0).setToolTipText(QStringLiteral("Scarica XML e predisponde per trasferimento"));
    comDownDoc(1).setToolTipText(QStringLiteral("Scarica file XML"));
    comDownDoc(2).setToolTipText(QStringLiteral("Scarica zip con XML ed allegati"));
    CheCarica = Aggiungi<CheckBox>(QStringLiteral("CheCarica"), {6720, 90, 2400, 285, QStringLiteral("Importa Xml scaricati"), -1, picComandi});
    CheNoFirma = Aggiungi<CheckBox>(QStringLiteral("CheNoFirma"), {9240, 90, 1500, 285, QStringLiteral("Togli firma"), -1, picComandi});
    ComAnnulla = Aggiungi<CommandButton>(QStringLiteral("ComAnnulla"), {13320, 7920, 1800, 735, QStringLiteral("&Esci")});

    // The import defaults, shown by the download.
    PicAltriDati = Aggiungi<PictureBox>(QStringLiteral("PicAltriDati"), {2400, 1500, 10560, 4800});
    rigaCampoConto(40, QStringLiteral("Causale:"), 120, 120, 1260, 855, 5000, PicAltriDati);
    // Each number is a VAT code field and the next one is its natura: 50/51, 54/55 and 58/59. The
    // rows fall at tops 510, 900 and 1290, and only the first carries the "Natura:" caption.
    // LasciaCampoProprio, TipoAiuto and DownDoc rely on the same numbering, so a change here must
    // be made there too.
    const int righe[] = {50, 54, 58};
    for (int i = 0; i < 3; ++i) {
        const int top = 510 + i * 390;
        rigaCampoConto(righe[i], QStringLiteral("Cod. IVA:"), 120, top, 1260, 855, 2600, PicAltriDati);
        rigaCampoConto(righe[i] + 1, i == 0 ? QStringLiteral("Natura:") : QString(), 5400, top, 780, 855, 2985, PicAltriDati);
    }
    FraFornitore = Aggiungi<Frame>(QStringLiteral("FraFornitore"), {120, 1740, 10200, 1260, QStringLiteral("Fornitore"), -1, PicAltriDati});
    rigaCampoConto(60, QStringLiteral("Gruppo:"), 120, 300, 840, 495, 3000, FraFornitore);
    rigaCampoConto(70, QStringLiteral("Mastro:"), 5040, 300, 840, 495, 3300, FraFornitore);
    cheCreaForn = Aggiungi<CheckBox>(QStringLiteral("cheCreaForn"),
                                     {120, 780, 6500, 285, QStringLiteral("Crea fornitore se partita iva inesistente in archivio"), -1, FraFornitore});
    CheSovrascrivi = Aggiungi<CheckBox>(QStringLiteral("CheSovrascrivi"), {120, 3120, 3000, 285, QStringLiteral("Sovrascrivi esistenti"), -1, PicAltriDati});
    cheEstraAll = Aggiungi<CheckBox>(QStringLiteral("cheEstraAll"), {3240, 3120, 3000, 285, QStringLiteral("Estrai allegati"), -1, PicAltriDati});
    ComProsegui = Aggiungi<CommandButton>(QStringLiteral("ComProsegui"), {2400, 3960, 1800, 495, QStringLiteral("&Prosegui"), -1, PicAltriDati});
    ComNoScarica = Aggiungi<CommandButton>(QStringLiteral("ComNoScarica"), {6000, 3960, 1800, 495, QStringLiteral("&Annulla"), -1, PicAltriDati});
    // The panel stays hidden until AltriDatiDownDoc opens it, but its fields exist from the start
    // and DownDoc reads them whether or not it was shown.
    PicAltriDati->setVisible(false);

    cheNoScar->setValue(1);
    CheCarica->setValue(1);
    CheNoFirma->setValue(1);
    cheEstraAll->setValue(1);
    ComAnnulla->eventi().Click = [this](int) { ComAnnulla_Click(); };
    comDownDoc.eventi().Click = [this](int i) { comDownDoc_Click(i); };
    ComProsegui->eventi().Click = [this](int) { ComProsegui_Click(); };
    ComNoScarica->eventi().Click = [this](int) { ComNoScarica_Click(); };
    // "Trasf." cells are read while the box is ticked; the column shows as it was at list time.
    elenco.mostraTrasf = true;
    // The box is read on each call, so ticking or clearing it affects the rows painted afterwards
    // without a new query. While it is clear the cell is empty and the database is not touched.
    elenco.statoTrasf = [this](const QString& id) { return CheTrasf->Value() == 1 ? StatoTrasf(id) : QString(); };
}

QList<Control*> frmFELisPas::ComandiDaBloccare() const
{
    // The panel's two buttons are added to the base list, so that a run blocks them together with
    // the common commands.
    QList<Control*> comandi = frmFELisBase::ComandiDaBloccare();
    comandi << ComProsegui << ComNoScarica;
    return comandi;
}

void frmFELisPas::CaricaPropri()
{
    txt(60).setText(parametro(QStringLiteral("CauCon.GruppoFornitori")));
    txt(70).setText(parametro(QStringLiteral("CauCon.MastroFornitori")));
    // The user recorded with the downloads.
    const QString scelta = Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("UtenteCheScarica"), vb::Variant(QString()))
                               .toString();
    QString utente;
    const QString terminale = ggMenuClient ? ggMenuClient->NomeTerminale() : QString();
    // A blank parameter falls back to the terminal name, which is itself empty when there is no
    // menu client.
    const auto oTerminale = [&](const QString& valore) { return valore.isEmpty() ? terminale : valore; };
    // The setting is a one-letter code or a literal user, compared without regard to case. T gives
    // the terminal, L or a blank setting gives the Login parameter, G gives the Gruppo parameter,
    // and other text is used as the user itself. With "g" and an empty Gruppo, for example, the
    // terminal name is recorded.
    if (scelta.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
        utente = terminale;
    else if (scelta.isEmpty() || scelta.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0)
        utente = oTerminale(parametro(QStringLiteral("Login")));
    else if (scelta.compare(QLatin1String("G"), Qt::CaseInsensitive) == 0)
        utente = oTerminale(parametro(QStringLiteral("Gruppo")));
    else
        utente = scelta;
    LabUteScar->setCaption(utente);
    mlColSfondoSel = ug().ValoreLungo(
        Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("ColSfondoSel"), vb::Variant(std::int32_t(0xFFFF00))), true);
    // The folder is taken once at load; DownDoc uses this same value to create the directory, to
    // run the download and to word the final message.
    msDirScarico = CartelleFe::CartellaRicevute();
}

ElencoDocumentiHub::Filtro frmFELisPas::FiltroCorrente() const
{
    // The filter carries the VAT number, not the account typed in txt(30), so a typed account has
    // effect only once AggiornaDescrizioneConto has decoded it.
    return {lab(35).Caption(), QString()};
}

void frmFELisPas::AggiornaDescrizioneConto()
{
    // The array goes in holding the name of the wanted column and is expected back holding its
    // value.
    vb::Variant campi = vb::Variant::Array{QStringLiteral("PartIva")};
    CodiciConto::ControllaConto(txt(30), lab(30), 0, 2, &campi, -1);
    const vb::Variant piva = campi.IsArray() ? campi.toArray().value(0) : vb::Variant();
    // An element that still reads "PartIva" was never replaced by a value, so it is treated like
    // an empty or null one and the caption is cleared. Otherwise the column name itself would be
    // used as a VAT number.
    lab(35).setCaption(piva.IsEmpty() || piva.IsNull() || piva.toString() == QLatin1String("PartIva") ? QString() : piva.toString());
}

QString frmFELisPas::TipoAiuto(int Index, QString& condizione, QString& colonna, QString& argomento) const
{
    // The returned text names the archive to search, while the reference arguments narrow the
    // search or pick the column. The conditions for causale and natura match those
    // LasciaCampoProprio uses to decode the same fields, so that help offers the codes the
    // decoding accepts.
    switch (Index) {
    case 40:
        condizione = QStringLiteral("TipoCausale = A");
        return QStringLiteral("Causale");
    case 50:
    case 54:
    case 58:
        colonna = QStringLiteral("DescrizioneBreve");
        return QStringLiteral("Iva");
    case 51:
    case 55:
    case 59:
        condizione = QStringLiteral("TipoTab = FENatura");
        return QStringLiteral("Decodifiche");
    case 60:
        return QStringLiteral("Gruppo");
    case 70:
        return QStringLiteral("Mastro");
    default:
        return frmFELisBase::TipoAiuto(Index, condizione, colonna, argomento);
    }
}

void frmFELisPas::LasciaCampoProprio(int Index)
{
    TextBox& campo = txt(Index);
    switch (Index) {
    case 40:
        DecodificaCampi::DecodificaCampo(QStringLiteral("Causale"), campo, lab(40), {}, 0, 0, QString(), nullptr,
                                         sqlTesto(QStringLiteral("TipoCausale"), QStringLiteral("A")), 0, 0);
        break;
    case 50:
    case 54:
    case 58: {
        // The variant passes the extra column's name in and brings that column's value back, which
        // is why it is read only after a successful lookup.
        vb::Variant natura = QStringLiteral("FENatura");
        const vb::Variant esito = DecodificaCampi::DecodificaCampo(QStringLiteral("Iva"), campo, lab(Index), {}, 0, 0,
                                                                   QStringLiteral("DescrizioneBreve"), &natura, QString(), 0, 0);
        // Only a changed code brings its natura; leaving it unchanged keeps the natura typed by hand.
        if (trovato(esito) && !ug().EVuoto(campo.Text(), 8) && campo.Text().compare(campo.Tag(), Qt::CaseInsensitive) != 0) {
            txt(Index + 1).setText(natura.IsEmpty() || natura.IsNull() ? QString() : natura.toString());
            // Text set by code still needs its description decoded. A new code in txt(54), for
            // example, fills txt(55) and then handles 55 as if the user had left it; the natura
            // cases make no further call, so the recursion stops there.
            LasciaCampoProprio(Index + 1);
        }
        break;
    }
    case 51:
    case 55:
    case 59:
        DecodificaCampi::DecodificaCampo(QStringLiteral("Decodifiche"), campo, lab(Index), {}, 0, 0, QString(), nullptr,
                                         sqlTesto(QStringLiteral("TipoTab"), QStringLiteral("FENatura")), -1, 0);
        break;
    case 60:
        // The normalized code is written back first, so the field shows the same value that is
        // looked up.
        campo.setText(GestioneForm::NormalizzaCodice(campo.Text()));
        DecodificaCampi::DecodificaCampo(QStringLiteral("Gruppo"), campo, lab(60), {}, 0, 0, QString(), nullptr, QString(), 0, 0);
        break;
    case 70:
        campo.setText(GestioneForm::NormalizzaCodice2(campo.Text()));
        // A blank mastro clears its description without a lookup. A filled one is decoded together
        // with the gruppo in txt(60), which therefore has to be right first.
        if (ug().EVuoto(campo.Text(), 8))
            lab(70).setCaption(QString());
        else
            DecodificaCampi::DecodificaCampo(QStringLiteral("Mastro"), campo, lab(70), help::OpzioneAiuto(&txt(60)), -1, 0,
                                             QString(), nullptr, QString(), -1, 0);
        break;
    default:
        break;
    }
}

QString frmFELisPas::StatoTrasf(const QString& psIdDoc)
{
    // Called while a row paints: an error shows the box and the row gets the text built so far.
    QString testo;
    Intercetta([&] {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(
            ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
            QStringLiteral("Select XmlNumRif, Stampato, Contabilizzato from FatXmlTest Where FEIDHub = ") + ug().FormattaSql(psIdDoc, 8),
            false, db::AccessoDati::Snapshot);
        // No matching record leaves the text empty. Otherwise it starts with the reference number
        // and gains a suffix for each flag equal to S in either case: number 12 with both flags
        // set gives "12-Contab.-Stampato". A null flag counts as not set.
        if (!accesso.NessunRecord(rs)) {
            testo = vb::Format(accesso.ValoreCampo(rs, QStringLiteral("XmlNumRif")), QStringLiteral("0"));
            const auto si = [&](const QString& colonna) {
                const vb::Variant v = accesso.ValoreCampo(rs, colonna);
                return !v.IsNull() && v.toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
            };
            if (si(QStringLiteral("Contabilizzato")))
                testo += QStringLiteral("-Contab.");
            if (si(QStringLiteral("Stampato")))
                testo += QStringLiteral("-Stampato");
        }
        accesso.ChiudiRecordset(rs);
    });
    return testo;
}

void frmFELisPas::ComLista_Click()
{
    if (InElaborazione())
        return;
    try {
        if (!ListaHubComune::ControlliDate(*this))
            return;
        // A supplier without a VAT number is refused here because the filter is built from that
        // number alone; with an empty caption the request for one supplier would be lost.
        if (!ug().EVuoto(txt(30).Text(), 8) && ug().EVuoto(lab(35).Caption(), 8)) {
            ListaHubComune::Messaggio(QStringLiteral("Il fornitore richiesto non ha la partita iva"));
            txt(30).SetFocus();
            return;
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return;
    }
    FunVarie::Clessidra(true);
    InizioElaborazione(0);
    ListaHubComune::NascondiElenco(*this);
    // Shared closing step for a refused opening, a completed load and an exception.
    const auto fine = [this] { ListaHubComune::ChiudiLettura(*this); };
    try {
        if (!ListaHubComune::ApriLettura(*this)) {
            fine();
            return;
        }
        const QString idAzienda = WebService::LeggiIdHubAzienda();
        // A ticked cheNoScar passes false, so the Hub is asked to leave out documents already
        // downloaded.
        const bool inclusi = cheNoScar->Value() != 1;
        const QString da = txt(10).Text();
        const QString a = txt(20).Text();
        // The lambda captures locals by reference and the answer is read just below, so EseguiHub
        // has to finish the call before it returns. The supplier is not part of the request; it is
        // applied later, when elenco loads the answer.
        WebService::EseguiHub([&](hub::HubServizio& s, const QString& token) {
            return s.ElencoFatturePassive(token, inclusi, da, a, idAzienda);
        });
        // The answer is copied out of the shared holder, so a Hub call made while events are
        // pumped below cannot change the text being loaded.
        const hub::HubRisposta risposta = *WebService::ggHubRisposta();
        if (!ListaHubComune::RispostaConDati(*this, risposta))
            return;
        labLettura->setCaption(QStringLiteral("Preparazione dati"));
        // Lets the new caption appear before the load keeps the thread busy.
        forms::DoEvents();
        LabCampi(ElencoDocumentiHub::ColonnaTrasf).setVisible(CheTrasf->Value() == 1);
        PosizCampi(false);
        const ElencoDocumentiHub::Esito esito = elenco.Carica(risposta.TestoRisposta, FiltroCorrente());
        PicLettura->setVisible(false);
        ListaHubComune::MostraElenco(*this, esito.numero, vb::Format(vb::Variant(esito.totale), QStringLiteral("#,##0.00")));
        fine();
    } catch (const std::exception& e) {
        // The list is hidden again so that a load that failed halfway does not leave partial rows
        // on view, and the run is closed before the error is shown.
        ListaHubComune::NascondiElenco(*this);
        fine();
        MostraEccezione(e);
    }
}

// ---- download and import

void frmFELisPas::comDownDoc_Click(int Index)
{
    if (InElaborazione())
        return;
    // Only the first button with the import ticked stops at the panel; its download starts later
    // from ComProsegui_Click. The other buttons go straight on, and if the import is ticked
    // DownDoc takes the panel's fields as they stand.
    if (Index == 0 && CheCarica->Value() == 1)
        AltriDatiDownDoc();
    else
        DownDoc(Index);
}

void frmFELisPas::AltriDatiDownDoc()
{
    // The size is taken at each opening, so the panel covers the form's inner area as it is at
    // that moment.
    PicAltriDati->Move(0, 0, ScaleWidth(), ScaleHeight());
    PicAltriDati->setVisible(true);
}

void frmFELisPas::ComNoScarica_Click()
{
    // Only the panel is hidden: values typed in it are kept and will be read by the next download.
    PicAltriDati->setVisible(false);
}

void frmFELisPas::ComProsegui_Click()
{
    try {
        QString nome;
        int indice = -1;
        bool errato = false;
        // The search recognizes a bad field by the error colour and returns its name and index.
        // Focus moves there only if it is an existing txt element able to receive it, since the
        // field found may be another control.
        ug().CercaCampoErrato(*this, ImpostazioniAvvio::Programma().ColoreErrore, nome, indice, errato);
        if (errato) {
            ListaHubComune::Messaggio(QStringLiteral("ci sono dei dati non validi"));
            if (nome.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 && txt.Esiste(indice) && txt(indice).PuoRicevereFuoco())
                txt(indice).SetFocus();
            return;
        }
        if (cheCreaForn->Value() == 1 && (ug().EVuoto(txt(60).Text(), 8) || ug().EVuoto(txt(70).Text(), 8))) {
            ListaHubComune::Messaggio(QStringLiteral("Per creare i fornitori compilare sia il gruppo che il mastro"));
            txt(60).SetFocus();
            return;
        }
        PicAltriDati->setVisible(false);
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return;
    }
    // Index 0 repeats the button that opened the panel. The call stays outside the try block
    // because DownDoc handles the errors of its own run.
    DownDoc(0);
}

bool frmFELisPas::VerSelez()
{
    const long quanti = elenco.ContaSelezionati();
    // Besides checking the selection, this sets the total that the progress panel shows beside the
    // running count, so it must run before each download.
    labDaFare->setCaption(vb::Format(vb::Variant(std::int32_t(quanti)), QStringLiteral("#,##0")));
    if (quanti == 0) {
        ListaHubComune::Messaggio(QStringLiteral("Selezionare i documenti da scaricare"));
        return false;
    }
    return true;
}

void frmFELisPas::DownDoc(int piIndex)
{
    if (InElaborazione() || !VerSelez())
        return;
    // Read once, so the overwrite question and the options passed to the run cannot disagree.
    const bool importa = CheCarica->Value() == 1;
    // Asked whenever the run imports over loaded invoices, whatever the button.
    if (importa && CheSovrascrivi->Value() == 1
        && frmMsgCom::msgCom(QStringLiteral("Confermi eventuale sovrascrittura di fatture già caricate con cancellazione dei dati "
                                            "inseriti in precedenza"),
                             QStringLiteral("&Ok"), QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80, false, 600,
                             std::nullopt, 2)
               != 1)
        return;
    // The choices are copied before the run starts because events are processed during it; editing
    // a field meanwhile does not alter the documents still to come.
    ScaricoDocumentiPassivi::Opzioni o;
    o.pulsante = piIndex;
    o.utente = LabUteScar->Caption();
    // Any value other than 0 turns this on, whereas the other boxes must be exactly 1.
    o.togliFirma = CheNoFirma->Value() != 0;
    o.importa = importa;
    o.sovrascrivi = CheSovrascrivi->Value() == 1;
    o.causale = txt(40).Text();
    const int iva[] = {50, 54, 58};
    for (int i = 0; i < 3; ++i) {
        o.iva[i] = txt(iva[i]).Text();
        o.natura[i] = txt(iva[i] + 1).Text();
    }
    o.estraiAllegati = cheEstraAll->Value() == 1;
    o.gruppo = txt(60).Text();
    o.mastro = txt(70).Text();
    o.creaFornitore = cheCreaForn->Value() == 1;
    o.cartella = msDirScarico;
    // A refused session returns before the folder is created or the progress panel shown. Past
    // this point both the normal path and the catch hide the panel and call FineElaborazione.
    if (!ListaHubComune::ApriSessione(*this, 1))
        return;
    // Missing parent folders are created too, and a folder already there is no error.
    QDir().mkpath(msDirScarico);

    PicInScar->setVisible(true);
    labfatti->setCaption(QStringLiteral("0"));
    ScaricoDocumentiPassivi::Avanzamento avanzamento;
    // Pumping events after each count repaints the label and lets a click on the interrupt button
    // arrive. Without it the interrotto callback below would not see the request while the loop
    // holds the thread.
    avanzamento.fatti = [this](long fatti) {
        labfatti->setCaption(vb::Format(vb::Variant(std::int32_t(fatti)), QStringLiteral("#,##0")));
        forms::DoEvents();
    };
    avanzamento.interrotto = [this] { return Interrotta(); };
    try {
        const auto esito = ScaricoDocumentiPassivi::Esegui(elenco, elenco.PosizioniSelezionate(), o, avanzamento);
        PicInScar->setVisible(false);
        FineElaborazione();
        // The message is built from the outcome after the commands are enabled again. The
        // selection is then cleared through ComSeleziona_Click(1), the "&Desel.Tutto" button, so
        // that the same documents are not downloaded again by mistake.
        ListaHubComune::Messaggio(ScaricoDocumentiPassivi::Messaggio(esito, msDirScarico));
        // An interrupted run keeps the selection, as after an error.
        if (!esito.interrotto)
            ComSeleziona_Click(1);
    } catch (const std::exception& e) {
        PicInScar->setVisible(false);
        FineElaborazione();
        MostraEccezione(e);
    }
}
