// VAT code resolution (default pairs, supplier code, the passes over the VAT code table) and
// the pairing of the VAT summary rows with the lines.

#include "import/righe/ProvaRighe.h"

#include "import/IvaXml.h"
#include "import/RigheXml.h"

#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Blocchi;

namespace {

// Fixture for VAT codes: the constructor fills TabIva, then a test resolves rates and naturas
// directly or loads a whole lines-and-summary block. Codes for a special case are added by the
// test that needs them, since one more row with the same rate or natura could change the outcome
// of the others. Default pairs, supplier fields and current-line fields stay in the context
// between calls of the same test.
class Iva : public ::testing::Test {
protected:
    Iva() : b(amb)
    {
        // Iva, Aliquota, FENatura, AFEIvaEse, FA_Iva_Prior
        const char* codici[][5] = {
            {"22", "22", nullptr, nullptr, "0"},    {"22B", "22", nullptr, nullptr, "5"},
            {"10", "10", nullptr, nullptr, "0"},    {"N2", "0", "N2", nullptr, "0"},
            {"N21", "0", "N2.1", nullptr, "1"},     {"N21B", "0", "N2.1", nullptr, "1"},
            {"N3A", "0", "N3.1", "E1", "0"},        {"N3B", "0", "N3.1", nullptr, "0"},
            {"N3C", "0", "N3.2", "E1", "0"},        {"N3D", "0", "N3.1", "E5", "0"},
            {"RC", "22", "N6.3", nullptr, "0"},
            {"RCX", "0", "N6", nullptr, "0"},       {"ZN", nullptr, "N7", nullptr, "0"},
        };
        // A null pointer becomes SQL NULL, which differs from an empty text: ZN has no rate, and
        // that is not the same as rate 0. The priority is not checked for null, so each row has to
        // give one.
        for (const auto& c : codici) {
            // Quotes text columns. Rate and priority are numbers and are inserted without quotes.
            auto lit = [](const char* v) {
                return v ? QStringLiteral("'") + QString::fromLatin1(v) + QStringLiteral("'") : QStringLiteral("NULL");
            };
            amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, FENatura, AFEIvaEse, FA_Iva_Prior) VALUES (")
                       + lit(c[0]) + QStringLiteral(", ") + (c[1] ? QString::fromLatin1(c[1]) : QStringLiteral("NULL"))
                       + QStringLiteral(", ") + lit(c[2]) + QStringLiteral(", ") + lit(c[3]) + QStringLiteral(", ")
                       + QString::fromLatin1(c[4]) + QStringLiteral(")"));
        }
    }

    // Searches the table alone, past the default pairs and the supplier's code, so an expected
    // code here depends just on TabIva.
    QString cerca(const char* aliquota, const char* natura, const char* esenzione = "")
    {
        return IvaXml::CercaIvaTabIva(b.ctx, QString::fromLatin1(aliquota), QString::fromLatin1(natura),
                                      QString::fromLatin1(esenzione));
    }

    // The current-line fields, then the resolution.
    QString riga(const char* aliquota, const char* natura, const char* esenzione = "")
    {
        // Sets the rate both as document text and as a number, because the two can differ in
        // meaning: an empty text gives the number zero but still counts as no rate. Text that is
        // not empty must be a valid XML amount. Supplier and pair fields are left as they are.
        b.ctx.AliquotaIvaRiga = QString::fromLatin1(aliquota);
        b.ctx.AliquotaRiga = b.ctx.AliquotaIvaRiga.isEmpty()
            ? vb::Currency()
            : *vb::Currency::parseXml(b.ctx.AliquotaIvaRiga);
        b.ctx.NaturaRiga = QString::fromLatin1(natura);
        b.ctx.AFEIvaEseRiga = QString::fromLatin1(esenzione);
        return IvaXml::CercaIvaRiga(b.ctx);
    }

    // Sets up default pair n. The natura is the one typed for the pair and may differ from the one
    // TabIva has for the code; LeggiIvaDefault then reads the code's own rate and natura, so the
    // code has to be assigned first.
    void coppia(int n, const char* iva, const char* natura)
    {
        b.ctx.IvaDef[n] = QString::fromLatin1(iva);
        b.ctx.NaturaDef[n] = QString::fromLatin1(natura);
        IvaXml::LeggiIvaDefault(b.ctx, b.ctx.IvaDef[n], std::int16_t(n));
    }

    // Runs the whole path: lines are read and resolved, and the summary rows are then matched with
    // the combinations the lines left.
    void leggi(const QString& testo) { RigheXml::LeggiDatiBeniServizi(b.ctx, b.xml(testo)); }

    AmbienteProva amb;
    Blocchi b;
};

// ---- the VAT code table ----

TEST_F(Iva, PassateDellaTabella)
{
    // 22 has priority 0 and 22B has 5, so 22B wins although its code sorts later. The next check
    // shows that "22.0" finds the same code: rates are compared as numbers, not as text.
    EXPECT_EQ(cerca("22.00", ""), QStringLiteral("22B"));       // highest priority first
    EXPECT_EQ(cerca("22.0", ""), QStringLiteral("22B"));
    EXPECT_EQ(cerca("10.00", ""), QStringLiteral("10"));
    // With no fitting code the result is an empty string, not the nearest rate.
    EXPECT_EQ(cerca("4.00", ""), QString());
    // No code has natura N2.2, but N2 is its beginning and therefore covers it.
    EXPECT_EQ(cerca("0.00", "N2.2"), QStringLiteral("N2"));      // pass 3: the shorter natura it stands for
    EXPECT_EQ(cerca("0.00", "n2.2"), QStringLiteral("N2"));      // natura in any case
    EXPECT_EQ(cerca("0.00", "N2"), QStringLiteral("N2"));        // pass 1: exact
    // An exact natura goes before a broader one, so N2 is not considered. N21 and N21B tie at
    // priority 1, and the lower code decides.
    EXPECT_EQ(cerca("0.00", "N2.1"), QStringLiteral("N21"));     // priority, then the lowest code
    // No code has plain N3, so the codes below it are considered. N3A to N3D tie at priority 0 and
    // N3A is the lowest.
    EXPECT_EQ(cerca("0.00", "N3"), QStringLiteral("N3A"));       // pass 4: the longer naturas it stands for
    EXPECT_EQ(cerca("0.00", "N3.1"), QStringLiteral("N3A"));
    EXPECT_EQ(cerca("0.00", "N3.1", "E1"), QStringLiteral("N3A"));  // pass 1 with the exemption code
    EXPECT_EQ(cerca("0.00", "N3.1", "E2"), QStringLiteral("N3A"));  // pass 2 without it
    EXPECT_EQ(cerca("0.00", "N3", "E1"), QStringLiteral("N3A"));    // pass 3 with it
    // RC is stored with rate 22, yet both 22.00 and 0.00 find it, because for an N6 natura the
    // rate does not take part in the search.
    EXPECT_EQ(cerca("22.00", "N6.3"), QStringLiteral("RC"));     // reverse charge: the rate is not used
    EXPECT_EQ(cerca("0.00", "N6.3"), QStringLiteral("RC"));
    EXPECT_EQ(cerca("0.00", "N6.9"), QStringLiteral("RCX"));     // pass 3: N6 stands for N6.9
    EXPECT_EQ(cerca("0.00", "N7"), QStringLiteral("ZN"));        // rate 0 also fits a code without rate
    // A code without a rate stands in for rate 0, not for any rate, so 10.00 with N7 finds
    // nothing.
    EXPECT_EQ(cerca("10.00", "N7"), QString());
    // The natura comes from the document and is compared literally. If the percent sign or the
    // underscore worked as a wildcard, "N_.1" would match N2.1 and N3.1.
    EXPECT_EQ(cerca("0.00", "N%"), QString());                   // no wildcard from the document
    EXPECT_EQ(cerca("0.00", "N_.1"), QString());
}

TEST_F(Iva, EsenzioneRichiestaSoloNellePassateUnoETre)
{
    // N3C is the sole code for N3.2. E1 matches its exemption code, and E9, which no code has, is
    // then dropped so that the natura still decides.
    EXPECT_EQ(cerca("0.00", "N3.2", "E1"), QStringLiteral("N3C"));
    EXPECT_EQ(cerca("0.00", "N3.2", "E9"), QStringLiteral("N3C"));
    // E5 picks N3D out of the codes below N3 although N3A sorts first. With E7, carried by no
    // code, the search goes on without the exemption and returns to N3A.
    EXPECT_EQ(cerca("0.00", "N3", "E5"), QStringLiteral("N3D"));    // pass 3 requires it
    EXPECT_EQ(cerca("0.00", "N3", "E7"), QStringLiteral("N3A"));    // pass 4 does not
    // N3A, N3B and N3D share natura N3.1; the exemption code E5 settles it for N3D.
    EXPECT_EQ(cerca("0.00", "N3.1", "E5"), QStringLiteral("N3D"));
}

// ---- the resolution of a line ----

TEST_F(Iva, CoppiePredefiniteFornitoreETabella)
{
    coppia(1, "N21B", "N4");     // natura whose code is not the table's own
    coppia(2, "N3B", "n2.2");    // typed in lower case
    coppia(3, "10", "");         // by rate
    // The rate and natura of the code are read from TabIva and kept apart from what was typed:
    // pair 2 was typed with n2.2, while its code N3B has N3.1.
    EXPECT_EQ(b.ctx.AliquotaIvaDef[3], vb::Currency(10));
    EXPECT_EQ(b.ctx.FENaturaIvaDef[2], QStringLiteral("N3.1"));

    // No table code has N4, so this result can come from the pair alone.
    EXPECT_EQ(riga("0.00", "N4"), IvaXml::CodiceCoppia(1, QStringLiteral("N21B")));
    // The table would give N2 for N2.2. The pair is asked first, and its typed natura is compared
    // in any case.
    EXPECT_EQ(riga("0.00", "N2.2"), IvaXml::CodiceCoppia(2, QStringLiteral("N3B")));
    // The table holds a code 10 as well; the pair mark in the result shows which of the two
    // sources answered.
    EXPECT_EQ(riga("10.00", ""), IvaXml::CodiceCoppia(3, QStringLiteral("10")));
    EXPECT_EQ(riga("22.00", ""), QStringLiteral("22B"));

    // The supplier's own code, when its rate and natura are the line's; default pairs first.
    b.ctx.IvaFor = QStringLiteral("22");
    // The table would prefer 22B for its priority, so getting 22 shows that the supplier's code is
    // tried before the table.
    b.ctx.AliquotaFor = vb::Currency(22);
    EXPECT_EQ(riga("22.00", ""), QStringLiteral("22"));
    // SUP10 and SUP2 are not in TabIva, so they can come out just from the supplier fields. SUP10
    // fits rate 10 but loses to pair 3.
    b.ctx.IvaFor = QStringLiteral("SUP10");
    b.ctx.AliquotaFor = vb::Currency(10);
    EXPECT_EQ(riga("10.00", ""), IvaXml::CodiceCoppia(3, QStringLiteral("10")));
    b.ctx.IvaFor = QStringLiteral("SUP2");
    b.ctx.AliquotaFor = vb::Currency();
    b.ctx.FENaturaFor = QStringLiteral("n2.1");
    // Rate 0 and natura N2.1 fit the supplier in any letter case; without it the table would have
    // given N21.
    EXPECT_EQ(riga("0.00", "N2.1"), QStringLiteral("SUP2"));

    EXPECT_EQ(riga("", ""), QString());  // no rate: the table is not searched
    // A marked code carries its pair number, and the two helpers take it apart again: pair 2 with
    // N3B gives back N3B and 2.
    EXPECT_EQ(IvaXml::TogliMarcaCoppia(IvaXml::CodiceCoppia(2, QStringLiteral("N3B"))), QStringLiteral("N3B"));
    EXPECT_EQ(IvaXml::NumeroCoppia(IvaXml::CodiceCoppia(2, QStringLiteral("N3B"))), 2);
}

TEST_F(Iva, CoppiaConNaturaECodiceVuotoDaCodiceVuoto)
{
    // A natura is enough to put a pair in use, even with no code. The search then stops at the
    // pair and returns its marked empty code, which is not the same as finding nothing, though the
    // bare code is empty in both cases.
    coppia(1, "", "N4");
    EXPECT_EQ(riga("0.00", "N4"), IvaXml::CodiceCoppia(1, QString()));
    EXPECT_EQ(IvaXml::TogliMarcaCoppia(riga("0.00", "N4")), QString());
}

// A pair left wholly empty (no code, no natura) is not in use: a line at rate 0 without
// natura must not take its empty code, but the table's.
TEST_F(Iva, CoppiaVuotaNonInUso)
{
    // Z0 fits rate 0 without natura. Pair 1 is never set, so its rate is zero and its natura
    // empty, and comparing values alone would wrongly make it match before the table is reached.
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, FA_Iva_Prior) VALUES ('Z0', 0, 0)"));
    coppia(2, "10", "");
    EXPECT_EQ(riga("0.00", ""), QStringLiteral("Z0"));
    EXPECT_EQ(riga("10.00", ""), IvaXml::CodiceCoppia(2, QStringLiteral("10")));
}

TEST_F(Iva, SoloImpostaPrendeLaPrimaCoppiaConAliquota)
{
    // Pair 1 comes first but has rate 0, so it is passed over and pair 2 with rate 10 is taken.
    coppia(1, "N3B", "");   // rate 0
    coppia(2, "10", "");
    // The fields are set by hand because riga() would turn an empty rate text into the number
    // zero, while this case needs an empty text together with -999.
    b.ctx.AliquotaIvaRiga.clear();
    b.ctx.NaturaRiga.clear();
    b.ctx.AliquotaRiga = vb::Currency(-999);
    EXPECT_EQ(IvaXml::CercaIvaRiga(b.ctx), IvaXml::CodiceCoppia(2, QStringLiteral("10")));
}

TEST_F(Iva, ConfrontiDelleCombinazioni)
{
    // Rates are compared as numbers, with either a point or a comma as decimal sign.
    EXPECT_TRUE(IvaXml::StessaAliquota(QStringLiteral("22.00"), QStringLiteral("22.0")));
    EXPECT_TRUE(IvaXml::StessaAliquota(QStringLiteral("22"), QStringLiteral("22.00")));
    EXPECT_TRUE(IvaXml::StessaAliquota(QStringLiteral("5,5"), QStringLiteral("5.50")));
    EXPECT_TRUE(IvaXml::StessaAliquota(QString(), QString()));
    // No rate at all is not rate zero, although two missing rates are equal to each other.
    EXPECT_FALSE(IvaXml::StessaAliquota(QString(), QStringLiteral("0.00")));
    EXPECT_FALSE(IvaXml::StessaAliquota(QStringLiteral("22.00"), QStringLiteral("10.00")));
    EXPECT_TRUE(IvaXml::StessaNatura(QStringLiteral("n2.2"), QStringLiteral("N2.2")));
    // Here the natura must match whole. The covering of N2.2 by N2 belongs to the table search and
    // not to this comparison.
    EXPECT_FALSE(IvaXml::StessaNatura(QStringLiteral("N2"), QStringLiteral("N2.2")));
}

TEST_F(Iva, ErroreDelDatabaseUnMessaggioCodiceVuotoELaRigaSeguenteSiCarica)
{
    // With the table renamed, a query on TabIva fails. This has to come after the constructor,
    // which still needs the table to insert its codes.
    amb.esegui(QStringLiteral("ALTER TABLE TabIva RENAME TO TabIvaAltrove"));
    const QString righe = QStringLiteral(
        "<DatiBeniServizi>"
        "<DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>A</Descrizione><PrezzoUnitario>1.00</PrezzoUnitario>"
        "<PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>"
        "<DettaglioLinee><NumeroLinea>2</NumeroLinea><Descrizione>B</Descrizione><PrezzoUnitario>2.00</PrezzoUnitario>"
        "<PrezzoTotale>2.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>"
        "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>3.00</ImponibileImporto>"
        "<Imposta>0.66</Imposta></DatiRiepilogo></DatiBeniServizi>");
    leggi(righe);
    // Two lines and a summary row share rate 22.00, yet the user sees one error and not three.
    EXPECT_EQ(amb.erroriMostrati.size(), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett")), 2);
    EXPECT_EQ(b.riga(1, QStringLiteral("Iva")).toString(), QString());
    EXPECT_EQ(b.riga(2, QStringLiteral("Iva")).toString(), QString());
    // The failed search costs the line its VAT code and nothing else: the second line is stored
    // with its total of 2.
    EXPECT_EQ(b.riga(2, QStringLiteral("PrezzoTotale")).toCurrency(), vb::Currency(2));
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QString());
}

// ---- the VAT summary ----

QString lineaIva(int n, const char* aliquota, const char* natura, int numIvaDoppia, const char* importo = "10.00")
{
    // Builds one detail line, using the amount as both unit price and total, so the quantity can
    // be left out.
    QString t = QStringLiteral("<DettaglioLinee><NumeroLinea>") + QString::number(n)
        + QStringLiteral("</NumeroLinea><Descrizione>R</Descrizione><PrezzoUnitario>") + QString::fromLatin1(importo)
        + QStringLiteral("</PrezzoUnitario><PrezzoTotale>") + QString::fromLatin1(importo)
        + QStringLiteral("</PrezzoTotale><AliquotaIVA>") + QString::fromLatin1(aliquota) + QStringLiteral("</AliquotaIVA>");
    // An empty natura leaves the element out instead of writing it empty. The first character is
    // read, so the pointer must not be null.
    if (*natura)
        t += QStringLiteral("<Natura>") + QString::fromLatin1(natura) + QStringLiteral("</Natura>");
    // The group number travels in an AswTRiga block: 2 is written as 2.00. Zero leaves the block
    // out, which makes the line belong to no numbered group.
    if (numIvaDoppia)
        t += QStringLiteral("<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato><RiferimentoTesto>x</RiferimentoTesto>"
                            "<RiferimentoNumero>")
            + QString::number(numIvaDoppia) + QStringLiteral(".00</RiferimentoNumero></AltriDatiGestionali>");
    return t + QStringLiteral("</DettaglioLinee>");
}

QString riepilogo(const char* aliquota, const char* natura, const char* imponibile = "10.00")
{
    // Builds one summary row. The tax is fixed at 0.00, so the taxable amount alone decides
    // whether the row carries any value.
    QString t = QStringLiteral("<DatiRiepilogo><AliquotaIVA>") + QString::fromLatin1(aliquota) + QStringLiteral("</AliquotaIVA>");
    if (*natura)
        t += QStringLiteral("<Natura>") + QString::fromLatin1(natura) + QStringLiteral("</Natura>");
    return t + QStringLiteral("<ImponibileImporto>") + QString::fromLatin1(imponibile)
        + QStringLiteral("</ImponibileImporto><Imposta>0.00</Imposta></DatiRiepilogo>");
}

TEST_F(Iva, RiepiloghiDellaStessaAliquotaPrendonoIGruppiInOrdine)
{
    // 10B ties with 10 on rate and priority and sorts after it, so a line gets 10B just by giving
    // exemption code X.
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, AFEIvaEse, FA_Iva_Prior) VALUES ('10B', 10, 'X', 0)"));
    // The pairing group 1 resolves to 10B through its exemption code; group 2 to 10.
    leggi(QStringLiteral("<DatiBeniServizi>") + lineaIva(1, "10.00", "", 2) + lineaIva(2, "10.00", "", 1)
          + QStringLiteral("<DettaglioLinee><NumeroLinea>3</NumeroLinea><Descrizione>R</Descrizione>"
                           "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>10.00</AliquotaIVA>"
                           "<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato><RiferimentoTesto>x</RiferimentoTesto>"
                           "<RiferimentoNumero>1.00</RiferimentoNumero></AltriDatiGestionali>"
                           "<AltriDatiGestionali><TipoDato>AswCodIva</TipoDato><RiferimentoTesto>e#X#</RiferimentoTesto>"
                           "</AltriDatiGestionali></DettaglioLinee>")
          + riepilogo("10.00", "") + riepilogo("10.0", "") + riepilogo("10.00", "") + QStringLiteral("</DatiBeniServizi>"));
    // The lines leave three combinations at rate 10, in this order: group 2 with code 10, group 1
    // with code 10, group 1 with code 10B.
    EXPECT_EQ(b.riga(1, QStringLiteral("Iva")).toString(), QStringLiteral("10"));
    EXPECT_EQ(b.riga(3, QStringLiteral("Iva")).toString(), QStringLiteral("10B"));
    // Group 1 holds lines 2 and 3 in two combinations (exemption codes differ): the first row
    // with the smallest number wins.
    EXPECT_EQ(b.iva(1, QStringLiteral("NumIvaDoppia")).toLong(), 1);
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QStringLiteral("10"));
    // A numbered combination is used up by the row that takes it, so the second row moves on to
    // the other one of group 1. Its rate is written "10.0" and still matches "10.00".
    EXPECT_EQ(b.iva(2, QStringLiteral("NumIvaDoppia")).toLong(), 1);
    EXPECT_EQ(b.iva(2, QStringLiteral("Iva")).toString(), QStringLiteral("10B"));
    EXPECT_EQ(b.iva(2, QStringLiteral("AFEIvaEse")).toString(), QStringLiteral("X"));
    // Group 2 comes last although its line was first in the document: the number goes before the
    // position.
    EXPECT_EQ(b.iva(3, QStringLiteral("NumIvaDoppia")).toLong(), 2);
    EXPECT_EQ(b.iva(3, QStringLiteral("Iva")).toString(), QStringLiteral("10"));
}

TEST_F(Iva, TerzoRiepilogoSenzaGruppoRestaSenzaCodice)
{
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, AFEIvaEse, FA_Iva_Prior) VALUES ('10B', 10, 'X', 0)"));
    // Two lines give two combinations, group 1 with code 10 and group 2 with 10B, against three
    // summary rows at the same rate.
    leggi(QStringLiteral("<DatiBeniServizi>") + lineaIva(1, "10.00", "", 1)
          + QStringLiteral("<DettaglioLinee><NumeroLinea>2</NumeroLinea><Descrizione>R</Descrizione>"
                           "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>10.00</AliquotaIVA>"
                           "<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato><RiferimentoTesto>x</RiferimentoTesto>"
                           "<RiferimentoNumero>2.00</RiferimentoNumero></AltriDatiGestionali>"
                           "<AltriDatiGestionali><TipoDato>AswCodIva</TipoDato><RiferimentoTesto>e#X#</RiferimentoTesto>"
                           "</AltriDatiGestionali></DettaglioLinee>")
          + riepilogo("10.00", "") + riepilogo("10.00", "") + riepilogo("10.00", "") + QStringLiteral("</DatiBeniServizi>"));
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QStringLiteral("10"));
    EXPECT_EQ(b.iva(1, QStringLiteral("NumIvaDoppia")).toLong(), 1);
    EXPECT_EQ(b.iva(2, QStringLiteral("Iva")).toString(), QStringLiteral("10B"));
    EXPECT_EQ(b.iva(2, QStringLiteral("NumIvaDoppia")).toLong(), 2);
    // Both groups are used up by now, so the third row is stored without code, group number or
    // exemption. It does not reuse an earlier combination.
    EXPECT_EQ(b.iva(3, QStringLiteral("Iva")).toString(), QString());
    EXPECT_TRUE(b.iva(3, QStringLiteral("NumIvaDoppia")).IsNull());
    EXPECT_EQ(b.iva(3, QStringLiteral("AFEIvaEse")).toString(), QString());
}

TEST_F(Iva, GruppoZeroServeOgniRiepilogoEFermaLaScansione)
{
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, AFEIvaEse, FA_Iva_Prior) VALUES ('10B', 10, 'X', 0)"));
    // The number-1 group (code 10B) stands before the number-0 group (code 10).
    leggi(QStringLiteral("<DatiBeniServizi>")
          + QStringLiteral("<DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>R</Descrizione>"
                           "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>10.00</AliquotaIVA>"
                           "<AltriDatiGestionali><TipoDato>AswTRiga</TipoDato><RiferimentoTesto>x</RiferimentoTesto>"
                           "<RiferimentoNumero>1.00</RiferimentoNumero></AltriDatiGestionali>"
                           "<AltriDatiGestionali><TipoDato>AswCodIva</TipoDato><RiferimentoTesto>e#X#</RiferimentoTesto>"
                           "</AltriDatiGestionali></DettaglioLinee>")
          + lineaIva(2, "10.00", "", 0) + riepilogo("10.00", "") + riepilogo("10.00", "") + riepilogo("10.00", "")
          + QStringLiteral("</DatiBeniServizi>"));
    // Zero is the smaller number, but the group numbered 1 stands before it in the list and is
    // still free, so the first row takes that one.
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QStringLiteral("10B"));
    EXPECT_EQ(b.iva(1, QStringLiteral("NumIvaDoppia")).toLong(), 1);
    // The group without a number is not used up and serves both remaining rows. Its number is
    // stored as NULL, not as 0.
    for (int n : {2, 3}) {
        EXPECT_EQ(b.iva(n, QStringLiteral("Iva")).toString(), QStringLiteral("10")) << n;
        EXPECT_TRUE(b.iva(n, QStringLiteral("NumIvaDoppia")).IsNull()) << n;
    }
}

TEST_F(Iva, RiepilogoPrendeLaCoppiaPredefinitaDellaNatura)
{
    coppia(2, "N3B", "n2.2");  // lower case: the summary still finds it
    // Without the pair, the table would resolve N2.2 to N2 for the lines.
    leggi(QStringLiteral("<DatiBeniServizi>") + lineaIva(1, "0.00", "N2.2", 0) + lineaIva(2, "0.00", "N2.2", 0)
          + riepilogo("0.00", "N2.2") + QStringLiteral("</DatiBeniServizi>"));
    EXPECT_EQ(b.riga(1, QStringLiteral("Iva")).toString(), QStringLiteral("N3B"));
    EXPECT_EQ(b.riga(2, QStringLiteral("Iva")).toString(), QStringLiteral("N3B"));
    EXPECT_EQ(b.ctx.CombinazioniIva.size(), 2);  // the second line reused the pair's combination
    // The summary row gets the bare code: the pair mark stays in the combinations and does not
    // reach the stored rows.
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QStringLiteral("N3B"));
    EXPECT_EQ(b.iva(1, QStringLiteral("AFEIvaEse")).toString(), QString());
    EXPECT_TRUE(b.iva(1, QStringLiteral("NumIvaDoppia")).IsNull());
}

TEST_F(Iva, NatureDelRiepilogoERigaZero)
{
    // The summary row has taxable amount and tax both at zero, so it leaves the natura flags
    // alone, but its VAT code is still resolved.
    leggi(QStringLiteral("<DatiBeniServizi>") + lineaIva(1, "0.00", "N6.3", 0) + riepilogo("0.00", "n6.3", "0.00")
          + QStringLiteral("</DatiBeniServizi>"));
    EXPECT_FALSE(b.ctx.ConNaturaN6);  // a summary row without values does not count
    EXPECT_FALSE(b.ctx.ConAltreNature);
    EXPECT_EQ(b.iva(1, QStringLiteral("Iva")).toString(), QStringLiteral("RC"));  // natura in any case

    // The same text is read again with this flag cleared, and now the zero summary row does count.
    // The flags were false after the first reading, so the change comes from this one.
    b.ctx.RigaZeroDescr = false;
    b.ctx.XmlNumRif = 2;
    leggi(QStringLiteral("<DatiBeniServizi>") + lineaIva(1, "0.00", "N6.3", 0) + riepilogo("0.00", "n6.3", "0.00")
          + QStringLiteral("</DatiBeniServizi>"));
    EXPECT_TRUE(b.ctx.ConNaturaN6);
    // N6.3 counts as an N6 natura and not among the other ones as well.
    EXPECT_FALSE(b.ctx.ConAltreNature);
}

} // namespace
