// Whole loads of documents with lines, VAT summary, payments and other data.

#include "import/righe/ProvaRighe.h"
#include "import/supporto/EsempiPubblicati.h"

#include "platform/xml/XmlNodeList.h"

#include <QDir>
#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Predefiniti;

namespace {

// Expected message texts are matched together with the line break in front of them, so a match
// proves that the text opens its own line in the message.
const QString CrLf = QStringLiteral("\r\n");

// The tests share one pattern: SetUp seeds the lookup tables, a fixture is loaded through amb, and
// the short query helpers read back what the load wrote. googletest builds a new Linee, and with
// it a new amb, for each test, so parameters and loads of one test do not reach the next through
// this object.
class Linee : public ::testing::Test {
protected:
    // This has to come before any load, because the loads look their codes up in these rows.
    // Changing a value here changes the codes expected further down.
    void SetUp() override
    {
        amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FA_Iva_Prior) "
                                  "VALUES ('22', 'Iva 22', 22, 0)"));
        amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FA_Iva_Prior) "
                                  "VALUES ('10', 'Iva 10', 10, 0)"));
        // This is the only seeded VAT code with a natura. N2.2, which also occurs in the invoice
        // fixture, has no row of its own.
        amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FENatura, FA_Iva_Prior) "
                                  "VALUES ('ES4', 'Esente', 0, 'N4', 0)"));
        // The article's account 60/01/0001 differs in every part from the company account
        // 61/02/0009 set below, so a line shows which of the two sources it took its account from.
        amb.esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Descrizione, GruppoMerAcq, MastroMerAcq, ContoMerAcq) "
                                  "VALUES ('ART-1', 'Viti', '60', '01', '0001')"));
        // BB and BO share the mode MP05 and differ only in AFETipPag. That difference lets the
        // payment test prove that the second key takes part in the search.
        amb.esegui(QStringLiteral("INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag) "
                                  "VALUES ('BB', 'Bonifico', 'MP05', 'X1')"));
        amb.esegui(QStringLiteral("INSERT INTO PagTipi (PagTipo, Descrizione, FETipPag, AFETipPag) "
                                  "VALUES ('BO', 'Bonifico Asw', 'MP05', 'MP05')"));
        // The bank is found by the pair of Abi and Cab, so an instalment that gives only one of
        // them cannot lead to B1.
        amb.esegui(QStringLiteral("INSERT INTO Banche (Banca, Descrizione, Abi, Cab) "
                                  "VALUES ('B1', 'Banca uno', '03069', '09606')"));
        // These three parameters form the purchase account a line falls back on when neither an
        // article nor a supplier provides one.
        amb.menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("61"));
        amb.menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("02"));
        amb.menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0009"));
    }

    // Reads one column of a detail line. The filter is the line number alone, so it suits tests
    // that load a single document; tests with several loads add XmlNumRif themselves. The Variant
    // is returned unconverted so that callers can tell Null from an empty text or a zero.
    vb::Variant dett(int riga, const char* colonna)
    {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(colonna)
                          + QStringLiteral(" as v from FatXmlDett Where XmlRigDet = ") + QString::number(riga));
    }
    // Here XmlRigDet is the position of the VAT summary block, not the number of an invoice line.
    vb::Variant iva(int riga, const char* colonna)
    {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(colonna)
                          + QStringLiteral(" as v from FatXmlIva Where XmlRigDet = ") + QString::number(riga));
    }
    // Instalments are found by NumCond because XmlRigDet holds the payment block in this table and
    // repeats: the invoice fixture gives 1, 1, 1, 2.
    vb::Variant pag(int numCond, const char* colonna)
    {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(colonna)
                          + QStringLiteral(" as v from FatXmlPag Where NumCond = ") + QString::number(numCond));
    }
    // Three keys are needed to reach one row: the kind of data, the line it belongs to (0 for data
    // of the whole document) and its position, counted from 1 within that kind and line.
    vb::Variant datiGen(const char* ident, int rigDet, int numEle, const char* colonna)
    {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(colonna)
                          + QStringLiteral(" as v from FatXmlDatiGen Where XMLIdent = '") + QString::fromLatin1(ident)
                          + QStringLiteral("' And XmlRigDet = ") + QString::number(rigDet)
                          + QStringLiteral(" And XmlNumEle = ") + QString::number(numEle));
    }

    AmbienteProva amb;
};

// Follows the four detail lines of the invoice fixture, each of which takes a different path to
// its type, VAT code and account.
TEST_F(Linee, RigheConValoriDescrittiveECodiciAssosoftware)
{
    const auto e = amb.carica(amb.copia(QStringLiteral("righe_linee.xml"), QStringLiteral("linee.xml")));
    // An ASSERT ends the test here, since the checks below would only report missing rows after a
    // failed load. The load's own message is printed as the reason.
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_TRUE(e.messaggio.contains(CrLf + QStringLiteral("Troncato tipo riga: Tipo#SPESE#"))) << e.messaggio.toStdString();
    EXPECT_TRUE(e.messaggio.contains(CrLf + QStringLiteral("Tag DatiDDT_DataDDT con data non valida")));
    ASSERT_EQ(amb.conta(QStringLiteral("FatXmlDett")), 4);

    // Line 1: the first article code matches nothing, the second does; two discounts joined.
    EXPECT_EQ(dett(1, "NumeroLinea").toLong(), 1);
    EXPECT_EQ(dett(1, "CA_CodiceTipo").toString(), QStringLiteral("EAN"));
    // The line row keeps the first code even though it matched no article. The matching ART-1 is
    // stored as element 1 of CodiceArticolo in FatXmlDatiGen, which the next test checks.
    EXPECT_EQ(dett(1, "CA_CodiceValore").toString(), QStringLiteral("0000000000000"));
    EXPECT_EQ(dett(1, "Articolo").toString(), QStringLiteral("ART-1"));
    EXPECT_EQ(dett(1, "Descrizione").toString(), QStringLiteral("Viti & bulloni"));
    EXPECT_EQ(dett(1, "UnitaMisura").toString(), QStringLiteral("PZ"));
    EXPECT_EQ(dett(1, "Quantita").toCurrency(), vb::Currency(10));
    EXPECT_EQ(dett(1, "QuantitaStr").toString(), QStringLiteral("10.00"));
    // fromRaw counts ten-thousandths, so 850500 is 85.05, the same amount as the text column
    // below.
    EXPECT_EQ(dett(1, "PrezzoTotale").toCurrency(), vb::Currency::fromRaw(850500));
    EXPECT_EQ(dett(1, "PrezzoTotaleStr").toString(), QStringLiteral("85.05"));
    // The percentages 10 and 5.5 are joined with a plus sign in this text column. They are also
    // kept one by one as ART_ScontoMaggiorazione rows.
    EXPECT_EQ(dett(1, "SM_Percentuale").toString(), QStringLiteral("10+5.5"));
    EXPECT_TRUE(dett(1, "SM_Importo").IsNull());
    // The account of the article found wins over the company account 61/02/0009.
    EXPECT_EQ(dett(1, "GruppoCPartita").toString(), QStringLiteral("60"));
    EXPECT_EQ(dett(1, "MastroCPartita").toString(), QStringLiteral("01"));
    EXPECT_EQ(dett(1, "ContoCPartita").toString(), QStringLiteral("0001"));
    EXPECT_EQ(dett(1, "Omaggio").toString(), QStringLiteral("I"));  // "con rivalsa IVA" in the management data
    EXPECT_EQ(dett(1, "Iva").toString(), QStringLiteral("22"));
    // QString() also compares equal to an empty text, so this check does not insist on Null. Where
    // Null itself matters the tests use IsNull.
    EXPECT_EQ(dett(1, "TipoRiga").toString(), QString());
    EXPECT_EQ(dett(1, "NumIvaDoppia").toLong(), 0);

    // Line 2: all values zero: descriptive, without article, account, free goods or VAT code.
    EXPECT_EQ(dett(2, "TipoRiga").toString(), QStringLiteral("DE"));
    EXPECT_EQ(dett(2, "Iva").toString(), QString());
    EXPECT_TRUE(dett(2, "Articolo").IsNull());
    EXPECT_TRUE(dett(2, "GruppoCPartita").IsNull());
    EXPECT_TRUE(dett(2, "ContoCPartita").IsNull());
    EXPECT_TRUE(dett(2, "Omaggio").IsNull());
    // The natura of the document is kept although the line receives no VAT code.
    EXPECT_EQ(dett(2, "Natura").toString(), QStringLiteral("N2.2"));

    // Line 3: marked #DE# by ASWTRIGA in capitals, with a transport expense mark.
    EXPECT_EQ(dett(3, "TipoRiga").toString(), QStringLiteral("DE"));
    EXPECT_EQ(dett(3, "Iva").toString(), QString());
    EXPECT_EQ(dett(3, "SpesaTrasporto").toString(), QStringLiteral("S"));
    EXPECT_TRUE(dett(3, "ContoCPartita").IsNull());

    // Line 4: a five-letter type cut to four; rate "22.0" shares the code of "22.00"; the
    // company's purchase account for a line without article or supplier.
    EXPECT_EQ(dett(4, "TipoRiga").toString(), QStringLiteral("SPES"));
    EXPECT_EQ(dett(4, "Iva").toString(), QStringLiteral("22"));
    EXPECT_EQ(dett(4, "GruppoCPartita").toString(), QStringLiteral("61"));
    EXPECT_EQ(dett(4, "MastroCPartita").toString(), QStringLiteral("02"));
    EXPECT_EQ(dett(4, "ContoCPartita").toString(), QStringLiteral("0009"));
    EXPECT_EQ(dett(4, "Omaggio").toString(), QStringLiteral("N"));
    EXPECT_EQ(dett(4, "SpesaTrasporto").toString(), QStringLiteral("N"));

    // The cassa entry, line 1 and line 4 share one combination: one search for all three.
    EXPECT_EQ(amb.contesto.CombinazioniIva.size(), 2);
    EXPECT_TRUE(amb.contesto.ConAltreNature);
    EXPECT_FALSE(amb.contesto.ConNaturaN6);
}

// Loads the same fixture as the test before, but looks at FatXmlDatiGen, where repeated elements
// become numbered rows. The numbering starts again for each kind of data and for each line.
TEST_F(Linee, AltriDatiNumeratiPerTipoEPerRiga)
{
    const auto e = amb.carica(amb.copia(QStringLiteral("righe_linee.xml"), QStringLiteral("linee.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();

    EXPECT_EQ(datiGen("DatiOrdineAcquisto", 0, 1, "DGD_DOA_IdDocumento").toString(), QStringLiteral("ORD-1"));
    EXPECT_EQ(datiGen("DatiOrdineAcquisto", 0, 2, "DGD_DOA_IdDocumento").toString(), QStringLiteral("ORD-2"));
    EXPECT_EQ(datiGen("DatiOrdineAcquisto", 0, 2, "DGD_DOA_RiferimentoNumeroLinea").toString(), QStringLiteral("1"));
    EXPECT_EQ(datiGen("DatiOrdineAcquisto", 0, 2, "DGD_DOA_Data").toDate(), vb::Date(2024, 4, 1));
    EXPECT_TRUE(datiGen("DatiOrdineAcquisto", 0, 1, "DGD_DOA_RiferimentoNumeroLinea").IsNull());
    EXPECT_TRUE(datiGen("DatiSAL", 0, 1, "DGD_DS_RiferimentoFase").IsNull());
    EXPECT_EQ(datiGen("DatiDDT", 0, 1, "DGD_DDT_NumeroDDT").toString(), QStringLiteral("D1"));
    EXPECT_EQ(datiGen("DatiDDT", 0, 1, "DGD_DDT_DataDDT").toDate(), vb::Date(2024, 5, 2));
    EXPECT_EQ(datiGen("DatiDDT", 0, 1, "DGD_DDT_RiferimentoNumeroLinea").toString(), QStringLiteral("1,3"));
    EXPECT_EQ(datiGen("DatiDDT", 0, 2, "DGD_DDT_NumeroDDT").toString(), QStringLiteral("D2"));
    // This is the date reported as invalid in the message. The row is still written with its
    // number, and only the date stays Null.
    EXPECT_TRUE(datiGen("DatiDDT", 0, 2, "DGD_DDT_DataDDT").IsNull());
    EXPECT_EQ(datiGen("DatiCassaPrevidenziale", 0, 1, "DGD_DCP_AlCassa").toCurrency(), vb::Currency(4));
    // The cassa entry gets a VAT code through the same search as the detail lines, here from its
    // rate of 22.
    EXPECT_EQ(datiGen("DatiCassaPrevidenziale", 0, 1, "Iva").toString(), QStringLiteral("22"));
    EXPECT_EQ(datiGen("ScontoMaggiorazione", 0, 1, "DGD_SM_Percentuale").toCurrency(), vb::Currency(2));
    EXPECT_TRUE(datiGen("ScontoMaggiorazione", 0, 1, "DGD_SM_Importo").IsNull());

    // Rows of a line carry the line's number and count again in every line.
    EXPECT_EQ(datiGen("CodiceArticolo", 1, 1, "CA_CodiceValore").toString(), QStringLiteral("ART-1"));
    EXPECT_EQ(datiGen("ART_ScontoMaggiorazione", 1, 1, "ART_SM_Percentuale").toCurrency(), vb::Currency(10));
    EXPECT_EQ(datiGen("ART_ScontoMaggiorazione", 1, 2, "ART_SM_Percentuale").toCurrency(),
              vb::Currency::fromRaw(55000));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 1, 1, "ADG_TipoDato").toString(), QStringLiteral("AswTipoPag"));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 1, 1, "ADG_RiferimentoNumero").toCurrency(), vb::Currency(2));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 1, 2, "ADG_RiferimentoTesto").toString(),
              QStringLiteral("Merce con rivalsa IVA"));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 3, 1, "ADG_RiferimentoTesto").toString(), QStringLiteral("Riga#DE#"));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 3, 2, "ADG_TipoDato").toString(), QStringLiteral("AswSpAcces"));
    EXPECT_EQ(datiGen("AltriDatiGestionali", 4, 1, "ADG_TipoDato").toString(), QStringLiteral("AswTRiga"));
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XMLIdent = 'AltriDatiGestionali'")), 5);
    // The total leaves no room for stray rows: 2 orders, 1 SAL, 2 delivery notes, 1 cassa and 1
    // document discount make 7, and 1 article code, 2 line discounts and 5 management entries
    // bring it to 15.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen")), 15);
}

// Covers the tables filled after the lines: the VAT summary, the instalments and the bank in the
// document header. Some results depend on the lines, such as the missing VAT code of the second
// summary.
TEST_F(Linee, RiepilogoIvaERateDiPagamento)
{
    const auto e = amb.carica(amb.copia(QStringLiteral("righe_linee.xml"), QStringLiteral("linee.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();

    ASSERT_EQ(amb.conta(QStringLiteral("FatXmlIva")), 2);
    EXPECT_EQ(iva(1, "Iva").toString(), QStringLiteral("22"));
    EXPECT_TRUE(iva(1, "NumIvaDoppia").IsNull());
    EXPECT_TRUE(iva(1, "SpeseAccessorie").IsNull());
    // In ten-thousandths, so this is 104.05.
    EXPECT_EQ(iva(1, "ImponibileImporto").toCurrency(), vb::Currency::fromRaw(1040500));
    EXPECT_EQ(iva(1, "EsigibilitaIVA").toString(), QStringLiteral("I"));
    EXPECT_EQ(iva(2, "Iva").toString(), QString());  // its only line was descriptive
    EXPECT_EQ(iva(2, "Natura").toString(), QStringLiteral("N2.2"));
    EXPECT_EQ(iva(2, "RiferimentoNormativo").toString(), QStringLiteral("Art. 7 & seguenti"));

    // Two blocks: the block number in XmlRigDet, the instalments numbered over the document.
    ASSERT_EQ(amb.conta(QStringLiteral("FatXmlPag")), 4);
    const int blocchi[] = {1, 1, 1, 2};
    // NumCond runs on from one block to the next while the array counts from 0: instalment 4 reads
    // blocchi[3] and belongs to block 2.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(pag(n, "XmlRigDet").toLong(), blocchi[n - 1]) << n;
    EXPECT_EQ(pag(1, "CondizioniPagamento").toString(), QStringLiteral("TP01"));
    EXPECT_EQ(pag(4, "CondizioniPagamento").toString(), QStringLiteral("TP03"));
    EXPECT_EQ(pag(1, "DataScadenzaPagamento").toDate(), vb::Date(2024, 6, 30));
    EXPECT_EQ(pag(3, "ImportoPagamento").toCurrency(), vb::Currency::fromRaw(469400));
    EXPECT_TRUE(pag(3, "GiorniTerminiPagamento").IsNull());  // not a number, and no message
    EXPECT_FALSE(e.messaggio.contains(QStringLiteral("GiorniTerminiPagamento")));

    // The management data numbered instalment 2 with its Assosoftware type; without a supplier
    // every instalment looks its payment type up by its own mode (and that type).
    EXPECT_EQ(pag(1, "AFETipPag").toString(), QString());
    EXPECT_EQ(pag(2, "AFETipPag").toString(), QStringLiteral("MP05"));
    EXPECT_TRUE(pag(3, "AFETipPag").IsNull());
    // Instalments 1 and 2 end with different types because of AFETipPag: without a type the first
    // takes BB, while MP05 leads the second to BO, the only row with MP05 in both columns.
    EXPECT_EQ(pag(1, "PagTipo").toString(), QStringLiteral("BB"));
    EXPECT_EQ(pag(2, "PagTipo").toString(), QStringLiteral("BO"));
    // No payment type is found for the last two instalments. The column stays without a code and
    // the load still succeeds.
    EXPECT_EQ(pag(3, "PagTipo").toString(), QString());
    EXPECT_EQ(pag(4, "PagTipo").toString(), QString());

    // The first complete bank pair (second instalment: the first had only an ABI).
    EXPECT_EQ(amb.valore(QStringLiteral("Select Banca as v from FatXmlTest")).toString(), QStringLiteral("B1"));
}

// With the parameter set, a credit note written with negative amounts is stored with the signs
// turned. The test after this one loads the same file without the parameter, so the two must be
// kept in step.
TEST_F(Linee, NotaDiCreditoInvertitaGiraISegni)
{
    // Must be set before the load, which is when the signs are decided.
    amb.menu.ImpostaParametroPersonale(QStringLiteral("Plimor"), QStringLiteral("InvNotaCredNeg"), QStringLiteral("S"));
    const auto e = amb.carica(amb.copia(QStringLiteral("righe_nota_credito.xml"), QStringLiteral("nc.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    // Checked with ASSERT because every sign below depends on the inversion having taken place.
    ASSERT_TRUE(amb.contesto.NotaCredInvertita);

    EXPECT_EQ(dett(1, "PrezzoTotale").toCurrency(), vb::Currency(100));
    EXPECT_EQ(dett(1, "Quantita").toCurrency(), vb::Currency(2));
    EXPECT_EQ(dett(1, "PrezzoUnitario").toCurrency(), vb::Currency(50));
    // The line that runs against the rest of the note becomes negative. The minus goes to the
    // total and the quantity while the unit price stays positive, so -1 times 10 still gives -10.
    EXPECT_EQ(dett(2, "PrezzoTotale").toCurrency(), vb::Currency(-10));
    EXPECT_EQ(dett(2, "Quantita").toCurrency(), vb::Currency(-1));
    EXPECT_EQ(dett(2, "PrezzoUnitario").toCurrency(), vb::Currency(10));
    EXPECT_TRUE(dett(1, "SM_Importo").IsNull());
    // The summary turns along with the lines: 100 less 10 is 90, and 22 percent of that is the
    // 19.80 of the next check.
    EXPECT_EQ(iva(1, "ImponibileImporto").toCurrency(), vb::Currency(90));
    EXPECT_EQ(iva(1, "Imposta").toCurrency(), vb::Currency::fromRaw(198000));
    // A rate is not an amount and keeps its sign.
    EXPECT_EQ(iva(1, "AliquotaIVA").toCurrency(), vb::Currency(22));
    EXPECT_TRUE(iva(1, "SpeseAccessorie").IsNull());
    // The instalment is 109.80, the taxable 90 plus the tax of 19.80, so payments turn together
    // with the summary.
    EXPECT_EQ(pag(1, "ImportoPagamento").toCurrency(), vb::Currency::fromRaw(1098000));
}

// The counterpart of the test above: without the parameter, the line, summary and payment amounts
// keep the minus of the document.
TEST_F(Linee, NotaDiCreditoNonInvertitaSenzaParametro)
{
    const auto e = amb.carica(amb.copia(QStringLiteral("righe_nota_credito.xml"), QStringLiteral("nc.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(dett(1, "PrezzoTotale").toCurrency(), vb::Currency(-100));
    EXPECT_EQ(iva(1, "ImponibileImporto").toCurrency(), vb::Currency(-90));
    EXPECT_EQ(pag(1, "ImportoPagamento").toCurrency(), vb::Currency::fromRaw(-1098000));
}

// The simplified invoice has no separate summary, so each block becomes a detail line that also
// carries its tax data. The four blocks cover a rate with natura, tax with rate, tax alone and
// rate alone.
TEST_F(Linee, FatturaSemplificataConLeVariantiIva)
{
    // The defaults are pairs matched by index: pair 1 is code 10 without a natura, pair 2 is ES4
    // with natura n4. Their order matters to block 3, which takes the first pair that fits.
    Predefiniti p;
    p.iva[1] = QStringLiteral("10");
    p.iva[2] = QStringLiteral("ES4");
    p.natura[2] = QStringLiteral("n4");  // typed in lower case
    const auto e = provarighe::caricaCon(amb, amb.copia(QStringLiteral("righe_semplificata.xml"), QStringLiteral("s.xml")), p);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    ASSERT_EQ(amb.conta(QStringLiteral("FatXmlDett")), 4);
    // The blocks go to FatXmlDett alone. A row in either of these two tables would mean the same
    // data had been stored twice.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlIva")), 0);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen")), 0);

    // What the four blocks have in common: a quantity of 1 that is set by the load, no unit price,
    // and the company's purchase account because there is no article.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(dett(n, "Quantita").toCurrency(), vb::Currency(1)) << n;
        EXPECT_EQ(dett(n, "QuantitaStr").toString(), QStringLiteral("1.00")) << n;
        EXPECT_TRUE(dett(n, "PrezzoUnitario").IsNull()) << n;
        EXPECT_TRUE(dett(n, "KitRifRiga").IsNull()) << n;
        EXPECT_EQ(dett(n, "ContoCPartita").toString(), QStringLiteral("0009")) << n;
    }
    // Rate 0 with natura N4: the pair of that natura, whatever the case it was typed in.
    EXPECT_EQ(dett(1, "Iva").toString(), QStringLiteral("ES4"));
    EXPECT_EQ(dett(1, "AliquotaIVA").toCurrency(), vb::Currency());
    EXPECT_TRUE(dett(1, "NumIvaDoppia").IsNull());
    EXPECT_EQ(dett(1, "Natura").toString(), QStringLiteral("N4"));
    EXPECT_EQ(dett(1, "RiferimentoNormativo").toString(), QStringLiteral("Esente art. 10"));
    // Tax then rate: the tax in SM_Importo, -998; the next block is searched without natura.
    EXPECT_EQ(dett(2, "PrezzoTotale").toCurrency(), vb::Currency(100));
    EXPECT_EQ(dett(2, "PrezzoTotaleStr").toString(), QStringLiteral("100.00"));
    EXPECT_EQ(dett(2, "AliquotaIVA").toCurrency(), vb::Currency(22));
    EXPECT_EQ(dett(2, "SM_Importo").toCurrency(), vb::Currency(22));
    // Tax followed by a rate is kept in SM_Importo and leaves Imposta Null. Tax alone, in block 3,
    // goes to Imposta instead, so NumIvaDoppia (-998 or -999) tells a reader which column holds
    // it.
    EXPECT_TRUE(dett(2, "Imposta").IsNull());
    EXPECT_EQ(dett(2, "NumIvaDoppia").toLong(), -998);
    EXPECT_EQ(dett(2, "Iva").toString(), QStringLiteral("22"));
    // The tax alone: -999, and the first default pair with a positive rate.
    EXPECT_EQ(dett(3, "Imposta").toCurrency(), vb::Currency(5));
    EXPECT_EQ(dett(3, "AliquotaIVA").toCurrency(), vb::Currency());
    EXPECT_EQ(dett(3, "NumIvaDoppia").toLong(), -999);
    // Pair 1 is chosen because code 10 has a rate of 10 in TabIva. ES4 has rate 0 and would not
    // qualify even if it came first.
    EXPECT_EQ(dett(3, "Iva").toString(), QStringLiteral("10"));
    // The rate alone.
    EXPECT_EQ(dett(4, "AliquotaIVA").toCurrency(), vb::Currency(10));
    EXPECT_TRUE(dett(4, "NumIvaDoppia").IsNull());
    EXPECT_TRUE(dett(4, "Imposta").IsNull());
    EXPECT_EQ(dett(4, "Iva").toString(), QStringLiteral("10"));
}

// Builds a simplified credit note from the invoice fixture and checks that the tax columns follow
// different sign rules once the note is inverted.
TEST_F(Linee, SemplificataDiCreditoInvertita)
{
    amb.menu.ImpostaParametroPersonale(QStringLiteral("Plimor"), QStringLiteral("InvNotaCredNeg"), QStringLiteral("S"));
    QByteArray testo = provarighe::testoFile(provaimport::fixtureImport(QStringLiteral("righe_semplificata.xml"))).toUtf8();
    // The type alone is not changed: a negative document total goes in with it, so that the note
    // counts as one written with negative amounts.
    testo.replace("<TipoDocumento>TD07</TipoDocumento>",
                  "<TipoDocumento>TD08</TipoDocumento><ImportoTotaleDocumento>-40.00</ImportoTotaleDocumento>");
    // Only block 2 becomes negative. Block 3 stays positive in the file, so the load has to turn
    // the two in opposite directions.
    testo.replace("<Importo>100.00</Importo>", "<Importo>-50.00</Importo>");
    const auto e = amb.carica(amb.scrivi(QStringLiteral("td08.xml"), testo));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    // QByteArray::replace changes nothing, and says nothing, when its text is not found. This
    // check would reveal that the new type and total never reached the file.
    ASSERT_TRUE(amb.contesto.NotaCredInvertita);
    // Block 2 goes from -50 to 50 and keeps quantity 1. Block 3 ends at -50 with quantity -1, so
    // the sign of the quantity follows the total.
    EXPECT_EQ(dett(2, "PrezzoTotale").toCurrency(), vb::Currency(50));
    EXPECT_EQ(dett(2, "Quantita").toCurrency(), vb::Currency(1));
    // The tax stored in SM_Importo turns with the note, from 22 to -22, unlike the tax in Imposta
    // of block 3.
    EXPECT_EQ(dett(2, "SM_Importo").toCurrency(), vb::Currency(-22));
    EXPECT_EQ(dett(3, "PrezzoTotale").toCurrency(), vb::Currency(-50));
    EXPECT_EQ(dett(3, "Quantita").toCurrency(), vb::Currency(-1));
    EXPECT_EQ(dett(3, "Imposta").toCurrency(), vb::Currency(5));  // keeps its sign
}

// An amount or rate that cannot be read is Null with its message line; the document loads.
TEST_F(Linee, ValoriIlleggibiliRestanoNulliEIlDocumentoSiCarica)
{
    // One damaged value per entry: da is replaced by a in the fixture, then tabella, dove and
    // colonna locate the stored value that must be Null.
    struct Caso {
        const char* fixture;
        const char* da;
        const char* a;
        const char* righe;      // the message lines expected, separated by "|"
        const char* tabella;
        const char* dove;
        const char* colonna;
        const char* ivaVuota;   // a column that must hold no VAT code, or nullptr
    };
    // Each da must occur exactly once in its fixture. The bare tag for rate 22.00 does not, so two
    // entries include the line break and the tag after it; changing the indentation of the fixture
    // breaks them. The damaged summary rate expects two messages, as the same text is reported
    // under two labels.
    const Caso casi[] = {
        {"righe_linee.xml", "<PrezzoTotale>15.00</PrezzoTotale>", "<PrezzoTotale>15,00x</PrezzoTotale>",
         "Det_PrezzoTotale", "FatXmlDett", "XmlRigDet = 4", "PrezzoTotale", nullptr},
        {"righe_linee.xml", "<Quantita>10.00</Quantita>", "<Quantita>dieci</Quantita>", "Det_Quantita",
         "FatXmlDett", "XmlRigDet = 1", "Quantita", nullptr},
        {"righe_linee.xml", "<AliquotaIVA>22.0</AliquotaIVA>", "<AliquotaIVA>22%</AliquotaIVA>", "Det_AliquotaIVA",
         "FatXmlDett", "XmlRigDet = 4", "AliquotaIVA", "Iva"},
        {"righe_linee.xml", "<AliquotaIVA>22.00</AliquotaIVA>\n        <ImponibileImporto>",
         "<AliquotaIVA>ventidue</AliquotaIVA>\n        <ImponibileImporto>", "Iva-AliquotaIVA|Det_AliquotaIVA",
         "FatXmlIva", "XmlRigDet = 1", "AliquotaIVA", "Iva"},
        {"righe_linee.xml", "<AliquotaIVA>22.00</AliquotaIVA>\n        </DatiCassaPrevidenziale>",
         "<AliquotaIVA>2x</AliquotaIVA>\n        </DatiCassaPrevidenziale>", "DGD_DCP_AliquotaIVA", "FatXmlDatiGen",
         "XMLIdent = 'DatiCassaPrevidenziale'", "DGD_DCP_AliquotaIVA", "Iva"},
        {"righe_semplificata.xml", "<Importo>100.00</Importo>", "<Importo>cento</Importo>", "Det_Importo",
         "FatXmlDett", "XmlRigDet = 2", "PrezzoTotale", nullptr},
        {"righe_semplificata.xml", "<Aliquota>10.00</Aliquota>", "<Aliquota>10 per cento</Aliquota>",
         "Det_Aliquota", "FatXmlDett", "XmlRigDet = 4", "AliquotaIVA", "Iva"},
        {"righe_semplificata.xml", "<Imposta>22.00</Imposta><Aliquota>22.00</Aliquota>",
         "<Imposta>22.00</Imposta><Aliquota>x</Aliquota>", "Det_Aliquota", "FatXmlDett", "XmlRigDet = 2",
         "AliquotaIVA", "Iva"},
    };
    // A default pair at rate 0 must not take an unreadable rate for 0.
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, DescrizioneBreve, Aliquota, FA_Iva_Prior) "
                              "VALUES ('00', 'Zero', 0, 9)"));
    // Code 00, with rate 0, is the bait: an unreadable rate taken as 0 would pick it up, and the
    // check on ivaVuota would fail.
    Predefiniti p;
    p.iva[1] = QStringLiteral("00");
    int n = 0;
    // All entries load into the same environment, so earlier documents are still in the tables
    // when the later ones are checked.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.a);
        QByteArray testo = provarighe::testoFile(provaimport::fixtureImport(QString::fromLatin1(c.fixture))).toUtf8();
        // With no occurrence the load would run on an undamaged file, and with several, more than
        // one value would be damaged.
        ASSERT_EQ(testo.count(c.da), 1);
        testo.replace(c.da, c.a);
        // The counter gives every document its own file name within the one environment.
        const QString nome = QStringLiteral("illeggibile%1.xml").arg(++n);
        const auto e = provarighe::caricaCon(amb, amb.scrivi(nome, testo), p);
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_FALSE(e.messaggio.contains(QStringLiteral("Errore("))) << e.messaggio.toStdString();
        for (const QString& etichetta : QString::fromLatin1(c.righe).split(QLatin1Char('|')))
            EXPECT_TRUE(e.messaggio.contains(CrLf + QStringLiteral("Tag ") + etichetta
                                             + QStringLiteral(" con valore di tipo valuta non valida")))
                << e.messaggio.toStdString();
        // XmlNumRif narrows the query to the document just loaded; the line number alone would
        // also match the rows of earlier entries.
        const QString filtro = QStringLiteral(" from ") + QString::fromLatin1(c.tabella) + QStringLiteral(" Where ")
            + QString::fromLatin1(c.dove) + QStringLiteral(" And XmlNumRif = ") + QString::number(e.numRif);
        EXPECT_TRUE(amb.valore(QStringLiteral("Select ") + QString::fromLatin1(c.colonna) + QStringLiteral(" as v") + filtro)
                        .IsNull());
        // Applies to damaged rates only. Null and an empty text both count as no code, since the
        // point is that no default was chosen.
        if (c.ivaVuota) {
            const vb::Variant codice =
                amb.valore(QStringLiteral("Select ") + QString::fromLatin1(c.ivaVuota) + QStringLiteral(" as v") + filtro);
            EXPECT_TRUE(codice.IsNull() || codice.toString().isEmpty()) << codice.toString().toStdString();
        }
    }
}

// A file in the encoding its declaration names, accented letters in a line description.
TEST_F(Linee, CodificaDichiarataDalFile)
{
    // The column's 1,000 characters, each beyond 16 bits: counted as the database counts them.
    static const QByteArray mille = QByteArray("\xF0\x9F\x98\x80").repeated(1000);
    // The texts are raw bytes so that they reach the file unchanged. The windows-1252 entry uses
    // bytes from 0x80 to 0x9F, which ISO-8859-1 assigns to control characters, so treating the two
    // encodings as one would fail. The last entry points into mille, which must outlive the array.
    struct {
        const char* codifica;
        const char* descrizione;  // bytes in that encoding
        const char* attesa;       // UTF-8
    } casi[] = {
        {"UTF-8", "Perch\xc3\xa9 \xc3\xa8 gi\xc3\xa0 cos\xc3\xac", "Perch\xc3\xa9 \xc3\xa8 gi\xc3\xa0 cos\xc3\xac"},
        {"ISO-8859-1", "Perch\xe9 \xe8 gi\xe0 cos\xec", "Perch\xc3\xa9 \xc3\xa8 gi\xc3\xa0 cos\xc3\xac"},
        {"windows-1252", "Caff\xe8 \x80 5 \x96 \x93ok\x94",
         "Caff\xc3\xa8 \xe2\x82\xac 5 \xe2\x80\x93 \xe2\x80\x9cok\xe2\x80\x9d"},
        {"UTF-8", mille.constData(), mille.constData()},
    };
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codifica);
        QByteArray testo = provarighe::testoFile(provaimport::fixtureImport(QStringLiteral("righe_linee.xml"))).toUtf8();
        // Only the declaration and one description change. The remaining bytes are still UTF-8 and
        // read the same in all three encodings only as long as that part of the fixture is plain
        // ASCII.
        testo.replace("encoding=\"UTF-8\"", QByteArray("encoding=\"") + c.codifica + "\"");
        // Guards the replacement below: if the fixture text changed, the original description
        // would be loaded and the failure would look like an encoding error.
        ASSERT_EQ(testo.count("Consegna del 2 maggio"), 1);
        testo.replace("Consegna del 2 maggio", c.descrizione);
        const auto e = amb.carica(amb.scrivi(QStringLiteral("codifica%1.xml").arg(++n), testo));
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(amb.valore(QStringLiteral("Select Descrizione as v from FatXmlDett Where XmlRigDet = 2 And XmlNumRif = ")
                             + QString::number(e.numRif))
                      .toString(),
                  QString::fromUtf8(c.attesa));
    }
}

// An unexpected element inside a line is an error, not a warning: unlike an unreadable amount, it
// stops the whole document.
TEST_F(Linee, ElementoDiRigaSenzaColonnaFaFallireIlCaricamento)
{
    QByteArray testo = provarighe::testoFile(provaimport::fixtureImport(QStringLiteral("righe_linee.xml"))).toUtf8();
    // A document element must never choose a column the program derives.
    testo.replace("<Descrizione>Trasporto</Descrizione>", "<Descrizione>Trasporto</Descrizione><Iva>XX</Iva>");
    const auto e = amb.carica(amb.scrivi(QStringLiteral("forgiata.xml"), testo));
    EXPECT_FALSE(e.risultato);
    // The message has to name the element, so that the refusal is known to come from Iva and not
    // from some other failure.
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("Elemento Iva non previsto"))) << e.messaggio.toStdString();
    // The load is all or nothing: nothing may remain from elements read before the refused one.
    EXPECT_EQ(amb.righeTotali(), 0);
}

// ---- the published examples with one body ----

class EsempiPubblicati : public ::testing::TestWithParam<const char*> {
protected:
    // No lookup rows are seeded for these tests, so they check counts and amounts and leave the
    // codes alone.
    AmbienteProva amb;
};

// Adds up the amounts an XPath finds below the root, giving the expected figure independently of
// the database. Every node found must hold a readable amount, because the result of parseXml is
// used without a test. With no nodes the sum stays at its starting value.
vb::Currency somma(const xml::XmlNode& radice, const QString& xpath)
{
    vb::Currency totale;
    for (const xml::XmlNode& n : radice.selectNodes(xpath))
        totale += *vb::Currency::parseXml(n.text());
    return totale;
}

// Loads a published example and compares the tables with the document itself, read a second time
// through the XML classes, so no expected figures are written into the test.
TEST_P(EsempiPubblicati, RigheRiepilogoERateComeNelDocumento)
{
    const provaimport::EsempiPubblicati esempi = provaimport::esempiPubblicati();
    RICHIEDI_ESEMPI_PUBBLICATI(esempi);
    const QString origine = esempi.file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFile::exists(origine)) << origine.toStdString();
    // The load works on a copy in the test's own folder, which leaves the published file
    // untouched.
    const QString file = amb.cartella.file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFile::copy(origine, file));

    const auto e = amb.carica(file);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();

    xml::XmlDocument doc = xml::XmlDocument::create();
    // Reads the same copy that was loaded, so the file must still be in place after the load.
    ASSERT_TRUE(doc.load(file));
    const xml::XmlNode radice = doc.documentElement();
    const QString corpo = QStringLiteral("FatturaElettronicaBody/");
    const int linee = radice.selectNodes(corpo + QStringLiteral("DatiBeniServizi/DettaglioLinee")).length();
    const int riepiloghi = radice.selectNodes(corpo + QStringLiteral("DatiBeniServizi/DatiRiepilogo")).length();
    const int rate = radice.selectNodes(corpo + QStringLiteral("DatiPagamento/DettaglioPagamento")).length();
    // A path that matched nothing would give 0 on both sides and let the comparisons pass, so at
    // least one line is required.
    ASSERT_GT(linee, 0);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett")), linee);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlIva")), riepiloghi);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlPag")), rate);

    // SQL returns Null for a sum over no rows. It is turned into a plain Currency value here so
    // that an example without instalments matches what somma gives for no nodes.
    auto totale = [&](const char* colonna, const char* tabella) {
        const vb::Variant v = amb.valore(QStringLiteral("Select sum(") + QString::fromLatin1(colonna)
                                         + QStringLiteral(") as v from ") + QString::fromLatin1(tabella));
        return v.IsNull() ? vb::Currency() : v.toCurrency();
    };
    EXPECT_EQ(totale("PrezzoTotale", "FatXmlDett"),
              somma(radice, corpo + QStringLiteral("DatiBeniServizi/DettaglioLinee/PrezzoTotale")));
    EXPECT_EQ(totale("ImponibileImporto", "FatXmlIva"),
              somma(radice, corpo + QStringLiteral("DatiBeniServizi/DatiRiepilogo/ImponibileImporto")));
    EXPECT_EQ(totale("Imposta", "FatXmlIva"),
              somma(radice, corpo + QStringLiteral("DatiBeniServizi/DatiRiepilogo/Imposta")));
    EXPECT_EQ(totale("ImportoPagamento", "FatXmlPag"),
              somma(radice, corpo + QStringLiteral("DatiPagamento/DettaglioPagamento/ImportoPagamento")));
    // The totals above would not notice two instalments that changed places, so each amount is
    // also compared by position. Nodes count from 0 and NumCond from 1, hence i + 1.
    const auto importi = radice.selectNodes(corpo + QStringLiteral("DatiPagamento/DettaglioPagamento/ImportoPagamento"));
    for (int i = 0; i < importi.length(); ++i)
        EXPECT_EQ(amb.valore(QStringLiteral("Select ImportoPagamento as v from FatXmlPag Where NumCond = ")
                             + QString::number(i + 1))
                      .toCurrency(),
                  *vb::Currency::parseXml(importi.item(i).text()))
            << i;
}

// Each name gives one run with its own amb, and serves both to find the published file and to name
// the copy. A new entry needs a single body, because the instalment check relies on one continuous
// numbering.
INSTANTIATE_TEST_SUITE_P(Esempi, EsempiPubblicati,
                         ::testing::Values("IT01234567890_FPA01.xml", "IT01234567890_FPA02.xml",
                                           "IT01234567890_FPR01.xml", "IT01234567890_FPR02.xml"));

} // namespace
