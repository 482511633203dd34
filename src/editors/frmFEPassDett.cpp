/*
 * Lays out, binds and drives the editor for the detail lines of a received invoice, held in table
 * FatXmlDett. A box's number ties its parts together: creaPagine places it, DefinisciCampi binds
 * it to a column, and the lookup, exit and decoding methods switch on it. Columns holding a code
 * sit in hidden boxes: option groups and check boxes write the code there on a click, and
 * AggNonText repaints them from it. Page 4 instead shows a second recordset, the FatXmlDatiGen
 * rows of the line whose number is in box 5. Those rows must be detached from the data control
 * before their recordset is closed.
 */
#include "editors/frmFEPassDett.h"

#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/FormatiGriglia.h"
#include "common/FunVarie.h"
#include "common/Intercetta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/TabelleAvvio.h"

#include <algorithm>

using namespace forms;

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

ImpostazioniAvvio& impostazioni()
{
    return ImpostazioniAvvio::Programma();
}

const QString Tabella = QStringLiteral("FatXmlDett");
// Names the three columns behind the single box 70, together with the dash that PrepSql also puts
// between them in the ControPartita grid column.
const QString ContoComposto = QStringLiteral("|-|GruppoCPartita|MastroCPartita|ContoCPartita");

EditoreRighe::Impostazioni impostazioniRighe()
{
    EditoreRighe::Impostazioni i;
    i.tipo = TipoEditore::Righe;
    i.tabella = Tabella;
    i.contestoAiuto = 31872;
    // The last value of a page is one of its box numbers. Page 4 has no numbered box, hence -1,
    // and PrimoControllo answers with the grid for it.
    i.pagine = {
        {QStringLiteral("(&1) Articolo"), QStringLiteral("Articolo"), QStringLiteral("(1) - Dati articolo"), 30},
        {QStringLiteral("(&2) Altre Informazioni"), QStringLiteral("Altre"), QStringLiteral("(2) - Altre Informazioni"), 320},
        {QStringLiteral("(&3) Uso interno"), QStringLiteral("Interno"), QStringLiteral("(3) - Uso interno"), 550},
        {QStringLiteral("(&4) Altri Dati Gestionali"), QStringLiteral("ADGestio"), QStringLiteral("(4) - Altri Dati Gestionali"), -1},
    };
    i.nascostiAlPrimoTic = {QStringLiteral("Nuovo"), QStringLiteral("Cancella"), QStringLiteral("Duplica")};
    // These are box numbers, NumeroLinea and Iva, so they must follow if creaPagine and
    // DefinisciCampi are renumbered.
    i.campoNuovo = 10;
    i.campoAnnullaIns = 170;
    return i;
}

// A coded column mirrored by an option group: its box and the code of each option.
struct Specchio {
    // A pointer to member lets one static table serve every form: the group is reached with
    // this->*gruppo on the instance at hand.
    ControlArray<OptionButton> frmFEPassDett::*gruppo;
    int casella;
    QStringList codici;
};
const std::vector<Specchio>& Specchi()
{
    // A code's position in the list is the index of its option, so this order must match the one
    // creaPagine uses. Option 3 of the first group, captioned "Spesa Accessoria", writes "AC" to
    // box 310.
    static const std::vector<Specchio> s{
        {&frmFEPassDett::OptTipoCessionePrestazione, 310,
         {QStringLiteral("SC"), QStringLiteral("PR"), QStringLiteral("AB"), QStringLiteral("AC")}},
        {&frmFEPassDett::OptSM_Tipo, 330, {QStringLiteral("SC"), QStringLiteral("MG")}},
        {&frmFEPassDett::OptKitPadreFiglio, 540, {QStringLiteral("P"), QStringLiteral("F")}},
    };
    return s;
}

// A check box mirroring a coded column: the code ticked and the code cleared.
struct Spunta {
    // Serves both as the number of the hidden box and as the index of the check box in Che, so one
    // number finds the two.
    int casella;
    const char* didascalia;
    const char* si;
    const char* no;
};
// The order counts: creaPagine creates the first entry on page 2 and takes entries 1 to 3 by
// position for the expense frame on page 3. The withholding entry clears to an empty text, the
// others to "N".
constexpr Spunta Spunte[] = {
    {390, "Soggetto a ritenuta d'acconto", "SI", ""},
    {510, "Trasporto", "S", "N"},
    {520, "Bollo", "S", "N"},
    {530, "Incasso", "S", "N"},
};

// Gives nullptr for a check box without an entry, and the click handler then leaves the boxes
// alone.
const Spunta* spunta(int casella)
{
    for (const Spunta& s : Spunte)
        if (s.casella == casella)
            return &s;
    return nullptr;
}

// The grid's columns: width in twips, amount format, caption.
struct LarghezzaColonna {
    // Must be a name the SELECT returns, aliases included: ControPartita exists only as the
    // composite built in PrepSql. A null caption leaves the column's heading untouched.
    const char* colonna;
    int larghezza;
    bool importo;
    const char* caption;
};
constexpr LarghezzaColonna Colonne[] = {
    {"NumeroLinea", 800, false, nullptr},     {"TipoRiga", 600, false, nullptr},
    {"CA_CodiceTipo", 600, false, nullptr},   {"CA_CodiceValore", 1300, false, nullptr},
    {"Articolo", 1300, false, nullptr},       {"ControPartita", 1000, false, nullptr},
    {"Quantita", 1000, false, nullptr},       {"PrezzoUnitario", 1100, true, nullptr},
    {"PrezzoTotale", 1100, true, nullptr},    {"Iva", 600, false, nullptr},
    {"AliquotaIVA", 700, false, nullptr},     {"Natura", 600, false, nullptr},
    {"Descrizione", 3000, false, nullptr},    {"QuantitaStr", 1000, false, nullptr},
    {"UnitaMisura", 600, false, "UM"},        {"PrezzoUnitarioStr", 1100, false, nullptr},
    {"PrezzoTotaleStr", 1100, false, nullptr}, {"Imposta", 1100, true, nullptr},
    {"NumIvaDoppia", 600, false, nullptr},    {"TipoCessionePrestazione", 800, false, nullptr},
    {"RiferimentoAmministrazione", 1200, false, nullptr}, {"SM_Tipo", 600, false, nullptr},
    {"SM_Percentuale", 900, false, nullptr},  {"SM_Importo", 1000, false, nullptr},
    {"SM_ImportoStr", 1000, false, nullptr},  {"DataInizioPeriodo", 1000, false, nullptr},
    {"DataFinePeriodo", 1000, false, nullptr}, {"Ritenuta", 300, false, nullptr},
    {"SpesaTrasporto", 300, false, "ST"},     {"SpesaBollo", 300, false, "SB"},
    {"SpesaIncasso", 300, false, "SI"},       {"KitPadreFiglio", 300, false, "PF"},
    {"KitRifRiga", 1000, false, nullptr},     {"RiferimentoNormativo", 2000, false, nullptr},
};

// The SELECT's columns in their order; "" is the composite counter-account.
constexpr const char* ColonneSql[] = {
    "XmlAnno", "XmlNumRif", "XmlRigDet", "NumeroLinea", "TipoRiga", "CA_CodiceTipo", "CA_CodiceValore", "Articolo",
    "Quantita", "PrezzoUnitario", "PrezzoTotale", "AliquotaIVA", "Iva", "Natura", "", "GruppoCPartita",
    "MastroCPartita", "ContoCPartita", "Descrizione", "QuantitaStr", "UnitaMisura", "PrezzoUnitarioStr",
    "PrezzoTotaleStr", "Imposta", "NumIvaDoppia", "TipoCessionePrestazione", "RiferimentoAmministrazione", "SM_Tipo",
    "SM_Percentuale", "SM_Importo", "SM_ImportoStr", "DataInizioPeriodo", "DataFinePeriodo", "Ritenuta",
    "SpesaTrasporto", "SpesaBollo", "SpesaIncasso", "RiferimentoNormativo", "KitPadreFiglio", "KitRifRiga",
};

// The boxes for which Numerico answers true. The texts copied from the XML file, such as 90, 120
// and 140, stay out although they describe quantities and prices.
constexpr int CampiNumerici[] = {10, 80, 110, 130, 145, 160, 350, 550};

} // namespace

frmFEPassDett::frmFEPassDett()
    : EditoreRighe(QStringLiteral("frmFEPassDett"), QStringLiteral("Fatture Passive - Dati Righe di Dettaglio"),
                   impostazioniRighe())
{
    // The controls have to exist before the handlers below are attached and before DefinisciCampi
    // walks the option and check box indexes.
    creaPagine();
    for (const Specchio& s : Specchi()) {
        ControlArray<OptionButton>& gruppo = this->*s.gruppo;
        const int casella = s.casella;
        const QStringList codici = s.codici;
        // The box number and the codes are captured by copy because the loop's locals are gone
        // when the click comes. An index beyond the list gives an empty code, since value() does
        // not fail out of range.
        gruppo.eventi().Click = [this, casella, codici](int i) {
            Intercetta([&] { txt(casella).setText(codici.value(i)); });
        };
        // Delete or the right button clears the group and its code, so screen and row agree;
        // a locked group (read only) stays as it is.
        auto azzera = [this, &gruppo, casella](int i) {
            Intercetta([&] {
                if (gruppo(i).Locked())
                    return;
                FunVarie::AzzeraOpzioni(gruppo);
                txt(casella).setText(QString());
            });
        };
        gruppo.eventi().KeyDown = [azzera](int i, int& KeyCode, int) {
            if (KeyCode == vbKeyDelete)
                azzera(i);
        };
        gruppo.eventi().MouseDown = [azzera](int i, int Button, int, double, double) {
            if (Button == vbRightButton)
                azzera(i);
        };
    }
    // Only the value 1 counts as ticked; any other state writes the cleared code.
    Che.eventi().Click = [this](int i) {
        Intercetta([&] {
            if (const Spunta* s = spunta(i))
                txt(i).setText(QString::fromLatin1(Che(i).Value() == 1 ? s->si : s->no));
        });
    };
}

frmFEPassDett::~frmFEPassDett()
{
    // The rows are detached before chiudiAltri closes them. The error has to be caught here, as an
    // exception leaving a destructor would end the program.
    try {
        DatRigaAltri->setRecordset(nullptr);
    } catch (const vb::ErroreVb&) {  // 3426: deleted while loaded, a refused cell goes with the form
    }
    chiudiAltri();
}

void frmFEPassDett::creaPagine()
{
    Control* striscia = &PicDati(0);
    // Hidden, but needed: it holds XmlRigDet, the line number MostraGridAltri uses to pick the
    // rows of page 4.
    Campo(5, QString(), striscia, 9000, 60, 0, 600).setVisible(false);
    Campo(10, QStringLiteral("Numero Linea:"), striscia, 60, 60, 1300, 900);
    Campo(20, QStringLiteral("Tipo riga:"), striscia, 3000, 60, 1000, 2000);

    // Page 1: two columns of fields.
    Control* p1 = &PicDati(1);
    constexpr int passo = 345;
    int r = 0;
    // Each call takes the next row through the shared counter r: box 30 lands at 60, box 40 at
    // 405, box 50 at 750. With ricerca set, the field also gets 1700 for its decoded text.
    auto sx = [&](int campo, const QString& caption, bool ricerca = false, int larghezza = 1500) {
        Campo(campo, caption, p1, 60, 60 + passo * r++, 2300, larghezza, ricerca, ricerca ? 1700 : 0);
    };
    sx(30, QStringLiteral("Codice Articolo: Tipo::"));
    sx(40, QStringLiteral("Valore:"));
    sx(50, QStringLiteral("Quentaro:"), true);
    // Ends before the right column: wider, it covered the start of that column's captions.
    TextBox& descr = Campo(60, QStringLiteral("Descrizione:"), p1, 60, 60 + passo * r, 2300, 3600);
    descr.setMultiLine(true);
    descr.setScrollBars(2);
    descr.setHeight(passo * 2 - 60);
    // The description takes two rows without going through sx, so the counter is moved by hand. It
    // starts at 1095 and is 630 high, ending at 1725, just above the next field at 1785.
    r += 2;
    sx(70, QStringLiteral("Contropartita:"), true);
    sx(170, QStringLiteral("Codice iva:"), true);
    sx(180, QStringLiteral("Natura:"), true);
    sx(160, QStringLiteral("Aliquota:"), false, 900);
    // The right column starts again from the top with the same counter, which dx now advances.
    r = 0;
    auto dx = [&](int campo, const QString& caption) {
        Campo(campo, caption, p1, 6000, 60 + passo * r++, 3300, 2000);
    };
    dx(80, QStringLiteral("Quantità:"));
    dx(90, QStringLiteral("Testo qta su file xml:"));
    dx(100, QStringLiteral("Unità di misura:"));
    dx(110, QStringLiteral("Prezzo unitario:"));
    dx(120, QStringLiteral("Testo prz unitario su file xml:"));
    dx(130, QStringLiteral("Prezzo totale:"));
    dx(140, QStringLiteral("Testo totale o importo fat.sempl.:"));
    dx(145, QStringLiteral("Imposta (fat.sempl.):"));
    Campo(150, QStringLiteral("Numivadoppia:"), p1, 6000, 60 + passo * r, 3300, 600).setVisible(false);
    lblCampo(150).setVisible(false);

    // Page 2.
    Control* p2 = &PicDati(2);
    // The code boxes of the controls drawn further down this page. They are never seen, but the
    // clicks write to them and AggNonText reads them, so they must exist.
    Campo(310, QString(), p2, 0, 0, 0, 300).setVisible(false);
    Campo(330, QString(), p2, 0, 0, 0, 300).setVisible(false);
    Campo(390, QString(), p2, 0, 0, 0, 300).setVisible(false);
    Campo(320, QStringLiteral("Riferimento amministrazione:"), p2, 60, 60, 3100, 2300);
    Campo(370, QStringLiteral("Data inizio periodo:"), p2, 60, 60 + passo, 3100, 1200);
    Campo(380, QStringLiteral("Data fine periodo:"), p2, 60, 60 + 2 * passo, 3100, 1200);
    Campo(560, QStringLiteral("Riferimento normativo(fat.sempl.):"), p2, 60, 60 + 3 * passo, 3100, 2300);
    Che.Crea(390, {60, 60 + 4 * passo, 4000, 285, QStringLiteral("Soggetto a ritenuta d'acconto"), -1, p2});
    Frame& tcp = *fraGruppo.Crea(0, {60, 60 + 5 * passo, 5400, 900, QStringLiteral("Tipo Cessione Prestazione"), -1, p2});
    const char* tipi[] = {"Sconto", "Premio", "Abbuono", "Spesa Accessoria"};
    // Places the four options two by two: index 3 goes to 120 + 2600 = 2720 across and 240 + 300 =
    // 540 down. It is wider than the others because its caption is longer.
    for (int i = 0; i < 4; ++i)
        OptTipoCessionePrestazione.Crea(i, {120 + (i % 2) * 2600, 240 + (i / 2) * 300, i == 3 ? 2400 : 1500, 255,
                                            QString::fromLatin1(tipi[i]), -1, &tcp});
    Frame& sm = *fraGruppo.Crea(1, {6000, 60, 5400, 1800, QStringLiteral("Sconto / Maggiorazione"), -1, p2});
    OptSM_Tipo.Crea(0, {120, 260, 1500, 255, QStringLiteral("Sconto"), -1, &sm});
    OptSM_Tipo.Crea(1, {1800, 260, 1800, 255, QStringLiteral("Maggiorazione"), -1, &sm});
    Campo(340, QStringLiteral("Percentuale:"), &sm, 120, 620, 2400, 900);
    Campo(350, QStringLiteral("Importo:"), &sm, 120, 620 + passo, 2400, 1500);
    Campo(360, QStringLiteral("Testo importo su file xml:"), &sm, 120, 620 + 2 * passo, 2400, 1500);

    // Page 3.
    Control* p3 = &PicDati(3);
    for (int c : {510, 520, 530, 540})
        Campo(c, QString(), p3, 0, 0, 0, 300).setVisible(false);
    Frame& spesa = *fraGruppo.Crea(2, {60, 60, 3500, 1300, QStringLiteral("Tipo Spesa"), -1, p3});
    // Skips the first entry of Spunte, already created on page 2, so i = 0 gives box 510, i = 1
    // box 520 and i = 2 box 530.
    for (int i = 0; i < 3; ++i)
        Che.Crea(Spunte[i + 1].casella, {120, 260 + i * 300, 3000, 255, QString::fromLatin1(Spunte[i + 1].didascalia), -1, &spesa});
    Frame& kit = *fraGruppo.Crea(3, {3800, 60, 3500, 700, QStringLiteral("Kit Padre / Figlio"), -1, p3});
    OptKitPadreFiglio.Crea(0, {120, 300, 1400, 255, QStringLiteral("Padre"), -1, &kit});
    OptKitPadreFiglio.Crea(1, {1700, 300, 1400, 255, QStringLiteral("Figlio"), -1, &kit});
    Campo(550, QStringLiteral("Kit riferimento riga:"), p3, 60, 1500, 2000, 1200);

    // Page 4: the line's other management data.
    DatRigaAltri = Aggiungi<DataControl>(QStringLiteral("DatRigaAltri"));
    DatRigaAltri->setVisible(false);
    dbgAltriDati = Aggiungi<DataGrid>(QStringLiteral("dbgAltriDati"), {0, 0, 11000, 2800, QString(), -1, &PicDati(4)});
    dbgAltriDati->setVisible(false);
    // With adding and deleting off, the grid can only change rows that already exist.
    dbgAltriDati->setAllowAddNew(false);
    dbgAltriDati->setAllowDelete(false);
}

// ---- bindings

void frmFEPassDett::DefinisciCampi()
{
    // An empty Variant, not False: it fills the places of arguments that are not given.
    const vb::Variant no;
    const vb::Variant si(true);
    const ImpostazioniAvvio& imp = impostazioni();
    // Quantity and unit price are stored with four decimals (FatturaPA gives up to eight): their
    // boxes show and accept all four, the company's own decimals always shown.
    constexpr int DecimaliArchivio = 4;
    // `sempre` decimals always shown, the others up to the stored four when present.
    const auto maschera = [](const QString& intera, int sempre, int tutte) {
        // Builds the decimals of a mask: "#,##0" with 2 always shown out of 4 gives "#,##0.00^^".
        // The max keeps the count of optional places from going negative when more decimals are
        // always shown than the total asked for.
        return intera + QLatin1Char('.') + QString(sempre, QLatin1Char('0'))
            + QString(std::max(0, tutte - sempre), QLatin1Char('^'));
    };
    // Only the part of the company's mask before the point is kept, because maschera adds its own
    // decimals. Without a company mask, "#,###" is used.
    const QString interaQta = imp.gsMascheraQta.isEmpty() ? QStringLiteral("#,###") : imp.gsMascheraQta.section(u'.', 0, 0);
    // The larger of the two counts is taken, so a company set to 2 decimals can still type the
    // four that are stored.
    const vb::Variant qta = Picture(QStringLiteral("-10"), std::max<int>(imp.giNumDecQta, DecimaliArchivio));
    const vb::Variant importo = Picture(QStringLiteral("-14"), imp.giNumDec);
    const vb::Variant prezzo = Picture(QStringLiteral("-14"), std::max<int>(imp.giNumDec, DecimaliArchivio));
    const QString formatoQta = ug().FormattaNumero(0, imp.giNumDecQta, QStringLiteral("0"), true, QStringLiteral("#,##0"), 0,
                                                   QString(), QStringLiteral("^"));
    auto testo = [&](int campo, const char* colonna) { Definisci(campo, QString::fromLatin1(colonna)); };
    auto ammontare = [&](int campo, const char* colonna) {
        Definisci(campo, QString::fromLatin1(colonna), no, no, no, 0, 5, 0, importo, no, imp.gsMascheraImporto,
                  imp.gsMascheraImporto);
    };
    auto aliquota = [&](int campo, const char* colonna) {
        Definisci(campo, QString::fromLatin1(colonna), no, no, QStringLiteral("Aliquota"), 0, -1, 0, 6.2, no,
                  QStringLiteral("###.^^"), QStringLiteral("###.00"));
    };
    // XmlNumRif, XmlAnno and XmlRigDet together identify a line, and MostraGridAltri filters on
    // the same three. The first two get no box in creaPagine.
    Definisci(800, QStringLiteral("XmlNumRif"), no, no, no, 1, -1, 2);
    Definisci(810, QStringLiteral("XmlAnno"), no, no, no, 1, -1, 2);
    Definisci(5, QStringLiteral("XmlRigDet"), no, no, no, 1, -1, 0, 0, si);
    Definisci(10, QStringLiteral("NumeroLinea"), no, no, no, 0, -1, 0, 0, si);
    testo(20, "TipoRiga");
    testo(30, "CA_CodiceTipo");
    testo(40, "CA_CodiceValore");
    testo(50, "Articolo");
    testo(60, "Descrizione");
    // One box stands for three columns, so its grid column is the ControPartita alias rather than
    // any of the stored parts.
    Definisci(70, ContoComposto, QStringLiteral("ControPartita"), QStringLiteral("ControPartita"), QStringLiteral("Conto Partita"),
              0, -1, 0, 0, vb::Variant(std::int16_t(-1)));
    // No decimal is forced in the first mask: with no company mask and 2 company decimals it
    // becomes "#,###.^^^^".
    Definisci(80, QStringLiteral("Quantita"), QStringLiteral("Quantità"), no, no, 0, 7, 0, qta, si,
              maschera(interaQta, 0, std::max<int>(imp.giNumDecQta, DecimaliArchivio)), formatoQta);
    testo(90, "QuantitaStr");
    testo(100, "UnitaMisura");
    Definisci(110, QStringLiteral("PrezzoUnitario"), no, no, no, 0, 5, 0, prezzo, no,
              maschera(QStringLiteral("#,##0"), imp.giNumDec, std::max<int>(imp.giNumDec, DecimaliArchivio)),
              imp.gsMascheraImporto);
    testo(120, "PrezzoUnitarioStr");
    ammontare(130, "PrezzoTotale");
    testo(140, "PrezzoTotaleStr");
    ammontare(145, "Imposta");
    Definisci(150, QStringLiteral("NumIvaDoppia"), no, no, no, 0, -1, 0, 0, no, QStringLiteral("#"), QStringLiteral("#"));
    aliquota(160, "AliquotaIVA");
    testo(170, "Iva");
    testo(180, "Natura");
    testo(310, "TipoCessionePrestazione");
    testo(320, "RiferimentoAmministrazione");
    testo(330, "SM_Tipo");
    aliquota(340, "SM_Percentuale");
    ammontare(350, "SM_Importo");
    testo(360, "SM_ImportoStr");
    testo(370, "DataInizioPeriodo");
    testo(380, "DataFinePeriodo");
    testo(390, "Ritenuta");
    testo(510, "SpesaTrasporto");
    testo(520, "SpesaBollo");
    testo(530, "SpesaIncasso");
    testo(540, "KitPadreFiglio");
    testo(550, "KitRifRiga");
    testo(560, "RiferimentoNormativo");
    // Registers each option and check box with the engine as a mirror of a coded box. The indexes
    // are read from the arrays, so a control added in creaPagine is picked up without a change
    // here.
    for (const Specchio& sp : Specchi())
        for (int i : (this->*sp.gruppo).Indici())
            Motore()->DefinisciSpecchio((this->*sp.gruppo)(i));
    for (int i : Che.Indici())
        Motore()->DefinisciSpecchio(Che(i));
}

bool frmFEPassDett::Numerico(int campo) const
{
    return std::find(std::begin(CampiNumerici), std::end(CampiNumerici), campo) != std::end(CampiNumerici);
}

QString frmFEPassDett::FiltroNatura()
{
    // Limits the general Decodifiche table to the FENatura entries. Lookup, reload and exit of box
    // 180 share this filter; were they to differ, a code could be offered by one and not found by
    // another.
    return QStringLiteral("TipoTab = ") + ug().FormattaSql(QStringLiteral("FENatura"), 8);
}

// ---- engine callbacks

QString frmFEPassDett::PrepSql()
{
    QStringList colonne;
    for (const char* c : ColonneSql) {
        // The empty name marks where the composite account goes, so that it keeps its place among
        // the columns.
        if (*c) {
            colonne << Tabella + QLatin1Char('.') + QString::fromLatin1(c);
            continue;
        }
        // A counter-account with a part missing shows its empty part, never Null.
        QStringList parti;
        for (const char* p : {"GruppoCPartita", "MastroCPartita", "ContoCPartita"})
            parti << QStringLiteral("COALESCE(") + Tabella + QLatin1Char('.') + QString::fromLatin1(p) + QStringLiteral(", '')");
        // Parts '10', Null and '005' give "10--005". Joined without COALESCE, the single Null
        // would make the whole account Null.
        colonne << QLatin1Char('(') + parti.join(QStringLiteral(" || '-' || ")) + QStringLiteral(") as ControPartita");
    }
    return SelezioneRighe(Tabella, colonne, {QStringLiteral("XmlRigDet")});
}

void frmFEPassDett::PersColonne()
{
    // Without an engine there are no grid columns to format yet.
    if (!Motore())
        return;
    motori::MotoreRighe& m = *Motore();
    const QString formato = FormatiGriglia::Numero(impostazioni().giNumDec);
    for (const LarghezzaColonna& c : Colonne) {
        const QString nome = QString::fromLatin1(c.colonna);
        // Each column has its own try, so one that cannot be formatted does not stop those after
        // it. The caption has a separate one for the same reason.
        try {
            m.FormattaColonna(nome, c.larghezza, c.importo ? formato : QString());
        } catch (...) {
        }
        if (c.caption) {
            try {
                m.IntestaColonna(nome, QString::fromLatin1(c.caption));
            } catch (...) {
            }
        }
    }
    // The three account parts are selected for box 70, while the grid shows them joined. This loop
    // follows the formatting one so that hiding has the last word on NumIvaDoppia, which was given
    // a width there.
    for (const char* c : {"GruppoCPartita", "MastroCPartita", "ContoCPartita", "NumIvaDoppia"}) {
        try {
            m.NascondiColonna(QString::fromLatin1(c), 0, 0);
        } catch (...) {
        }
    }
}

void frmFEPassDett::AggNonText()
{
    for (const Specchio& s : Specchi()) {
        ControlArray<OptionButton>& gruppo = this->*s.gruppo;
        // Blanks and case are ignored, so a stored "sc " still selects the option for "SC".
        const QString codice = txt(s.casella).Text().trimmed();
        int scelta = -1;
        for (int i = 0; i < s.codici.size(); ++i)
            if (codice.compare(s.codici[i], Qt::CaseInsensitive) == 0)
                scelta = i;
        // An empty or unknown code leaves no option selected, while the box keeps its text: the
        // stored value is not altered just by being shown.
        if (scelta < 0)
            FunVarie::AzzeraOpzioni(gruppo);
        else
            gruppo(scelta).setValue(true);
    }
    // Only the ticked code sets the check box; "N", an empty text or an unknown code all show it
    // cleared.
    for (const Spunta& s : Spunte)
        Che(s.casella).setValue(txt(s.casella).Text().trimmed().compare(QString::fromLatin1(s.si), Qt::CaseInsensitive) == 0 ? 1 : 0);
    // The grid of page 4 belongs to the line in box 5, so when it is in view it has to be read
    // again along with the other controls.
    if (TasPagine->SelectedItem() && TasPagine->SelectedItem()->Index() == 4)
        MostraGridAltri();
}

std::int16_t frmFEPassDett::Prima(std::int16_t op, vb::Variant&)
{
    // Blanks the descriptions beside the decoded fields and hides the grid, so that nothing of the
    // previous line stays next to new values. Dopo fills the descriptions again on 16, not on 8.
    if (op == 8) {
        for (int c : {50, 70, 170, 180})
            lab(c).setCaption(QString());
        ricordati_.clear();
        dbgAltriDati->setVisible(false);
    }
    return 0;
}

void frmFEPassDett::Dopo(std::int16_t op, vb::Variant&)
{
    switch (op) {
    case 4:
        txt(5).setBackColor(impostazioni().ColoreSfondo);
        break;
    case 8:
        AggNonText();
        break;
    case 16: {
        AggNonText();
        // The decodings here pass -1 as the last argument but one, the value decodificaConto uses
        // when not interactive. The exits in Uscita pass 0 for the same fields.
        const help::OpzioneAiuto nessuna;
        DecodificaCampi::DecodificaCampo(QStringLiteral("Articolo"), txt(50), lab(50), nessuna, 0, 0, QString(), nullptr,
                                         QString(), -1, 0);
        DecodificaCampi::DecodificaCampo(QStringLiteral("Iva"), txt(170), lab(170), nessuna, 0, 0, QString(), nullptr,
                                         QString(), -1, 0);
        DecodificaCampi::DecodificaCampo(QStringLiteral("Decodifiche"), txt(180), lab(180), nessuna, 0, 0, QString(), nullptr,
                                         FiltroNatura(), -1, 0);
        decodificaConto(false);
        break;
    }
    default:
        break;
    }
}

// ---- field events

bool frmFEPassDett::Ricerca(int campo, int tasto)
{
    QString tipo;
    help::OpzioneAiuto opzione;
    int flagB = 0;
    QString filtro;
    // The cases are the four boxes created with a lookup in creaPagine; another lookup box needs
    // its own case. False tells the caller that the field has no lookup.
    switch (campo) {
    case 50: tipo = QStringLiteral("Articolo"); break;
    case 70: tipo = QStringLiteral("Conto"); opzione = QStringLiteral("g0"); flagB = -1; break;
    case 170: tipo = QStringLiteral("Iva"); break;
    case 180: tipo = QStringLiteral("Decodifiche"); filtro = FiltroNatura(); break;
    default: return false;
    }
    int scelto = 0;
    RicercheAiuto::PreparaAiuto(tipo, txt(campo), lab(campo), tasto, opzione, scelto, QString(), flagB, filtro);
    return true;
}

void frmFEPassDett::FormaModifica(int campo)
{
    // The account has two forms: the one shown, with dashes, and the one typed, without. This
    // switches to the typed form; UscitaInvariata or the exit in Uscita brings back the other.
    if (campo == 70)
        txt(70).setText(ug().CodiceInModifica(txt(70), QStringLiteral("Conto")));
}

void frmFEPassDett::UscitaInvariata(int campo)
{
    // Restores the shown form only, with no dash check and no decoding, since the account has not
    // changed.
    if (campo == 70)
        txt(70).setText(ug().CodiceVisualizzato(txt(70), QStringLiteral("Conto")));
}

void frmFEPassDett::decodificaConto(bool interattiva)
{
    DecodificaCampi::DecodificaCampo(QStringLiteral("Conto"), txt(70), lab(70), help::OpzioneAiuto(QStringLiteral("g0")), 0, 0,
                                     QString(), nullptr, QString(), interattiva ? 0 : -1, 0);
}

void frmFEPassDett::Uscita(int campo, bool)
{
    switch (campo) {
    case 50: {
        // The array goes in holding three column names of the article and is read back below as
        // their values.
        vb::Variant campi(vb::Variant::Array{QStringLiteral("GruppoMerAcq"), QStringLiteral("MastroMerAcq"), QStringLiteral("ContoMerAcq")});
        const vb::Variant trovato = DecodificaCampi::DecodificaCampo(QStringLiteral("Articolo"), txt(50), lab(50),
                                                                     help::OpzioneAiuto(), 0, 0, QString(), &campi, QString(), 0, 0);
        QString conto;
        if (campi.IsArray())
            for (const vb::Variant& v : campi.toArray())
                conto += v.IsNull() ? QString() : v.toString();
        // The article's account replaces the one in box 70 only if the article was found, its box
        // is not empty and the account is not blank. Otherwise the account already entered stays.
        if (trovato.toBool() && !ug().EVuoto(txt(50), 8) && !conto.trimmed().isEmpty()) {
            // The code as typed (no dashes): the account's exit shows it in its display form.
            txt(70).setText(conto.trimmed());
            // Runs the account's own exit for its colour, shown form and description. It cannot
            // loop, because that case never calls back into the article's.
            Uscita(70, true);
        }
        break;
    }
    case 70:
        // This test must come before CodiceVisualizzato below, which may itself put dashes in the
        // box. A dash only colours the box and shows a message: the code is still formatted and
        // decoded.
        if (txt(70).Text().contains(QLatin1Char('-'))) {
            txt(70).setBackColor(impostazioni().ColoreErrore);
            Messaggio(QStringLiteral("Non usare - nel campo conto"));
        } else {
            txt(70).setBackColor(impostazioni().ColoreSfondo);
        }
        txt(70).setText(ug().CodiceVisualizzato(txt(70), QStringLiteral("Conto")));
        decodificaConto(true);
        break;
    case 170:
        DecodificaCampi::DecodificaCampo(QStringLiteral("Iva"), txt(170), lab(170), help::OpzioneAiuto(), -1, -1, QString(),
                                         nullptr, QString(), 0, 0);
        break;
    case 180:
        DecodificaCampi::DecodificaCampo(QStringLiteral("Decodifiche"), txt(180), lab(180), help::OpzioneAiuto(), 0, 0,
                                         QString(), nullptr, FiltroNatura(), 0, 0);
        break;
    case 370:
    case 380: {
        vb::Variant messaggio;
        // The check reports through messaggio, and an empty text means there is nothing to say.
        // The exit is not held back: the user is told and may move on.
        FunVarie::ControllaData(txt(campo), -2, FunVarie::MARCA_COLORE, std::nullopt, &messaggio, false);
        if (!messaggio.toString().isEmpty())
            Messaggio(messaggio.toString());
        break;
    }
    default:
        break;
    }
}

// ---- pages and the other-data grid

Control* frmFEPassDett::PrimoControllo(int pagina)
{
    return pagina == 4 ? static_cast<Control*>(dbgAltriDati) : EditoreRighe::PrimoControllo(pagina);
}

void frmFEPassDett::PaginaMostrata(int pagina)
{
    if (pagina != 4)
        return;
    // The grid is fitted to the page each time it is shown, then its rows are read afresh for the
    // current line.
    dbgAltriDati->Move(0, 0, PicDati(4).ScaleWidth(), PicDati(4).ScaleHeight());
    MostraGridAltri();
}

void frmFEPassDett::chiudiAltri()
{
    // An empty handle means nothing is open, so a second call, as when the destructor follows
    // AllaChiusura, does nothing.
    if (hAltri_.isEmpty())
        return;
    try {
        altri_.ChiudiRecordset(hAltri_);
    } catch (...) {
    }
    // The handle is dropped even if closing failed, so the same recordset is not closed twice.
    // Callers detach DatRigaAltri first.
    hAltri_.clear();
}

void frmFEPassDett::MostraGridAltri()
{
    // The rows shown are left first: a refused cell, or a row that cannot be written, keeps
    // them as they are (the grid told why).
    try {
        DatRigaAltri->setRecordset(nullptr);
    } catch (const vb::ErroreVb& e) {
        // Only the refusal of the pending row ends here quietly, before the grid is hidden or the
        // recordset closed. Any other error goes on to the caller.
        if (e.numero() == db::errore::AnnullataDaOggettoAssociato)
            return;
        throw;
    }
    dbgAltriDati->setVisible(false);
    chiudiAltri();
    // The order of these columns matters: the code below hides, locks and titles them by position,
    // from XmlAnno at 0 to ADG_RiferimentoData at 8.
    const QString sql =
        QStringLiteral("Select XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ADG_TipoDato, ADG_RiferimentoTesto, "
                       "ADG_RiferimentoNumero, ADG_RiferimentoData from FatXmlDatiGen Where XmlAnno = ")
        + ug().FormattaSql(osXmlAnno, 2) + QStringLiteral(" And XmlNumRif = ") + ug().FormattaSql(osXmlNumRif, 3)
        + QStringLiteral(" And XMLIdent = ") + ug().FormattaSql(TabelleAvvio::TipoDatiGen(12), 8)
        + QStringLiteral(" And XmlRigDet = ") + ug().FormattaSql(txt(5), 3);
    try {
        hAltri_ = altri_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql, false,
                                       db::AccessoDati::Dynaset);
    } catch (...) {
        // A failed opening counts as no recordset: the grid is still shown, without rows, and the
        // method stops before binding.
        hAltri_.clear();
    }
    dbgAltriDati->setVisible(true);
    if (hAltri_.isEmpty())
        return;
    // An error in any of these steps ends the setup without a message and leaves the grid as far
    // as it got.
    try {
        db::RecordsetModel* righe = altri_.RecordsetDao(hAltri_);
        // What is typed waits for the line: saved with it, or asked about on closing.
        righe->setScrittura(db::RecordsetModel::Scrittura::DelProprietario);
        DatRigaAltri->setRecordset(righe);
        dbgAltriDati->setDataSource(DatRigaAltri);
        dbgAltriDati->setAllowUpdate(oiAbilRW != 0);
        // Columns 0 to 4, the keys and XmlNumEle, stay locked so that a row cannot be moved to
        // another line. The four ADG columns can be edited when oiAbilRW is not zero.
        for (int i = 0; i < dbgAltriDati->ColumnsCount(); ++i)
            dbgAltriDati->Columns(i).setLocked(i <= 4);
        for (int i = 0; i <= 3; ++i)
            dbgAltriDati->Columns(i).setVisible(false);
        const QPair<const char*, int> titoli[] = {{"Progr.", 900}, {"TipoDato", 1900}, {"Riferimento_Testo", 10000},
                                                  {"Numero", 3000}, {"Data", 1900}};
        for (int i = 0; i < 5; ++i) {
            // The offset skips the four hidden keys: "Progr." heads column 4, XmlNumEle, and
            // "Data" column 8, ADG_RiferimentoData.
            dbgAltriDati->Columns(4 + i).setCaption(QString::fromLatin1(titoli[i].first));
            dbgAltriDati->Columns(4 + i).setWidth(titoli[i].second);
        }
        altri_.PrimoRecord(hAltri_);
    } catch (...) {
    }
}

void frmFEPassDett::AllaChiusura()
{
    // Unlike in the destructor, an error raised while leaving the row is passed on to the caller,
    // and the recordset then stays open.
    DatRigaAltri->setRecordset(nullptr);
    chiudiAltri();
}
