/*
 * Edits the payment rows of a received invoice on three pages of fields. Tables drive most of it:
 * Legami binds fields to columns, Colonne sets up the grid and Codici names the fields with a
 * lookup. The engine calls the hooks: Prima empties the old descriptions, and Dopo brings options
 * and descriptions in line with the row loaded. The payment condition lives in hidden field 10,
 * with option buttons as its visible side. Unlike the VAT editor, it does no row numbering of its
 * own.
 */
#include "editors/frmFEPassPagam.h"

#include "common/DecodificaCampi.h"
#include "common/FormatiGriglia.h"
#include "common/FunVarie.h"
#include "common/Intercetta.h"
#include "common/RicercheAiuto.h"
#include "editors/CampoCodificato.h"
#include "shell/ImpostazioniAvvio.h"

using namespace forms;

namespace {

ImpostazioniAvvio& impostazioni()
{
    return ImpostazioniAvvio::Programma();
}

const QString Tabella = QStringLiteral("FatXmlPag");
// Indexed by option button: 0 is TP01 (A rate), 1 is TP02 (Completo), 2 is TP03 (Anticipo). Codes
// and captions must keep the same order.
const QStringList Condizioni{QStringLiteral("TP01"), QStringLiteral("TP02"), QStringLiteral("TP03")};

EditoreRighe::Impostazioni impostazioniPagamenti()
{
    EditoreRighe::Impostazioni i;
    i.tipo = TipoEditore::Pagamenti;
    i.tabella = Tabella;
    i.contestoAiuto = 31873;
    // The number closing each entry is the first field that creaPagine puts on that page: 30, 110
    // and 210. Moving a field to the top of a page means changing it here too.
    i.pagine = {
        {QStringLiteral("(&1) Scadenza"), QStringLiteral("Scadenza"), QStringLiteral("(1) - Data e importo scadenza"), 30},
        {QStringLiteral("(&2) Coordinate pagamento"), QStringLiteral("Coordinate"), QStringLiteral("(2) Coordinate pagamento"), 110},
        {QStringLiteral("(&3) Spostamento data pagamento"), QStringLiteral("Spostamento"),
         QStringLiteral("(3) Spostamento data pagamento"), 210},
    };
    i.nascostiAlPrimoTic = {QStringLiteral("Nuovo"), QStringLiteral("Cancella"), QStringLiteral("Duplica")};
    i.campoNuovo = 20;
    i.campoAnnullaIns = 10;
    i.testiRicordati = false;
    i.uscitaSempre = true;
    i.filtraTastiGriglia = true;
    return i;
}

using Codice = CampoCodificato;
// Lists the coded fields. Uscita names the same three in its switch and Prima clears their labels,
// so a new entry has to be added in those places as well.
constexpr Codice Codici[] = {{20, "PagTipo", ""}, {40, "Decodifiche", "FEModPag"}, {100, "Decodifiche", "AFETipPag"}};

const Codice* codice(int campo) { return CercaCampoCodificato(Codici, campo); }

// Binding table: field, column, key, numeric kind 7, required.
struct Legame {
    int campo;
    const char* colonna;
    bool chiave;
    bool importo;
    bool obbligatorio;
};
// 800 and 810 carry the invoice's key and have no text box on the pages. 5 and 7 complete the key
// of a row and are required, though hidden from the user.
constexpr Legame Legami[] = {
    {800, "XmlNumRif", true, false, false},
    {810, "XmlAnno", true, false, false},
    {5, "XmlRigDet", true, false, true},
    {7, "NumCond", true, false, true},
    {10, "CondizioniPagamento", false, false, true},
    {20, "PagTipo", false, false, true},
    {30, "Beneficiario", false, false, false},
    {40, "ModalitaPagamento", false, false, true},
    {50, "DataScadenzaPagamento", false, false, false},
    {60, "DataRiferimentoTerminiPagamento", false, false, false},
    {70, "GiorniTerminiPagamento", false, false, false},
    {80, "ImportoPagamento", false, true, false},
    {90, "CodicePagamento", false, false, false},
    {100, "AFETipPag", false, false, false},
    {110, "IstitutoFinanziario", false, false, false},
    {120, "IBAN", false, false, false},
    {130, "ABI", false, false, false},
    {140, "CAB", false, false, false},
    {150, "BIC", false, false, false},
    {160, "CodUfficioPostale", false, false, false},
    {170, "CognomeQuietanzante", false, false, false},
    {180, "NomeQuietanzante", false, false, false},
    {190, "CFQuietanzante", false, false, false},
    {200, "TitoloQuietanzante", false, false, false},
    {210, "ScontoPagamentoAnticipato", false, true, false},
    {220, "DataLimitePagamentoAnticipato", false, false, false},
    {230, "PenalitaPagamentiRitardati", false, true, false},
    {240, "DataDecorrenzaPenale", false, false, false},
};

// The SELECT's columns in their order.
constexpr const char* ColonneSql[] = {
    "XmlAnno", "XmlNumRif", "XmlRigDet", "NumCond", "CondizioniPagamento", "PagTipo", "ModalitaPagamento",
    "DataScadenzaPagamento", "DataRiferimentoTerminiPagamento", "GiorniTerminiPagamento", "ImportoPagamento",
    "Beneficiario", "CodicePagamento", "AFETipPag", "IstitutoFinanziario", "IBAN", "ABI", "CAB", "BIC",
    "CodUfficioPostale", "CognomeQuietanzante", "NomeQuietanzante", "CFQuietanzante", "TitoloQuietanzante",
    "ScontoPagamentoAnticipato", "DataLimitePagamentoAnticipato", "PenalitaPagamentiRitardati", "DataDecorrenzaPenale",
};

struct LarghezzaColonna {
    const char* colonna;
    int larghezza;
    bool importo;
    // Null leaves the column's heading as it is.
    const char* caption;
};
// AFETipPag is missing on purpose from this table: PersColonne handles it apart, because its
// heading is set before its width.
constexpr LarghezzaColonna Colonne[] = {
    {"CondizioniPagamento", 700, false, nullptr},
    {"PagTipo", 400, false, "Tipo"},
    {"Beneficiario", 2500, false, nullptr},
    {"ModalitaPagamento", 700, false, "Modalità"},
    {"DataScadenzaPagamento", 1100, false, "DataScadenza"},
    {"DataRiferimentoTerminiPagamento", 1100, false, "DataRiferimentoTermini"},
    {"GiorniTerminiPagamento", 900, false, "GiorniTermini"},
    {"ImportoPagamento", 1100, true, "Importo"},
    {"CodicePagamento", 2000, false, "Codice"},
    {"IstitutoFinanziario", 1800, false, nullptr},
    {"IBAN", 2500, false, nullptr},
    {"ABI", 600, false, nullptr},
    {"CAB", 600, false, nullptr},
    {"BIC", 600, false, nullptr},
    {"CodUfficioPostale", 1200, false, nullptr},
    {"CognomeQuietanzante", 1500, false, nullptr},
    {"NomeQuietanzante", 1500, false, nullptr},
    {"CFQuietanzante", 1200, false, nullptr},
    {"TitoloQuietanzante", 900, false, nullptr},
    {"ScontoPagamentoAnticipato", 1100, true, nullptr},
    {"DataLimitePagamentoAnticipato", 1100, false, nullptr},
    {"PenalitaPagamentiRitardati", 1100, true, nullptr},
    {"DataDecorrenzaPenale", 1100, false, nullptr},
};

// The days in 70 and the three amounts. 80, 210 and 230 are also the rows marked importo in
// Legami, and the two lists have to agree.
constexpr int CampiNumerici[] = {70, 80, 210, 230};

} // namespace

frmFEPassPagam::frmFEPassPagam()
    : EditoreRighe(QStringLiteral("frmFEPassPagam"), QStringLiteral("Fatture Passive - Dati Pagamenti"), impostazioniPagamenti())
{
    creaPagine();
    // A click stores the code in field 10, the one bound to the column; index 2 writes "TP03".
    OptCondizioniPagamento.eventi().Click = [this](int i) {
        Intercetta([&] { txt(10).setText(Condizioni.value(i)); });
    };
}

// Panel 0 is the strip of main fields and panels 1 to 3 are the pages, in the order given in
// impostazioniPagamenti. Every field bound to the row needs a text box here, even when it is not
// shown.
void frmFEPassPagam::creaPagine()
{
    Control* striscia = &PicDati(0);
    for (int c : {5, 7})
        Campo(c, QString(), striscia, 11000, 60, 0, 300).setVisible(false);
    fraCondizioni = Aggiungi<Frame>(QStringLiteral("fraCondizioni"),
                                    {60, 0, 6000, 420, QStringLiteral("Condizioni Pagamento:"), -1, striscia});
    const char* didascalie[] = {"A rate", "Completo", "Anticipo"};
    // The buttons start at 2300, 3550 and 4800; the last ends at 6000, exactly the frame's width,
    // so a fourth would need a wider frame.
    for (int i = 0; i < 3; ++i)
        OptCondizioniPagamento.Crea(i, {2300 + i * 1250, 120, 1200, 255, QString::fromLatin1(didascalie[i]), -1, fraCondizioni});
    TextBox& condizioni = Campo(10, QString(), fraCondizioni, 5900, 100, 0, 50);
    condizioni.setVisible(false);
    // Hidden and locked: its text is meant to come from the options or from the loaded row, not
    // from typing.
    condizioni.setLocked(true);
    Campo(20, QStringLiteral("Tipo pagamento:"), striscia, 6300, 60, 1500, 700, true, 2700);

    constexpr int passo = 345;
    Control* p1 = &PicDati(1);
    int r = 0;
    // Each call moves down one line, so field 30 is at 60 and field 100, the eighth, at 2475.
    auto campo1 = [&](int c, const QString& caption, int larghezza = 1500, bool ricerca = false) {
        Campo(c, caption, p1, 60, 60 + passo * r++, 2700, larghezza, ricerca, ricerca ? 4000 : 0);
    };
    campo1(30, QStringLiteral("Beneficiario:"), 4000);
    campo1(40, QStringLiteral("Modalità Pagamento:"), 800, true);
    campo1(50, QStringLiteral("Data Scadenza Pagam.:"), 1200);
    campo1(60, QStringLiteral("Data Riferimento Pagam.:"), 1200);
    campo1(70, QStringLiteral("Giorni Termini Pagamento:"), 800);
    campo1(80, QStringLiteral("Importo Pagamento:"), 1500);
    campo1(90, QStringLiteral("Codice Pagamento:"), 2500);
    campo1(100, QStringLiteral("Cod.Assosoftware tipo pag:"), 800, true);
    ComHlp(100).setCaption(QStringLiteral("..."));

    Control* p2 = &PicDati(2);
    const QPair<int, const char*> coordinate[] = {
        {110, "Istituto Finanziario:"}, {120, "IBAN:"}, {130, "ABI:"}, {140, "CAB:"}, {150, "BIC:"},
        {160, "Codice Ufficio Postale:"}, {170, "Cognome Quietanzante:"}, {180, "Nome Quietanzante:"},
        {190, "Codice fiscale Quietanzante:"}, {200, "Titolo Quietanzante:"},
    };
    for (int i = 0; i < 10; ++i)
        Campo(coordinate[i].first, QString::fromUtf8(coordinate[i].second), p2, i < 5 ? 60 : 5900, 60 + passo * (i % 5),
              2700, 2800);

    Control* p3 = &PicDati(3);
    const QPair<int, const char*> spostamento[] = {
        {210, "Sconto Pagamento Anticipato:"}, {220, "Data Limite Pagamento Anticipato:"},
        {230, "Penalita Pagamenti Ritardati:"}, {240, "Data Decorrenza Penale:"},
    };
    for (int i = 0; i < 4; ++i)
        Campo(spostamento[i].first, QString::fromUtf8(spostamento[i].second), p3, 60, 60 + passo * i, 3300, 1500);
}

// Turns each row of Legami into one engine definition, so a new column usually needs a line in
// that table and no change here.
void frmFEPassPagam::DefinisciCampi()
{
    const vb::Variant no;
    const ImpostazioniAvvio& imp = impostazioni();
    const vb::Variant importo = Picture(QStringLiteral("-14"), imp.giNumDec);
    for (const Legame& l : Legami) {
        const QString colonna = QString::fromLatin1(l.colonna);
        const vb::Variant testo3 =
            l.campo == 100 ? vb::Variant(QStringLiteral("Cod. Assosoftware: Tipo Pagamento Per Fattura Elettronica")) : no;
        // The invoice's key fields, 800 and 810, get 2; the row's own keys, 5 and 7, are still
        // marked as keys below but get 0 here.
        const int parteChiave = l.campo >= 800 ? 2 : 0;
        // A field that is not required passes an empty value instead of false, leaving the
        // argument unset.
        const vb::Variant obbligatorio = l.obbligatorio ? vb::Variant(true) : no;
        // Amounts add kind 7, the picture and the mask from the settings. No amount is a key, so
        // this branch does not look at chiave.
        if (l.importo)
            Definisci(l.campo, colonna, no, no, testo3, 0, 7, 0, importo, obbligatorio, imp.gsMascheraImporto,
                      vb::Variant(imp.gsMascheraImporto));
        else
            Definisci(l.campo, colonna, no, no, testo3, l.chiave ? 1 : 0, -1, parteChiave, 0, obbligatorio);
    }
    // The option buttons have no column; they are registered as mirrors of the value kept in field
    // 10.
    for (int i : OptCondizioniPagamento.Indici())
        Motore()->DefinisciSpecchio(OptCondizioniPagamento(i));
}

bool frmFEPassPagam::Numerico(int campo) const
{
    return std::find(std::begin(CampiNumerici), std::end(CampiNumerici), campo) != std::end(CampiNumerici);
}

QString frmFEPassPagam::PrepSql()
{
    QStringList colonne;
    for (const char* c : ColonneSql)
        colonne << Tabella + QLatin1Char('.') + QString::fromLatin1(c);
    // Both parts of the row's key are given, since XmlRigDet alone does not make up the whole key
    // of a payment row.
    return SelezioneRighe(Tabella, colonne, {QStringLiteral("XmlRigDet"), QStringLiteral("NumCond")});
}

void frmFEPassPagam::PersColonne()
{
    // Without an engine there are no columns to set up, so the call does nothing.
    if (!Motore())
        return;
    motori::MotoreRighe& m = *Motore();
    const QString formato = FormatiGriglia::Numero(impostazioni().giNumDec);
    auto colonna = [&](const char* nome, int larghezza, bool importo, const char* caption) {
        const QString n = QString::fromLatin1(nome);
        // Width and heading are tried separately: a failure in the first does not stop the second,
        // nor the columns that follow.
        try {
            m.FormattaColonna(n, larghezza, importo ? formato : QString());
        } catch (...) {
        }
        if (caption) {
            try {
                // Some captions, such as "Modalità", hold accented letters and need UTF-8; the
                // column names are plain Latin text.
                m.IntestaColonna(n, QString::fromUtf8(caption));
            } catch (...) {
            }
        }
    };
    for (const LarghezzaColonna& c : Colonne)
        colonna(c.colonna, c.larghezza, c.importo, c.caption);
    // Its caption first, then its width.
    try {
        m.IntestaColonna(QStringLiteral("AFETipPag"), QStringLiteral("Cod.AssoSoftware"));
    } catch (...) {
    }
    colonna("AFETipPag", 1100, false, nullptr);
}

void frmFEPassPagam::AggNonText()
{
    // " tp02 " is trimmed and upper-cased to TP02, giving index 1. A code outside the list gives
    // -1, and all the buttons are cleared so the previous row's choice does not linger.
    const int scelta = int(Condizioni.indexOf(txt(10).Text().trimmed().toUpper()));
    if (scelta < 0)
        FunVarie::AzzeraOpzioni(OptCondizioniPagamento);
    else
        OptCondizioniPagamento(scelta).setValue(true);
}

std::int16_t frmFEPassPagam::Prima(std::int16_t op, vb::Variant&)
{
    // The labels are emptied before the fields change, so a description cannot stay beside a code
    // it does not belong to. The result is 0 in all cases: this editor refuses no operation here.
    if (op == 8)
        for (int c : {20, 40, 100})
            lab(c).setCaption(QString());
    return 0;
}

void frmFEPassPagam::Dopo(std::int16_t op, vb::Variant&)
{
    // After operation 8 only the options are refreshed, as Prima has already emptied the labels;
    // after 16 the descriptions are decoded too.
    switch (op) {
    case 4:
        txt(5).setBackColor(impostazioni().ColoreSfondo);
        break;
    case 8:
        AggNonText();
        break;
    case 16:
        AggNonText();
        for (const Codice& c : Codici)
            decodifica(c.campo, true);
        break;
    default:
        break;
    }
}

// The field must be in Codici, because the entry is used without a null test. Pass visualizza as
// true when a row is being shown and false when the user leaves the field.
void frmFEPassPagam::decodifica(int campo, bool visualizza)
{
    const Codice* c = codice(campo);
    // Field 20 on leaving is a plain decoding; the others, and every decoding of a row shown,
    // only decode.
    const int silenzioso = !visualizza && campo == 20 ? -1 : 0;
    // Leaving field 20 passes -1, -1 and then 0 after the filter. Field 20 on a shown row, and
    // fields 40 and 100 in both cases, pass 0, 0 and then -1.
    DecodificaCampi::DecodificaCampo(QString::fromLatin1(c->tipo), txt(campo), lab(campo), help::OpzioneAiuto(), silenzioso,
                                     silenzioso, QString(), nullptr, FiltroCampoCodificato(*c), visualizza || campo != 20 ? -1 : 0, 0);
}

bool frmFEPassPagam::Ricerca(int campo, int tasto)
{
    const Codice* c = codice(campo);
    // A field without a lookup is reported as not handled; for the others the answer is true even
    // if the user picks nothing.
    if (!c)
        return false;
    int scelto = 0;
    RicercheAiuto::PreparaAiuto(QString::fromLatin1(c->tipo), txt(campo), lab(campo), tasto, help::OpzioneAiuto(), scelto,
                                QString(), 0, FiltroCampoCodificato(*c));
    return true;
}

void frmFEPassPagam::Uscita(int campo, bool)
{
    // Runs on leaving whether or not the text changed. Codes get their description again and the
    // four date fields are checked; other fields need nothing.
    switch (campo) {
    case 20:
    case 40:
    case 100:
        decodifica(campo, false);
        break;
    case 50:
    case 60:
    case 220:
    case 240: {
        vb::Variant messaggio;
        FunVarie::ControllaData(txt(campo), -2, FunVarie::MARCA_COLORE, std::nullopt, &messaggio, false);
        // An empty message means there is nothing to report. Otherwise the text is shown, but no
        // result goes back to the caller.
        if (!messaggio.toString().isEmpty())
            Messaggio(messaggio.toString());
        break;
    }
    default:
        break;
    }
}
