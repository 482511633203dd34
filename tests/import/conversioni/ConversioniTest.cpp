/*
 * Checks how the content of an XML element becomes a value. TestoElementoXml takes a serialised
 * element and the name of its tag and gives back the decoded text; the typed readers take a DOM
 * node and give a date, an amount or a number, or Null when the text is not one. Two tables drive
 * the parameterised tests, and single tests cover blank names, input without tags and text that
 * comes from the DOM. The typed readers also get a message string that the caller keeps between
 * calls, so the tests fill it beforehand or let it grow to see which failures add a line.
 */
#include "import/ConversioniXml.h"

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"

#include <gtest/gtest.h>

using ConversioniXml::LeggiDataTag;
using ConversioniXml::LeggiNumeroTag;
using ConversioniXml::LeggiValutaTag;
using ConversioniXml::TestoElementoXml;

namespace {

// Both strings are UTF-8 and go through fromUtf8. The element's local name must be D, the name the
// test passes for every case.
struct CasoTesto {
    const char* serializzato;
    const char* atteso;
};

class TestoElemento : public ::testing::TestWithParam<CasoTesto> {};

TEST_P(TestoElemento, Decodifica)
{
    const CasoTesto c = GetParam();
    EXPECT_EQ(TestoElementoXml(QString::fromUtf8(c.serializzato), QStringLiteral("D")).toString(),
              QString::fromUtf8(c.atteso));
}

// In the second case "&amp;" gives "A&lt;B" first, and only then does "&lt;" become "<". Decimal
// references of three digits are decoded, so 224 gives "à", while those of two or four digits stay
// as written, except the line ends 13 and 10.
INSTANTIATE_TEST_SUITE_P(
    Casi, TestoElemento,
    ::testing::Values(
        CasoTesto{"<D>testo semplice</D>", "testo semplice"},
        CasoTesto{"<D>A&amp;lt;B</D>", "A<B"},                 // two decodings, "&amp;" first
        CasoTesto{"<D>x&#xd;y&#XA;z</D>", "x\ry\nz"},          // hex line ends in any case
        CasoTesto{"<D>a&#13;&#10;b</D>", "a\r\nb"},
        CasoTesto{"<D>&AMP;</D>", "&AMP;"},                    // named entities only in lower case
        CasoTesto{"<D>x&#224;y&#232;z</D>", "xàyèz"},
        CasoTesto{"<D>&#65;B</D>", "&#65;B"},                  // two digits: left as it is
        CasoTesto{"<D>&#8364;</D>", "&#8364;"},                // four digits: left as it is
        CasoTesto{"<D>&#128; 10</D>", "€ 10"},                 // the ANSI code page
        CasoTesto{"<D>&#300;</D>", "Ĭ"},                       // above 255: the Unicode character
        CasoTesto{"<D>&#000;x</D>", "&#000;x"},
        CasoTesto{"<D>&#1a2;</D>", "&#1a2;"},
        CasoTesto{"<D><![CDATA[a&amp;b]]></D>", "a&b"},
        CasoTesto{"<D>a<br />b<BR/>c<Br />d</D>", "a\r\nb\r\nc\r\nd"},
        CasoTesto{"<D>&quot;x&apos; &gt;</D>", "\"x' >"},
        CasoTesto{"<D></D>", ""},
        CasoTesto{"<D/>", ""},                                 // self-closing
        CasoTesto{"<D />", ""},
        CasoTesto{"<D a=\"1\">v</D>", "v"},                    // attributes do not shift the text
        CasoTesto{"<p:D>v</p:D>", "v"}));

// With an empty or blank name nothing is extracted or decoded: "&amp;amp;" would lose a level if
// it were. Null stays Null instead of becoming an empty string.
TEST(TestoElementoNomeVuoto, PrimoArgomentoInvariato)
{
    EXPECT_EQ(TestoElementoXml(QStringLiteral("&amp;amp;"), QString()).toString(), QStringLiteral("&amp;amp;"));
    EXPECT_EQ(TestoElementoXml(QStringLiteral("<D>x</D>"), QStringLiteral("  ")).toString(), QStringLiteral("<D>x</D>"));
    EXPECT_TRUE(TestoElementoXml(vb::Variant::Null(), QString()).IsNull());
}

TEST(TestoElementoNonXml, Errore5)
{
    // Error 5 is Visual Basic's invalid procedure call or argument. FAIL leaves the test, so a
    // call that returns normally cannot pass.
    try {
        TestoElementoXml(QStringLiteral("nessun tag"), QStringLiteral("D"));
        FAIL() << "nessun errore";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
}

// The parser turns "&#13;" into a real carriage return and d.xml() serialises the node again, so
// the text must survive both steps to end as "\r".
TEST(TestoElementoDalDom, SerializzazioneDelDomRiletta)
{
    xml::XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<R><Descrizione>Viti &amp; bulloni &lt;M6&gt; perno&#13;fine</Descrizione>"
                                           "<Vuota/></R>")));
    const xml::XmlNode d = doc.getElementsByTagName(QStringLiteral("Descrizione")).item(0);
    EXPECT_EQ(TestoElementoXml(d.xml(), QStringLiteral("Descrizione")).toString(),
              QStringLiteral("Viti & bulloni <M6> perno\rfine"));
    // The empty element must read as an empty string in whichever form the serialiser writes it.
    const xml::XmlNode v = doc.getElementsByTagName(QStringLiteral("Vuota")).item(0);
    EXPECT_EQ(TestoElementoXml(v.xml(), QStringLiteral("Vuota")).toString(), QString());
}

// ---- typed readers ----

xml::XmlNode elemento(xml::XmlDocument& doc, const QString& testo)
{
    // The text is inserted as markup, so it must already be well formed. Each call reloads the
    // caller's document, and the tests use the node within the same expression.
    doc.loadXML(QStringLiteral("<V>") + testo + QStringLiteral("</V>"));
    return doc.documentElement();
}

TEST(LeggiDataTag, DataEOraDiventaData)
{
    xml::XmlDocument doc;
    QString messaggio = QStringLiteral("prima");
    // The time of day is dropped: the result equals the bare date 2019-05-07. The message still
    // reads "prima" at the end, because a valid date adds nothing.
    EXPECT_EQ(LeggiDataTag(elemento(doc, QStringLiteral("2019-05-07T10:30:00")), QStringLiteral("DGD_Data"), messaggio)
                  .toDate(),
              vb::Date(2019, 5, 7));
    EXPECT_EQ(LeggiDataTag(elemento(doc, QStringLiteral("2024-02-29")), QStringLiteral("DGD_Data"), messaggio).toDate(),
              vb::Date(2024, 2, 29));
    EXPECT_EQ(messaggio, QStringLiteral("prima"));
}

TEST(LeggiDataTag, DataNonValidaNullONessunaDataConRiga)
{
    xml::XmlDocument doc;
    QString messaggio;
    // The last argument chooses the result of a failure: false gives Null, true the "no date"
    // value.
    EXPECT_TRUE(LeggiDataTag(elemento(doc, QStringLiteral("non è una data")), QStringLiteral("Det_DataInizioPeriodo"),
                             messaggio, false)
                    .IsNull());
    EXPECT_EQ(messaggio, QStringLiteral("\r\nTag Det_DataInizioPeriodo con data non valida"));
    // 2019-02-30 has the right form but is not in the calendar. Its line is appended after the
    // earlier one, so one message can collect several failures.
    const vb::Variant nessuna =
        LeggiDataTag(elemento(doc, QStringLiteral("2019-02-30")), QStringLiteral("DGD_Data"), messaggio, true);
    EXPECT_TRUE(nessuna.toDate().isNessunaData());
    EXPECT_EQ(messaggio, QStringLiteral("\r\nTag Det_DataInizioPeriodo con data non valida\r\nTag DGD_Data con data non valida"));
    // A missing element is no failure of the load either.
    EXPECT_TRUE(LeggiDataTag(xml::XmlNode(), QStringLiteral("X"), messaggio).IsNull());
}

struct CasoValuta {
    const char* testo;
    // The amount in ten-thousandths, the raw unit of Currency: 34.50 is 345000. Since -1 marks a
    // failure, an amount of -0.0001 cannot be a case here.
    std::int64_t decimillesimi;  // -1: Null
};

class LeggiValuta : public ::testing::TestWithParam<CasoValuta> {};

TEST_P(LeggiValuta, FormeDelFileEDellaLocalita)
{
    const CasoValuta c = GetParam();
    xml::XmlDocument doc;
    QString messaggio;
    const vb::Variant v = LeggiValutaTag(elemento(doc, QString::fromUtf8(c.testo)), QStringLiteral("Pag_ImportoPagamento"), messaggio);
    if (c.decimillesimi == -1) {
        EXPECT_TRUE(v.IsNull());
        EXPECT_EQ(messaggio, QStringLiteral("\r\nTag Pag_ImportoPagamento con valore di tipo valuta non valida"));
    } else {
        EXPECT_EQ(v.toCurrency(), vb::Currency::fromRaw(c.decimillesimi));
        EXPECT_TRUE(messaggio.isEmpty());
    }
}

// A comma before a point separates thousands, so "1,234.50" is 12345000; a lone comma in "34,50"
// is the decimal sign. 0.12345678 makes 1234.5678 ten-thousandths and rounds to 1235. "12x" is
// refused whole, not read as 12.
INSTANTIATE_TEST_SUITE_P(Casi, LeggiValuta,
                         ::testing::Values(CasoValuta{"34.50", 345000}, CasoValuta{"1,234.50", 12345000},
                                           CasoValuta{"34,50", 345000}, CasoValuta{"-100.00", -1000000},
                                           CasoValuta{"0.12345678", 1235}, CasoValuta{"122", 1220000},
                                           CasoValuta{"12x", -1}, CasoValuta{"abc", -1}));

TEST(LeggiNumeroTag, NumeroONullSenzaRiga)
{
    xml::XmlDocument doc;
    QString messaggio = QStringLiteral("invariato");
    EXPECT_EQ(LeggiNumeroTag(elemento(doc, QStringLiteral("30")), QStringLiteral("Pag_Giorni"), messaggio).toCurrency(),
              vb::Currency(30));
    // Unlike the date and currency readers, this one returns Null without adding a line, so the
    // caller learns of the failure from the value alone.
    EXPECT_TRUE(LeggiNumeroTag(elemento(doc, QStringLiteral("trenta")), QStringLiteral("Pag_Giorni"), messaggio).IsNull());
    EXPECT_EQ(messaggio, QStringLiteral("invariato"));
}

} // namespace
