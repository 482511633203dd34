// What a user leaves alone stays as it is stored. A text with a bare line feed, a lone carriage
// return or a non-breaking space (the import keeps them all) is shown in a multi-line box and
// left; a spreadsheet cell is pasted into a single-line box with its line break; a combo's text
// is typed over, and its command given. One table: each row's form, what the user does, the
// stored values that must change (every other value of the invoice tables and every document
// state on the Hub stays), and the messages the user sees.
#include "FormProgramma.h"
#include "support/TestKit.h"

#include "editors/EditoreRighe.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "hub/DescrizioniStati.h"
#include "hub/frmFELisAtt.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/TableDef.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "register/frmFEPassTest.h"
#include "common/SeparatoreCausale.h"
#include "shell/TabelleAvvio.h"
#include "support/HubDelProgramma.h"
#include "support/ProvaDitta.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using testkit::s;

enum class Maschera {
    Righe,         // frmFEPassDett on line 1, from the card
    RiepilogoIva,  // frmFEPassIva on row 1, from the card
    Scheda,        // frmFEPassTest on the invoice
    ListaAttive,   // frmFELisAtt with the Hub's issued documents listed
};

struct Prova;

struct Caso {
    const char* nome;
    Maschera maschera;
    // SQL run before the form opens: the stored text the form shows ("" none).
    QString prima;
    // What the user does on the form.
    std::function<void(Prova&, forms::Form&)> azione;
    // The stored values that change ("table|key|column" -> value); every other one stays.
    std::map<QString, QString> cambiati;
    // The messages the user sees, in order.
    QStringList messaggi = {};
    // What else the form must show afterwards.
    std::function<void(forms::Form&)> verifica = nullptr;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const int Anno = 2024;
const int NumRif = 7;

// A text as a failure shows it: the invisible characters by name.
QString visibile(QString t)
{
    return t.replace(QLatin1Char('\r'), s("\\r")).replace(QLatin1Char('\n'), s("\\n")).replace(QChar(0xA0), s("\\u00A0"));
}

// Ten lines of 99 characters, LF after each: 1000 characters, the column's width.
QString milleCaratteri()
{
    QString t;
    for (int i = 0; i < 10; ++i)
        t += QString(99, QLatin1Char('a' + i)) + QLatin1Char('\n');
    return t;
}

// Ten lines joined by nine bare LFs, 1000 characters, the column's width; the first line begins
// with `inizio`.
QString milleCaratteriDa(const QString& inizio)
{
    QStringList righe;
    for (int i = 0; i < 10; ++i)
        righe << QString(i == 9 ? 100 : 99, QLatin1Char('a' + i));
    righe[0].replace(0, inizio.size(), inizio);
    return righe.join(QLatin1Char('\n'));
}

// The same as an SQL text literal (char(10) for each LF).
QString sqlConCapi(const QString& t)
{
    return s("'") + QString(t).replace(QLatin1Char('\n'), s("' || char(10) || '")).replace(QChar(0xA0), s("' || char(160) || '"))
           + s("'");
}

struct Prova : public testkit::ProvaDitta, public ::testing::WithParamInterface<Caso> {
    void SetUp() override
    {
        CollegaProgramma();
        PreparaProgramma(FormProgramma());
        TabelleAvvio::CaricaStatiFE();
        TabelleAvvio::InitTipiDatiGen();
        menu.ImpostaParametro(s("CoGe.AnnoCorr"), s("2024"));
        menu.ImpostaParametro(s("Ditta.Moneta"), s("Euro"));
        menu.ImpostaParametro(s("Ditta.PartIva"), s("09876543210"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
        // The demo's issued documents: E-201 CO, E-202 DF, E-203 DC, E-204 DF.
        testkit::UsaHubLocale(hub, true);
        ASSERT_NO_FATAL_FAILURE(PreparaDitta());
        ASSERT_NO_FATAL_FAILURE(PreparaIni(s("DirFe=fe")));
        QDir(cartella.percorso()).mkpath(s("fe"));
        preparaAiuto();
        fattura();
    }

    void RipristinaAltro() override
    {
        testkit::LasciaHub();
        ListeHub::ImpostaOrologio(nullptr);
        for (TipoEditore t : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati})
            RegistraEditore(t, nullptr);
    }

    // Invoice 2024/7: two lines, two VAT summary rows.
    void fattura()
    {
        esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, MastroFor, "
                 "ContoFor, Moneta, Causale, Contabilizzato) VALUES (2024, 7, 'f7.xml', 'A-15', '2024-03-01', '40', '01', "
                 "'0001', 'Euro', 'FA', 'N')"));
        for (const char* r : {"(2024, 7, 1, 1, 'Carta', 1, 10, 10, '22', '60', '01', '0001')",
                              "(2024, 7, 2, 2, 'Toner', 1, 20, 20, '22', '60', '01', '0001')"})
            esegui(s("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, "
                     "PrezzoUnitario, PrezzoTotale, Iva, GruppoCPartita, MastroCPartita, ContoCPartita) VALUES ")
                   + s(r));
        for (const char* r : {"(2024, 7, 1, '22', 22, 30, 6.6)", "(2024, 7, 2, '10', 10, 0, 0)"})
            esegui(s("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto, Imposta) "
                     "VALUES ")
                   + s(r));
    }

    // Every stored value of the received-invoice tables ("table|key|column") and the state of
    // every issued document on the Hub ("Hub|number|stato").
    QMap<QString, QString> conservati()
    {
        QMap<QString, QString> valori;
        const struct {
            const char* tabella;
            QStringList chiave;
        } tabelle[] = {
            {"FatXmlTest", {s("XmlAnno"), s("XmlNumRif")}},
            {"FatXmlDett", {s("XmlAnno"), s("XmlNumRif"), s("XmlRigDet")}},
            {"FatXmlIva", {s("XmlAnno"), s("XmlNumRif"), s("XmlRigDet")}},
            {"FatXmlPag", {s("XmlAnno"), s("XmlNumRif"), s("XmlRigDet"), s("NumCond")}},
            {"FatXmlDatiGen", {s("XmlAnno"), s("XmlNumRif"), s("XMLIdent"), s("XmlRigDet"), s("XmlNumEle")}},
        };
        for (const auto& t : tabelle) {
            const QString tabella = s(t.tabella);
            const db::TableDef def = ConnessioneDitta::ggConnessioneDb().DatabaseDao(idDb).TableDefs(tabella);
            db::AccessoDati ad;
            const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                               s("Select * From ") + tabella, false, db::AccessoDati::Snapshot);
            for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
                QStringList chiave;
                for (const QString& c : t.chiave)
                    chiave << ad.ValoreCampo(h, c).toString();
                for (const db::Field& f : def.Fields()) {
                    const vb::Variant v = ad.ValoreCampo(h, f.Name());
                    valori.insert(tabella + QLatin1Char('|') + chiave.join(QLatin1Char('/')) + QLatin1Char('|') + f.Name(),
                                  v.IsNull() ? s("<Null>") : visibile(v.toString()));
                }
            }
            ad.ChiudiRecordset(h);
        }
        for (const auto& d : hub.modello().emessi())
            valori.insert(s("Hub|") + d.dati.numero + s("|stato"), d.stato);
        return valori;
    }

    template <class F>
    F* aperta()
    {
        for (forms::Form* f : forms::Forms())
            if (auto* t = dynamic_cast<F*>(f); t && t->Caricata())
                return t;
        return nullptr;
    }

    // The card on invoice 2024/7.
    frmFEPassTest* scheda()
    {
        auto* c = apriForm<frmFEPassTest>(s("frmFEPassTest"));
        if (!c)
            return nullptr;
        testkit::digita(c->txt(20), QString::number(Anno));
        testkit::digita(c->txt(10), QString::number(NumRif));
        c->ButtonComando(s("Ricerca"));
        testkit::eseguiEventi();
        return c;
    }

    // The form of the row, shown and active as its user finds it; nullptr when it did not open.
    forms::Form* apri(Maschera m)
    {
        forms::Form* f = nullptr;
        switch (m) {
        case Maschera::Scheda:
            f = scheda();
            break;
        case Maschera::Righe:
        case Maschera::RiepilogoIva: {
            frmFEPassTest* c = scheda();
            if (!c)
                return nullptr;
            c->ButtonComando(m == Maschera::Righe ? s("Dettaglio") : s("DettIva"));
            testkit::eseguiEventi();
            f = m == Maschera::Righe ? static_cast<forms::Form*>(aperta<frmFEPassDett>()) : aperta<frmFEPassIva>();
            break;
        }
        case Maschera::ListaAttive: {
            auto* l = apriForm<frmFELisAtt>(s("frmFELisAtt"));
            if (!l)
                return nullptr;
            testkit::clic(*l->ComLista);
            testkit::eseguiEventi();
            f = l;
            break;
        }
        }
        if (f) {
            testkit::mostra(*f);
            testkit::eseguiEventi();
        }
        return f;
    }

    testkit::HubLocale hub;
};

// ---- what users do

// Into the multi-line box `campo` and out of it with Tab, then on to the next row with the
// arrow key, as one reads a row after another.
void leggiEPassa(forms::Form& f, int campo)
{
    forms::Control* box = f.Controllo(s("txt"), campo);
    ASSERT_NE(box, nullptr);
    testkit::fuoco(*box);
    testkit::premi(f, forms::vbKeyTab);
    testkit::premi(f, forms::vbKeyDown);
    testkit::eseguiEventi();
}

void sullaRigaDue(forms::Form& f)
{
    EXPECT_EQ(f.Controllo(s("txt"), 5)->ProprietaPredefinita().toString(), s("2")) << "the user is still on row 1";
}

// A word of the multi-line box `campo` double-clicked and typed over, then the toolbar's "Salva".
void correggiESalva(forms::Form& f, int campo, const QString& parola, const QString& nuova)
{
    forms::Control* box = f.Controllo(s("txt"), campo);
    ASSERT_NE(box, nullptr);
    testkit::doppioClic(*box, parola);
    testkit::digita(f, nuova);
    auto* barra = dynamic_cast<forms::Toolbar*>(f.Controllo(s("tolVorten")) ? f.Controllo(s("tolVorten"))
                                                                             : f.Controllo(s("tolTirsel")));
    ASSERT_NE(barra, nullptr);
    testkit::clic(*barra, s("Salva"));
    testkit::eseguiEventi();
}

// The toolbar's "Salva" of the card or of an editor.
void salva(forms::Form& f)
{
    auto* barra = dynamic_cast<forms::Toolbar*>(f.Controllo(s("tolVorten")) ? f.Controllo(s("tolVorten"))
                                                                             : f.Controllo(s("tolTirsel")));
    ASSERT_NE(barra, nullptr);
    testkit::clic(*barra, s("Salva"));
    testkit::eseguiEventi();
}

// Three causali as the import joins them, the third of three lines (bare LFs); the card shows
// them one a line (CR LF), the third with its LFs.
QString treCausali(const QString& coda = {})
{
    return s("PRIMA") + SeparatoreCausale + s("SECONDA") + SeparatoreCausale + s("TERZA A\nTERZA B\nTERZA C") + coda;
}

// The card's causale on its page, the keys pressed in it, then " FINE" typed at its end and
// the toolbar's "Salva".
std::function<void(Prova&, forms::Form&)> nellaCausale(std::function<void(forms::Control&)> tasti)
{
    return [tasti](Prova&, forms::Form& f) {
        testkit::premi(f, '4', forms::vbAltMask);  // the page of the causale
        forms::Control& box = *f.Controllo(s("txt"), 1295);
        testkit::fuoco(box);
        tasti(box);
        testkit::premi(box, forms::vbKeyEnd, forms::vbCtrlMask);
        testkit::digita(box, s(" FINE"));
        salva(f);
    };
}

const QString Faccina = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units

// The issued document `numero` alone selected in the list.
void seleziona(frmFELisAtt& l, const QString& numero)
{
    l.elenco.SelezionaTutto(false);
    for (long p = 0; p < l.elenco.mlNumDoc; ++p)
        if (l.elenco.TestoCella(l.elenco.Documento(p), 1) == numero)
            l.elenco.ImpostaSelez(p, true);
    l.VScr_Change();
}

// The kind of state change typed into its box over the chosen one ("Firma", with the arrow
// keys), then "Cambio stato" on E-202, a document to sign.
void cambioStatoDigitato(forms::Form& f, const QString& digitato, bool conTab)
{
    auto& l = static_cast<frmFELisAtt&>(f);
    seleziona(l, s("E-202"));
    testkit::premi(*l.cobCambioStato, forms::vbKeyDown);
    testkit::premi(*l.cobCambioStato, forms::vbKeyDown);
    ASSERT_EQ(l.cobCambioStato->Text(), s("Firma"));
    testkit::premi(*l.cobCambioStato, 'A', forms::vbCtrlMask);
    testkit::digita(*l.cobCambioStato, digitato);
    if (conTab)
        testkit::premi(f, forms::vbKeyTab);
    testkit::clic(l.comDownDoc(5));
    testkit::eseguiEventi();
}

const QString NonSeparabile = QString(QChar(0xA0));

const std::vector<Caso> Casi = {
    {"line description with a bare LF, shown and left", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = 'Carta' || char(10) || 'A4' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { leggiEPassa(f, 60); }, {}, {}, sullaRigaDue},
    {"line description with a lone CR, shown and left", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = 'Carta' || char(13) || 'A4' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { leggiEPassa(f, 60); }, {}, {}, sullaRigaDue},
    {"line description with a non-breaking space, shown and left", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = 'Carta' || char(160) || 'A4' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { leggiEPassa(f, 60); }, {}, {}, sullaRigaDue},
    {"line description of 1000 characters with line breaks, as wide as its column, shown and left", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = '") + milleCaratteri() + s("' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { leggiEPassa(f, 60); }, {}, {}, sullaRigaDue},
    {"line description typed into: its bare LF stays", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = 'Carta' || char(10) || 'A4' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) {
         forms::Control& box = *f.Controllo(s("txt"), 60);
         testkit::premi(box, forms::vbKeyEnd, forms::vbCtrlMask);
         testkit::digita(box, s(" bianca"));
         testkit::premi(f, forms::vbKeyTab);
         testkit::premi(f, forms::vbKeyDown);
         testkit::eseguiEventi();
     },
     {{s("FatXmlDett|2024/7/1|Descrizione"), s("Carta\\nA4 bianca")}}, {}, sullaRigaDue},
    {"line description with a line break typed: the text's own, a bare LF", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = 'Carta' || char(10) || 'A4' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) {
         forms::Control& box = *f.Controllo(s("txt"), 60);
         testkit::premi(box, forms::vbKeyEnd, forms::vbCtrlMask);
         testkit::premi(box, forms::vbKeyReturn);
         testkit::digita(box, s("bianca"));
         testkit::clic(*static_cast<EditoreRighe&>(f).tolVorten, s("Salva"));
         testkit::eseguiEventi();
     },
     {{s("FatXmlDett|2024/7/1|Descrizione"), s("Carta\\nA4\\nbianca")}}},
    {"line description of 1000 characters with nine bare LFs: a word edited and saved", Maschera::Righe,
     s("UPDATE FatXmlDett SET Descrizione = ") + sqlConCapi(milleCaratteriDa(s("RIGA "))) + s(" WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { correggiESalva(f, 60, s("RIGA"), s("LINE")); },
     {{s("FatXmlDett|2024/7/1|Descrizione"), visibile(milleCaratteriDa(s("LINE ")))}}},
    {"VAT reference typed past its column: the box stops at 100 characters", Maschera::RiepilogoIva, {},
     [](Prova&, forms::Form& f) {
         forms::Control& box = *f.Controllo(s("txt"), 90);
         testkit::premi(box, 'A', forms::vbCtrlMask);
         testkit::digita(box, QString(60, QLatin1Char('x')));
         testkit::premi(box, forms::vbKeyReturn);  // a line break of the text's form: CR LF, two characters
         testkit::digita(box, QString(69, QLatin1Char('y')));
         testkit::clic(*static_cast<EditoreRighe&>(f).tolVorten, s("Salva"));
         testkit::eseguiEventi();
     },
     {{s("FatXmlIva|2024/7/1|RiferimentoNormativo"), QString(60, QLatin1Char('x')) + s("\\r\\n") + QString(38, QLatin1Char('y'))}}},
    {"VAT reference with a bare LF and a non-breaking space, shown and left", Maschera::RiepilogoIva,
     s("UPDATE FatXmlIva SET RiferimentoNormativo = 'Art. 7' || char(10) || 'DPR' || char(160) || '633' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) { leggiEPassa(f, 90); }, {}, {}, sullaRigaDue},
    {"card's causale with a bare LF and a non-breaking space, shown, left and saved", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = 'Acquisto' || char(160) || 'merci' || char(10) || 'varie'"),
     [](Prova&, forms::Form& f) {
         testkit::premi(f, '4', forms::vbAltMask);  // the page of the causale
         testkit::fuoco(*f.Controllo(s("txt"), 1295));
         testkit::premi(f, forms::vbKeyTab);
         testkit::premi(f, 'S', forms::vbAltMask);
         testkit::eseguiEventi();
     },
     {}},
    {"card's causale of one causale with bare LFs: a word edited and saved stays one causale", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = ") + sqlConCapi(s("PRIMA CAUSALE\nSECONDA RIGA\u00a0CON SPAZIO FISSO\nTERZA RIGA")),
     [](Prova&, forms::Form& f) {
         testkit::premi(f, '4', forms::vbAltMask);  // the page of the causale
         correggiESalva(f, 1295, s("TERZA"), s("QUARTA"));
     },
     {{s("FatXmlTest|2024/7|DGD_Causale"), visibile(s("PRIMA CAUSALE\nSECONDA RIGA\u00a0CON SPAZIO FISSO\nQUARTA RIGA"))}}},
    {"card's causale emptied, given back by undo and typed into: still three causali", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = ") + sqlConCapi(treCausali()),
     nellaCausale([](forms::Control& box) {
         testkit::premi(box, 'A', forms::vbCtrlMask);
         testkit::premi(box, forms::vbKeyDelete);
         testkit::premi(box, 'Z', forms::vbCtrlMask);
     }),
     {{s("FatXmlTest|2024/7|DGD_Causale"), visibile(treCausali(s(" FINE")))}}},
    {"card's causale emptied, undone, redone and undone again", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = ") + sqlConCapi(treCausali()),
     nellaCausale([](forms::Control& box) {
         testkit::premi(box, 'A', forms::vbCtrlMask);
         testkit::premi(box, forms::vbKeyDelete);
         testkit::premi(box, 'Z', forms::vbCtrlMask);
         testkit::premi(box, 'Y', forms::vbCtrlMask);
         testkit::premi(box, 'Z', forms::vbCtrlMask);
     }),
     {{s("FatXmlTest|2024/7|DGD_Causale"), visibile(treCausali(s(" FINE")))}}},
    {"card's causale cut whole and pasted back: still three causali", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = ") + sqlConCapi(treCausali()),
     nellaCausale([](forms::Control& box) {
         testkit::premi(box, 'A', forms::vbCtrlMask);
         testkit::premi(box, 'X', forms::vbCtrlMask);
         testkit::premi(box, 'V', forms::vbCtrlMask);
     }),
     {{s("FatXmlTest|2024/7|DGD_Causale"), visibile(treCausali(s(" FINE")))}}},
    {"card's causale: a line end deleted and given back by undo keeps its own form", Maschera::Scheda,
     s("UPDATE FatXmlTest SET DGD_Causale = ") + sqlConCapi(s("C1 riga\nC1 seguito") + SeparatoreCausale + s("C2")),
     nellaCausale([](forms::Control& box) {
         testkit::premi(box, forms::vbKeyHome, forms::vbCtrlMask);
         testkit::premi(box, forms::vbKeyEnd);
         testkit::premi(box, forms::vbKeyDelete);
         testkit::premi(box, 'Z', forms::vbCtrlMask);
     }),
     {{s("FatXmlTest|2024/7|DGD_Causale"), visibile(s("C1 riga\nC1 seguito") + SeparatoreCausale + s("C2 FINE"))}}},
    {"unit of measure of emoji as long as its column: shown whole, left while the quantity is saved", Maschera::Righe,
     s("UPDATE FatXmlDett SET UnitaMisura = 'KG") + Faccina.repeated(8) + s("' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) {
         forms::Control& quantita = *f.Controllo(s("txt"), 80);
         testkit::premi(quantita, 'A', forms::vbCtrlMask);
         testkit::digita(quantita, s("4"));
         salva(f);
     },
     {{s("FatXmlDett|2024/7/1|Quantita"), s("4")}}},
    {"unit of measure at its column's length: a character taken out makes room for one", Maschera::Righe,
     s("UPDATE FatXmlDett SET UnitaMisura = 'KG") + Faccina.repeated(8) + s("' WHERE XmlRigDet = 1"),
     [](Prova&, forms::Form& f) {
         forms::Control& unita = *f.Controllo(s("txt"), 100);
         testkit::premi(unita, forms::vbKeyEnd);
         testkit::digita(unita, s("X"));
         testkit::premi(unita, forms::vbKeyBack);
         testkit::digita(unita, s("ÀB"));
         salva(f);
     },
     {{s("FatXmlDett|2024/7/1|UnitaMisura"), s("KG") + Faccina.repeated(7) + s("À")}}},
    {"a quantity of six decimals is refused, saying why", Maschera::Righe, {},
     [](Prova&, forms::Form& f) {
         forms::Control& quantita = *f.Controllo(s("txt"), 80);
         testkit::premi(quantita, 'A', forms::vbCtrlMask);
         testkit::digita(quantita, s("1,123456"));
         salva(f);
     },
     {}, {s("Valore non valido: Quantità\nSono ammessi al massimo 4 decimali.")}},
    {"a taxable amount of four decimals is refused, saying why", Maschera::RiepilogoIva, {},
     [](Prova&, forms::Form& f) {
         forms::Control& imponibile = *f.Controllo(s("txt"), 40);
         testkit::premi(imponibile, 'A', forms::vbCtrlMask);
         testkit::digita(imponibile, s("30,1234"));
         salva(f);
     },
     {}, {s("Valore non valido: Imponibile\nSono ammessi al massimo 2 decimali.")}},
    {"a spreadsheet cell pasted into a single-line box", Maschera::Righe, {},
     [](Prova&, forms::Form& f) {
         QGuiApplication::clipboard()->setText(s("ART-9\r\n"));
         forms::Control& valore = *f.Controllo(s("txt"), 40);
         testkit::premi(valore, 'A', forms::vbCtrlMask);
         testkit::premi(valore, 'V', forms::vbCtrlMask);
         testkit::premi(f, forms::vbKeyTab);
         testkit::premi(f, 'S', forms::vbAltMask);
         testkit::eseguiEventi();
     },
     {{s("FatXmlDett|2024/7/1|CA_CodiceValore"), s("ART-9")}}},
    {"a kind of state change typed over the chosen one is no choice", Maschera::ListaAttive, {},
     [](Prova&, forms::Form& f) { cambioStatoDigitato(f, s("Firmare tutto"), false); }, {},
     {s("Selezione il tipo di cambio stato")}},
    {"Tab completes no kind of state change", Maschera::ListaAttive, {},
     [](Prova&, forms::Form& f) { cambioStatoDigitato(f, s("Firma e"), true); }, {},
     {s("Selezione il tipo di cambio stato")}},
    {"the kind typed whole is the one the change makes", Maschera::ListaAttive, {},
     [](Prova&, forms::Form& f) { cambioStatoDigitato(f, s("Firma e Conferma"), false); },
     {{s("Hub|E-202|stato"), s("DN")}}, {s("Operazione completata")}},
    {"the state filter, a drop-down list, takes no typed text", Maschera::ListaAttive, {},
     [](Prova&, forms::Form& f) {
         auto& l = static_cast<frmFELisAtt&>(f);
         testkit::digita(*l.cobStati, s("Da firmare"));
         testkit::clic(*l.ComLista);
         testkit::eseguiEventi();
     },
     {}, {},
     [](forms::Form& f) {
         auto& l = static_cast<frmFELisAtt&>(f);
         const QString mostrato = l.cobStati->Text();
         EXPECT_EQ(l.cobStati->List(l.cobStati->ListIndex()), mostrato) << "the box shows no item of its list";
         QStringList stati;
         for (long p = 0; p < l.elenco.mlNumDoc; ++p)
             stati << l.elenco.TestoCella(l.elenco.Documento(p), 5);
         const QString filtro = mostrato == s("Qualsiasi") ? QString() : DescrizioniStati::DescrStatoFE(mostrato.left(2), true);
         EXPECT_TRUE(std::all_of(stati.cbegin(), stati.cend(), [&](const QString& stato) { return filtro.isEmpty() || stato == filtro; }))
             << "the box shows \"" << mostrato.toStdString() << "\", the list holds " << stati.join(',').toStdString();
     }},
};

TEST_P(Prova, NullaCambiaSenonCioCheSiDigita)
{
    const Caso& c = GetParam();
    if (!c.prima.isEmpty())
        esegui(c.prima);
    forms::Form* form = apri(c.maschera);
    ASSERT_NE(form, nullptr) << "the form did not open";
    const QMap<QString, QString> prima = conservati();

    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        for (int i = 0; i < c.messaggi.size(); ++i)
            risposte.form(testkit::rispondi(&messaggi));
        c.azione(*this, *form);
        testkit::eseguiEventi();
    }
    EXPECT_EQ(messaggi.join(s(" | ")), c.messaggi.join(s(" | ")));
    if (c.verifica)
        c.verifica(*form);

    QMap<QString, QString> attesi = prima;
    for (const auto& [chiave, valore] : c.cambiati) {
        EXPECT_TRUE(prima.contains(chiave)) << "nothing stored as " << chiave.toStdString();
        attesi.insert(chiave, valore);
    }
    const QMap<QString, QString> dopo = conservati();
    for (auto it = dopo.cbegin(); it != dopo.cend(); ++it)
        EXPECT_EQ(it.value(), attesi.value(it.key())) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(OgniCasella, Prova, ::testing::ValuesIn(Casi));

} // namespace
