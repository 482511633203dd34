/*
 * Passes small DatiGenerali fragments to the reader and checks what they leave in a pending header
 * row, in the message text and in the pension-fund account held by the context. Most tests build
 * the XML with generali, wrap it with blocco, call LeggiDatiGenerali and then read columns back
 * through colonna or verifica. The withholding tests share a seeded Spese table, and cassa() shows
 * which expense was picked from it. CercaContoCassaPrev and the vehicle reader are also called
 * directly. In expected values "Null" stands for a column with no value, while an empty string is
 * a value that was written empty.
 */
#include "import/testata/Supporto.h"

#include "import/DatiGeneraliXml.h"
#include "import/TrasportoVeicoli.h"

using provatestata::TestataInSospeso;

namespace {

// Messages are built with the line break in front of each line, not after it, so an expected
// message is CrLf followed by the text.
const QString CrLf = QStringLiteral("\r\n");

// The second argument lands after DatiGeneraliDocumento but still inside DatiGenerali, which is
// where sibling blocks such as DatiTrasporto or FatturaPrincipale go. Left empty, it gives a
// fragment with the document block alone.
QString generali(const QString& documento, const QString& altro = {})
{
    return QStringLiteral("<DatiGenerali><DatiGeneraliDocumento>") + documento
        + QStringLiteral("</DatiGeneraliDocumento>") + altro + QStringLiteral("</DatiGenerali>");
}

// ---- DatiGeneraliDocumento: one child, one column ----

struct CasoDocumento {
    const char* xml;      // children of DatiGeneraliDocumento
    const char* colonna;
    // Written the way colonna renders the column: amounts with four decimals, dates as yyyy-mm-dd,
    // "Null" for no value.
    const char* atteso;
    const char* riga;     // message line added, "" for none
};

class DatiDocumento : public TestataInSospeso, public ::testing::WithParamInterface<CasoDocumento> {};

TEST_P(DatiDocumento, ScriveLaColonna)
{
    const CasoDocumento c = GetParam();
    // The XML is only the children of the document block, so a case can leave out everything it
    // does not test.
    DatiGeneraliXml::LeggiDatiGenerali(ctx, blocco(generali(QString::fromUtf8(c.xml))));
    EXPECT_EQ(colonna(QString::fromLatin1(c.colonna)), QString::fromUtf8(c.atteso));
    const QString riga = QString::fromUtf8(c.riga);
    // The whole message is compared, not searched, so a case with an empty riga also proves that
    // reading its element added no warning.
    EXPECT_EQ(ctx.Messaggio, riga.isEmpty() ? QString() : CrLf + riga);
}

// An amount that cannot be read, such as "cento", leaves its column Null and adds one message line
// instead of stopping the read. BolloVirtuale has two destinations: inside DatiBollo it goes to
// DGD_DB_BolloVirtuale, directly under the document to DGD_BolloVirtuale. Repeated Causale
// elements are joined with a separator even when another element stands between them, so A,
// Numero, B still gives both texts in one column.
INSTANTIATE_TEST_SUITE_P(
    Colonne, DatiDocumento,
    ::testing::Values(
        CasoDocumento{"<TipoDocumento>TD04</TipoDocumento>", "DGD_TipoDocumento", "TD04", ""},
        CasoDocumento{"<Divisa>USD</Divisa>", "DGD_Divisa", "USD", ""},
        // The invoice date is the one the load read, not the element again.
        CasoDocumento{"<Data>2099-01-01</Data>", "DGD_Data", "2024-03-15", ""},
        CasoDocumento{"<Numero>FT 12/2024</Numero>", "DGD_Numero", "FT 12/2024", ""},
        CasoDocumento{"<ImportoTotaleDocumento>1234.56</ImportoTotaleDocumento>", "DGD_ImportoTotaleDocumento",
                      "1234.5600", ""},
        CasoDocumento{"<ImportoTotaleDocumento>-100.00</ImportoTotaleDocumento>", "DGD_ImportoTotaleDocumento",
                      "-100.0000", ""},
        CasoDocumento{"<ImportoTotaleDocumento>cento</ImportoTotaleDocumento>", "DGD_ImportoTotaleDocumento", "Null",
                      "Tag DGD_ImportoTotaleDocumento con valore di tipo valuta non valida"},
        CasoDocumento{"<Arrotondamento>-0.01</Arrotondamento>", "DGD_Arrotondamento", "-0.0100", ""},
        CasoDocumento{"<DatiBollo><BolloVirtuale>SI</BolloVirtuale><ImportoBollo>2.00</ImportoBollo></DatiBollo>",
                      "DGD_DB_ImportoBollo", "2.0000", ""},
        CasoDocumento{"<DatiBollo><BolloVirtuale>SI</BolloVirtuale></DatiBollo>", "DGD_DB_BolloVirtuale", "SI", ""},
        CasoDocumento{"<BolloVirtuale>SI</BolloVirtuale>", "DGD_BolloVirtuale", "SI", ""},
        CasoDocumento{"<Art73>SI</Art73>", "DGD_Art73", "SI", ""},
        CasoDocumento{"<Causale>Sola</Causale>", "DGD_Causale", "Sola", ""},
        CasoDocumento{"<Causale>A</Causale><Numero>1</Numero><Causale>B</Causale>", "DGD_Causale",
                      "A\u00A7\u00E7\u00E9^?B", ""},
        CasoDocumento{"<Numero>1</Numero>", "DGD_Causale", "Null", ""}));

// Here the children arrive together, to show that they do not disturb one another. The sign of a
// credit note's total is kept, -244.00 becoming -244.0000, and a rounding of 0.00 is stored as
// 0.0000 rather than left Null.
TEST_F(TestataInSospeso, NotaDiCreditoConTotaleNegativo)
{
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<TipoDocumento>TD04</TipoDocumento><Divisa>EUR</Divisa>"
                                            "<Data>2024-03-15</Data><Numero>NC/7</Numero>"
                                            "<ImportoTotaleDocumento>-244.00</ImportoTotaleDocumento>"
                                            "<Arrotondamento>0.00</Arrotondamento>"))));
    provatestata::Colonna attese[] = {
        {"DGD_TipoDocumento", "TD04"},       {"DGD_Divisa", "EUR"},
        {"DGD_Data", "2024-03-15"},          {"DGD_Numero", "NC/7"},
        {"DGD_ImportoTotaleDocumento", "-244.0000"}, {"DGD_Arrotondamento", "0.0000"},
    };
    // The column name is added to the failure text because every check in the loop reports the
    // same source line.
    for (const auto& c : attese)
        EXPECT_EQ(colonna(QString::fromLatin1(c.nome)), QString::fromUtf8(c.atteso)) << c.nome;
}

// ---- withholding tax and cassa previdenziale ----

class Ritenute : public TestataInSospeso {
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called here, and
        // before the inserts that use its environment.
        TestataInSospeso::SetUp();
        // Each row has its own Conto, so the account found tells which expense was chosen. N1 is a
        // decoy: it mentions enasarco and has Percentuale 0, but CassaPrev is 'N', so no search
        // may return it. C4 has a real percent sign in its description for the wildcard cases, and
        // C3 carries the text RT04.
        for (const char* riga : {
                 "('C1', 'Cassa geometri', 'S', 4, '60', '10', '0001')",
                 "('C2', 'Contributo ENASARCO', 'S', 8.5, '60', '10', '0002')",
                 "('C3', 'Cassa per ritenute RT04', 'S', 2, '60', '10', '0003')",
                 "('C4', 'Quota 0% fissa', 'S', 0, '60', '10', '0004')",
                 "('N1', 'Spesa enasarco non di cassa', 'N', 0, '70', '10', '0009')",
             })
            amb.esegui(QStringLiteral("Insert into Spese (Spesa, Descrizione, CassaPrev, Percentuale, Gruppo, Mastro, Conto) "
                                      "values ")
                       + QString::fromUtf8(riga));
    }

    // Gives "--" when no search has filled the three parts, which is how the tests recognise that
    // no account was set.
    QString cassa() const
    {
        return ctx.GruppoCassaPrev + QLatin1Char('-') + ctx.MastroCassaPrev + QLatin1Char('-') + ctx.ContoCassaPrev;
    }
};

TEST_F(Ritenute, IlPrimoBloccoRestaInTestataGliAltriVannoAltrove)
{
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral(
                 "<DatiRitenuta><TipoRitenuta>RT02</TipoRitenuta><ImportoRitenuta>20.00</ImportoRitenuta>"
                 "<AliquotaRitenuta>20.00</AliquotaRitenuta><CausalePagamento>A</CausalePagamento></DatiRitenuta>"
                 "<DatiRitenuta><TipoRitenuta>RT04</TipoRitenuta><ImportoRitenuta>5.00</ImportoRitenuta>"
                 "<AliquotaRitenuta>1.00</AliquotaRitenuta><CausalePagamento>B</CausalePagamento></DatiRitenuta>"))));
    verifica({{"DGD_DR_TipoRitenuta", "RT02"},
              {"DGD_DR_ImportoRitenuta", "20.0000"},
              {"DGD_DR_AliquotaRitenuta", "20.0000"},
              {"DGD_DR_CausalePagamento", "A"}});
    // RT02 looks for no pension fund, but the second block, stored apart, still does by its own type.
    EXPECT_EQ(cassa(), QStringLiteral("60-10-0003"));
    // The header has one set of withholding columns, so the second block gets a row of its own in
    // FatXmlDatiGen, found under XmlNumEle 1.
    EXPECT_EQ(amb.valore(QStringLiteral("Select DGD_DR_TipoRitenuta as v from FatXmlDatiGen "
                                        "Where XMLIdent = 'DatiRitenuta' And XmlNumEle = 1")).toString(),
              QStringLiteral("RT04"));
}

// A first block without TipoRitenuta is still the first: the next one must not overwrite it.
TEST_F(Ritenute, PrimoBloccoSenzaTipoNonVieneSovrascritto)
{
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral(
                 "<DatiRitenuta><ImportoRitenuta>10.00</ImportoRitenuta><AliquotaRitenuta>4.00</AliquotaRitenuta>"
                 "</DatiRitenuta>"
                 "<DatiRitenuta><TipoRitenuta>RT01</TipoRitenuta><ImportoRitenuta>30.00</ImportoRitenuta>"
                 "</DatiRitenuta>"))));
    // The 4.00 rate of the first block does not steer the search: a match on 4 per cent would have
    // given C1, 60-10-0001, not the account expected below.
    verifica({{"DGD_DR_TipoRitenuta", "Null"}, {"DGD_DR_ImportoRitenuta", "10.0000"},
              {"DGD_DR_AliquotaRitenuta", "4.0000"}});
    // Without a type the expense is the one whose Percentuale is 0.
    EXPECT_EQ(cassa(), QStringLiteral("60-10-0004"));
}

TEST_F(Ritenute, IlPrimoBloccoDiUnSecondoDatiGeneraliNonSostituisceQuelloInTestata)
{
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<DatiRitenuta><TipoRitenuta>RT01</TipoRitenuta></DatiRitenuta>"))));
    // Same context and same header row as the call before. This block is the first of its own
    // DatiGenerali, so being first there is not enough to claim the header columns: RT01 must
    // survive.
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<DatiRitenuta><TipoRitenuta>RT02</TipoRitenuta></DatiRitenuta>"))));
    verifica({{"DGD_DR_TipoRitenuta", "RT01"}});
}

struct CasoCassa {
    const char* tipo;  // TipoRitenuta of the first block
    const char* atteso;
};

class CassaDaRitenuta : public Ritenute, public ::testing::WithParamInterface<CasoCassa> {};

TEST_P(CassaDaRitenuta, CercaLaSpesaDellaCassa)
{
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<DatiRitenuta><TipoRitenuta>") + QString::fromLatin1(GetParam().tipo)
                             + QStringLiteral("</TipoRitenuta></DatiRitenuta>"))));
    // RT04 is found through the description of C3, the one seeded row that contains that text.
    EXPECT_EQ(cassa(), QString::fromLatin1(GetParam().atteso));
}

INSTANTIATE_TEST_SUITE_P(Tipi, CassaDaRitenuta,
                         ::testing::Values(CasoCassa{"RT04", "60-10-0003"},
                                           // No expense names RT03: any pension-fund expense, first by code.
                                           CasoCassa{"RT03", "60-10-0001"},
                                           // Workers' and companies' withholdings look for no cassa.
                                           CasoCassa{"RT01", "--"}, CasoCassa{"RT02", "--"}));

struct CasoConto {
    const char* testo;
    // As the cases use it with an empty testo: -1 looks for Enasarco, 0 goes by the rate in
    // importo, and 3 takes any pension fund.
    int modo;
    // Compared with Percentuale when testo is empty and modo is 0; the cases that search by text
    // or by another mode leave it at 0.
    int importo;
    const char* atteso;
};

class ContoCassaPrev : public Ritenute, public ::testing::WithParamInterface<CasoConto> {};

TEST_P(ContoCassaPrev, PrimaSpesaCheSoddisfaLaCondizione)
{
    const CasoConto c = GetParam();
    // The arguments go in the reverse of the order of the case's fields: rate, mode, text.
    DatiGeneraliXml::CercaContoCassaPrev(ctx, vb::Currency(c.importo), std::int16_t(c.modo), QString::fromUtf8(c.testo));
    EXPECT_EQ(cassa(), QString::fromLatin1(c.atteso));
}

// The "%" cases show that the text is matched literally. Taken as a wildcard, "%" would match
// every description and give the first code, 60-10-0001; as a plain character it occurs only in
// C4, hence 60-10-0004. The quote in "l'ente" must likewise reach the search as data, where it
// matches nothing and falls back.
INSTANTIATE_TEST_SUITE_P(
    Condizioni, ContoCassaPrev,
    ::testing::Values(CasoConto{"RT04", 0, 0, "60-10-0003"},
                      CasoConto{"rt04", 0, 0, "60-10-0003"},   // letter case does not count
                      CasoConto{"Cassa", -1, 0, "60-10-0001"},  // the text wins over the mode
                      CasoConto{"", -1, 0, "60-10-0002"},       // Enasarco, pension funds only
                      CasoConto{"", 0, 4, "60-10-0001"},
                      CasoConto{"", 0, 7, "60-10-0001"},       // no 7 %: any pension fund
                      CasoConto{"", 3, 0, "60-10-0001"},        // any pension fund, first by code
                      // The document's own wildcards are plain characters.
                      CasoConto{"0%", 0, 0, "60-10-0004"},
                      CasoConto{"%", 0, 0, "60-10-0004"},
                      // Matching nothing, they fall back to any pension fund.
                      CasoConto{"_", 0, 0, "60-10-0001"},
                      CasoConto{"Cassa_geometri", 0, 0, "60-10-0001"},
                      CasoConto{"l'ente", 0, 0, "60-10-0001"}));

TEST_F(Ritenute, IlPrimoContoTrovatoRestaPerTuttoIlDocumento)
{
    // The order of the two calls matters. Enasarco sets 60-10-0002 first; the 4 per cent search
    // would give 60-10-0001 on a fresh context, but must not replace an account already found.
    DatiGeneraliXml::CercaContoCassaPrev(ctx, vb::Currency(), -1, QString());
    DatiGeneraliXml::CercaContoCassaPrev(ctx, vb::Currency(4), 0, QString());
    EXPECT_EQ(cassa(), QStringLiteral("60-10-0002"));
}

// ---- blocks that are not stored, transport and vehicles ----

TEST_F(TestataInSospeso, FatturaPrincipaleEBlocchiIgnotiNonScrivonoNulla)
{
    // The 9 inside FatturaPrincipale must not replace the document's own number 5, and a block
    // with an unknown name is passed over without a warning.
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<Numero>5</Numero>"),
                             QStringLiteral("<FatturaPrincipale><NumeroFatturaPrincipale>9</NumeroFatturaPrincipale>"
                                            "</FatturaPrincipale><BloccoFuturo><X>1</X></BloccoFuturo>"))));
    verifica({{"DGD_Numero", "5"}});
    EXPECT_TRUE(ctx.Messaggio.isEmpty());
}

TEST_F(TestataInSospeso, TrasportoDataOraSoloDataEImporti)
{
    // Starts from an empty message, so the comparison at the end sees just what the transport
    // block adds.
    ctx.Messaggio.clear();
    DatiGeneraliXml::LeggiDatiGenerali(
        ctx, blocco(generali(QStringLiteral("<Numero>5</Numero>"),
                             QStringLiteral(
                                 "<DatiTrasporto><DatiAnagraficiVettore>"
                                 "<IdFiscaleIVA><IdPaese>IT</IdPaese></IdFiscaleIVA>"
                                 "<CodiceFiscale>VTT</CodiceFiscale>"
                                 "<Anagrafica><Denominazione>Vettore</Denominazione></Anagrafica>"
                                 "<NumeroLicenzaGuida>L1</NumeroLicenzaGuida></DatiAnagraficiVettore>"
                                 "<MezzoTrasporto>Camion</MezzoTrasporto><CausaleTrasporto>Vendita</CausaleTrasporto>"
                                 "<NumeroColli>10</NumeroColli><Descrizione>Casse</Descrizione>"
                                 "<UnitaMisuraPeso>KG</UnitaMisuraPeso><PesoLordo>12.50</PesoLordo>"
                                 "<DataOraRitiro>2024-03-14T08:30:00</DataOraRitiro>"
                                 "<DataInizioTrasporto>domani</DataInizioTrasporto><TipoResa>DAP</TipoResa>"
                                 "<IndirizzoResa><Indirizzo>Via Dora</Indirizzo><CAP>10152</CAP></IndirizzoResa>"
                                 "<DataOraConsegna>2024-03-15T16:46:12.000+02:00</DataOraConsegna>"
                                 "</DatiTrasporto>"))));
    // Missing children are recorded in two ways. Inside IdFiscaleIVA and Anagrafica, once the
    // parent is present, an absent child is written as an empty string; elsewhere, as with
    // PesoNetto or IR_Comune, the column stays Null. Date-times keep the date as written and drop
    // the time and offset, so 2024-03-15T16:46:12.000+02:00 gives 2024-03-15. "domani" is no date:
    // Null, plus the message checked below.
    verifica({
        {"DGD_DT_DAV_IdFiscaleIVA_IdPaese", "IT"},
        {"DGD_DT_DAV_IdFiscaleIVA_IdCodice", ""},
        {"DGD_DT_DAV_CodiceFiscale", "VTT"},
        {"DGD_DT_DAV_Anagrafica_Denominazione", "Vettore"},
        {"DGD_DT_DAV_Anagrafica_Nome", ""},
        {"DGD_DT_DAV_Anagrafica_CodEORI", ""},
        {"DGD_DT_DAV_NumeroLicenzaGuida", "L1"},
        {"DGD_DT_MezzoTrasporto", "Camion"},
        {"DGD_DT_CausaleTrasporto", "Vendita"},
        {"DGD_DT_NumeroColli", "10.0000"},
        {"DGD_DT_Descrizione", "Casse"},
        {"DGD_DT_UnitaMisuraPeso", "KG"},
        {"DGD_DT_PesoLordo", "12.5000"},
        {"DGD_DT_PesoNetto", "Null"},
        {"DGD_DT_DataOraRitiro", "2024-03-14"},
        {"DGD_DT_DataInizioTrasporto", "Null"},
        {"DGD_DT_TipoResa", "DAP"},
        {"DGD_DT_IR_Indirizzo", "Via Dora"},
        {"DGD_DT_IR_CAP", "10152"},
        {"DGD_DT_IR_Comune", "Null"},
        {"DGD_DT_DataOraConsegna", "2024-03-15"},
    });
    EXPECT_EQ(ctx.Messaggio, CrLf + QStringLiteral("Tag DGD_DT_DataInizioTrasporto con data non valida"));
}

TEST_F(TestataInSospeso, Veicoli)
{
    // Vehicles have a reader of their own, called here without LeggiDatiGenerali. TotalePercorso
    // is kept as text, so 1500 stays "1500" and gains no decimals.
    TrasportoVeicoli::LeggiDatiVeicoli(
        ctx, blocco(QStringLiteral("<DatiVeicoli><Data>2024-02-01</Data><TotalePercorso>1500</TotalePercorso>"
                                   "</DatiVeicoli>")));
    verifica({{"DV_Data", "2024-02-01"}, {"DV_TotalePercorso", "1500"}});
}

} // namespace
