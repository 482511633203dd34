/*
 * Loads whole invoice files through the import and checks the header rows it saves in FatXmlTest.
 * Each test copies its XML into the environment, runs the load and then queries the row by file
 * name, so the name given to the copy is the key for every later check. Fixtures are compared with
 * fixed values, while the published examples are compared with a separate reading of the same XML.
 * Rows that the lookups need, such as Causali and Monete, have to be inserted before the load.
 */
#include "import/testata/Supporto.h"
#include "import/supporto/EsempiPubblicati.h"

#include "common/TestoXml.h"

#include <QDir>
#include <QFileInfo>

using provaimport::AmbienteProva;
using provatestata::descrivi;

namespace {

// GoogleTest builds a new object for each test, so each one gets its own environment and no rows
// are left over from another. Files loaded within one test do share the database.
class Documenti : public ::testing::Test {
protected:
    // Runs before every test, so that each can be run alone or in any order.
    void SetUp() override { TabelleAvvio::InitTipiDatiGen(); }

    // The header column of the document loaded from `nomeFile`.
    QString colonna(const QString& nomeFile, const QString& nome)
    {
        // Both strings go into the SQL as they are: nome must be a column name, and nomeFile must
        // be the bare file name without folder or quotes. descrivi turns the value into the text
        // the expectations use, "Null" included.
        return descrivi(amb.valore(QStringLiteral("Select ") + nome + QStringLiteral(" as v from FatXmlTest Where NomeFile = '")
                                   + nomeFile + QStringLiteral("'")));
    }

    provaimport::Esito carica(const QString& fixture)
    {
        // The copy keeps the fixture's name, which is why tests can pass the same string to
        // colonna afterwards.
        const provaimport::Esito e = amb.carica(amb.copia(fixture, fixture));
        // A failed load is reported with its message but does not end the test; the outcome is
        // still returned for the caller's own checks on partitaIva or messaggio.
        EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
        return e;
    }

    AmbienteProva amb;
};

TEST_F(Documenti, OrdinarioESemplificatoRiempionoLeStesseColonneDelCedente)
{
    const QString ordinaria = QStringLiteral("testata_ordinaria.xml");
    const QString semplificata = QStringLiteral("testata_semplificata.xml");
    // Both loads are done before any column is read, so the checks below also show that the second
    // document did not alter the first one's row.
    EXPECT_EQ(carica(ordinaria).partitaIva, QStringLiteral("01234567890"));
    EXPECT_EQ(carica(semplificata).partitaIva, QStringLiteral("01234567890"));

    // The two formats lay these data out differently in the XML, yet have to end in the same
    // columns with the same values. The ampersand in the name also shows that the XML entity has
    // been decoded.
    const provatestata::Colonna comuni[] = {
        {"CP_DA_IdFiscaleIVA_IdPaese", "IT"},
        {"CP_DA_IdFiscaleIVA_IdCodice", "01234567890"},
        {"CP_DA_CodiceFiscale", "01234567890"},
        {"CP_DA_Anagrafica_Denominazione", "Officine Rossi & Figli Srl"},
        {"CP_DA_RegimeFiscale", "RF01"},
        {"CP_Sede_Indirizzo", "Via Roma"},
        {"CP_Sede_NumeroCivico", "12"},
        {"CP_Sede_CAP", "20100"},
        {"CP_Sede_Comune", "Milano"},
        {"CP_Sede_Provincia", "MI"},
        {"CP_Sede_Nazione", "IT"},
        {"CC_DA_IdFiscaleIVA_IdCodice", "09876543210"},
        {"CC_DA_CodiceFiscale", "09876543210"},
        {"CC_Sede_Comune", "Torino"},
        {"CC_Sede_NumeroCivico", "2"},
    };
    for (const auto& c : comuni) {
        const QString nome = QString::fromLatin1(c.nome);
        EXPECT_EQ(colonna(ordinaria, nome), QString::fromUtf8(c.atteso)) << c.nome;
        EXPECT_EQ(colonna(semplificata, nome), QString::fromUtf8(c.atteso)) << c.nome;
    }
    // For the simplified invoice the supplier's tax representative goes into a single column:
    // country IT, code 55566677788 and name are joined with no separator.
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CP_RappresentanteFiscale")),
              QStringLiteral("IT55566677788Rappresentante Srl"));
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CC_DA_Anagrafica_Nome")), QStringLiteral("Carla"));
    // A customer with a first name has an empty Denominazione, not a Null one: QString() equals an
    // empty string, whereas a missing value would read "Null".
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CC_DA_Anagrafica_Denominazione")), QString());
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CC_SO_Indirizzo")), QStringLiteral("Via Dora"));
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CC_RF_IdFiscaleIVA_IdPaese")), QStringLiteral("FR"));
    EXPECT_EQ(colonna(semplificata, QStringLiteral("CC_RF_Denominazione")), QStringLiteral("Representant SA"));
    // This is the column of a BolloVirtuale outside DatiBollo; the ordinary fixture fills
    // DGD_DB_BolloVirtuale instead.
    EXPECT_EQ(colonna(semplificata, QStringLiteral("DGD_BolloVirtuale")), QStringLiteral("SI"));
}

TEST_F(Documenti, TestataOrdinariaCompleta)
{
    const QString file = QStringLiteral("testata_ordinaria.xml");
    // An empty message means that the complete fixture loads without a single warning, so a new
    // warning on valid data makes this fail.
    EXPECT_EQ(carica(file).messaggio, QString());
    // Causale and Moneta are expected Null because this test inserts no rows in Causali or Monete;
    // the next test loads the same file with them in place. GruppoCassaPrev is Null because a
    // withholding of type RT01 starts no search for a pension fund. As in the fragment tests, ""
    // marks a child missing from a block that is present, and "Null" a column never filled.
    const provatestata::Colonna attese[] = {
        {"DT_IdTrasmittente_IdPaese", "IT"},
        {"DT_IdTrasmittente_IdCodice", "11122233344"},
        {"DT_ProgressivoInvio", "00042"},
        {"DT_FormatoTrasmissione", "FPR12"},
        {"DT_CodiceDestinatario", "0000000"},
        {"DT_ContattiTrasmittente_Email", "invii@esempio.it"},
        {"DT_ContattiTrasmittente_Telefono", ""},
        {"DT_PECDestinatario", "ditta@pec.esempio.it"},
        {"CP_DA_AlboProfessionale", "Ingegneri"},
        {"CP_DA_DataIscrizioneAlbo", "2001-02-03"},
        {"CP_DA_Anagrafica_Nome", ""},
        {"CP_REA_Ufficio", "MI"},
        {"CP_REA_NumeroREA", "123456"},
        {"CP_REA_CapitaleSociale", "250.0000"},
        {"CP_REA_SocioUnico", "SM"},
        {"CP_REA_StatoLiquidazione", "LN"},
        {"CP_Contatti_Email", "info@rossi.example"},
        {"CP_Contatti_Telefono", "Null"},
        {"CP_RiferimentoAmministrazione", "AMM-7"},
        {"CP_SO_Comune", "Null"},
        {"RF_DA_IdFiscaleIVA_IdCodice", "55566677788"},
        {"RF_DA_Anagrafica_Nome", "Mario"},
        {"RF_DA_Anagrafica_Cognome", "Bianchi"},
        {"RF_DA_Anagrafica_Denominazione", ""},
        {"CC_DA_Anagrafica_Denominazione", "Cliente Prova Spa"},
        {"CC_DA_Anagrafica_Nome", ""},
        {"TISE_DA_IdFiscaleIVA_IdCodice", "99988877766"},
        {"TISE_DA_Anagrafica_Denominazione", "Intermediario Srl"},
        {"SoggettoEmittente", "TZ"},
        {"DGD_TipoDocumento", "TD01"},
        {"DGD_Divisa", "EUR"},
        {"DGD_Data", "2024-03-15"},
        {"DGD_Numero", "123/A"},
        {"PreDoc", "A"},
        {"DGD_DR_TipoRitenuta", "RT01"},
        {"DGD_DR_ImportoRitenuta", "20.0000"},
        {"DGD_DR_AliquotaRitenuta", "20.0000"},
        {"DGD_DR_CausalePagamento", "A"},
        {"DGD_DB_BolloVirtuale", "SI"},
        {"DGD_DB_ImportoBollo", "2.0000"},
        {"DGD_ImportoTotaleDocumento", "1220.5000"},
        {"DGD_Arrotondamento", "-0.0100"},
        {"DGD_Causale", "Prima riga\u00A7\u00E7\u00E9^?Seconda riga"},
        {"DGD_Art73", "SI"},
        {"DGD_DT_DAV_IdFiscaleIVA_IdPaese", "IT"},
        {"DGD_DT_DAV_IdFiscaleIVA_IdCodice", ""},
        {"DGD_DT_DAV_Anagrafica_Denominazione", "Trasporti Veloci"},
        {"DGD_DT_DAV_NumeroLicenzaGuida", "AB123"},
        {"DGD_DT_MezzoTrasporto", "Furgone"},
        {"DGD_DT_NumeroColli", "10.0000"},
        {"DGD_DT_PesoLordo", "12.5000"},
        {"DGD_DT_PesoNetto", "Null"},
        {"DGD_DT_DataOraRitiro", "2024-03-14"},
        {"DGD_DT_DataInizioTrasporto", "2024-03-14"},
        {"DGD_DT_IR_Indirizzo", "Via Dora"},
        {"DGD_DT_IR_CAP", "Null"},
        {"DGD_DT_DataOraConsegna", "2024-03-15"},
        {"DV_Data", "2024-02-01"},
        {"DV_TotalePercorso", "1500"},
        {"GruppoCassaPrev", "Null"},
        {"Causale", "Null"},
        {"Moneta", "Null"},
    };
    for (const auto& c : attese)
        EXPECT_EQ(colonna(file, QString::fromLatin1(c.nome)), QString::fromUtf8(c.atteso)) << c.nome;
}

TEST_F(Documenti, CausaleEMonetaDopoIlCorpo)
{
    // Inserted before the files are loaded, since the lookups run during the load and a row added
    // later would leave the columns Null. TD01 is the one document type given a causale, which is
    // what makes the simplified invoice fall back to it.
    amb.esegui(QStringLiteral("Insert into Causali (Causale, TipoReg, FATipoDoc, RevCharge, Prefisso, FA_TD_Prior) "
                              "values ('ACQ', 'A', 'TD01', 'N', 'PA', 0)"));
    amb.esegui(QStringLiteral("Insert into Monete (Moneta, Descrizione, Iso) values ('EU', 'Euro', 'EUR')"));
    const QString ordinaria = QStringLiteral("testata_ordinaria.xml");
    const QString semplificata = QStringLiteral("testata_semplificata.xml");
    carica(ordinaria);
    carica(semplificata);
    EXPECT_EQ(colonna(ordinaria, QStringLiteral("Causale")), QStringLiteral("ACQ"));
    EXPECT_EQ(colonna(ordinaria, QStringLiteral("PreProt")), QStringLiteral("PA"));
    EXPECT_EQ(colonna(ordinaria, QStringLiteral("Moneta")), QStringLiteral("EU"));
    // No causale for TD07: the simplified invoice is matched as TD01.
    EXPECT_EQ(colonna(semplificata, QStringLiteral("Causale")), QStringLiteral("ACQ"));
    // The currency is looked up by Iso code, EUR giving the internal code EU, in the same way for
    // both formats.
    EXPECT_EQ(colonna(semplificata, QStringLiteral("Moneta")), QStringLiteral("EU"));
}

// The examples the tax authority publishes with the standard, those with a single body: the
// header holds what the XML holds.
class Campioni : public Documenti, public ::testing::WithParamInterface<const char*> {};

TEST_P(Campioni, TestataUgualeAllXml)
{
    const provaimport::EsempiPubblicati esempi = provaimport::esempiPubblicati();
    RICHIEDI_ESEMPI_PUBBLICATI(esempi);
    const QString origine = esempi.file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFileInfo::exists(origine)) << origine.toStdString();
    // The published name is kept for the copy too, because it is the key used to read the row
    // back.
    const QString nome = QString::fromLatin1(GetParam());
    const QString file = amb.cartella.file(nome);
    ASSERT_TRUE(QFile::copy(origine, file));
    const provaimport::Esito e = amb.carica(file);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();

    // The original is parsed a second time, apart from the load, so the expected values come from
    // the document and need no table of constants for each example.
    xml::XmlDocument doc = xml::XmlDocument::create();
    ASSERT_TRUE(doc.load(origine));
    // The found flag decides, not the text: an absent element gives "Null", as colonna does for a
    // column without a value, while an element present but empty gives an empty string.
    auto testo = [&](const QString& percorso) {
        bool trovato = false;
        const xml::XmlNode n = TestoXml::TrovaNodoXml(doc, percorso, 0, -1, 0, trovato);
        return trovato ? n.text() : QStringLiteral("Null");
    };
    // Brings an amount to the column's four decimals, so that 5.00 in the XML compares equal to
    // 5.0000. "Null" is returned before parsing, since it is not a number.
    auto importo = [&](const QString& percorso) {
        const QString t = testo(percorso);
        return t == QLatin1String("Null") ? t : QString::number(vb::Currency::parseXml(t)->toDouble(), 'f', 4);
    };
    const QString cp = QStringLiteral("FatturaElettronicaHeader/CedentePrestatore/");
    const QString dgd = QStringLiteral("FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/");
    // Everything but the total is compared as plain text. That works for DGD_Data as well, because
    // the column is rendered in the same yyyy-mm-dd form as the XML date.
    const std::pair<QString, QString> attese[] = {
        {QStringLiteral("DT_ProgressivoInvio"), testo(QStringLiteral("FatturaElettronicaHeader/DatiTrasmissione/ProgressivoInvio"))},
        {QStringLiteral("CP_DA_Anagrafica_Denominazione"), testo(cp + QStringLiteral("DatiAnagrafici/Anagrafica/Denominazione"))},
        {QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice"), testo(cp + QStringLiteral("DatiAnagrafici/IdFiscaleIVA/IdCodice"))},
        {QStringLiteral("CP_DA_RegimeFiscale"), testo(cp + QStringLiteral("DatiAnagrafici/RegimeFiscale"))},
        {QStringLiteral("CP_Sede_Comune"), testo(cp + QStringLiteral("Sede/Comune"))},
        {QStringLiteral("CC_DA_Anagrafica_Denominazione"),
         testo(QStringLiteral("FatturaElettronicaHeader/CessionarioCommittente/DatiAnagrafici/Anagrafica/Denominazione"))},
        {QStringLiteral("DGD_TipoDocumento"), testo(dgd + QStringLiteral("TipoDocumento"))},
        {QStringLiteral("DGD_Divisa"), testo(dgd + QStringLiteral("Divisa"))},
        {QStringLiteral("DGD_Data"), testo(dgd + QStringLiteral("Data"))},
        {QStringLiteral("DGD_Numero"), testo(dgd + QStringLiteral("Numero"))},
        {QStringLiteral("DGD_ImportoTotaleDocumento"), importo(dgd + QStringLiteral("ImportoTotaleDocumento"))},
    };
    // The VAT number handed back to the caller is checked apart from the column, as it comes from
    // the load's result and not from the saved row.
    EXPECT_EQ(e.partitaIva, testo(cp + QStringLiteral("DatiAnagrafici/IdFiscaleIVA/IdCodice")));
    for (const auto& [nomeColonna, atteso] : attese)
        EXPECT_EQ(colonna(nome, nomeColonna), atteso) << nomeColonna.toStdString();
    EXPECT_FALSE(colonna(nome, QStringLiteral("DGD_Causale")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Esempi, Campioni,
                         ::testing::Values("IT01234567890_FPA01.xml", "IT01234567890_FPA02.xml",
                                           "IT01234567890_FPR01.xml", "IT01234567890_FPR02.xml"));

} // namespace
