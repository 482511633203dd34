/*
 * Checks how single invoice elements become column values of a pending header or detail row, and
 * which elements are refused. The fixture loads a crafted document and starts a new record on each
 * recordset; a test takes nodes from that document, or from a small one of its own, and hands them
 * to the LetturaBlocchi functions. Values are then read back from the still pending record through
 * AccessoXml. Refusals arrive as vb::ErroreVb and are compared by number and description, while an
 * invalid currency text is reported in ctx.Messaggio instead.
 */
#include "import/supporto/AmbienteProva.h"

#include "import/LetturaBlocchi.h"
#include "import/TabelleFatXml.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"

#include <gtest/gtest.h>

using provaimport::AmbienteProva;
using TabelleFatXml::Tabella;

namespace {

// A header row and a line row pending on recordsets opened as the load opens them, and the
// crafted document of the fixtures.
class Lettura : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against an unloaded
        // document.
        ASSERT_TRUE(doc.load(provaimport::fixtureImport(QStringLiteral("elementi_forgiati.xml"))));
        ctx.RsTest = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                  TabelleFatXml::SelezioneVuota(Tabella::Test));
        ctx.RsDett = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                  TabelleFatXml::SelezioneVuota(Tabella::Dett));
        // The writes under test need a new record to land in, so this follows the opening of both
        // recordsets.
        ctx.AccessoXml.NuovoRecord(ctx.RsTest);
        ctx.AccessoXml.NuovoRecord(ctx.RsDett);
    }

    void TearDown() override
    {
        ctx.AccessoXml.ChiudiRecordset(ctx.RsTest);
        ctx.AccessoXml.ChiudiRecordset(ctx.RsDett);
    }

    // Searches the whole document in document order; indice counts from 0, so 1 means the second
    // element of that name.
    xml::XmlNode primo(const QString& nome, int indice = 0)
    {
        return doc.getElementsByTagName(nome).item(indice);
    }

    // The error a write raises, 0 when it raises none.
    template <class F>
    long errore(F scrittura, QString* descrizione = nullptr)
    {
        // An exception other than vb::ErroreVb is not caught here and fails the test. When nothing
        // is raised, descrizione keeps its earlier content.
        try {
            scrittura();
        } catch (const vb::ErroreVb& e) {
            if (descrizione)
                *descrizione = e.descrizione();
            return e.numero();
        }
        return 0;
    }

    AmbienteProva amb;
    // Refers into amb, so it must stay declared after it: members are initialised in declaration
    // order.
    ContestoCaricamento& ctx = amb.contesto;
    xml::XmlDocument doc;
};

TEST_F(Lettura, FigliElementoSaltaCommentiIstruzioniETesto)
{
    xml::XmlDocument d;
    // The two elements are mixed with a comment, a processing instruction, plain text and a CDATA
    // section. Due is empty and still expected: being an element is enough.
    ASSERT_TRUE(d.loadXML(QStringLiteral("<B><!-- c --><?pi x?><Uno>1</Uno>testo<Due/><![CDATA[z]]></B>")));
    QStringList nomi;
    for (const xml::XmlNode& n : LetturaBlocchi::FigliElemento(d.documentElement()))
        nomi << n.nodeName();
    EXPECT_EQ(nomi, (QStringList{QStringLiteral("Uno"), QStringLiteral("Due")}));
}

TEST_F(Lettura, UnElementoNonPuoScegliereChiaviOColonneRicavate)
{
    QStringList scritti;
    QString descrizione;
    long numero = 0;
    // Each child's own name serves as the column name. The loop stops at the first refusal, so
    // scritti holds what was accepted before it, while numero and descrizione belong to the
    // refused child: here the third, XmlNumRif, after NumeroLinea and Descrizione.
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(primo(QStringLiteral("DettaglioLinee")))) {
        numero = errore([&] { LetturaBlocchi::ScriviTesto(ctx, Tabella::Dett, figlio, figlio.nodeName()); }, &descrizione);
        if (numero != 0)
            break;
        scritti << figlio.nodeName();
    }
    EXPECT_EQ(scritti, (QStringList{QStringLiteral("NumeroLinea"), QStringLiteral("Descrizione")}));
    EXPECT_EQ(numero, db::errore::ElementoNonTrovato);
    EXPECT_TRUE(descrizione.contains(QStringLiteral("XmlNumRif"))) << descrizione.toStdString();
    EXPECT_TRUE(descrizione.contains(QStringLiteral("FatXmlDett"))) << descrizione.toStdString();

    const xml::XmlNode articolo = primo(QStringLiteral("Articolo"));
    EXPECT_EQ(errore([&] { LetturaBlocchi::ScriviTesto(ctx, Tabella::Dett, articolo, articolo.nodeName()); }),
              db::errore::ElementoNonTrovato);
    // The refusal ignores letter case: xmlanno and XMLNUMRIF are stopped just like XmlRigDet.
    for (const char* chiave : {"xmlanno", "XMLNUMRIF", "XmlRigDet", "Iva", "TipoRiga"})
        EXPECT_EQ(errore([&] {
                      LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Dett, QString::fromLatin1(chiave), 1,
                                                             QString::fromLatin1(chiave));
                  }),
                  db::errore::ElementoNonTrovato)
            << chiave;
    // The header table has its own reserved names: control columns such as NomeFile besides the
    // key XmlNumRif.
    for (const char* controllo : {"NomeFile", "FEIDHub", "Contabilizzato", "Stampato", "XmlNumRif"})
        EXPECT_EQ(errore([&] {
                      LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Test, QString::fromLatin1(controllo),
                                                             QStringLiteral("x"), QString::fromLatin1(controllo));
                  }),
                  db::errore::ElementoNonTrovato)
            << controllo;
}

TEST_F(Lettura, CopiaDiGruppoScriveSoloIFigliPresenti)
{
    // The column name is the prefix followed by the child's name: CP_Contatti_ and Telefono give
    // CP_Contatti_Telefono.
    LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, primo(QStringLiteral("Contatti")), QStringLiteral("CP_Contatti_"));
    EXPECT_EQ(ctx.AccessoXml.LeggiCampo(ctx.RsTest, QStringLiteral("CP_Contatti_Telefono")).toString(),
              QStringLiteral("02123456"));
    EXPECT_EQ(ctx.AccessoXml.LeggiCampo(ctx.RsTest, QStringLiteral("CP_Contatti_Email")).toString(), QStringLiteral("a@b.it"));
    // A column with no matching child stays Null rather than becoming an empty string.
    EXPECT_TRUE(ctx.AccessoXml.ValoreCampo(ctx.RsTest, QStringLiteral("CP_Contatti_Fax")).IsNull());

    // A comment inside the group is no column; a child of an unexpected name is.
    QString descrizione;
    EXPECT_EQ(errore([&] { LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, primo(QStringLiteral("Sede")), QStringLiteral("CP_Sede_")); },
                     &descrizione),
              db::errore::ElementoNonTrovato);
    EXPECT_TRUE(descrizione.contains(QStringLiteral("XmlAnno"))) << descrizione.toStdString();
    // Indirizzo was copied before the refusal and is still in the pending record: CopiaGruppo does
    // not undo its earlier writes when it raises.
    EXPECT_EQ(ctx.AccessoXml.LeggiCampo(ctx.RsTest, QStringLiteral("CP_Sede_Indirizzo")).toString(), QStringLiteral("Via Roma 1"));
}

TEST_F(Lettura, LetturaFissaScriveSempreLaColonna)
{
    const xml::XmlNode id = primo(QStringLiteral("IdFiscaleIVA"));
    LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, id, QStringLiteral("IdPaese"), QStringLiteral("CP_DA_IdFiscaleIVA_IdPaese"));
    LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, id, QStringLiteral("IdCodice"), QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice"));
    EXPECT_EQ(ctx.AccessoXml.ValoreCampo(ctx.RsTest, QStringLiteral("CP_DA_IdFiscaleIVA_IdPaese")).toString(), QStringLiteral("IT"));
    const vb::Variant codice = ctx.AccessoXml.ValoreCampo(ctx.RsTest, QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice"));
    // An empty text alone would not prove a write, so Null is ruled out first: the column must
    // hold an empty string.
    EXPECT_FALSE(codice.IsNull());
    EXPECT_EQ(codice.toString(), QString());
}

TEST_F(Lettura, TestoPiuLungoDellaColonnaNominaLElemento)
{
    // Index 1 picks the second Descrizione of the document, the one longer than its column.
    const xml::XmlNode lunga = primo(QStringLiteral("Descrizione"), 1);
    QString descrizione;
    EXPECT_EQ(errore([&] { LetturaBlocchi::ScriviTesto(ctx, Tabella::Dett, lunga, QStringLiteral("Descrizione")); }, &descrizione),
              db::errore::CampoTroppoPiccolo);
    EXPECT_TRUE(descrizione.contains(QStringLiteral("elemento Descrizione"))) << descrizione.toStdString();
}

TEST_F(Lettura, LettureTipizzateScrivonoNullEAggiungonoLaRiga)
{
    xml::XmlDocument d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<R><CapitaleSociale>abc</CapitaleSociale><Data>2020-01-02</Data>"
                                         "<Quantita>2.50</Quantita><NumeroLinea>7</NumeroLinea></R>")));
    const auto figli = LetturaBlocchi::FigliElemento(d.documentElement());
    // Emptied first because the message is later compared whole, not searched for a part.
    ctx.Messaggio.clear();
    // The text abc is no currency: the call raises nothing, leaves the column Null and appends a
    // line, starting with CR LF, to ctx.Messaggio. The last argument is the tag name for messages,
    // separate from the column name.
    LetturaBlocchi::ScriviValuta(ctx, Tabella::Test, figli[0], QStringLiteral("CP_REA_CapitaleSociale"),
                                 QStringLiteral("CP_REA_CapitaleSociale"));
    LetturaBlocchi::ScriviData(ctx, Tabella::Test, figli[1], QStringLiteral("CP_DA_DataIscrizioneAlbo"),
                               QStringLiteral("CP_DA_DataIscrizioneAlbo"));
    LetturaBlocchi::ScriviValuta(ctx, Tabella::Dett, figli[2], QStringLiteral("Quantita"), QStringLiteral("Det_Quantita"));
    LetturaBlocchi::ScriviNumero(ctx, Tabella::Dett, figli[3], QStringLiteral("NumeroLinea"), QStringLiteral("Det_NumeroLinea"));

    EXPECT_TRUE(ctx.AccessoXml.ValoreCampo(ctx.RsTest, QStringLiteral("CP_REA_CapitaleSociale")).IsNull());
    EXPECT_EQ(ctx.Messaggio, QStringLiteral("\r\nTag CP_REA_CapitaleSociale con valore di tipo valuta non valida"));
    EXPECT_EQ(ctx.AccessoXml.ValoreCampo(ctx.RsTest, QStringLiteral("CP_DA_DataIscrizioneAlbo")).toDate(), vb::Date(2020, 1, 2));
    // Currency keeps four decimals as a scaled integer, so 2.50 is 2.50 x 10000 = 25000 raw.
    EXPECT_EQ(ctx.AccessoXml.ValoreCampo(ctx.RsDett, QStringLiteral("Quantita")).toCurrency(), vb::Currency::fromRaw(25000));
    EXPECT_EQ(ctx.AccessoXml.ValoreCampo(ctx.RsDett, QStringLiteral("NumeroLinea")).toLong(), 7);
}

} // namespace
