#include "FormProgramma.h"
#include "support/TestKit.h"

#include "editors/ApriEditore.h"
#include "platform/help/FinestraRicerca.h"
#include "platform/help/ModelloRicerca.h"
#include "platform/ini/WinIni.h"
#include "platform/print/Stampanti.h"
#include "printing/FrmSceltaStam.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "shell/TabelleAvvio.h"
#include "support/ProvaDitta.h"
#include "support/SchedaFattura.h"

#include <QMap>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <vector>

namespace {

using testkit::s;

// The forms whose fields have lookups, each opened as its user reaches it.
enum class Maschera {
    Caricamento,    // frmFECarXML
    ListaAttive,    // frmFELisAtt
    ListaPassive,   // frmFELisPas, with the import defaults shown as the download shows them
    Contabilizza,   // frmFEContab
    Stampa,         // frmFEStFtPass
    Scheda,         // frmFEPassTest, on an invoice
    ListaScheda,    // frmFEPassTestLis, from the card
    Righe,          // frmFEPassDett, from the card
    Pagamenti,      // frmFEPassPagam, from the card
    RiepilogoIva,   // frmFEPassIva, from the card
    Destinazione,   // FrmSceltaStam on its PDF/e-mail page
};

const char* nomeMaschera(Maschera m)
{
    switch (m) {
    case Maschera::Caricamento: return "frmFECarXML";
    case Maschera::ListaAttive: return "frmFELisAtt";
    case Maschera::ListaPassive: return "frmFELisPas";
    case Maschera::Contabilizza: return "frmFEContab";
    case Maschera::Stampa: return "frmFEStFtPass";
    case Maschera::Scheda: return "frmFEPassTest";
    case Maschera::ListaScheda: return "frmFEPassTestLis";
    case Maschera::Righe: return "frmFEPassDett";
    case Maschera::Pagamenti: return "frmFEPassPagam";
    case Maschera::RiepilogoIva: return "frmFEPassIva";
    case Maschera::Destinazione: return "FrmSceltaStam";
    }
    return "";
}

constexpr int Pulsante = 0;  // the ".."/"..." button beside the field instead of a key

struct Caso {
    Maschera maschera;
    int campo;
    int tasto;  // VB key code, or Pulsante
    int shift;
    // The lookup window's caption (its table); nullptr when nothing may open.
    const char* titolo;
    // SQL of every code the list must hold, in column v, as the list shows codes.
    const char* codici;
    // The row chosen by a double click: its code, and the table column clicked ("" the code);
    // nullptr leaves the window with Esc.
    const char* scelta;
    const char* colonna;
    // Every txt/lab of the form that changes, and its text afterwards; nothing else may change.
    std::vector<std::pair<const char*, const char*>> riempiti;
    // Texts put into fields before (the field under test is emptied unless named here).
    std::vector<std::pair<int, const char*>> prima = {};
};

void PrintTo(const Caso& c, std::ostream* os)
{
    *os << nomeMaschera(c.maschera) << " txt(" << c.campo << ") " << (c.tasto == Pulsante ? "button" : "key ")
        << (c.tasto == Pulsante ? std::string() : std::to_string(c.tasto)) << " shift " << c.shift;
}

// The codes each list must hold: its table under its filter.
const char* const Fornitori = "SELECT Gruppo || '-' || Mastro || '-' || Conto AS v FROM PianoConti WHERE Tipo = '2' "
                             "AND Mastro <> '' AND Conto <> ''";
const char* const FornitoriUnico = "SELECT Gruppo || '-' || Mastro || '-' || Conto AS v FROM PianoConti WHERE Tipo = '2' "
                                  "AND Mastro <> '' AND Conto <> '' AND Descrizione LIKE '%Unico%'";
const char* const FornitoriAlpha = "SELECT Gruppo || '-' || Mastro || '-' || Conto AS v FROM PianoConti WHERE Tipo = '2' "
                                  "AND Mastro <> '' AND Conto <> '' AND Descrizione LIKE '%ALPHA%'";
const char* const Clienti = "SELECT Gruppo || '-' || Mastro || '-' || Conto AS v FROM PianoConti WHERE Tipo = '3' "
                             "AND Mastro <> '' AND Conto <> ''";
const char* const OgniConto = "SELECT Gruppo || '-' || Mastro || '-' || Conto AS v FROM PianoConti WHERE Mastro <> '' "
                               "AND Conto <> ''";
const char* const CausaliAcquisto = "SELECT Causale AS v FROM Causali WHERE TipoCausale = 'A'";
const char* const OgniCausale = "SELECT Causale AS v FROM Causali";
const char* const CodiciIva = "SELECT Iva AS v FROM TabIva";
const char* const Nature = "SELECT Codice AS v FROM Decodifiche WHERE TipoTab = 'FENatura'";
const char* const TipiDocumento = "SELECT Codice AS v FROM Decodifiche WHERE TipoTab = 'FETipDoc'";
const char* const ModiPagamento = "SELECT Codice AS v FROM Decodifiche WHERE TipoTab = 'FEModPag'";
const char* const TipiPagamentoAfe = "SELECT Codice AS v FROM Decodifiche WHERE TipoTab = 'AFETipPag'";
const char* const EsenzioniAfe = "SELECT Codice AS v FROM Decodifiche WHERE TipoTab = 'AFEIvaEse'";
const char* const Gruppi = "SELECT Gruppo AS v FROM PianoConti WHERE Mastro = '' AND Conto = ''";
const char* const MastriDel40 = "SELECT Mastro AS v FROM PianoConti WHERE Gruppo = '40' AND Mastro <> '' AND Conto = ''";

// The titles of the lookup window per table.
const char* const TConti = "Ricerca - Piano dei conti";
const char* const TCausali = "Ricerca - Causali contabili";
const char* const TIva = "Ricerca - Codici IVA";
const char* const TDecodifiche = "Ricerca - Decodifiche";
const char* const TGruppi = "Ricerca - Gruppi";
const char* const TMastri = "Ricerca - Mastri";

using M = Maschera;
constexpr int F2 = forms::vbKeyF2;
constexpr int F3 = forms::vbKeyF3;
constexpr int F4 = forms::vbKeyF4;
constexpr int F5 = forms::vbKeyF5;
constexpr int F6 = forms::vbKeyF5 + 1;
constexpr int F11 = forms::vbKeyF12 - 1;
constexpr int F12 = forms::vbKeyF12;
constexpr int Sh = forms::vbShiftMask;

// Every lookup the forms offer. The code "ZZ1" stands in five decode tables with five
// descriptions, so a wrong table filter shows as a wrong description; the supplier
// 40-01-0901 has a VAT number and a tax code of its own, so an account code written into the
// VAT number field shows.
const std::vector<Caso> Casi = {
    // The loading form: F2 to F12 open the lookup.
    {M::Caricamento, 40, F2, 0, TCausali, CausaliAcquisto, "NA", "", {{"txt(40)", "NA"}, {"lab(40)", "Nota credito acquisto"}}},
    {M::Caricamento, 40, Pulsante, 0, TCausali, CausaliAcquisto, "FA", "", {{"txt(40)", "FA"}, {"lab(40)", "Fattura di acquisto"}}},
    {M::Caricamento, 30, F3, 0, TIva, CodiciIva, "N21", "", {{"txt(30)", "N21"}, {"lab(30)", "Non sogg. artt. 7-7septies"}}},
    {M::Caricamento, 34, Pulsante, 0, TIva, CodiciIva, "10", "", {{"txt(34)", "10"}, {"lab(34)", "IVA 10%"}}},
    {M::Caricamento, 38, F12, 0, TIva, CodiciIva, "N4", "", {{"txt(38)", "N4"}, {"lab(38)", "Esente"}}},
    {M::Caricamento, 31, Pulsante, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(31)", "ZZ1"}, {"lab(31)", "Natura di prova"}}},
    {M::Caricamento, 35, F4, 0, TDecodifiche, Nature, "N3.1", "", {{"txt(35)", "N3.1"}, {"lab(35)", "Non Imponibili - esportazioni"}}},
    {M::Caricamento, 39, Pulsante, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(39)", "ZZ1"}, {"lab(39)", "Natura di prova"}}},
    {M::Caricamento, 80, Pulsante, 0, TGruppi, Gruppi, "60", "", {{"txt(80)", "60"}, {"lab(80)", "Costi"}}},
    {M::Caricamento, 90, Pulsante, 0, TMastri, MastriDel40, "02", "", {{"txt(90)", "02"}, {"lab(90)", "Fornitori esteri"}},
     {{80, "40"}}},
    {M::Caricamento, 40, F3, 0, TCausali, CausaliAcquisto, nullptr, nullptr, {}, {{40, "FR"}}},

    // The Hub lists: F2 to F5 without Shift, Ctrl or Alt.
    {M::ListaAttive, 30, Pulsante, 0, TConti, Clienti, "30-01-0002", "", {{"txt(30)", "30-01-0002"}, {"lab(30)", "Cliente Beta"}}},
    {M::ListaAttive, 30, F3, 0, TConti, Clienti, nullptr, nullptr, {}, {{30, "30-01-0001"}}},
    {M::ListaAttive, 30, F2, Sh, nullptr, nullptr, nullptr, nullptr, {}},
    {M::ListaPassive, 30, F2, 0, TConti, Fornitori, "40-01-0901", "", {{"txt(30)", "40-01-0901"}, {"lab(30)", "Unico Srl"}}},
    {M::ListaPassive, 40, Pulsante, 0, TCausali, CausaliAcquisto, "ND", "", {{"txt(40)", "ND"}, {"lab(40)", "Nota debito acquisto"}}},
    {M::ListaPassive, 50, F3, 0, TIva, CodiciIva, "N6", "", {{"txt(50)", "N6"}, {"lab(50)", "Inversione contabile"}}},
    {M::ListaPassive, 54, Pulsante, 0, TIva, CodiciIva, "22", "", {{"txt(54)", "22"}, {"lab(54)", "IVA 22%"}}},
    {M::ListaPassive, 58, F4, 0, TIva, CodiciIva, "5", "", {{"txt(58)", "5"}, {"lab(58)", "IVA 5%"}}},
    {M::ListaPassive, 51, Pulsante, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(51)", "ZZ1"}, {"lab(51)", "Natura di prova"}}},
    {M::ListaPassive, 55, F5, 0, TDecodifiche, Nature, "N2.2", "", {{"txt(55)", "N2.2"}, {"lab(55)", "Non soggette - altri casi"}}},
    {M::ListaPassive, 59, F2, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(59)", "ZZ1"}, {"lab(59)", "Natura di prova"}}},
    {M::ListaPassive, 60, Pulsante, 0, TGruppi, Gruppi, "30", "", {{"txt(60)", "30"}, {"lab(60)", "Clienti"}}},
    {M::ListaPassive, 70, Pulsante, 0, TMastri, MastriDel40, "02", "", {{"txt(70)", "02"}, {"lab(70)", "Fornitori esteri"}},
     {{60, "40"}}},
    {M::ListaPassive, 40, F6, 0, nullptr, nullptr, nullptr, nullptr, {}},

    // The batch posting form: F2 to F5 without Shift, Ctrl or Alt. The supplier fills both
    // filters from the chosen account and decodes it; its label is decoded from them.
    {M::Contabilizza, 10, Pulsante, 0, TDecodifiche, TipiDocumento, "ZZ1", "", {{"txt(10)", "ZZ1"}, {"lab(10)", "Tipo documento di prova"}}},
    {M::Contabilizza, 140, F2, 0, TConti, Fornitori, "40-01-0901", "",
     {{"txt(140)", "11111111111"}, {"txt(150)", "RSSMRA"}, {"lab(140)", "Unico Srl"}}},
    {M::Contabilizza, 150, F3, 0, TConti, Fornitori, "40-01-0901", "",
     {{"txt(140)", "11111111111"}, {"txt(150)", "RSSMRA"}, {"lab(140)", "Unico Srl"}}, {{140, "VECCHIA"}, {150, "VECCHIO"}}},
    {M::Contabilizza, 140, Pulsante, 0, TConti, Fornitori, nullptr, nullptr, {}, {{140, "01234567890"}}},
    // F4 searches for what the pressed field holds, here the tax code field.
    {M::Contabilizza, 150, F4, 0, TConti, FornitoriUnico, "40-01-0901", "",
     {{"txt(140)", "11111111111"}, {"txt(150)", "RSSMRA"}, {"lab(140)", "Unico Srl"}}, {{140, "99999999999"}, {150, "Unico"}}},
    {M::Contabilizza, 160, Pulsante, 0, TCausali, OgniCausale, "PA", "", {{"txt(160)", "PA"}, {"lab(160)", "Pagamento fornitore"}}},
    {M::Contabilizza, 170, F4, 0, TConti, OgniConto, "01-01-0001", "", {{"txt(170)", "01-01-0001"}, {"lab(170)", "Cassa"}}},
    {M::Contabilizza, 160, F2, Sh, nullptr, nullptr, nullptr, nullptr, {}},

    // The print form: the same two lookups as the batch form's first two.
    {M::Stampa, 10, F5, 0, TDecodifiche, TipiDocumento, "TD04", "", {{"txt(10)", "TD04"}, {"lab(10)", "Nota di credito"}}},
    {M::Stampa, 140, Pulsante, 0, TConti, Fornitori, "40-01-0901", "",
     {{"txt(140)", "11111111111"}, {"txt(150)", "RSSMRA"}, {"lab(140)", "Unico Srl"}}},
    {M::Stampa, 150, F5, 0, TConti, FornitoriAlpha, "40-01-0001", "",
     {{"txt(140)", "01234567890"}, {"txt(150)", ""}, {"lab(140)", "ALPHA SRL"}}, {{150, "ALPHA"}}},
    {M::Stampa, 10, F6, 0, nullptr, nullptr, nullptr, nullptr, {}},

    // The record card: F2 to F5 with no Shift; the ".." buttons.
    {M::Scheda, 120, F2, 0, TConti, Fornitori, "40-01-0901", "", {{"txt(120)", "40-01-0901"}, {"lab(120)", "Unico Srl"}}},
    {M::Scheda, 1220, Pulsante, 0, "Ricerca - Monete", "SELECT Moneta AS v FROM Monete", "L.", "",
     {{"txt(1220)", "L."}, {"lab(1220)", "Lire italiane"}}},
    {M::Scheda, 1230, Pulsante, 0, TCausali, OgniCausale, "GR", "", {{"txt(1230)", "GR"}, {"lab(1230)", "Giroconto RC"}}},
    {M::Scheda, 1360, F3, 0, "Ricerca - Banche", "SELECT Banca AS v FROM Banche", "B002", "",
     {{"txt(1360)", "B002"}, {"lab(1360)", "Banca seconda"}}},
    {M::Scheda, 1370, Pulsante, 0, TConti, OgniConto, "60-02-0001", "",
     {{"txt(1370)", "60-02-0001"}, {"lab(1370)", "Contributi cassa previdenza"}}},
    {M::Scheda, 1230, F3, 0, TCausali, OgniCausale, nullptr, nullptr, {}, {{1230, "FA"}}},
    {M::Scheda, 1230, F2, Sh, nullptr, nullptr, nullptr, nullptr, {}},

    // The register list: F2 to F5 without modifiers, F11 and F12 with any.
    {M::ListaScheda, 90, Pulsante, 0, TConti, Fornitori, "40-01-0901", "", {{"txt(90)", "40-01-0901"}, {"lab(90)", "Unico Srl"}}},
    {M::ListaScheda, 100, F11, Sh, TCausali, OgniCausale, "OM", "", {{"txt(100)", "OM"}, {"lab(100)", "Omaggi"}}},
    {M::ListaScheda, 100, Pulsante, 0, TCausali, OgniCausale, nullptr, nullptr, {}, {{100, "FA"}}},
    {M::ListaScheda, 90, F3, Sh, nullptr, nullptr, nullptr, nullptr, {}},

    // The lines editor: F2 to F4 without modifiers.
    {M::Righe, 50, Pulsante, 0, "Ricerca - Articoli", "SELECT Articolo AS v FROM Articoli", "ART1", "",
     {{"txt(50)", "ART1"}, {"lab(50)", "Articolo di prova"}}},
    {M::Righe, 70, F3, 0, TConti, OgniConto, "60-01-0001", "", {{"txt(70)", "60-01-0001"}, {"lab(70)", "Acquisti merci"}}},
    {M::Righe, 170, Pulsante, 0, TIva, CodiciIva, "N5", "", {{"txt(170)", "N5"}, {"lab(170)", "Regime del margine"}}},
    {M::Righe, 180, F4, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(180)", "ZZ1"}, {"lab(180)", "Natura di prova"}}},
    {M::Righe, 170, F2, 0, TIva, CodiciIva, nullptr, nullptr, {}, {{170, "22"}}},
    {M::Righe, 50, F5, 0, nullptr, nullptr, nullptr, nullptr, {}},

    // The payments editor.
    {M::Pagamenti, 20, Pulsante, 0, "Ricerca - Tipi di pagamento", "SELECT PagTipo AS v FROM PagTipi", "RB", "",
     {{"txt(20)", "RB"}, {"lab(20)", "Ricevuta bancaria"}}},
    {M::Pagamenti, 40, F2, 0, TDecodifiche, ModiPagamento, "ZZ1", "", {{"txt(40)", "ZZ1"}, {"lab(40)", "Modalità di prova"}}},
    {M::Pagamenti, 100, Pulsante, 0, TDecodifiche, TipiPagamentoAfe, "ZZ1", "", {{"txt(100)", "ZZ1"}, {"lab(100)", "Tipo pagamento di prova"}}},
    {M::Pagamenti, 40, F2, Sh, nullptr, nullptr, nullptr, nullptr, {}},

    // The VAT summary editor.
    {M::RiepilogoIva, 10, F3, 0, TIva, CodiciIva, "4", "", {{"txt(10)", "4"}, {"lab(10)", "IVA 4%"}}},
    {M::RiepilogoIva, 30, Pulsante, 0, TDecodifiche, Nature, "ZZ1", "", {{"txt(30)", "ZZ1"}, {"lab(30)", "Natura di prova"}}},
    {M::RiepilogoIva, 100, F4, 0, TDecodifiche, EsenzioniAfe, "ZZ1", "", {{"txt(100)", "ZZ1"}, {"lab(100)", "Esenzione di prova"}}},
    {M::RiepilogoIva, 30, F5, 0, nullptr, nullptr, nullptr, nullptr, {}},

    // The destination dialog's temporary recipient: an account's address, the clicked e-mail
    // cell's or the preferred column's.
    {M::Destinazione, 1520, F2, 0, TConti, OgniConto, "30-01-0002", "", {{"txt(1520)", "beta@esempio.it"}}},
    {M::Destinazione, 1520, Pulsante, 0, TConti, OgniConto, "30-01-0002", "Email3", {{"txt(1520)", "comm@esempio.it"}}},
    {M::Destinazione, 1520, F3, 0, TConti, OgniConto, nullptr, nullptr, {}, {{1520, "io@esempio.it"}}},
    {M::Destinazione, 1520, F2, Sh, nullptr, nullptr, nullptr, nullptr, {}},

    // Every other button beside a field: its own field's list; Esc leaves the form as it was.
    {M::Caricamento, 30, Pulsante, 0, TIva, CodiciIva, nullptr, nullptr, {}, {{30, "22"}}},
    {M::Caricamento, 35, Pulsante, 0, TDecodifiche, Nature, nullptr, nullptr, {}},
    {M::Caricamento, 38, Pulsante, 0, TIva, CodiciIva, nullptr, nullptr, {}},
    {M::ListaPassive, 30, Pulsante, 0, TConti, Fornitori, nullptr, nullptr, {}, {{30, "40-01-0001"}}},
    {M::ListaPassive, 50, Pulsante, 0, TIva, CodiciIva, nullptr, nullptr, {}},
    {M::ListaPassive, 55, Pulsante, 0, TDecodifiche, Nature, nullptr, nullptr, {}},
    {M::ListaPassive, 58, Pulsante, 0, TIva, CodiciIva, nullptr, nullptr, {}},
    {M::ListaPassive, 59, Pulsante, 0, TDecodifiche, Nature, nullptr, nullptr, {}, {{59, "N1"}}},
    {M::Contabilizza, 170, Pulsante, 0, TConti, OgniConto, nullptr, nullptr, {}},
    {M::Stampa, 10, Pulsante, 0, TDecodifiche, TipiDocumento, nullptr, nullptr, {}, {{10, "TD01"}}},
    {M::Scheda, 120, Pulsante, 0, TConti, Fornitori, nullptr, nullptr, {}, {{120, "40-01-0001"}}},
    {M::Scheda, 1360, Pulsante, 0, "Ricerca - Banche", "SELECT Banca AS v FROM Banche", nullptr, nullptr, {}},
    {M::Righe, 70, Pulsante, 0, TConti, OgniConto, nullptr, nullptr, {}},
    {M::Righe, 180, Pulsante, 0, TDecodifiche, Nature, nullptr, nullptr, {}},
    {M::Pagamenti, 40, Pulsante, 0, TDecodifiche, ModiPagamento, nullptr, nullptr, {}, {{40, "MP05"}}},
    {M::RiepilogoIva, 10, Pulsante, 0, TIva, CodiciIva, nullptr, nullptr, {}, {{10, "22"}}},
    {M::RiepilogoIva, 100, Pulsante, 0, TDecodifiche, EsenzioniAfe, nullptr, nullptr, {}},
};

class Ricerche : public testkit::ProvaDitta, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        CollegaProgramma();
        PreparaProgramma(FormProgramma());
        TabelleAvvio::CaricaStatiFE();
        TabelleAvvio::InitTipiDatiGen();
        menu.ImpostaParametro(s("CoGe.AnnoCorr"), s("2024"));
        menu.ImpostaParametro(s("CoGe.DataInizCont"), s("01/01/2024"));
        menu.ImpostaParametro(s("CoGe.DataFineCont"), s("31/12/2024"));
        menu.ImpostaParametro(s("Ditta.Moneta"), s("Euro"));
        menu.ImpostaParametro(s("StampeEmail"), s("S"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        ini::WinIni::ImpostaFile(cartella.file(s("win.ini")));
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
            QList<stampa::CodaCups>{{s("Laser"), true, {}, {s("A4/A4")}, 1}}));
        ASSERT_NO_FATAL_FAILURE(PreparaDitta());
        ASSERT_NO_FATAL_FAILURE(PreparaIni(s("DirFeScar=") + cartella.percorso()));
        preparaAiuto();
        archivi();
    }

    void RipristinaAltro() override
    {
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, nullptr);
    }

    // Rows that tell a right table or filter from a wrong one, and one invoice for the card
    // and its editors.
    void archivi()
    {
        esegui(s("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione) VALUES "
                 "('40', '01', '0901', '2', '11111111111', 'RSSMRA', 'Unico Srl')"));
        esegui(s("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione, Email, Email2, Email3) VALUES "
                 "('30', '01', '0002', '3', 'Cliente Beta', 'beta@esempio.it', 'amm@esempio.it', 'comm@esempio.it')"));
        esegui(s("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Descrizione) VALUES ('40', '02', '', 'Fornitori esteri')"));
        const char* decodifiche[][2] = {{"FENatura", "Natura di prova"},
                                        {"FETipDoc", "Tipo documento di prova"},
                                        {"FEModPag", "Modalità di prova"},
                                        {"AFETipPag", "Tipo pagamento di prova"},
                                        {"AFEIvaEse", "Esenzione di prova"}};
        for (const auto& d : decodifiche)
            esegui(s("INSERT INTO Decodifiche (TipoTab, Codice, Descrizione) VALUES ('%1', 'ZZ1', '%2')")
                       .arg(s(d[0]), s(d[1])));
        esegui(s("INSERT INTO Banche (Banca, Descrizione) VALUES ('B002', 'Banca seconda')"));
        esegui(s("INSERT INTO Articoli (Articolo, Descrizione, GruppoMerAcq, MastroMerAcq, ContoMerAcq) VALUES "
                 "('ART1', 'Articolo di prova', '60', '01', '0001')"));

        esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, MastroFor, "
                 "ContoFor, Moneta, Causale, Contabilizzato) VALUES (2024, 1, 'f1.xml', 'N1', '2024-03-01', '40', '01', "
                 "'0001', 'Euro', 'FA', 'N')"));
        esegui(s("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, "
                 "PrezzoUnitario, PrezzoTotale, Iva, GruppoCPartita, MastroCPartita, ContoCPartita) VALUES "
                 "(2024, 1, 1, 1, 'Carta', 1, 10, 10, '22', '60', '01', '0001')"));
        esegui(s("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, CondizioniPagamento, PagTipo, "
                 "ModalitaPagamento, DataScadenzaPagamento, ImportoPagamento) VALUES "
                 "(2024, 1, 1, 1, 'TP02', 'BB', 'MP05', '2024-04-30', 12.2)"));
        esegui(s("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto, Imposta) "
                 "VALUES (2024, 1, 1, '22', 22, 10, 2.2)"));
    }

    // Every value of column v of the query.
    QStringList elenco(const QString& sql)
    {
        QStringList valori;
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), sql, false,
                                           db::AccessoDati::Snapshot);
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            valori << ad.LeggiCampo(h, s("v")).toString();
        ad.ChiudiRecordset(h);
        valori.sort();
        return valori;
    }

    template <class F>
    F* trova()
    {
        for (forms::Form* f : forms::Forms())
            if (auto* t = dynamic_cast<F*>(f); t && t->Caricata())
                return t;
        return nullptr;
    }

    static forms::Form* trovaPerNome(Maschera m)
    {
        for (forms::Form* f : forms::Forms())
            if (f->Name() == s(nomeMaschera(m)) && f->Caricata())
                return f;
        return nullptr;
    }

    // The card open on invoice 2024/1.
    frmFEPassTest* scheda()
    {
        auto* c = apriForm<frmFEPassTest>(s("frmFEPassTest"));
        if (!c)
            return nullptr;
        testkit::MostraFattura(*c, 2024, 1);
        return c;
    }

    // The form of the case, shown and active as its user finds it; nullptr when it did not open.
    forms::Form* apri(Maschera m)
    {
        forms::Form* f = nullptr;
        switch (m) {
        case M::Caricamento:
        case M::ListaAttive:
        case M::ListaPassive:
        case M::Contabilizza:
        case M::Stampa:
            DispatcherForm::ApriForm(s(nomeMaschera(m)), -1, s("W001"), QString(), QString(), QString());
            f = trovaPerNome(m);
            if (f && m == M::ListaPassive) {
                // The download shows the import defaults before it imports.
                forms::Control* pannello = f->Controllo(s("PicAltriDati"));
                if (pannello)
                    pannello->setVisible(true);
            }
            break;
        case M::Scheda:
            f = scheda();
            break;
        case M::ListaScheda: {
            frmFEPassTest* c = scheda();
            if (!c)
                return nullptr;
            c->ButtonComando(s("Lista"));
            testkit::eseguiEventi();
            f = trova<frmFEPassTestLis>();
            break;
        }
        case M::Righe:
        case M::Pagamenti:
        case M::RiepilogoIva: {
            frmFEPassTest* c = scheda();
            if (!c)
                return nullptr;
            c->ButtonComando(m == M::Righe ? s("Dettaglio") : m == M::Pagamenti ? s("DettPagam") : s("DettIva"));
            testkit::eseguiEventi();
            f = trovaPerNome(m);
            break;
        }
        case M::Destinazione: {
            auto* d = new FrmSceltaStam;
            d->Load();
            d->ogOpzSta(&opzioni);
            testkit::mostra(*d);
            testkit::clic(*d->ComParIniPE);
            f = d;
            break;
        }
        }
        if (f) {
            testkit::mostra(*f);
            testkit::eseguiEventi();
        }
        return f;
    }

    // What the form's code fields and their descriptions show, by "txt(i)" / "lab(i)".
    static QMap<QString, QString> campi(forms::Form& f)
    {
        QMap<QString, QString> c;
        for (forms::Control* x : f.Controls()) {
            const QString nome = x->Name().toLower();
            if ((nome == QLatin1String("txt") || nome == QLatin1String("lab")) && x->Index() >= 0)
                c.insert(s("%1(%2)").arg(nome).arg(x->Index()), x->ProprietaPredefinita().toString());
        }
        return c;
    }

    stampa::OpzioniStampa opzioni;
};

// The list's every code, as the list shows them.
QStringList codiciElencati(help::FinestraRicerca& finestra)
{
    help::ModelloRicerca& m = finestra.Modello();
    while (m.canFetchMore({}))
        m.fetchMore({});
    QStringList codici;
    for (int r = 0; r < m.rowCount(); ++r)
        codici << m.Codice(r);
    codici.sort();
    return codici;
}

// A double click on the row of the code, in the cell of the table column `colonna` ("" the code).
void doppioClicSuRiga(help::FinestraRicerca& finestra, const QString& codice, const QString& colonna)
{
    help::ModelloRicerca& m = finestra.Modello();
    const int riga = m.RigaDelCodice(codice);
    ASSERT_GE(riga, 0) << "the list has no row " << codice.toStdString();
    int c = 0;
    if (!colonna.isEmpty()) {
        c = -1;
        for (int i = 0; i < m.columnCount(); ++i)
            if (m.ColonnaTabella(i).compare(colonna, Qt::CaseInsensitive) == 0)
                c = i;
        ASSERT_GE(c, 0) << "the list has no column " << colonna.toStdString();
    }
    QTableView* elenco = finestra.Elenco();
    const QModelIndex indice = m.index(riga, c);
    elenco->scrollTo(indice);
    const QPoint punto = elenco->visualRect(indice).center();
    QTest::mouseClick(elenco->viewport(), Qt::LeftButton, {}, punto);
    QTest::mouseDClick(elenco->viewport(), Qt::LeftButton, {}, punto);
}

TEST_P(Ricerche, LaRicercaMostraLaSuaTabellaERiempieICampiDellaRigaScelta)
{
    const Caso& c = GetParam();
    forms::Form* form = apri(c.maschera);
    ASSERT_NE(form, nullptr) << nomeMaschera(c.maschera) << " did not open";
    forms::Control* campo = form->Controllo(s("txt"), c.campo);
    ASSERT_NE(campo, nullptr);
    if (c.maschera == M::Scheda && c.campo != 120)
        testkit::premi(*form, '4', forms::vbAltMask);  // the card's page of these fields

    // The texts go in as a user types them and leaves the field, which decodes them; the
    // field under test is emptied unless the case gives it a text.
    std::vector<std::pair<int, const char*>> testi = c.prima;
    if (std::none_of(testi.begin(), testi.end(), [&c](const auto& t) { return t.first == c.campo; }))
        testi.emplace_back(c.campo, "");
    for (const auto& [indice, testo] : testi) {
        forms::Control* t = form->Controllo(s("txt"), indice);
        ASSERT_NE(t, nullptr) << "no txt(" << indice << ")";
        testkit::fuoco(*t);
        t->setProprietaPredefinita(s(testo));
        testkit::premi(*t, forms::vbKeyTab);
    }
    testkit::fuoco(*campo);
    testkit::eseguiEventi();
    const QMap<QString, QString> prima = campi(*form);

    QString titolo;
    QStringList codici;
    {
        testkit::RisposteModali risposte;
        if (c.titolo)
            risposte.form([&](forms::Form& f) {
                titolo = f.Caption();
                auto* finestra = dynamic_cast<help::FinestraRicerca*>(&f);
                ASSERT_NE(finestra, nullptr) << "not the lookup window: " << f.Name().toStdString();
                codici = codiciElencati(*finestra);
                if (c.scelta)
                    doppioClicSuRiga(*finestra, s(c.scelta), s(c.colonna));
                else
                    testkit::premi(*finestra->txtCerca, forms::vbKeyEscape);
                if (finestra->Visible())  // so a failed choice cannot hang the test
                    finestra->Annulla();
            });
        if (c.tasto == Pulsante) {
            forms::Control* pulsante = form->Controllo(s("ComHlp"), c.campo);
            ASSERT_NE(pulsante, nullptr) << "no button beside the field";
            testkit::clic(*pulsante);
        } else {
            testkit::premi(*campo, c.tasto, c.shift);
        }
        testkit::eseguiEventi();
        EXPECT_EQ(risposte.inAttesa(), 0) << "no lookup window opened";
    }
    if (c.titolo) {
        EXPECT_EQ(titolo, s(c.titolo));
        EXPECT_EQ(codici, elenco(s(c.codici)));
    }

    QMap<QString, QString> attesi = prima;
    for (const auto& [nome, testo] : c.riempiti) {
        EXPECT_TRUE(prima.contains(s(nome))) << "the form has no " << nome;
        attesi.insert(s(nome), s(testo));
    }
    const QMap<QString, QString> dopo = campi(*form);
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
        EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(OgniForm, Ricerche, ::testing::ValuesIn(Casi));

} // namespace
