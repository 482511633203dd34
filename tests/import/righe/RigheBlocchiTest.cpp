// The line reader alone, on a context whose supplier values the test sets: counter-account
// priority, article matching, free goods, Assosoftware codes of the line.

#include "import/righe/ProvaRighe.h"

#include "import/ArticoliXml.h"
#include "import/RigheXml.h"

#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Blocchi;

namespace {

// Wraps the given elements in a block with a single line numbered 1, the row that the tests read
// back. The text goes in as raw XML, so it must already be well formed.
QString linea(const QString& interno)
{
    return QStringLiteral("<DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea>") + interno
        + QStringLiteral("</DettaglioLinee></DatiBeniServizi>");
}

// An ordinary line with a price and 22% VAT. What a test adds comes after these elements, so an
// article code or management data is met when description and price have already been read.
QString lineaConValori(const QString& altro = {})
{
    return linea(QStringLiteral("<Descrizione>Merce</Descrizione><Quantita>1.00</Quantita>"
                                "<PrezzoUnitario>10.00</PrezzoUnitario><PrezzoTotale>10.00</PrezzoTotale>"
                                "<AliquotaIVA>22.00</AliquotaIVA>")
                 + altro);
}

// The accounts in this set-up differ on purpose: 60 for articles, 61 for purchases, 65 for the
// supplier and 66 for the expense. The account found on a line therefore tells which source
// supplied it.
class RigheBlocchi : public ::testing::Test {
protected:
    RigheBlocchi() : b(amb)
    {
        // ART-1 can be found by barcode or by its own code and leads to account 0001; ART-2 has no
        // barcode and leads to 0002.
        amb.esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Barcode, GruppoMerAcq, MastroMerAcq, ContoMerAcq) "
                                  "VALUES ('ART-1', '8001234567890', '60', '01', '0001')"));
        amb.esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Barcode, GruppoMerAcq, MastroMerAcq, ContoMerAcq) "
                                  "VALUES ('ART-2', NULL, '60', '01', '0002')"));
        // Supplier codes count only within their supplier: F-77 is ART-2 for account 0100, and
        // F-88 is ART-1 for account 0200.
        amb.esegui(QStringLiteral("INSERT INTO ArticoliFor (GruppoFor, MastroFor, ContoFor, ArticoloFor, Articolo) "
                                  "VALUES ('40', '01', '0100', 'F-77', 'ART-2')"));
        amb.esegui(QStringLiteral("INSERT INTO ArticoliFor (GruppoFor, MastroFor, ContoFor, ArticoloFor, Articolo) "
                                  "VALUES ('40', '01', '0200', 'F-88', 'ART-1')"));
        // SP03 is the only expense code given an account here, which lets other codes such as SP02
        // exercise the fallback.
        amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Gruppo, Mastro, Conto, AFETipoSpesa) "
                                  "VALUES ('TR', 'Trasporti', 'N', '66', '03', '0300', 'SP03')"));
        // The purchase account is the last resort, used when neither expense, article nor supplier
        // provides one.
        b.ctx.GruppoAcq = QStringLiteral("61");
        b.ctx.MastroAcq = QStringLiteral("02");
        b.ctx.ContoAcq = QStringLiteral("0009");
    }

    // Sets the whole supplier key, whose group and master match the ArticoliFor rows above. Tests
    // that do not call it have no supplier, and supplier codes are then not searched.
    void fornitore(const QString& conto)
    {
        b.ctx.GruppoFor = QStringLiteral("40");
        b.ctx.MastroFor = QStringLiteral("01");
        b.ctx.ContoFor = conto;
    }

    // The reader stores its rows at once, so riga and conto can query them as soon as this
    // returns.
    void leggi(const QString& testo) { RigheXml::LeggiDatiBeniServizi(b.ctx, b.xml(testo)); }

    // Joins the three parts of the stored counter-account, for example 65-05-0500, so that one
    // comparison covers them all.
    QString conto(int riga = 1)
    {
        return b.riga(riga, QStringLiteral("GruppoCPartita")).toString() + QLatin1Char('-')
            + b.riga(riga, QStringLiteral("MastroCPartita")).toString() + QLatin1Char('-')
            + b.riga(riga, QStringLiteral("ContoCPartita")).toString();
    }

    // Must come before b, whose constructor uses it and whose destructor closes recordsets opened
    // on its connection.
    AmbienteProva amb;
    Blocchi b;
};

// ---- counter-account ----

struct CasoContropartita {
    const char* contoPrior;     // the user's "XML" / "ContoPrior"
    const char* contoPriorFor;  // the supplier's own priority
    // When true, the supplier has counter-account 65-05-0500; when false, its three parts stay
    // unset.
    bool contropartitaFornitore;
    // When true, the line carries the code of ART-1, whose account is 60-01-0001.
    bool articolo;
    bool spesa;  // the line is an accessory expense (AswSpAcces SP03)
    // Written in the form that conto returns: group, master and account joined by hyphens.
    const char* atteso;
};

class Contropartita : public RigheBlocchi, public ::testing::WithParamInterface<CasoContropartita> {};

TEST_P(Contropartita, PrioritaDellaTabella)
{
    const CasoContropartita c = GetParam();
    // Replaces the "F" that Blocchi puts in the context, so each case states its own user
    // priority.
    b.ctx.ContoPrior = QString::fromLatin1(c.contoPrior);
    b.ctx.ContoPriorFor = QString::fromLatin1(c.contoPriorFor);
    // Only the counter-account is filled in, not the supplier key, so the article below is found
    // by its own code and not through ArticoliFor.
    if (c.contropartitaFornitore) {
        b.ctx.GruppoContrFor = QStringLiteral("65");
        b.ctx.MastroContrFor = QStringLiteral("05");
        b.ctx.ContoContrFor = QStringLiteral("0500");
    }
    QString altro;
    if (c.articolo)
        altro += QStringLiteral("<CodiceArticolo><CodiceTipo>SKU</CodiceTipo><CodiceValore>ART-1</CodiceValore></CodiceArticolo>");
    // The expense is recognised by the code between the hash signs, SP03, which leads to the Spese
    // row and its account.
    if (c.spesa)
        altro += QStringLiteral("<AltriDatiGestionali><TipoDato>AswSpAcces</TipoDato>"
                                "<RiferimentoTesto>Trasporto#SP03#</RiferimentoTesto></AltriDatiGestionali>");
    leggi(lineaConValori(altro));
    EXPECT_EQ(conto(), QString::fromLatin1(c.atteso));
}

// To trace the fifth case: the user says supplier first, the supplier's own setting says article
// first, and the line has both accounts; the supplier's setting prevails and gives 60-01-0001. In
// the last case neither supplier nor article has an account, and the expense still gives its own.
INSTANTIATE_TEST_SUITE_P(
    Tabella, Contropartita,
    ::testing::Values(
        CasoContropartita{"F", "", true, true, false, "65-05-0500"},   // supplier first
        CasoContropartita{"F", "", false, true, false, "60-01-0001"},  // no supplier's: the article's
        CasoContropartita{"A", "", true, true, false, "60-01-0001"},   // article first
        CasoContropartita{"A", "", true, false, false, "65-05-0500"},  // no article: the supplier's
        CasoContropartita{"F", "A", true, true, false, "60-01-0001"},  // the supplier's own priority wins
        CasoContropartita{"A", "F", true, true, false, "65-05-0500"},
        CasoContropartita{"A", "X", true, true, false, "60-01-0001"},  // an unknown supplier priority: the user's
        CasoContropartita{"F", "", false, false, false, "61-02-0009"},  // nothing: the purchase account
        CasoContropartita{"F", "", true, true, true, "66-03-0300"},    // an expense: its account, any priority
        CasoContropartita{"A", "", false, false, true, "66-03-0300"}));

TEST_F(RigheBlocchi, SpesaSenzaContoInSpeseSegueLaPriorita)
{
    // SP02 has no row in Spese, so the expense yields no account. With no supplier counter-account
    // and no article either, the search ends at 61-02-0009.
    leggi(lineaConValori(QStringLiteral("<AltriDatiGestionali><TipoDato>AswSpAcces</TipoDato>"
                                        "<RiferimentoTesto>Bollo#SP02#</RiferimentoTesto></AltriDatiGestionali>")));
    EXPECT_EQ(conto(), QStringLiteral("61-02-0009"));
    // The flag depends on the code alone and is set even though no account was found for the
    // expense.
    EXPECT_EQ(b.riga(1, QStringLiteral("SpesaBollo")).toString(), QStringLiteral("S"));
    EXPECT_EQ(b.riga(1, QStringLiteral("SpesaTrasporto")).toString(), QStringLiteral("N"));
}

TEST_F(RigheBlocchi, RigaAZeroConRigaZeroDescrNoHaTuttoIlResto)
{
    // Blocchi sets this to true. With false, a line of zero value is not turned into a descriptive
    // one and goes through the VAT, account and free goods steps like any other.
    b.ctx.RigaZeroDescr = false;
    // Gives the line's rate 0 and nature N2.2 a VAT code to be found, so an Iva of N22 proves that
    // the search took place.
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, FENatura, FA_Iva_Prior) VALUES ('N22', 0, 'N2.2', 0)"));
    leggi(linea(QStringLiteral("<Descrizione>Nota</Descrizione><PrezzoUnitario>0.00</PrezzoUnitario>"
                               "<PrezzoTotale>0.00</PrezzoTotale><AliquotaIVA>0.00</AliquotaIVA><Natura>N2.2</Natura>")));
    EXPECT_EQ(b.riga(1, QStringLiteral("TipoRiga")).toString(), QString());
    EXPECT_EQ(b.riga(1, QStringLiteral("Iva")).toString(), QStringLiteral("N22"));
    EXPECT_EQ(conto(), QStringLiteral("61-02-0009"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Omaggio")).toString(), QStringLiteral("N"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Articolo")).toString(), QString());
}

// ---- articles ----

struct CasoArticolo {
    const char* fornitore;  // supplier account, "" for none
    const char* tipo;
    const char* valore;
    // An empty string means that no article may be found.
    const char* atteso;
};

class Articoli : public RigheBlocchi, public ::testing::WithParamInterface<CasoArticolo> {};

TEST_P(Articoli, CodiceDelFornitoreBarcodeOCodiceProprio)
{
    const CasoArticolo c = GetParam();
    // An empty account leaves the supplier key unset, which is what the case without a supplier
    // needs.
    if (*c.fornitore)
        fornitore(QString::fromLatin1(c.fornitore));
    // Calls the search directly, without a line: the answer is left in the context, in
    // ArticoloRiga and ContoRiga, and not in a table.
    ArticoliXml::CercaArticoloXml(b.ctx, QString::fromLatin1(c.tipo), QString::fromLatin1(c.valore));
    EXPECT_EQ(b.ctx.ArticoloRiga, QString::fromLatin1(c.atteso));
    // The account must belong to the article found, 0001 for ART-1 and 0002 for ART-2. When
    // nothing is found it must stay empty, or the line would get an account with no article behind
    // it.
    if (*c.atteso)
        EXPECT_EQ(b.ctx.ContoRiga, b.ctx.ArticoloRiga == QLatin1String("ART-1") ? QStringLiteral("0001")
                                                                                 : QStringLiteral("0002"));
    else
        EXPECT_TRUE(b.ctx.ContoRiga.isEmpty());
}

// The code kind picks a single search. F-88 exists, but under account 0200, so supplier 0100 finds
// nothing. EN13 is not a barcode kind, so the number is looked up as an article code and fails,
// although it is the barcode of ART-1. Kinds and own codes match in either case, as aswartfor and
// art-1 show.
INSTANTIATE_TEST_SUITE_P(
    Codici, Articoli,
    ::testing::Values(CasoArticolo{"0100", "AswArtFor", "F-77", "ART-2"},
                      CasoArticolo{"0100", "ASWARTFOR", "F-88", ""},  // another supplier's code
                      CasoArticolo{"0200", "aswartfor", "F-88", "ART-1"},
                      CasoArticolo{"", "AswArtFor", "F-77", ""},       // no supplier: no search
                      CasoArticolo{"", "EAN13", "8001234567890", "ART-1"},
                      CasoArticolo{"", "EAN", "8001234567890", "ART-1"},
                      CasoArticolo{"", "ASWCODEAN", "8001234567890", "ART-1"},
                      CasoArticolo{"", "EN13", "8001234567890", ""},  // not a barcode kind: own code
                      CasoArticolo{"", "EAN", "ART-1", ""},           // no fallback to the own code
                      CasoArticolo{"", "SKU", "ART-2", "ART-2"},
                      CasoArticolo{"", "", "art-1", "ART-1"}));

TEST_F(RigheBlocchi, ErroreNellaRicercaArticoloMostratoELaRigaProsegue)
{
    // Removing the table makes the supplier code search fail with a database error instead of
    // simply finding nothing.
    amb.esegui(QStringLiteral("DROP TABLE ArticoliFor"));
    // Without a supplier the missing table would not be queried, and the test would see no error.
    fornitore(QStringLiteral("0100"));
    leggi(lineaConValori(
        QStringLiteral("<CodiceArticolo><CodiceTipo>AswArtFor</CodiceTipo><CodiceValore>F-77</CodiceValore></CodiceArticolo>"
                       "<CodiceArticolo><CodiceTipo>SKU</CodiceTipo><CodiceValore>ART-1</CodiceValore></CodiceArticolo>")));
    // The failed search is shown once and abandons only that code: the second CodiceArticolo of
    // the same line is still tried and gives ART-1.
    EXPECT_EQ(amb.erroriMostrati.size(), 1);
    EXPECT_EQ(b.riga(1, QStringLiteral("Articolo")).toString(), QStringLiteral("ART-1"));
}

// ---- free goods and Assosoftware codes of the line ----

struct CasoOmaggio {
    // A raw XML fragment added to the line, empty for a plain one.
    const char* altro;
    const char* atteso;
};

class Omaggi : public RigheBlocchi, public ::testing::WithParamInterface<CasoOmaggio> {};

// Builds one management data element with kind and text. It has no RiferimentoNumero, so a test
// that needs the number writes the element out in full.
QString adg(const char* tipo, const char* testo)
{
    return QStringLiteral("<AltriDatiGestionali><TipoDato>") + QString::fromUtf8(tipo)
        + QStringLiteral("</TipoDato><RiferimentoTesto>") + QString::fromUtf8(testo)
        + QStringLiteral("</RiferimentoTesto></AltriDatiGestionali>");
}

TEST_P(Omaggi, DaiCodiciEDallaDescrizione)
{
    leggi(lineaConValori(QString::fromUtf8(GetParam().altro)));
    EXPECT_EQ(b.riga(1, QStringLiteral("Omaggio")).toString(), QString::fromLatin1(GetParam().atteso));
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Omaggi,
    ::testing::Values(CasoOmaggio{"", "N"},
                      CasoOmaggio{"<TipoCessionePrestazione>AB</TipoCessionePrestazione>", "S"},
                      CasoOmaggio{"<AltriDatiGestionali><TipoDato>X</TipoDato><RiferimentoTesto>CON RIVALSA IVA</RiferimentoTesto></AltriDatiGestionali>", "I"},
                      CasoOmaggio{"<AltriDatiGestionali><TipoDato>X</TipoDato><RiferimentoTesto>omaggio senza rivalsa di iva</RiferimentoTesto></AltriDatiGestionali>", "S"},
                      CasoOmaggio{"<AltriDatiGestionali><TipoDato>X</TipoDato><RiferimentoTesto>Omaggio fuori campo Iva</RiferimentoTesto></AltriDatiGestionali>", "S"},
                      CasoOmaggio{"<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato><RiferimentoTesto>Merce#OC#</RiferimentoTesto></AltriDatiGestionali>", "I"},
                      // The code's mark wins over the description in the same text.
                      CasoOmaggio{"<AltriDatiGestionali><TipoDato>aswtriga</TipoDato><RiferimentoTesto>con rivalsa iva#OS#</RiferimentoTesto></AltriDatiGestionali>", "S"}));

TEST_F(RigheBlocchi, CodiciAssosoftwareDellaRigaEDelDocumento)
{
    // Seven management data elements on one line, some meant for the document and some for the
    // line, with kinds in mixed case to show that case does not matter.
    leggi(lineaConValori(adg("AswTipoDoc", "Tipo#TD#") + adg("ASWCARDOC", "Caratteri#cd13#")
                         + adg("aswtratfis", "Fisc#TF1#") + adg("AswRifRiga", "KitPadre riga#7#")
                         + adg("AswDestB2B", "UFF123") + adg("AswCodIva", "Esenzione#E10#")
                         + QStringLiteral("<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato>"
                                          "<RiferimentoTesto>Tipo#PR#</RiferimentoTesto>"
                                          "<RiferimentoNumero>3.00</RiferimentoNumero></AltriDatiGestionali>")));
    const ContestoCaricamento& c = b.ctx;
    // The document's codes are kept as the full text, hash signs included, each at a fixed
    // position from 1 to 3.
    EXPECT_EQ(c.CodiciAswDoc[1], QStringLiteral("Tipo#TD#"));
    EXPECT_EQ(c.CodiciAswDoc[2], QStringLiteral("Caratteri#cd13#"));
    EXPECT_EQ(c.CodiciAswDoc[3], QStringLiteral("Fisc#TF1#"));
    EXPECT_EQ(c.Ivata, QStringLiteral("S"));
    EXPECT_EQ(c.Ufficio, QStringLiteral("UFF123"));
    // The word before the hash signs tells parent from child, and the number between them is the
    // line referred to: "KitPadre riga#7#" gives P and 7.
    EXPECT_EQ(b.riga(1, QStringLiteral("KitPadreFiglio")).toString(), QStringLiteral("P"));
    EXPECT_EQ(b.riga(1, QStringLiteral("KitRifRiga")).toLong(), 7);
    EXPECT_EQ(b.riga(1, QStringLiteral("TipoRiga")).toString(), QStringLiteral("PR"));
    // The number arrives as 3.00 and must be stored as 3; the VAT combination below holds it as
    // the text "3", without decimals.
    EXPECT_EQ(b.riga(1, QStringLiteral("NumIvaDoppia")).toLong(), 3);
    EXPECT_EQ(c.AFEIvaEseRiga, QStringLiteral("E10"));
    // A single line leaves two entries, and the line's own is at index 1. The size is asserted
    // first because the checks that follow index into the list.
    ASSERT_EQ(c.CombinazioniIva.size(), 2);
    EXPECT_EQ(c.CombinazioniIva[1][CombNumIvaDoppia], QStringLiteral("3"));
    EXPECT_EQ(c.CombinazioniIva[1][CombAFEIvaEse], QStringLiteral("E10"));
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XmlRigDet = 1")), 7);
}

TEST_F(RigheBlocchi, TipoRigaIdEFiglioDiKit)
{
    // The line has a price and a 22% rate, so the empty VAT code below comes from the ID mark and
    // not from missing values.
    leggi(lineaConValori(adg("AswTRiga", "Informativa #ID#") + adg("aswrifriga", "KitFiglio#12#")));
    EXPECT_EQ(b.riga(1, QStringLiteral("TipoRiga")).toString(), QStringLiteral("ID"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Iva")).toString(), QString());
    // An ID line leaves the article Null, while its kit reference is still read: "KitFiglio#12#"
    // gives F and 12.
    EXPECT_TRUE(b.riga(1, QStringLiteral("Articolo")).IsNull());
    EXPECT_EQ(b.riga(1, QStringLiteral("KitPadreFiglio")).toString(), QStringLiteral("F"));
    EXPECT_EQ(b.riga(1, QStringLiteral("KitRifRiga")).toLong(), 12);
}

TEST_F(RigheBlocchi, DatiDiUnaRigaNonPassanoAllaSuccessiva)
{
    // The first line sets an expense, a free goods mark and an article; the second has none of
    // them. The reader works on one shared context, so whatever it did not clear between lines
    // would turn up on row 2.
    leggi(QStringLiteral("<DatiBeniServizi>"
                         "<DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>A</Descrizione>"
                         "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA>")
          + adg("AswSpAcces", "Incasso#SP01#") + adg("AswTRiga", "X#OS#")
          + QStringLiteral("<CodiceArticolo><CodiceTipo>SKU</CodiceTipo><CodiceValore>ART-1</CodiceValore></CodiceArticolo>"
                           "</DettaglioLinee>"
                           "<DettaglioLinee><NumeroLinea>2</NumeroLinea><Descrizione>B</Descrizione>"
                           "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA>"
                           "</DettaglioLinee></DatiBeniServizi>"));
    EXPECT_EQ(b.riga(1, QStringLiteral("SpesaIncasso")).toString(), QStringLiteral("S"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Omaggio")).toString(), QStringLiteral("S"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Articolo")).toString(), QStringLiteral("ART-1"));
    // The second line must return to the defaults: N for both flags, no article and no line type.
    EXPECT_EQ(b.riga(2, QStringLiteral("SpesaIncasso")).toString(), QStringLiteral("N"));
    EXPECT_EQ(b.riga(2, QStringLiteral("Omaggio")).toString(), QStringLiteral("N"));
    EXPECT_EQ(b.riga(2, QStringLiteral("Articolo")).toString(), QString());
    EXPECT_EQ(b.riga(2, QStringLiteral("TipoRiga")).toString(), QString());
}

TEST(TogliZeriDecimali, SoloIDecimali)
{
    // When only zeros follow the decimal point, the point goes with them.
    EXPECT_EQ(RigheXml::TogliZeriDecimali(QStringLiteral("10.00")), QStringLiteral("10"));
    // Trimming stops at the first digit that is not zero, so 12.50 keeps its 5.
    EXPECT_EQ(RigheXml::TogliZeriDecimali(QStringLiteral("12.50")), QStringLiteral("12.5"));
    EXPECT_EQ(RigheXml::TogliZeriDecimali(QStringLiteral("0.00")), QStringLiteral("0"));
    EXPECT_EQ(RigheXml::TogliZeriDecimali(QStringLiteral("100.00")), QStringLiteral("100"));
    // Without a decimal point nothing is removed: trimming zeros blindly would turn 100 into 1.
    EXPECT_EQ(RigheXml::TogliZeriDecimali(QStringLiteral("100")), QStringLiteral("100"));
}

} // namespace
