/*
 * Checks the text and XML helpers of TestoXml against fixed inputs and expected results. The
 * string helpers run over small tables or single calls, and the tables add the input to the
 * failure output. The XML readers share the LettoriXml fixture, which parses one small invoice
 * before each test. Readers that report through trovato reuse one variable from call to call, so a
 * check on it speaks of the latest call.
 */
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

using namespace TestoXml;

// Commas become the placeholder, dots become commas, then placeholders become dots: "1,234.50"
// goes through "1$%&234,50" to "1.234,50". Text that already has its decimal comma, such as
// "34,50", must come back unchanged. Dots alone are swapped even when they group thousands, so
// "1.000.000" gives "1,000,000".
TEST(TestoXml, SistemaSeparatori)
{
    const struct { const char* testo; const char* atteso; } casi[] = {
        {"12.50", "12,50"}, {"1,234.50", "1.234,50"}, {"1.234,50", "1.234,50"},
        {"1234", "1234"}, {"", ""}, {"34,50", "34,50"}, {"1.000.000", "1,000,000"},
        // The swap goes through the placeholder "$%&": one already in the text ends a thousands separator.
        {"1$%&000.5", "1.000,5"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(SistemaSeparatori(QString::fromUtf8(c.testo)), QString::fromUtf8(c.atteso)) << c.testo;
}

// The field is the text between the last two hashes: "x#1#2#3" gives "2", not "1". With fewer than
// two hashes, or nothing between them, the result is empty.
TEST(TestoXml, CampoTraCancelletti)
{
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("abc#def#")), "def");
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("a#b#c")), "b");
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("#abc")), "");
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("abc")), "");
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("##")), "");
    EXPECT_EQ(CampoTraCancelletti(QStringLiteral("x#1#2#3")), "2");
}

TEST(TestoXml, TogliEstensione)
{
    // With 0 the cut falls at the last dot, with -1 at the first one. A name without a dot comes
    // back whole in either direction.
    EXPECT_EQ(TogliEstensione(QStringLiteral("a.b.c"), 0), "a.b");
    EXPECT_EQ(TogliEstensione(QStringLiteral("a.b.c"), -1), "a");
    EXPECT_EQ(TogliEstensione(QStringLiteral("senza"), 0), "senza");
    EXPECT_EQ(TogliEstensione(QStringLiteral("senza"), 1), "senza");
}

// A number after the comma keeps that many leading characters, so "§PartIva,4§" gives "0123". A
// count beyond the length gives the whole value: the last check asks for 20 characters of an
// 11-character value.
TEST(TestoXml, SostituisciSegnaposto)
{
    const QString d = QStringLiteral("§");
    const QString piva = QStringLiteral("PartIva");
    const QString v = QStringLiteral("01234567890");
    const struct { const char* testo; const char* atteso; } casi[] = {
        {"IT§PartIva§_x", "IT01234567890_x"},
        {"§PartIva,4§-§partiva§", "0123-01234567890"},   // case-blind
        {"§PartIva,§x", "x"},                            // no count: nothing
        {"a §PartIva§ b§PartIva,4", "a 01234567890 b§PartIva,4"},  // no closing delimiter
        {"§PartIva,4§§PartIva,2§§PartIva,4§", "0123010123"},
        {"nessuno", "nessuno"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(SostituisciSegnaposto(QString::fromUtf8(c.testo), d, piva, v, 1, 1), QString::fromUtf8(c.atteso));
    }
    // A value that holds a placeholder is written once, not expanded again.
    EXPECT_EQ(SostituisciSegnaposto(QString::fromUtf8("§PartIva,20§"), d, piva, QString::fromUtf8("§PartIva,3§"), 1, 1),
              QString::fromUtf8("§PartIva,3§"));
}

// The date and time may be joined by "T" or a space. A one-digit fraction is dropped while a
// three-digit one is kept, and text that is not a date is only trimmed.
TEST(TestoXml, DataDaHub)
{
    const struct { const char* testo; const char* atteso; } casi[] = {
        {"2019-03-15", "15/03/2019"},
        {"2019-03-15T10:20:30", "15/03/2019 10:20:30"},
        {"2019-03-15T10:20:30.5", "15/03/2019 10:20:30"},
        {"2019-03-15T10:20:30.123", "15/03/2019 10:20:30.123"},
        {"2019-03-15 10:20:30", "15/03/2019 10:20:30"},
        {"  1234567 ", "1234567"},
        {"", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(DataDaHub(QString::fromUtf8(c.testo)), QString::fromUtf8(c.atteso)) << c.testo;
}

TEST(TestoXml, TogliDichiarazioneXml)
{
    EXPECT_EQ(TogliDichiarazioneXml(QStringLiteral("<?xml version=\"1.0\"?><a/>")), "<a/>");
    EXPECT_EQ(TogliDichiarazioneXml(QStringLiteral("<a/>")), "<a/>");
    // The cut ends at the first "?>", so a later one in the content survives.
    EXPECT_EQ(TogliDichiarazioneXml(QStringLiteral("<?xml?>x?>y")), "x?>y");
}

// The sample is built for the edge cases: two bodies to tell indexes apart, three detail lines,
// elements without children, text padded with spaces, and a prefixed root and attribute. Changing
// its order or spacing changes the expected values below.
class LettoriXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a document that did not load.
        ASSERT_TRUE(doc.loadXML(QStringLiteral(
            "<p:FatturaElettronica xmlns:p=\"urn:x\" versione=\"FPR12\">"
            "<FatturaElettronicaBody>"
            " <DatiGenerali><DatiGeneraliDocumento><Numero>1</Numero><Data>2024-01-02</Data>"
            "  <Vuoto/></DatiGeneraliDocumento></DatiGenerali>"
            " <DatiBeniServizi><DettaglioLinee><Descrizione> prima </Descrizione></DettaglioLinee>"
            "  <DettaglioLinee><Descrizione>seconda</Descrizione></DettaglioLinee>"
            "  <DettaglioLinee><Descrizione>terza</Descrizione></DettaglioLinee></DatiBeniServizi>"
            " <Allegati><NomeAttachment>  a.pdf </NomeAttachment>"
            "  <Attachment dt:dt=\"bin.base64\" xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">YQ==</Attachment></Allegati>"
            "</FatturaElettronicaBody>"
            "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><Numero>2</Numero>"
            "</DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody>"
            "<Intermedio></Intermedio>"
            "</p:FatturaElettronica>")));
    }
    xml::XmlDocument doc;
};

// The path is searched from anywhere in the document, and the index counts from 0. The tests below
// also fix the three ways a search can fail: a quiet not found, a raised error, or a trapped one.
TEST_F(LettoriXml, TrovaNodoXml)
{
    bool trovato = false;
    xml::XmlNode n = TrovaNodoXml(doc, QStringLiteral("FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/Numero"),
                                  0, 0, 0, trovato);
    EXPECT_TRUE(trovato);
    EXPECT_EQ(n.text(), "1");

    // The index picks the match of the first step only.
    n = TrovaNodoXml(doc, QStringLiteral("DettaglioLinee/Descrizione"), 2, 0, 0, trovato);
    EXPECT_TRUE(trovato);
    EXPECT_EQ(n.text(), "terza");
    // Numero is not a direct child of the body but lies two levels further down, so the last step
    // matches descendants too. Index 1 takes the second body, hence "2".
    n = TrovaNodoXml(doc, QStringLiteral("FatturaElettronicaBody/Numero"), 1, 0, 0, trovato);
    EXPECT_EQ(n.text(), "2");

    // An intermediate element without children ends the walk.
    n = TrovaNodoXml(doc, QStringLiteral("Intermedio/Numero"), 0, 0, 0, trovato);
    EXPECT_TRUE(n.isNull());
    EXPECT_FALSE(trovato);

    // A missing last step: no error, not found.
    n = TrovaNodoXml(doc, QStringLiteral("DatiGenerali/Mancante"), 0, 0, 0, trovato);
    EXPECT_TRUE(n.isNull());
    EXPECT_FALSE(trovato);

    // A missing intermediate step fails on use: raised, or trapped.
    EXPECT_THROW(TrovaNodoXml(doc, QStringLiteral("Mancante/Numero"), 0, 0, 0, trovato), vb::ErroreVb);
    // With -1 as the fourth argument the error is trapped, and the caller sees only a null node
    // and trovato false. The fifth argument, still 0 here, decides whether a message is shown.
    n = TrovaNodoXml(doc, QStringLiteral("Mancante/Numero"), 0, -1, 0, trovato);
    EXPECT_TRUE(n.isNull());
    EXPECT_FALSE(trovato);

    // Trapped and shown.
    testkit::RisposteModali risposte;
    QString testo;
    // The answer is queued before the call, because the message form is shown while TrovaNodoXml
    // is still running. The handler copies the text first and then presses the button.
    risposte.form([&](forms::Form& f) {
        testo = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        testkit::premiPulsante(QStringLiteral("ComEsegui"), 0)(f);
    });
    n = TrovaNodoXml(doc, QStringLiteral("Mancante/Numero"), 0, -1, -1, trovato);
    EXPECT_TRUE(n.isNull());
    // 91 is Visual Basic's error for using an object variable that is not set, here the node of
    // the missing step. Only the start is compared, so the wording after it is left free.
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Errore(91): "))) << testo.toStdString();
}

TEST_F(LettoriXml, LeggiValoreNodoXml)
{
    bool trovato = false;
    // Mode 0 joins the prefix and the value: "D:" and "2024-01-02" give "D:2024-01-02".
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("DatiGeneraliDocumento/Data"), QStringLiteral("?"),
                                 QStringLiteral("D:"), trovato, 0).toString(), "D:2024-01-02");
    EXPECT_TRUE(trovato);
    // The first child's value, untrimmed.
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("Descrizione"), {}, {}, trovato, 0).toString(), " prima ");
    // No children: the prefix alone in mode 0, and the empty text in mode 2.
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("Vuoto"), QStringLiteral("?"), QStringLiteral("P"), trovato, 0)
                  .toString(), "P");
    // An element without children still counts as found, which is how a caller tells it from a
    // missing one.
    EXPECT_TRUE(trovato);
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("Vuoto"), QStringLiteral("?"), {}, trovato, 2).toString(), "");
    // A mode the reader does not handle leaves the result Empty, not the default, although the
    // node was found.
    EXPECT_TRUE(LeggiValoreNodoXml(doc, QStringLiteral("Vuoto"), QStringLiteral("?"), {}, trovato, 7).IsEmpty());
    EXPECT_TRUE(trovato);
    // Missing: the default.
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("Mancante"), QStringLiteral("?"), {}, trovato, 0).toString(), "?");
    EXPECT_FALSE(trovato);
    // Intermedio exists but has no children, so the search stops there and the default comes back
    // without an error.
    EXPECT_EQ(LeggiValoreNodoXml(doc, QStringLiteral("Intermedio/X"), QStringLiteral("?"), {}, trovato, 0).toString(), "?");
    EXPECT_FALSE(trovato);
}

TEST_F(LettoriXml, LeggiAttributoXml)
{
    const xml::XmlNode radice = doc.documentElement();
    bool trovato = false;
    EXPECT_EQ(LeggiAttributoXml(radice, QStringLiteral("versione"), QStringLiteral("?"), QStringLiteral("v"),
                                trovato, 0).toString(), "vFPR12");
    EXPECT_TRUE(trovato);
    // Attribute names are case-sensitive: "Versione" does not match "versione".
    EXPECT_EQ(LeggiAttributoXml(radice, QStringLiteral("Versione"), QStringLiteral("?"), {}, trovato, 0).toString(), "?");
    EXPECT_FALSE(trovato);

    // The local name matches: dt:dt is found as "dt"; the last match wins.
    xml::XmlDocument d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a xmlns:x=\"urn:x\" id=\"1\" x:id=\"2\"/>")));
    EXPECT_EQ(LeggiAttributoXml(d.documentElement(), QStringLiteral("id"), {}, {}, trovato, 2).toString(), "2");
    EXPECT_TRUE(trovato);
    // Another mode: found, result left at the default.
    EXPECT_EQ(LeggiAttributoXml(d.documentElement(), QStringLiteral("id"), QStringLiteral("?"), {}, trovato, 9).toString(), "?");
    EXPECT_TRUE(trovato);
    // A null node: the default.
    EXPECT_EQ(LeggiAttributoXml(xml::XmlNode(), QStringLiteral("id"), QStringLiteral("?"), {}, trovato, 0).toString(), "?");
    EXPECT_FALSE(trovato);
}

TEST_F(LettoriXml, LeggiTestoNodoXml)
{
    const auto allegati = doc.documentElement().selectNodes(QStringLiteral("FatturaElettronicaBody/Allegati"));
    // Only the first body has attachments. The check is fatal because the lines below use item 0.
    ASSERT_EQ(allegati.length(), 1);
    // This reader trims the text, unlike LeggiValoreNodoXml, which keeps the spaces around " prima
    // ".
    EXPECT_EQ(LeggiTestoNodoXml(allegati.item(0), QStringLiteral("NomeAttachment")), "a.pdf");
    EXPECT_EQ(LeggiTestoNodoXml(allegati.item(0), QStringLiteral("Mancante")), "");
    // "[" is not a valid XPath expression; the failure must come back as empty text, not as an
    // exception.
    EXPECT_EQ(LeggiTestoNodoXml(allegati.item(0), QStringLiteral("[")), "");
    EXPECT_EQ(LeggiTestoNodoXml(xml::XmlNode(), QStringLiteral("a")), "");
}
