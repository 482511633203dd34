// Other-data rows: the fourteen kinds, their numbering, conversions, the cassa previdenziale
// entry and the document-level Assosoftware codes.

#include "import/righe/ProvaRighe.h"

#include "import/DatiGenXml.h"
#include "import/IvaXml.h"

#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Blocchi;

namespace {

// Messages collected in the context begin with this line break, so an expected text has to carry
// it in front to compare equal.
const QString CrLf = QStringLiteral("\r\n");

// Fixture for writing one block of other data and reading the stored row back. The test framework
// builds a new instance for each test, so the counters, the collected message and the accounts
// found start afresh and do not leak between tests.
class AltriDati : public ::testing::Test {
protected:
    AltriDati() : b(amb) {}

    // Writes one block as the given kind. A rigDet of 0 attaches it to the document, another value
    // to that detail line. The two code outputs are local and dropped, so a test that checks them
    // has to call ScriviDatiGen itself.
    void scrivi(const QString& testo, std::int16_t tipo, std::int32_t rigDet = 0)
    {
        QString codiceTipo;
        QString codiceValore;
        DatiGenXml::ScriviDatiGen(b.ctx, b.xml(testo), tipo, rigDet, codiceTipo, codiceValore, false);
    }

    // Reads one column of the row with this identifier, line and progressive number. The names go
    // into the SQL text unescaped, so pass plain identifiers without quotes.
    vb::Variant colonna(const QString& ident, int rigDet, int numEle, const QString& nome)
    {
        return amb.valore(QStringLiteral("Select ") + nome + QStringLiteral(" as v from FatXmlDatiGen Where XMLIdent = '")
                          + ident + QStringLiteral("' And XmlRigDet = ") + QString::number(rigDet)
                          + QStringLiteral(" And XmlNumEle = ") + QString::number(numEle));
    }

    // Must stay declared before b: members are initialised in declaration order, and b is built
    // from amb.
    AmbienteProva amb;
    Blocchi b;
};

// One case of the parameterised test. The pointers refer to string literals, which live as long as
// the program, so copying a case is cheap and leaves nothing to free.
struct CasoTipo {
    std::int16_t tipo;
    const char* blocco;   // the block's element name
    const char* figlio;   // a text child
    const char* colonna;  // where it lands
};

// Joins the database fixture with the case parameter, so scrivi and colonna work inside TEST_P.
class TipiDatiGen : public AltriDati, public ::testing::WithParamInterface<CasoTipo> {};

TEST_P(TipiDatiGen, IdentificativoPrefissoENumerazione)
{
    const CasoTipo c = GetParam();
    const std::int32_t rigDet = c.tipo >= 10 && c.tipo <= 12 ? 5 : 0;
    const QString blocco = QString::fromLatin1(c.blocco);
    const QString figlio = QString::fromLatin1(c.figlio);
    // Writes the same block twice with the text 1 and then 2, so kind 6 starts with a DatiDDT
    // whose NumeroDDT is 1. Digits are used because some target columns, such as the SAL phase,
    // accept numbers and turn other text into NULL.
    for (int volta = 1; volta <= 2; ++volta)
        scrivi(QStringLiteral("<") + blocco + QStringLiteral("><") + figlio + QStringLiteral(">") + QString::number(volta)
                   + QStringLiteral("</") + figlio + QStringLiteral("></") + blocco + QStringLiteral(">"),
               c.tipo, rigDet);
    // The stored identifier comes from the kind, not from the element name: kinds 8 and 11 both
    // read a ScontoMaggiorazione element but are kept under different identifiers.
    const QString ident = TabelleAvvio::TipoDatiGen(c.tipo);
    EXPECT_EQ(colonna(ident, rigDet, 1, QString::fromLatin1(c.colonna)).toString(), QStringLiteral("1"));
    EXPECT_EQ(colonna(ident, rigDet, 2, QString::fromLatin1(c.colonna)).toString(), QStringLiteral("2"));
    // The counter is indexed by kind and holds the last number given, here 2 after two blocks. The
    // row count that follows shows that no extra row was written under some other key.
    EXPECT_EQ(b.ctx.NumEleDatiGen[std::size_t(c.tipo)], 2);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen")), 2);
}

// Kinds 0 to 13, one case each. Similar names need care here: kinds 3 and 13 share the column
// prefix DGD_DR_, while kinds 8 and 11 share the element and differ in the column prefix.
INSTANTIATE_TEST_SUITE_P(
    Quattordici, TipiDatiGen,
    ::testing::Values(CasoTipo{0, "DatiOrdineAcquisto", "IdDocumento", "DGD_DOA_IdDocumento"},
                      CasoTipo{1, "DatiContratto", "IdDocumento", "DGD_DCT_IdDocumento"},
                      CasoTipo{2, "DatiConvenzione", "CodiceCUP", "DGD_DCO_CodiceCUP"},
                      CasoTipo{3, "DatiRicezione", "CodiceCIG", "DGD_DR_CodiceCIG"},
                      CasoTipo{4, "DatiFattureCollegate", "NumItem", "DGD_DFC_NumItem"},
                      CasoTipo{5, "DatiSAL", "RiferimentoFase", "DGD_DS_RiferimentoFase"},
                      CasoTipo{6, "DatiDDT", "NumeroDDT", "DGD_DDT_NumeroDDT"},
                      CasoTipo{7, "DatiCassaPrevidenziale", "TipoCassa", "DGD_DCP_TipoCassa"},
                      CasoTipo{8, "ScontoMaggiorazione", "Tipo", "DGD_SM_Tipo"},
                      CasoTipo{9, "Allegati", "NomeAttachment", "ALL_NomeAttachment"},
                      CasoTipo{10, "CodiceArticolo", "CodiceValore", "CA_CodiceValore"},
                      CasoTipo{11, "ScontoMaggiorazione", "Tipo", "ART_SM_Tipo"},
                      CasoTipo{12, "AltriDatiGestionali", "RiferimentoTesto", "ADG_RiferimentoTesto"},
                      CasoTipo{13, "DatiRitenuta", "TipoRitenuta", "DGD_DR_TipoRitenuta"}));

TEST_F(AltriDati, FaseDiSalNonNumericaNullaSenzaMessaggio)
{
    // Both blocks are stored, as numbers 1 and 2. The phase "terza" becomes NULL in the second
    // row, and the message stays empty, unlike the case of an amount that cannot be read.
    scrivi(QStringLiteral("<DatiSAL><RiferimentoFase>3</RiferimentoFase></DatiSAL>"), 5);
    scrivi(QStringLiteral("<DatiSAL><RiferimentoFase>terza</RiferimentoFase></DatiSAL>"), 5);
    EXPECT_EQ(colonna(QStringLiteral("DatiSAL"), 0, 1, QStringLiteral("DGD_DS_RiferimentoFase")).toLong(), 3);
    EXPECT_TRUE(colonna(QStringLiteral("DatiSAL"), 0, 2, QStringLiteral("DGD_DS_RiferimentoFase")).IsNull());
    EXPECT_TRUE(b.ctx.Messaggio.isEmpty());
}

TEST_F(AltriDati, ImportoNonValidoNulloConMessaggio)
{
    // "quattro" cannot be read as an amount, while ImponibileCassa is missing altogether. Both
    // columns end up NULL, but just the unreadable one is reported: the message is compared whole,
    // so a report for the missing tag would break the test.
    scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC22</TipoCassa><AlCassa>4.00</AlCassa>"
                          "<ImportoContributoCassa>quattro</ImportoContributoCassa><AliquotaIVA>22.00</AliquotaIVA>"
                          "</DatiCassaPrevidenziale>"),
           DatiGenXml::TipoCassaPrevidenziale);
    EXPECT_EQ(b.ctx.Messaggio,
              CrLf + QStringLiteral("Tag DGD_DCP_ImportoContributoCassa con valore di tipo valuta non valida"));
    const QString ident = QStringLiteral("DatiCassaPrevidenziale");
    EXPECT_TRUE(colonna(ident, 0, 1, QStringLiteral("DGD_DCP_ImportoContributoCassa")).IsNull());
    EXPECT_TRUE(colonna(ident, 0, 1, QStringLiteral("DGD_DCP_ImponibileCassa")).IsNull());
    // One bad amount does not discard the block: the other values of the same row are still
    // converted and stored.
    EXPECT_EQ(colonna(ident, 0, 1, QStringLiteral("DGD_DCP_AlCassa")).toCurrency(), vb::Currency(4));
    EXPECT_EQ(colonna(ident, 0, 1, QStringLiteral("DGD_DCP_AliquotaIVA")).toCurrency(), vb::Currency(22));
}

TEST_F(AltriDati, CassaConCoppiaPredefinitaESenzaNaturaDellaRigaPrecedente)
{
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, FENatura, FA_Iva_Prior) VALUES ('ES', 0, 'N4', 0)"));
    amb.esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota, FA_Iva_Prior) VALUES ('22', 22, 0)"));
    // Code and natura of pair 2 have to be in place before LeggiIvaDefault, which looks the code
    // up in the VAT table and completes the pair.
    b.ctx.IvaDef[2] = QStringLiteral("ES");
    b.ctx.NaturaDef[2] = QStringLiteral("N4");
    IvaXml::LeggiIvaDefault(b.ctx, b.ctx.IvaDef[2], 2);
    // What a line before left in the line fields must not reach the cassa's search.
    b.ctx.NaturaRiga = QStringLiteral("N4");
    b.ctx.NumIvaDoppia = 7;

    // Rate 22 without natura has to find code 22 in the table. With the leftover N4 in the search,
    // it would no longer be a plain 22 percent entry, and the leftover 7 would show up in the
    // recorded combination.
    scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC01</TipoCassa><AliquotaIVA>22.00</AliquotaIVA>"
                          "</DatiCassaPrevidenziale>"),
           DatiGenXml::TipoCassaPrevidenziale);
    // Rate 0 with N4 matches default pair 2, so this entry takes ES from the pair.
    scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC02</TipoCassa><AliquotaIVA>0.00</AliquotaIVA>"
                          "<Natura>N4</Natura></DatiCassaPrevidenziale>"),
           DatiGenXml::TipoCassaPrevidenziale);

    const QString ident = QStringLiteral("DatiCassaPrevidenziale");
    EXPECT_EQ(colonna(ident, 0, 1, QStringLiteral("Iva")).toString(), QStringLiteral("22"));
    EXPECT_EQ(colonna(ident, 0, 2, QStringLiteral("Iva")).toString(), QStringLiteral("ES"));
    EXPECT_EQ(colonna(ident, 0, 2, QStringLiteral("DGD_DCP_Natura")).toString(), QStringLiteral("N4"));
    const auto& comb = b.ctx.CombinazioniIva;
    // Combinations are counted from 1, so two entries give a size of 3.
    ASSERT_EQ(comb.size(), 3);
    // An entry resolved through the table keeps the rate as the document wrote it, "22.00", not a
    // reformatted number.
    EXPECT_EQ(comb[1][CombAliquota], QStringLiteral("22.00"));
    EXPECT_EQ(comb[1][CombNatura], QString());
    EXPECT_EQ(comb[1][CombNumIvaDoppia], QStringLiteral("0"));
    EXPECT_EQ(comb[1][CombCodice], QStringLiteral("22"));
    EXPECT_EQ(comb[1][CombStato], QStringLiteral("N"));
    // From the default pair: its rate and natura as the VAT table gives them.
    EXPECT_EQ(comb[2][CombAliquota], vb::Currency().toString());
    EXPECT_EQ(comb[2][CombNatura], QStringLiteral("N4"));
    // The combination keeps the code marked with its pair number, while the Iva column of the
    // stored row holds the bare ES.
    EXPECT_EQ(comb[2][CombCodice], IvaXml::CodiceCoppia(2, QStringLiteral("ES")));
}

TEST_F(AltriDati, ContoDellaCassaPrevidenzialeEDelleRitenute)
{
    // Two candidate expenses: C4 can be recognised by its 4 percent, RT by the withholding type
    // named in its description.
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('C4', 'Cassa ingegneri', 'S', 4, '64', '01', '0004')"));
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('RT', 'Contributo RT02 gestione separata', 'S', 0, '64', '02', '0002')"));
    // A withholding also sets the account. RT02 occurs in the description of expense RT, which
    // leads to account 0002.
    scrivi(QStringLiteral("<DatiRitenuta><TipoRitenuta>RT02</TipoRitenuta><ImportoRitenuta>10.00</ImportoRitenuta>"
                          "<AliquotaRitenuta>20.00</AliquotaRitenuta><CausalePagamento>A</CausalePagamento></DatiRitenuta>"),
           DatiGenXml::TipoDatiRitenuta);
    EXPECT_EQ(b.ctx.ContoCassaPrev, QStringLiteral("0002"));  // a second withholding of type RT02 still searches
    EXPECT_EQ(colonna(QStringLiteral("DatiRitenuta"), 0, 1, QStringLiteral("DGD_DR_ImportoRitenuta")).toCurrency(),
              vb::Currency(10));

    // At 4 percent this entry would lead to C4 and account 0004, but an account is already set.
    scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC04</TipoCassa><AlCassa>4.00</AlCassa>"
                          "<AliquotaIVA>22.00</AliquotaIVA></DatiCassaPrevidenziale>"),
           DatiGenXml::TipoCassaPrevidenziale);
    EXPECT_EQ(b.ctx.ContoCassaPrev, QStringLiteral("0002"));  // the first account found stays

    // Emptying the account parts makes the next block search again. Without this the same block
    // would leave 0002 in place, as it just did.
    b.ctx.GruppoCassaPrev.clear();
    b.ctx.MastroCassaPrev.clear();
    b.ctx.ContoCassaPrev.clear();
    scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC04</TipoCassa><AlCassa>4.00</AlCassa>"
                          "<AliquotaIVA>22.00</AliquotaIVA></DatiCassaPrevidenziale>"),
           DatiGenXml::TipoCassaPrevidenziale);
    EXPECT_EQ(b.ctx.GruppoCassaPrev, QStringLiteral("64"));
    EXPECT_EQ(b.ctx.ContoCassaPrev, QStringLiteral("0004"));  // by its percentage
}

// A rate no expense carries still finds the pension-fund expense, never no account at all.
TEST_F(AltriDati, CassaDiAliquotaSenzaSpesaPrendeQualunqueSpesaDiCassa)
{
    // A trap for rate 0.00: this expense has percentage 0 and is inserted first, but it is not
    // marked as a pension fund, so it must not be chosen.
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('AA', 'Trasporti', 'N', 0, '60', '01', '0001')"));
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('CP', 'Cassa previdenza', 'S', 4, '60', '02', '0001')"));
    // 0.00 and 8.50 match no pension-fund expense and fall back to CP; 4.00 matches CP by its
    // percentage. The account is emptied at each turn because one already found would stay and
    // hide a failed search.
    for (const char* aliquota : {"0.00", "8.50", "4.00"}) {
        b.ctx.GruppoCassaPrev.clear();
        b.ctx.MastroCassaPrev.clear();
        b.ctx.ContoCassaPrev.clear();
        scrivi(QStringLiteral("<DatiCassaPrevidenziale><TipoCassa>TC04</TipoCassa><AlCassa>%1</AlCassa>"
                              "<AliquotaIVA>22.00</AliquotaIVA></DatiCassaPrevidenziale>")
                   .arg(QLatin1String(aliquota)),
               DatiGenXml::TipoCassaPrevidenziale);
        // Joining the three parts checks them in one comparison, so an account mixed from two
        // expenses fails as well. The rate is printed to tell which turn failed.
        EXPECT_EQ(b.ctx.GruppoCassaPrev + u'-' + b.ctx.MastroCassaPrev + u'-' + b.ctx.ContoCassaPrev,
                  QStringLiteral("60-02-0001"))
            << aliquota;
    }
}

TEST_F(AltriDati, CassaEnasarcoDaiDatiGestionali)
{
    // A1 is a pension-fund expense too, inserted first and first by code, so taking just the first
    // one found would give account 0001 and fail.
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('A1', 'Altra cassa', 'S', 2, '64', '01', '0001')"));
    amb.esegui(QStringLiteral("INSERT INTO Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                              "VALUES ('EN', 'Contributo ENASARCO', 'S', 8, '64', '03', '0003')"));
    // The fund type stands between the hash signs: "Cassa#TC07#" gives TC07, the ENASARCO fund,
    // and the expense is then recognised by its description. This block carries no rate to search
    // by.
    scrivi(QStringLiteral("<AltriDatiGestionali><TipoDato>CASSA-PREV</TipoDato><RiferimentoTesto>Cassa#TC07#"
                          "</RiferimentoTesto></AltriDatiGestionali>"),
           DatiGenXml::TipoAltriDatiGestionali, 1);
    EXPECT_EQ(b.ctx.ContoCassaPrev, QStringLiteral("0003"));
}

TEST_F(AltriDati, TipoPagamentoAssosoftwarePerRata)
{
    // The data type is recognised in any letter case and the payment code is taken from between
    // the hash signs. RiferimentoNumero 2.00 names the instalment, so MP05 goes to index 2 and
    // also becomes the document's payment type.
    scrivi(QStringLiteral("<AltriDatiGestionali><TipoDato>aswtipopag</TipoDato><RiferimentoTesto>Bonifico#MP05#"
                          "</RiferimentoTesto><RiferimentoNumero>2.00</RiferimentoNumero></AltriDatiGestionali>"),
           DatiGenXml::TipoAltriDatiGestionali, 1);
    EXPECT_EQ(b.ctx.AFETipPagDoc, QStringLiteral("MP05"));
    // The list grows until index 2 exists, which makes three places. The ones skipped stay empty.
    ASSERT_EQ(b.ctx.AFETipPagRate.size(), 3);
    EXPECT_EQ(b.ctx.AFETipPagRate[2], QStringLiteral("MP05"));
    EXPECT_EQ(b.ctx.AFETipPagRate[1], QString());

    // A later block replaces the document's payment type, but changes just its own instalment:
    // MP12 goes to index 1 and index 2 keeps MP05.
    scrivi(QStringLiteral("<AltriDatiGestionali><TipoDato>AswTipoPag</TipoDato><RiferimentoTesto>Riba#MP12#"
                          "</RiferimentoTesto><RiferimentoNumero>1</RiferimentoNumero></AltriDatiGestionali>"),
           DatiGenXml::TipoAltriDatiGestionali, 2);
    EXPECT_EQ(b.ctx.AFETipPagDoc, QStringLiteral("MP12"));
    ASSERT_EQ(b.ctx.AFETipPagRate.size(), 3);  // kept, not shrunk
    EXPECT_EQ(b.ctx.AFETipPagRate[1], QStringLiteral("MP12"));
    EXPECT_EQ(b.ctx.AFETipPagRate[2], QStringLiteral("MP05"));
    // Outside the line reader the counter of the kind goes on.
    EXPECT_EQ(colonna(QStringLiteral("AltriDatiGestionali"), 2, 2, QStringLiteral("ADG_RiferimentoNumero")).toCurrency(),
              vb::Currency(1));
}

TEST_F(AltriDati, ScontiDelDocumentoEDellaRigaSonoTipiDiversi)
{
    const QString sconto = QStringLiteral(
        "<ScontoMaggiorazione><Tipo>MG</Tipo><Percentuale>3.00</Percentuale><Importo>1.50</Importo></ScontoMaggiorazione>");
    scrivi(sconto, 8);
    scrivi(sconto, DatiGenXml::TipoScontoArticolo, 4);
    // A currency is held as an integer scaled by 10000, so 1.50 has the raw value 15000.
    EXPECT_EQ(colonna(QStringLiteral("ScontoMaggiorazione"), 0, 1, QStringLiteral("DGD_SM_Importo")).toCurrency(),
              vb::Currency::fromRaw(15000));
    EXPECT_EQ(colonna(QStringLiteral("ART_ScontoMaggiorazione"), 4, 1, QStringLiteral("ART_SM_Percentuale")).toCurrency(),
              vb::Currency(3));
    // The row of the line leaves the document's discount columns NULL; a value here would mean
    // that the two kinds had been mixed.
    EXPECT_TRUE(colonna(QStringLiteral("ART_ScontoMaggiorazione"), 4, 1, QStringLiteral("DGD_SM_Importo")).IsNull());
}

TEST_F(AltriDati, CodiceArticoloRestituisceTipoEValore)
{
    // Both outputs start with a recognisable text, to tell a value left untouched from one that
    // was emptied.
    QString codiceTipo = QStringLiteral("prima");
    QString codiceValore = QStringLiteral("prima");
    DatiGenXml::ScriviDatiGen(b.ctx, b.xml(QStringLiteral("<CodiceArticolo><CodiceValore>X9</CodiceValore></CodiceArticolo>")),
                              DatiGenXml::TipoCodiceArticolo, 1, codiceTipo, codiceValore, false);
    EXPECT_EQ(codiceTipo, QStringLiteral("prima"));  // the block has none: left as it was
    EXPECT_EQ(codiceValore, QStringLiteral("X9"));
}

TEST_F(AltriDati, ElementoSconosciutoFaFallire)
{
    // A child element with no place in the block raises an error instead of being skipped, even
    // when a valid child comes before it.
    EXPECT_THROW(scrivi(QStringLiteral("<DatiDDT><NumeroDDT>1</NumeroDDT><Inventato>x</Inventato></DatiDDT>"), 6),
                 vb::ErroreVb);
    // Iva is a real column of the table, but not an element of this block. A matching column name
    // is therefore not enough for a child to be accepted.
    EXPECT_THROW(scrivi(QStringLiteral("<DatiDDT><Iva>22</Iva></DatiDDT>"), 6), vb::ErroreVb);
}

} // namespace
