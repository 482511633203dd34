/*
 * Shows the further data of a received invoice, one group at a time, in a grid that stays closed
 * to typing until variation is enabled. A group button builds a select from the tables below,
 * opens it and binds it to the grid. Enabling variation takes the invoice's lock and rereads the
 * group; changed rows then go through the write door one at a time. A pending edit must be settled
 * before its rows, the lock or the form go, and handle_, gruppo_ and bloccata_ carry the state
 * between these steps.
 */
#include "editors/frmFEPassDatiGen.h"

#include "common/BloccoFattura.h"
#include "common/CartelleFe.h"
#include "common/ChiaveDocCartelle.h"
#include "common/ConnessioneDitta.h"
#include "common/FormatiGriglia.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "editors/ChiamanteEditori.h"
#include "editors/EstrazioneAllegati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/TabelleAvvio.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Estrai = QStringLiteral("Estrai");
constexpr int GruppoAllegati = 9;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// The indice of an entry is at once the button's index in the control array, the group number kept
// in gruppo_ and the key to its columns. The prefisso starts the group's column names in the
// table, while riga and colonna place the button on the form.
struct Pulsante {
    int indice;
    const char* caption;
    const char* prefisso;
    int riga, colonna;
};
constexpr Pulsante Pulsanti[] = {
    {0, "Dati &Ordine Acquisto", "DGD_DOA_", 0, 0},   {1, "Dati &Contratto", "DGD_DCT_", 0, 1},
    {2, "Dati Conven&zione", "DGD_DCO_", 0, 2},       {3, "Dati &Ricezione", "DGD_DR_", 0, 3},
    {4, "Dati &Fatture Collegate", "DGD_DFC_", 1, 0}, {6, "Dati &DDT", "DGD_DDT_", 1, 1},
    {5, "&Stati di avanzamento", "DGD_DS_", 1, 2},    {13, "Altre Ri&tenute", "DGD_DR_", 1, 3},
    {7, "Dati Cassa &Previdenziale", "DGD_DCP_", 2, 0}, {8, "Sconto &Maggiorazione", "DGD_SM_", 2, 1},
    {9, "&Allegati", "ALL_", 2, 3},
};

// Searched by indice, because the table is not in index order: entry 6 stands before 5, and 13
// before 7. An index with no button gives null.
const Pulsante* pulsante(int indice)
{
    for (const Pulsante& p : Pulsanti)
        if (p.indice == indice)
            return &p;
    return nullptr;
}

enum Formato { Nessuno, Destra, Importo, Data };
struct Colonna {
    const char* elemento;  // after the group's prefix; "=" starts a column without prefix
    const char* caption;
    int larghezza;
    Formato formato;
};
// The order of a list counts twice: it is the order of the selected columns and that of the grid
// columns captioned and formatted from it. The lists are static, so the returned reference stays
// valid.
const std::vector<Colonna>& Colonne(int gruppo)
{
    static const std::vector<Colonna> documenti{
        {"RiferimentoNumeroLinea", "Rifer.", 900, Destra}, {"IdDocumento", "Id_Documento", 4000, Nessuno},
        {"Data", "Data", 1700, Data},                   {"NumItem", "Num.Riga", 1300, Destra},
        {"CodiceCommessaConvenzione", "Codice Commessa/Convenzione", 6000, Nessuno},
        {"CodiceCUP", "CUP", 2500, Nessuno},               {"CodiceCIG", "CIG", 2500, Nessuno},
    };
    static const std::vector<Colonna> sal{{"RiferimentoFase", "Riferimento Fase", 2000, Destra}};
    static const std::vector<Colonna> ddt{{"NumeroDDT", "Numero DDT", 4000, Destra}, {"DataDDT", "Data DDT", 1700, Data},
                                          {"RiferimentoNumeroLinea", "Rifer.", 900, Destra}};
    static const std::vector<Colonna> cassa{
        {"TipoCassa", "Tipo", 900, Nessuno},           {"AlCassa", "AliqCassa", 1300, Nessuno},
        {"ImportoContributoCassa", "ImportoContributo", 2500, Importo}, {"ImponibileCassa", "ImponibileCassa", 2500, Importo},
        {"AliquotaIVA", "AliquotaIVA", 1300, Nessuno}, {"Ritenuta", "Ritenuta", 900, Nessuno},
        {"Natura", "Natura", 900, Nessuno},            {"=Iva", "Iva_Codice", 900, Nessuno},
        {"RiferimentoAmministrazione", "RiferimentoAmministrazione", 5000, Nessuno},
    };
    static const std::vector<Colonna> sconto{{"Tipo", "Tipo", 4000, Nessuno}, {"Percentuale", "Percentuale", 1700, Nessuno},
                                             {"Importo", "Importo", 2500, Importo}};
    static const std::vector<Colonna> allegati{{"NomeAttachment", "NomeFile", 4000, Nessuno},
                                               {"AlgoritmoCompressione", "AlgoritmoCompressione", 1700, Nessuno},
                                               {"FormatoAttachment", "Formato", 1700, Nessuno},
                                               {"DescrizioneAttachment", "Descrizione", 7000, Nessuno}};
    static const std::vector<Colonna> ritenute{{"TipoRitenuta", "Tipo", 900, Nessuno},
                                               {"ImportoRitenuta", "ImportoRitenuta", 2500, Importo},
                                               {"AliquotaRitenuta", "Aliquota", 1300, Nessuno},
                                               {"CausalePagamento", "CausalePagamento", 5000, Nessuno}};
    static const std::vector<Colonna> nessuna;
    switch (gruppo) {
    case 0: case 1: case 2: case 3: case 4: return documenti;
    case 5: return sal;
    case 6: return ddt;
    case 7: return cassa;
    case 8: return sconto;
    case 9: return allegati;
    case 13: return ritenute;
    // The groups in Pulsanti all have a list above; other indexes are already stopped by the
    // lookup of the button.
    default: return nessuna;
    }
}

// The question about an attachment name already taken.
class DomandaForm : public EstrazioneAllegati::Domanda {
public:
    EstrazioneAllegati::Risposta NomeEsistente(const QString& percorso) override
    {
        const int r = frmMsgCom::msgCom(QStringLiteral("File ") + percorso + QStringLiteral(" già esistente") + CrLf
                                            + QStringLiteral("Confermi sovrascrittura"),
                                        QStringLiteral("Sì"), QStringLiteral("&No"), QStringLiteral("&Annulla"), std::nullopt,
                                        80, false, 600, std::nullopt, 2);
        // Answers other than 1 and 2 stop the whole extraction, so a doubtful reply never
        // overwrites a file.
        return r == 1 ? EstrazioneAllegati::Risposta::Sostituisci
               : r == 2 ? EstrazioneAllegati::Risposta::Salta
                        : EstrazioneAllegati::Risposta::Interrompi;
    }
};

} // namespace

frmFEPassDatiGen::frmFEPassDatiGen() : EditoreFattura(QStringLiteral("frmFEPassDatiGen"))
{
    setCaption(QStringLiteral("Fatture Passive - Altri Dati"));
    Move(0, 0, 11800, 7600);
    picFisso = Aggiungi<PictureBox>(QStringLiteral("picFisso"), {0, 0, 11595, 795});
    // Disabling the box disables the header fields inside it, which are there only to be read.
    picFisso->setEnabled(false);
    picFisso->setBorderStyle(0);
    auto testata = [&](int campo, const QString& didascalia, int left, int top, int lc, int w) {
        lblCampo.Crea(campo, {left, top + 30, lc, 255, didascalia, -1, picFisso});
        txt.Crea(campo, {left + lc, top, w, 285, QString(), -1, picFisso});
    };
    testata(800, QStringLiteral("Numero Registrazione:"), 60, 45, 2300, 900);
    testata(810, QStringLiteral("Anno:"), 3400, 45, 700, 700);
    testata(840, QStringLiteral("Fattura num.:"), 4950, 45, 1500, 1500);
    testata(850, QStringLiteral("del:"), 8050, 45, 500, 1300);
    lblCampo.Crea(820, {60, 435, 1000, 255, QStringLiteral("Fornitore:"), -1, picFisso});
    for (int campo : {820, 830}) {
        Label* l = lab.Crea(campo, {campo == 820 ? 1100 : 2500, 405, campo == 820 ? 1350 : 6900, 285, QString(), -1, picFisso});
        l->setForeColor(0xFF0000);
        l->setBorderStyle(1);
    }
    // Button 13, at row 1 and column 3, lands at left 6540 and top 1200. Its right edge, 8595,
    // stays clear of the variation button at 8760.
    for (const Pulsante& p : Pulsanti)
        ComDatiGen.Crea(p.indice, {60 + p.colonna * 2160, 780 + p.riga * 420, 2055, 375, QString::fromUtf8(p.caption)});
    comAbilDisab = Aggiungi<CommandButton>(QStringLiteral("comAbilDisab"), {8760, 780, 1275, 975, QStringLiteral("A&bilita variazione")});
    Ok = Aggiungi<CommandButton>(QStringLiteral("Ok"), {10100, 780, 1275, 975, QStringLiteral("&Esci")});
    picDati = Aggiungi<PictureBox>(QStringLiteral("picDati"), {0, 2100, 11595, 5000});
    picDati->setBorderStyle(0);
    ImagePiccole = Aggiungi<ImageList>(QStringLiteral("ImagePiccole"));
    tolComandi = Aggiungi<Toolbar>(QStringLiteral("tolComandi"), {0, 0, 1800, 420, QString(), -1, picDati});
    tolComandi->AddButton(QStringLiteral("Salva")).setToolTipText(QStringLiteral("Salva riga altri dati"));
    tolComandi->AddButton(QStringLiteral("Annulla")).setToolTipText(QStringLiteral("Annulla"));
    tolComandi->AddButton(QStringLiteral("Separa"), QString(), 3);
    tolComandi->AddButton(Estrai).setToolTipText(QStringLiteral("Estrai allegati selezionati"));
    DatRigaAltri = Aggiungi<DataControl>(QStringLiteral("DatRigaAltri"), {0, 0, 100, 100, QString(), -1, picDati});
    DatRigaAltri->setVisible(false);
    LabTitolo = Aggiungi<Label>(QStringLiteral("LabTitolo"), {0, 0, 11595, 420, QString(), -1, picDati});
    LabTitolo->setAlignment(vbCenter);
    LabTitolo->setFontBold(true);
    LabTitolo->setFontSize(13.5);
    dbgAltriDati = Aggiungi<DataGrid>(QStringLiteral("dbgAltriDati"), {0, 480, 11595, 4400, QString(), -1, picDati});
    dbgAltriDati->setRecordSelectors(true);
    dbgAltriDati->setAllowAddNew(false);
    dbgAltriDati->setAllowDelete(false);
    // Only impostaVariazione opens the grid to changes; adding and deleting rows stay off
    // throughout.
    dbgAltriDati->setAllowUpdate(false);
    LabNonDisp = Aggiungi<Label>(QStringLiteral("LabNonDisp"), {0, 2000, 11595, 420, QStringLiteral("Nessun dato per questo argomento"), -1, picDati});
    LabNonDisp->setAlignment(vbCenter);
    LabNonDisp->setForeColor(0x0000FF);
    LabNonDisp->setFontBold(true);
    LabNonDisp->setFontSize(13.5);
    codFile = Aggiungi<CommonDialog>(QStringLiteral("codFile"));

    ComDatiGen.eventi().Click = [this](int i) { Intercetta([&] { ComDatiGen_Click(i); }); };
    comAbilDisab->eventi().Click = [this](int) { Intercetta([&] { comAbilDisab_Click(); }); };
    Ok->eventi().Click = [this](int) { Intercetta([&] { Unload(); }); };
    // Esc therefore acts as this button and takes the same close, with its question about a
    // pending edit.
    Ok->setCancel(true);
    tolComandi->ButtonClick = [this](PulsanteToolbar& b) { Intercetta([&] { tolComandi_ButtonClick(b); }); };
}

// Covers a form destroyed without having been unloaded. After a normal unload handle_ is empty and
// bloccata_ false, so neither the rows nor the lock are let go twice.
frmFEPassDatiGen::~frmFEPassDatiGen()
{
    try {
        DatRigaAltri->setRecordset(nullptr);
    } catch (const vb::ErroreVb&) {  // 3426: deleted while loaded, a refused cell goes with the form
    }
    chiudiGruppo();
    if (bloccata_)
        BloccoFattura::Rilascia(std::int16_t(osXmlAnno.toInt()), osXmlNumRif.toInt());
}

void frmFEPassDatiGen::Form_Load()
{
    porta_.ImpostaControlloScrittura([this] { return controlloScrittura(); }, [this] { dopoSolaLettura(); });
    GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .senzaFinestraCaricamento = true});
    porta_.ImpostaLivello(oiAbilRW);  // "/RO"
    setHelpContextID(31875);
    // The bar reaches the right edge of its last button and is at least 1800 wide.
    tolComandi->setWidth(std::max(tolComandi->Buttons(Estrai).Left() + tolComandi->Buttons(Estrai).Width(), 1800));
    txt(800).setText(osXmlNumRif);
    txt(810).setText(osXmlAnno);
    lab(820).setCaption(osFornCodice);
    lab(830).setCaption(osFornDescr);
    txt(840).setText(osFattNum);
    txt(850).setText(osFattData);
    picDati->setVisible(false);
    tolComandi->setImageList(ImagePiccole);
    for (const QString& k : {QStringLiteral("Salva"), QStringLiteral("Annulla"), Estrai}) {
        ImagePiccole->Add(motori::ImmaginiMotori::Immagine(k), k);
        // The picture just added is the last one, so the count is its index: 1, 2 and 3 for the
        // three buttons.
        tolComandi->Buttons(k).setImage(ImagePiccole->Count());
    }
    // Kept because enabling variation replaces the caption, and disabling it puts this text back.
    didascaliaAbilita_ = comAbilDisab->Caption();
    cartellaAllegati_ = CartelleFe::CartellaRicevute();
    GestioneForm::CompletaForm(*this, {.mantieniFinestraCaricamento = true, .adattaRisoluzione = true});
    if (obAltreRit)
        ComDatiGen_Click(13);
}

void frmFEPassDatiGen::ImpostaAbilRW(std::int16_t livello)
{
    EditoreFattura::ImpostaAbilRW(livello);
    // Done before the door learns the new level, so the pending row is settled and the lock
    // released first.
    if (livello == 0)
        impostaVariazione(false);
    porta_.ImpostaLivello(livello);
}

// Read only: no editing; the extraction changes no data and stays. A row refused at the door
// keeps what was typed on screen, in a grid that takes nothing more.
void frmFEPassDatiGen::mostraLivello(std::int16_t livello)
{
    // A level other than 0 gives back only the button; the grid opens again when the user presses
    // it.
    comAbilDisab->setEnabled(livello != 0);
    if (livello == 0)
        dbgAltriDati->setAllowUpdate(false);
}

// The door refused a row: the invoice is another station's now.
void frmFEPassDatiGen::dopoSolaLettura()
{
    oiAbilRW = 0;
    segnaSolaLettura();
}

// The grid's write of one row (its Salva, or leaving the row), in a transaction of its own with the
// door asked inside it; a refusal keeps the row waiting with what was typed, and is told by the grid.
void frmFEPassDatiGen::scriviRiga(const std::function<void()>& scrivi)
{
    const QString rifiuto = porta_.Scrivi(db::Modifiche, {QStringLiteral("FatXmlDatiGen")},
                                          "the other-data editor's row, through its door", scrivi,
                                          Transazioni::Operazioni());
    // The door answers with a text, empty when the row was written. Raising it as a lock error
    // makes the grid's write fail instead of passing for done.
    if (!rifiuto.isEmpty())
        vb::SollevaErrore(db::errore::Bloccato, QStringLiteral("Altri dati"), rifiuto);
}

// The edit in progress in the grid, settled before its rows go (another group, editing off, the
// close) while the invoice's lock is still held: false, with the message, while a cell holds a
// text its column cannot take or the database refuses the row, and then nothing changes. What
// was typed is written, as when leaving its row; the close asks first ("No" drops it, "Annulla"
// keeps the form open), once the door lets it write: while another station holds the invoice it
// asks nothing, tells why and stays, read only, with what was typed; its next close lets the row go.
bool frmFEPassDatiGen::concludiModifica(bool chiedi)
{
    // Read only (the door refused a row): nothing can be saved, nothing is asked; the row goes.
    if (handle_.isEmpty() || !DatRigaAltri->Recordset() || porta_.SolaLettura())
        return true;
    // The text still in the cell has to reach the row first, or the check for changes below could
    // miss it.
    if (!dbgAltriDati->LasciaCella())
        return false;
    if (!dbgAltriDati->DataChanged())
        return true;
    if (chiedi) {
        switch (porta_.PrimaDiUscire()) {
        case motori::PortaScrittura::Uscita::ChiediSalvare: break;
        case motori::PortaScrittura::Uscita::SenzaSalvare: DatRigaAltri->UpdateControls(); return true;
        case motori::PortaScrittura::Uscita::Resta: return false;
        }
        switch (motori::ChiediSalvare()) {
        case vbYes:
            break;
        case vbNo:
            // Reloads the stored values over what was typed, so nothing is left to write when the
            // rows go.
            DatRigaAltri->UpdateControls();
            return true;
        default:
            return false;
        }
    }
    // The outcome of the write is the answer: a refused row gives false, and the caller then
    // leaves group, lock or form as they are.
    return DatRigaAltri->UpdateRecord();
}

void frmFEPassDatiGen::chiudiGruppo()
{
    if (handle_.isEmpty())
        return;
    try {
        // The grid is detached before the recordset is closed, so it is not left showing a closed
        // one.
        DatRigaAltri->setRecordset(nullptr);
        accesso_.ChiudiRecordset(handle_);
    } catch (...) {
    }
    // Cleared even after an error, which turns a second call, from the unload or the destructor,
    // into a no-op.
    handle_.clear();
}

void frmFEPassDatiGen::ComDatiGen_Click(int Index)
{
    const Pulsante* p = pulsante(Index);
    // An edit that cannot be settled keeps the old group, its title and its rows on screen.
    if (!p || !concludiModifica(false))
        return;
    gruppo_ = Index;
    // Drops the shortcut marks: "Dati Conven&zione" becomes "Dati Convenzione".
    LabTitolo->setCaption(ug().SostituisciTesto(QString::fromUtf8(p->caption), QStringLiteral("&"), QString()));
    tolComandi->Buttons(Estrai).setVisible(false);
    bool vuoto = true;
    try {
        chiudiGruppo();
        if (Index == GruppoAllegati)
            tolComandi->Buttons(Estrai).setVisible(true);
        // These five key columns must stay first and in this order: the grid setup below counts on
        // them being columns 0 to 4.
        QString sql = QStringLiteral("Select XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle");
        for (const Colonna& c : Colonne(Index)) {
            const QString e = QString::fromLatin1(c.elemento);
            // In group 7, "TipoCassa" becomes DGD_DCP_TipoCassa, while "=Iva" loses its sign and
            // is selected as plain Iva.
            sql += QStringLiteral(", ") + (e.startsWith(QLatin1Char('=')) ? e.mid(1) : QString::fromLatin1(p->prefisso) + e);
        }
        sql += QStringLiteral(" from FatXmlDatiGen Where XmlAnno = ") + ug().FormattaSql(osXmlAnno, 2)
               + QStringLiteral(" And XmlNumRif = ") + ug().FormattaSql(osXmlNumRif, 3) + QStringLiteral(" And XMLIdent = ")
               + ug().FormattaSql(TabelleAvvio::TipoDatiGen(Index), 8) + QStringLiteral(" And XmlRigDet = 0");
        handle_ = accesso_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql, false,
                                         db::AccessoDati::Dynaset);
        db::RecordsetModel* righe = accesso_.RecordsetDao(handle_);
        righe->setScrittura(db::RecordsetModel::Scrittura::PerRiga);
        // Set before the rows are bound, so each row the grid writes goes through scriviRiga and
        // its door.
        righe->setCorniceScrittura([this](const std::function<void()>& scrivi) { scriviRiga(scrivi); });
        DatRigaAltri->setRecordset(righe);
        dbgAltriDati->setDataSource(DatRigaAltri);
        const QString importo = FormatiGriglia::DaMaschera(ImpostazioniAvvio::Programma().gsMascheraImporto);
        // The key columns take 0 to 4, so the first entry of the group's list belongs to column 5
        // and the rest follow in step.
        int col = 5;
        for (const Colonna& c : Colonne(Index)) {
            ColonnaGriglia& g = dbgAltriDati->Columns(col++);
            g.setCaption(QString::fromUtf8(c.caption));
            g.setWidth(c.larghezza);
            if (c.formato == Destra)
                g.setAlignment(vbRightJustify);
            else if (c.formato == Importo)
                g.setNumberFormat(importo);
            else if (c.formato == Data)
                g.setNumberFormat(QStringLiteral("dd/mm/yyyy"));
        }
        // The key columns, "Progr." (the attachment's position) included, are never edited.
        for (int i = 0; i <= 4; ++i) {
            dbgAltriDati->Columns(i).setLocked(true);
            // Column 4 stays visible: its number is the position handed to the extraction.
            if (i < 4)
                dbgAltriDati->Columns(i).setVisible(false);
        }
        dbgAltriDati->Columns(4).setCaption(QStringLiteral("Progr."));
        dbgAltriDati->Columns(4).setWidth(900);
        vuoto = accesso_.NessunRecord(handle_);
    } catch (...) {
        vuoto = true;
    }
    // The notice and the grid with its toolbar exclude each other. A failure while opening the
    // group also ends with the notice, since the handler sets vuoto.
    LabNonDisp->setVisible(vuoto);
    dbgAltriDati->setVisible(!vuoto);
    tolComandi->setVisible(!vuoto);
    picDati->setVisible(true);
    Form_Resize();
}

// Switches editing on or off together with the invoice's lock. It returns false, with grid and
// caption unchanged, when the lock is not obtained or the pending edit cannot be settled.
bool frmFEPassDatiGen::impostaVariazione(bool attiva)
{
    const std::int16_t anno = std::int16_t(osXmlAnno.toInt());
    const std::int32_t numero = osXmlNumRif.toInt();
    // With the lock already held there is nothing to take or reread, and only the grid and the
    // caption are set.
    if (attiva && !bloccata_) {
        const auto r = BloccoFattura::Prendi(anno, numero);
        if (r.esito == BloccoFattura::Esito::Errore) {
            frmMsgCom::MsgErrfrm(vb::ErroreVb(r.errore, r.descrizione));
            return false;
        }
        if (r.esito != BloccoFattura::Esito::Preso) {
            frmMsgCom::msgCom(BloccoFattura::TestoInUso(osXmlNumRif, osXmlAnno, r), QStringLiteral("&Ok"));
            return false;
        }
        bloccata_ = true;
        // The rows shown were read with nothing held: another station, or a load of this program
        // replacing the invoice, may have written them since. The edit starts from what is stored.
        if (gruppo_ >= 0)
            ComDatiGen_Click(gruppo_);
    }
    if (!attiva && bloccata_) {
        if (!concludiModifica(false))  // under the lock that allowed the edit
            return false;
        // Cleared before the release, so an error raised there does not lead to a second release
        // at the close.
        bloccata_ = false;
        BloccoFattura::Rilascia(anno, numero);
    }
    // This flag is also the state the variation button reads to decide which way to switch.
    dbgAltriDati->setAllowUpdate(attiva);
    comAbilDisab->setCaption(attiva ? QStringLiteral("DisA&bilita variazione") : didascaliaAbilita_);
    return true;
}

void frmFEPassDatiGen::comAbilDisab_Click()
{
    // Once the door is read only, the button does nothing, whatever the grid's state.
    if (porta_.SolaLettura())
        return;
    impostaVariazione(!dbgAltriDati->AllowUpdate());
}

void frmFEPassDatiGen::tolComandi_ButtonClick(PulsanteToolbar& Button)
{
    const QString k = Button.Key();
    // The grid writes a changed row when the user leaves it; these two end the edit at once.
    if (k == QStringLiteral("Salva"))
        DatRigaAltri->UpdateRecord();
    else if (k == QStringLiteral("Annulla"))
        DatRigaAltri->UpdateControls();
    else if (k == Estrai)
        estrai();
}

void frmFEPassDatiGen::estrai()
{
    const QList<int> scelte = dbgAltriDati->SelBookmarks();
    if (scelte.isEmpty()) {
        frmMsgCom::msgCom(QStringLiteral("Selezionare gli allegati da estrarre"), QStringLiteral("&Ok"));
        return;
    }
    // The card's file name may carry folders: only its plain name is looked up here.
    QString nome = osFileXml;
    // Both kinds of separator are accepted: "C:\in\a.xml" and "in/a.xml" both give "a.xml". A
    // drive without a separator, as in "C:a.xml", is cut off further down.
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    nome = nome.section(QLatin1Char('/'), -1);
    if (nome.size() > 1 && nome.at(1) == QLatin1Char(':'))
        nome = nome.mid(2);
    QString fileXml;
    const QDir cartella(cartellaAllegati_);
    // An empty name or a dot name would resolve to a folder, which exists, and be taken for the
    // XML file.
    if (!nome.isEmpty() && nome != QStringLiteral("..") && nome != QStringLiteral(".")) {
        if (QFileInfo::exists(cartella.filePath(nome))) {
            fileXml = cartella.filePath(nome);
        } else {
            // On a file system that tells case apart, the stored name may differ from the card's
            // in case only. The name is escaped so its dots match literally, and a single match is
            // required: with A.xml and a.xml both present for "A.XML", the user is asked.
            const QStringList simili = cartella.entryList({}, QDir::Files).filter(QRegularExpression(
                QStringLiteral("^") + QRegularExpression::escape(nome) + QStringLiteral("$"), QRegularExpression::CaseInsensitiveOption));
            if (simili.size() == 1)
                fileXml = cartella.filePath(simili.first());
        }
    }
    if (fileXml.isEmpty()) {
        frmMsgCom::msgCom(QStringLiteral("non trovato il file xml da cui estrarre gli allegati"), QStringLiteral("&Ok"));
        codFile->setDialogTitle(QStringLiteral("File contenente allegati"));
        codFile->setFileName(nome);
        codFile->setInitDir(cartellaAllegati_);
        codFile->setFilter(QStringLiteral("Xml (*.xml)|*.xml"));
        codFile->setFilterIndex(1);
        codFile->setFlags(0x1000 | 0x800 | 0x4);  // file and path must exist, no read-only box
        // Makes a cancelled dialog raise cdlCancel, which the handler tells from real errors;
        // those are passed on.
        codFile->setCancelError(true);
        try {
            codFile->ShowOpen();
        } catch (const vb::ErroreVb& e) {
            if (e.numero() != cdlCancel)
                throw;
            return;  // 32755: the user cancelled, which ends the command silently
        }
        fileXml = codFile->FileName();
        if (fileXml.isEmpty())
            return;
    }
    QList<EstrazioneAllegati::Riga> righe;
    for (int r : scelte) {
        // Selected rows count from 0 and recordset positions from 1, so row 0 is position 1. The
        // fields read next belong to the record moved to here.
        accesso_.VaiAPosizione(handle_, r + 1);
        righe << EstrazioneAllegati::Riga{int(accesso_.LeggiCampo(handle_, QStringLiteral("XmlNumEle")).toLong()),
                                          accesso_.LeggiCampo(handle_, QStringLiteral("ALL_NomeAttachment")).toString()};
    }
    DomandaForm domanda;
    const EstrazioneAllegati::Esito esito =
        EstrazioneAllegati::Estrai(fileXml, QFileInfo(fileXml).absolutePath(), righe, domanda);
    // An extraction the user stopped ends without a report.
    if (!esito.interrotto)
        frmMsgCom::msgCom(EstrazioneAllegati::Rapporto(esito), QStringLiteral("&Ok"));
}

void frmFEPassDatiGen::Form_Resize()
{
    Intercetta([&] {
        // Button 7 is in the lowest button row, so the data area starts under all of them: at the
        // sizes set in the constructor, 780 + 840 + 375 + 60 = 2055.
        const int top = ComDatiGen(7).Top() + ComDatiGen(7).Height() + 60;
        // The lower limit of 100 keeps the height positive when the form is made very small; the
        // grid below has the same limit.
        picDati->Move(0, top, ScaleWidth(), std::max(100, ScaleHeight() - top));
        LabTitolo->Move(0, 0, picDati->ScaleWidth(), LabTitolo->Height());
        // Centred in the data area, but never high enough to cover the title.
        LabNonDisp->Move(0, std::max(LabTitolo->Height(), (picDati->ScaleHeight() - LabNonDisp->Height()) / 2),
                         picDati->ScaleWidth(), LabNonDisp->Height());
        const int g = LabTitolo->Top() + LabTitolo->Height() + 60;
        dbgAltriDati->Move(0, g, picDati->ScaleWidth(), std::max(100, picDati->ScaleHeight() - g));
        // The toolbar and the title share the same top band, so the toolbar is brought to the
        // front to stay visible and clickable.
        tolComandi->ZOrder(0);
    });
}

void frmFEPassDatiGen::Form_QueryUnload(int& Cancel, int)
{
    // The edit is settled here because the lock is still held and the close can still be
    // cancelled; the unload that follows releases it.
    if (!concludiModifica(true))
        Cancel = 1;
}

void frmFEPassDatiGen::Form_Unload(int&)
{
    try {
        chiudiGruppo();
    } catch (...) {
    }
    if (bloccata_) {
        bloccata_ = false;
        BloccoFattura::Rilascia(std::int16_t(osXmlAnno.toInt()), osXmlNumRif.toInt());
    }
    // The caller is told last, when the rows are closed and the lock is free. If the form was
    // opened by something that is no ChiamanteEditori, the cast gives null and the close ends
    // quietly.
    if (auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data())) {
        ofrmChiamante = nullptr;  // once
        try {
            c->DopoGestDatiGen();
        } catch (...) {
        }
    }
}
