/*
 * Loads XML from fixtures, strings and raw bytes into XmlDocument and checks what the nodes
 * answer, in the manner of MSXML. The first tests cover a document that loads: tree shape, blank
 * text, searches by name and XPath, typed values and serialisation. The later ones cover refusals,
 * which must leave an empty document and a precise Italian reason. Most of those are decided by a
 * scan of the raw markup before the parser runs, so the rows pair an input just inside a limit
 * with one just beyond it. Helpers that build large inputs stand next to the tests that need them.
 */
#include "platform/vb/ErroreVb.h"
#include "platform/xml/LimitiMarcatori.h"
#include "platform/xml/XmlDocument.h"
#include "support/AltroProcesso.h"
#include "support/FattureGrandi.h"
#include "support/TestKit.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using xml::XmlDocument;
using xml::XmlNode;

namespace {

// Decodes the bytes as UTF-8 whatever the file declares, to give text for loadXML. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
QString leggiFixture(const QString& nome)
{
    QFile f(testkit::fixture(QStringLiteral("xml/") + nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// The tests that use this invoice rely on its content: two bodies, numbers A/17 and B/3, three
// attachments of which the second is empty. Changing the fixture changes their counts.
XmlDocument caricaFattura()
{
    XmlDocument d;
    EXPECT_TRUE(d.load(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml"))));
    return d;
}

// The shape of a tree: every node's name and its children, recursively.
QString forma(const XmlNode& n)
{
    // Each node gets its brackets even when it has no children, so an element a holding an empty b
    // gives a(b()). Values are left out: two trees that differ only in their text have the same
    // shape.
    QString s = n.nodeName() + QLatin1Char('(');
    for (const XmlNode& f : n.childNodes())
        s += forma(f);
    return s + QLatin1Char(')');
}

// Gives 0 when nothing is thrown. The codes expected here are VB's: 91 for using a null node, 5
// for an invalid argument, 429 for an object that cannot be created.
long numeroErrore(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

} // namespace

TEST(XmlDocument, IndentationDoesNotChangeChildCounts)
{
    const QString indentato = leggiFixture(QStringLiteral("fattura_indentata.xml"));
    QString compatto = indentato;
    compatto.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    // Makes sure the fixture really was indented; otherwise both trees would come from the same
    // text and the comparison would prove nothing.
    ASSERT_NE(indentato, compatto);

    XmlDocument a, b;
    ASSERT_TRUE(a.loadXML(indentato));
    ASSERT_TRUE(b.loadXML(compatto));
    EXPECT_EQ(forma(a), forma(b));

    // Declaration, root; below the root: header, comment, two bodies.
    ASSERT_EQ(a.childNodes().length(), 2);
    // The XML declaration counts as a child of the document, so the root element sits at index 1.
    EXPECT_EQ(a.childNodes().item(0).nodeName(), "xml");
    const XmlNode radice = a.childNodes().item(1);
    EXPECT_EQ(radice.nodeName(), "p:FatturaElettronica");
    EXPECT_EQ(radice.baseName(), "FatturaElettronica");
    EXPECT_EQ(radice, a.documentElement());
    const auto figli = radice.childNodes();
    ASSERT_EQ(figli.length(), 4);
    EXPECT_EQ(figli.item(1).nodeName(), "#comment");
    EXPECT_TRUE(figli.item(1).xml().trimmed().startsWith("<!--"));
    // One past the last index gives a null node, not an error.
    EXPECT_TRUE(figli.item(4).isNull());
}

TEST(XmlDocument, BlankTextAloneInAnElementIsItsValue)
{
    XmlDocument d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a>\n  <b>  x  y  </b>\n  <c>   </c>\n</a>")));
    const XmlNode a = d.documentElement();
    ASSERT_EQ(a.childNodes().length(), 2);
    const XmlNode b = a.childNodes().item(0);
    // The node's value keeps its blanks as written, while text() trims both ends and leaves the
    // inner ones.
    EXPECT_EQ(b.childNodes().item(0).nodeValue().toString(), "  x  y  ");
    EXPECT_EQ(b.text(), "x  y");
    EXPECT_EQ(a.childNodes().item(1).childNodes().item(0).nodeValue().toString(), "   ");
}

// Blank text is judged when its element is known whole: held back while it may still be
// layout, it joins the text that follows it, and beside CDATA or alone it is the value.
TEST(XmlDocument, BlankTextIsJudgedByWhatFollowsIt)
{
    // Writes name, quoted value and children in brackets, with no brackets for a leaf. A lambda
    // cannot call itself by name, so it receives itself as its second argument.
    const auto contenuto = [](const XmlNode& n, const auto& ricorsiva) -> QString {
        QString s = n.nodeName();
        // Elements have no valid value, so they print their name alone; an empty text would still
        // print its quotes.
        if (n.nodeValue().isValid())
            s += QLatin1Char('"') + n.nodeValue().toString() + QLatin1Char('"');
        QString figli;
        for (const XmlNode& f : n.childNodes())
            figli += ricorsiva(f, ricorsiva);
        return figli.isEmpty() ? s : s + QLatin1Char('(') + figli + QLatin1Char(')');
    };
    const QString mille(1000, QLatin1Char(' '));
    // 3000 blanks, a line break and a tab, then 3000 more make 6002 characters, long enough to
    // take the other path from the 1000 of the shorter run. The line break in the middle checks
    // that mixed blanks count as one run.
    const QString lunghi = QString(3000, QLatin1Char(' ')) + QStringLiteral("\n\t") + QString(3000, QLatin1Char(' '));
    // Blank text is dropped when it is next to elements, comments or instructions, and kept when
    // it is alone, touches other text or only has CDATA beside it. A blank written as a character
    // reference is judged like a typed one. With an element after the CDATA section, the blanks
    // around that section are dropped too.
    const struct {
        QString xml;
        QString atteso;
    } casi[] = {
        {QStringLiteral("<a>  &amp;x</a>"), QStringLiteral("a(#text\"  &x\")")},
        {QStringLiteral("<a><b/>  &#32;<c/></a>"), QStringLiteral("a(bc)")},
        {QStringLiteral("<a><b/> &#65; </a>"), QStringLiteral("a(b#text\" A \")")},
        {QStringLiteral("<a>x<b/>  </a>"), QStringLiteral("a(#text\"x\"b)")},
        {QStringLiteral("<a>  <![CDATA[x]]>  </a>"),
         QStringLiteral("a(#text\"  \"#cdata-section\"x\"#text\"  \")")},
        {QStringLiteral("<a>  <![CDATA[x]]>  <b/></a>"), QStringLiteral("a(#cdata-section\"x\"b)")},
        {QStringLiteral("<a><!--c-->  </a>"), QStringLiteral("a(#comment\"c\")")},
        {QStringLiteral("<a>  <?p d?></a>"), QStringLiteral("a(p\"d\")")},
        {QStringLiteral("<a> <b> </b> </a>"), QStringLiteral("a(b(#text\" \"))")},
        {QStringLiteral("<a>\r\n <b/>\t</a>"), QStringLiteral("a(b)")},
        {QStringLiteral("<a>") + mille + QStringLiteral("x</a>"),
         QStringLiteral("a(#text\"") + mille + QStringLiteral("x\")")},
        {QStringLiteral("<a><b/>") + mille + QStringLiteral("<c/></a>"), QStringLiteral("a(bc)")},
        {QStringLiteral("<a>") + mille + QStringLiteral("</a>"),
         QStringLiteral("a(#text\"") + mille + QStringLiteral("\")")},
        // Longer than what is held back: made a node as it comes, then judged the same.
        {QStringLiteral("<a>") + lunghi + QStringLiteral("x</a>"),
         QStringLiteral("a(#text\"") + lunghi + QStringLiteral("x\")")},
        {QStringLiteral("<a><b/>") + lunghi + QStringLiteral("<c/>") + lunghi + QStringLiteral("</a>"),
         QStringLiteral("a(bc)")},
        {QStringLiteral("<a>") + lunghi + QStringLiteral("<!--c--></a>"), QStringLiteral("a(#comment\"c\")")},
        {QStringLiteral("<a>") + lunghi + QStringLiteral("</a>"),
         QStringLiteral("a(#text\"") + lunghi + QStringLiteral("\")")},
        {QStringLiteral("<a><![CDATA[x]]>") + lunghi + QStringLiteral("</a>"),
         QStringLiteral("a(#cdata-section\"x\"#text\"") + lunghi + QStringLiteral("\")")},
    };
    for (const auto& caso : casi) {
        XmlDocument d;
        ASSERT_TRUE(d.loadXML(caso.xml)) << qPrintable(caso.xml);
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(contenuto(d.documentElement(), contenuto).toStdString(), caso.atteso.toStdString())
            << qPrintable(caso.xml);
    }
}

TEST(XmlDocument, GetElementsByTagNameFindsDescendantsInOrder)
{
    const XmlDocument d = caricaFattura();
    const auto numeri = d.getElementsByTagName(QStringLiteral("Numero"));
    ASSERT_EQ(numeri.length(), 2);
    EXPECT_EQ(numeri.item(0).text(), "A/17");
    EXPECT_EQ(numeri.item(1).text(), "B/3");

    const XmlNode secondoCorpo = d.getElementsByTagName(QStringLiteral("FatturaElettronicaBody")).item(1);
    // A search from a node stays below that node: two of the invoice's three attachments belong to
    // this body.
    EXPECT_EQ(secondoCorpo.getElementsByTagName(QStringLiteral("NomeAttachment")).length(), 2);
    EXPECT_EQ(d.getElementsByTagName(QStringLiteral("numero")).length(), 0);  // names are case-sensitive
    EXPECT_GT(d.getElementsByTagName(QStringLiteral("*")).length(), 30);
    // Names are compared as written, prefix included.
    EXPECT_EQ(d.getElementsByTagName(QStringLiteral("p:FatturaElettronica")).length(), 1);
}

// The search that stops at the element asked for answers what the whole list would.
TEST(XmlDocument, ElementoPerNomeComeLElementoDellaLista)
{
    const XmlDocument d = caricaFattura();
    // The rows cover indexes past the end and below zero, wrong case, a bare prefix, a name
    // without its prefix, a prefix the element does not have, and the empty name. The answers come
    // from the list search, so they need not be written out.
    const struct {
        const char* nome;
        long indice;
    } casi[] = {{"Numero", 0},  {"Numero", 1},   {"Numero", 2},   {"Numero", -1}, {"numero", 0},
                {"*", 0},       {"*", 30},       {"p:FatturaElettronica", 0},     {"FatturaElettronica", 0},
                {"p:", 0},      {"p:Numero", 0}, {"NomeAttachment", 1},           {"", 0}};
    for (const auto& c : casi) {
        const QString nome = QString::fromLatin1(c.nome);
        const XmlNode atteso = d.getElementsByTagName(nome).item(c.indice);
        const XmlNode trovato = d.elementoPerNome(nome, c.indice);
        // Both searches must agree on finding nothing before the found elements are compared,
        // since asking a null node for its XML would throw.
        EXPECT_EQ(trovato.isNull(), atteso.isNull()) << c.nome << " " << c.indice;
        if (!atteso.isNull()) {
            EXPECT_EQ(trovato.xml(), atteso.xml()) << c.nome << " " << c.indice;
        }
    }
    // Fixed answers, because the loop above would also pass if both searches found nothing at all.
    EXPECT_FALSE(d.elementoPerNome(QStringLiteral("p:FatturaElettronica"), 0).isNull());
    EXPECT_EQ(d.elementoPerNome(QStringLiteral("Numero"), 1).text(), "B/3");
}

TEST(XmlDocument, XPathOfTheAttachmentBlocks)
{
    const XmlDocument d = caricaFattura();
    const XmlNode radice = d.documentElement();

    // The path is relative to the root element and collects the blocks of all bodies in document
    // order.
    const auto allegati = radice.selectNodes(QStringLiteral("FatturaElettronicaBody/Allegati"));
    ASSERT_EQ(allegati.length(), 3);
    QStringList nomi;
    for (const XmlNode& a : allegati)
        nomi << a.selectSingleNode(QStringLiteral("NomeAttachment")).text();
    EXPECT_EQ(nomi, QStringList({"primo.txt", "secondo.pdf", "terzo.bin"}));

    // The root's prefix is known to the expressions; its unqualified children need none.
    EXPECT_EQ(d.selectNodes(QStringLiteral("p:FatturaElettronica/FatturaElettronicaBody")).length(), 2);
    EXPECT_EQ(d.selectNodes(QStringLiteral("//DettaglioLinee")).length(), 2);
    // Attributes can be reached by an expression too, and their content is read with nodeValue.
    EXPECT_EQ(radice.selectSingleNode(QStringLiteral("@versione")).nodeValue().toString(), "FPR12");

    // A search without a match gives a null node and does not throw; the error comes only when
    // something is asked of it.
    const XmlNode mancante = allegati.item(0).selectSingleNode(QStringLiteral("Inesistente"));
    EXPECT_TRUE(mancante.isNull());
    EXPECT_EQ(numeroErrore([&] { (void)mancante.text(); }), 91);
    EXPECT_EQ(numeroErrore([&] { (void)radice.selectNodes(QStringLiteral("Allegati[")); }), 5);
    // A valid expression that yields a number instead of nodes is refused with the same code as a
    // malformed one.
    EXPECT_EQ(numeroErrore([&] { (void)radice.selectNodes(QStringLiteral("count(*)")); }), 5);
}

TEST(XmlDocument, Base64TypedValue)
{
    const XmlDocument d = caricaFattura();
    const auto allegati = d.getElementsByTagName(QStringLiteral("Attachment"));
    ASSERT_EQ(allegati.length(), 3);

    XmlNode primo = allegati.item(0);
    // Without a declared type the typed value is simply the text. Setting the type changes how the
    // same text is read, from the encoded form to the decoded bytes.
    EXPECT_TRUE(primo.dataType().isNull());
    EXPECT_EQ(primo.nodeTypedValue().toString(), "Y2lhbyBtb25kbw==");
    primo.setDataType(QStringLiteral("bin.base64"));
    EXPECT_EQ(primo.dataType().toString(), "bin.base64");
    EXPECT_EQ(primo.nodeTypedValue().toByteArray(), QByteArray("ciao mondo"));

    XmlNode vuoto = allegati.item(1);
    vuoto.setDataType(QStringLiteral("bin.base64"));
    // An empty element of a binary type gives Null, not an empty byte array, so callers have to
    // test for it.
    EXPECT_TRUE(vuoto.nodeTypedValue().isNull());

    XmlNode binario = allegati.item(2);
    binario.setDataType(QStringLiteral("bin.base64"));
    EXPECT_EQ(binario.nodeTypedValue().toByteArray(), QByteArray::fromHex("000102ff"));

    XmlDocument errato;
    ASSERT_TRUE(errato.loadXML(QStringLiteral("<base64>abc$def</base64>")));
    XmlNode e = errato.documentElement();
    // Setting the type does not look at the content. The invalid character is found only when the
    // value is read, while an unsupported type name is refused at once.
    e.setDataType(QStringLiteral("bin.base64"));
    EXPECT_EQ(numeroErrore([&] { (void)e.nodeTypedValue(); }), 5);
    EXPECT_EQ(numeroErrore([&] { e.setDataType(QStringLiteral("i4")); }), 5);
}

TEST(XmlDocument, DeclaredDataTypeIsKept)
{
    XmlDocument d;
    // Here the type comes from an attribute in Microsoft's datatypes namespace, so the value is
    // decoded without a call to setDataType.
    ASSERT_TRUE(d.loadXML(QStringLiteral(
        "<r xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"><base64 dt:dt=\"bin.base64\">YQ==</base64></r>")));
    const XmlNode n = d.getElementsByTagName(QStringLiteral("base64")).item(0);
    EXPECT_EQ(n.dataType().toString(), "bin.base64");
    EXPECT_EQ(n.nodeTypedValue().toByteArray(), QByteArray("a"));
}

TEST(XmlDocument, XmlSerialisation)
{
    XmlDocument d;
    ASSERT_TRUE(d.loadXML(QStringLiteral(
        "<r><Descrizione>A &amp; B &lt;c&gt; \"q\" caffè&#13;\nfine</Descrizione>"
        "<Note><![CDATA[x < y]]></Note><Vuoto/><Con a=\"1 &amp; &quot;2&quot;\">t</Con></r>")));
    const auto figli = d.documentElement().childNodes();
    // Quotes stay as they are in text but are escaped in attributes. The carriage return goes out
    // as a character reference, because a literal one would be turned into a line feed by the next
    // parser.
    EXPECT_EQ(figli.item(0).xml(),
              QString::fromUtf8("<Descrizione>A &amp; B &lt;c&gt; \"q\" caffè&#13;\nfine</Descrizione>"));
    EXPECT_EQ(figli.item(1).xml(), "<Note><![CDATA[x < y]]></Note>");
    EXPECT_EQ(figli.item(1).text(), "x < y");
    // An empty element is written with a start and an end tag even if the source closed it in one
    // tag.
    EXPECT_EQ(figli.item(2).xml(), "<Vuoto></Vuoto>");
    EXPECT_EQ(figli.item(3).xml(), "<Con a=\"1 &amp; &quot;2&quot;\">t</Con>");
    EXPECT_EQ(figli.item(3).attributes().item(0).xml(), "a=\"1 &amp; &quot;2&quot;\"");
}

TEST(XmlDocument, ValuesAndAttributes)
{
    const XmlDocument d = caricaFattura();
    const XmlNode radice = d.documentElement();
    // An element has no value of its own; its text belongs to the text or CDATA node below it.
    EXPECT_TRUE(radice.nodeValue().isNull());
    EXPECT_FALSE(radice.nodeValue().toString().size());

    const XmlNode denominazione = d.getElementsByTagName(QStringLiteral("Denominazione")).item(0);
    EXPECT_TRUE(denominazione.hasChildNodes());
    EXPECT_EQ(denominazione.childNodes().item(0).nodeName(), "#text");
    EXPECT_EQ(denominazione.childNodes().item(0).nodeValue().toString(), "Fornitore di prova & figli");

    const XmlNode descrizione = d.getElementsByTagName(QStringLiteral("Descrizione")).item(0);
    EXPECT_EQ(descrizione.childNodes().item(0).nodeName(), "#cdata-section");
    EXPECT_EQ(descrizione.childNodes().item(0).nodeValue().toString(), "Viti & bulloni");

    // Text of all descendants.
    const XmlNode idFiscale = d.getElementsByTagName(QStringLiteral("IdFiscaleIVA")).item(0);
    // The texts of the descendants are joined with nothing between them.
    EXPECT_EQ(idFiscale.text(), "IT11122233344");

    const auto attributi = radice.attributes();
    // The namespace declaration for the root's prefix is not listed among the attributes.
    ASSERT_EQ(attributi.length(), 1);
    EXPECT_EQ(attributi.item(0).baseName(), "versione");
    EXPECT_EQ(attributi.item(0).nodeValue().toString(), "FPR12");
    EXPECT_EQ(radice.getAttributeNode(QStringLiteral("versione")).text(), "FPR12");
    // A missing attribute gives a null node, like a missing element.
    EXPECT_TRUE(radice.getAttributeNode(QStringLiteral("id")).isNull());

    XmlDocument vuoto;
    ASSERT_TRUE(vuoto.loadXML(QStringLiteral("<a><b/></a>")));
    EXPECT_FALSE(vuoto.documentElement().childNodes().item(0).hasChildNodes());
}

TEST(XmlDocument, HostileDocumentsAreRefused)
{
    for (const char* nome : {"xxe.xml", "billion_laughs.xml"}) {
        SCOPED_TRACE(nome);
        XmlDocument d;
        EXPECT_FALSE(d.load(testkit::fixture(QStringLiteral("xml/") + QLatin1String(nome))));
        EXPECT_NE(d.parseError().errorCode, 0);
        // The refusal has to come from the DOCTYPE itself, before any entity it declares could be
        // expanded.
        EXPECT_TRUE(d.parseError().reason.contains(QStringLiteral("DOCTYPE")));
        EXPECT_EQ(d.childNodes().length(), 0);
        EXPECT_TRUE(d.documentElement().isNull());
        // This is how the first line of a Unix password file usually begins, so finding it would
        // mean that an external entity had been read into the document.
        EXPECT_FALSE(d.xml().contains(QStringLiteral("root:")));
    }

    // Nesting deeper than MSXML allows.
    QString profondo;
    // 300 levels go past the maximum depth of 256, and the closing tags keep the text well formed,
    // so depth is the only ground for refusal.
    for (int i = 0; i < 300; ++i)
        profondo += QStringLiteral("<a>");
    for (int i = 0; i < 300; ++i)
        profondo += QStringLiteral("</a>");
    XmlDocument d;
    EXPECT_FALSE(d.loadXML(profondo));
    EXPECT_NE(d.parseError().errorCode, 0);
}

TEST(XmlDocument, DeclaredEncodingsAreHonoured)
{
    XmlDocument d;
    ASSERT_TRUE(d.load(testkit::fixture(QStringLiteral("xml/latin1.xml"))));
    EXPECT_EQ(d.documentElement().text(), QString::fromUtf8("Perché è così"));
    ASSERT_TRUE(d.load(testkit::fixture(QStringLiteral("xml/windows1252.xml"))));
    // The euro sign has no place in ISO-8859-1, so this passes only if the declared Windows code
    // page is really used. Loading into the same object replaces the previous document.
    EXPECT_EQ(d.documentElement().text(), QString::fromUtf8("10 €"));

    // A text is Unicode already: the encoding its declaration names does not apply.
    ASSERT_TRUE(d.loadXML(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>è</a>")));
    EXPECT_EQ(d.documentElement().text(), QString::fromUtf8("è"));
}

TEST(XmlDocument, FailedLoadLeavesAnEmptyDocument)
{
    XmlDocument d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a><b>1</b></a>")));
    // Taken before the failing load, to show later that a node keeps its own document alive after
    // the XmlDocument has let it go.
    const XmlNode vecchio = d.documentElement();

    EXPECT_FALSE(d.loadXML(QStringLiteral("<a>\n<b>1</a>")));
    // The end tag that does not match its element is on the second line.
    EXPECT_EQ(d.parseError().line, 2);
    EXPECT_FALSE(d.parseError().reason.isEmpty());
    EXPECT_EQ(d.childNodes().length(), 0);
    // The list is empty, so item(0) is a null node and asking its name raises 91.
    EXPECT_EQ(numeroErrore([&] { (void)d.childNodes().item(0).nodeName(); }), 91);
    EXPECT_EQ(vecchio.text(), "1");  // nodes taken before keep their document

    // A path that does not exist is reported as a failed load with a code, not as an exception.
    EXPECT_FALSE(d.load(QStringLiteral("/nessuna/cartella/file.xml")));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_TRUE(d.loadXML(QStringLiteral("<ok/>")));
    // A successful load clears the error left by the one before.
    EXPECT_EQ(d.parseError().errorCode, 0);
}

TEST(XmlDocument, SizeLimits)
{
    testkit::CartellaTemp cartella;
    QFile grande(cartella.file(QStringLiteral("grande.xml")));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // One byte over the maximum is enough for the refusal.
    ASSERT_TRUE(grande.resize(XmlDocument::DimensioneMassima + 1));  // sparse: never read
    grande.close();
    XmlDocument d;
    EXPECT_FALSE(d.load(grande.fileName()));
    EXPECT_NE(d.parseError().errorCode, 0);

    // A text node above libxml2's default 10 MB cap, as a large attachment makes.
    const QByteArray contenuto(9 * 1024 * 1024, 'x');
    const QString documento = QStringLiteral("<a><Attachment>") + QString::fromLatin1(contenuto.toBase64())
        + QStringLiteral("</Attachment></a>");
    ASSERT_TRUE(d.loadXML(documento));
    XmlNode allegato = d.getElementsByTagName(QStringLiteral("Attachment")).item(0);
    allegato.setDataType(QStringLiteral("bin.base64"));
    EXPECT_EQ(allegato.nodeTypedValue().toByteArray(), contenuto);
}

TEST(XmlDocument, CreateByClassName)
{
    // A class name of the MSXML family gives a new, empty document; any other is refused with the
    // code VB uses when an object cannot be created.
    EXPECT_EQ(XmlDocument::create(QStringLiteral("Msxml2.DOMDocument.3.0")).childNodes().length(), 0);
    EXPECT_EQ(numeroErrore([] { (void)XmlDocument::create(QStringLiteral("Excel.Application")); }), 429);
}

// Names are kept per document and shared between documents by their text: whatever order the
// documents come in, and wherever a freed document's names lay, each reads its own.
TEST(XmlDocument, EachDocumentReadsItsOwnNames)
{
    struct Caso {
        const char* testo;
        const char* forma;
    };
    // The same few names return in other positions, with and without a prefix, in other case and
    // with accents. The last row repeats the first, so names already known are met again after
    // others were added.
    const Caso casi[] = {
        {"<a><b/><c><d/></c></a>", "a(b()c(d()))"},
        {"<c><a/><d><b/></d></c>", "c(a()d(b()))"},
        {"<p:Fattura xmlns:p=\"urn:x\"><Riga/><p:Riga/></p:Fattura>", "p:Fattura(Riga()p:Riga())"},
        {"<Città><Perché/><città/></Città>", "Città(Perché()città())"},
        {"<a><b/><c><d/></c></a>", "a(b()c(d()))"},
    };
    // One object is loaded again and again while another is created and freed for each row. That
    // covers both ways a document's names can go away before the next one is read.
    XmlDocument stesso;
    // The second round reads each text again when all the names have been seen once.
    for (int giro = 0; giro < 2; ++giro) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(c.testo);
            XmlDocument nuovo;
            ASSERT_TRUE(stesso.loadXML(QString::fromUtf8(c.testo)));
            ASSERT_TRUE(nuovo.loadXML(QString::fromUtf8(c.testo)));
            EXPECT_EQ(forma(stesso.documentElement()), QString::fromUtf8(c.forma));
            EXPECT_EQ(forma(nuovo.documentElement()), QString::fromUtf8(c.forma));
        }
    }
}

namespace {

QByteArray attributi(int n, const QByteArray& prima = {})
{
    QByteArray x = "<r" + prima;
    for (int i = 0; i < n; ++i)
        x += " a" + QByteArray::number(i) + "=\"\"";
    return x + ">x</r>";
}

// Each declaration has its own prefix and its own address, so none is a duplicate; all are on one
// element and one line.
QByteArray dichiarazioni(int n)
{
    QByteArray x = "<r";
    for (int i = 0; i < n; ++i)
        x += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    return x + "/>";
}

// `n` elements, each `tag` opened on a line of its own, then closed: nested `n` deep.
QByteArray annidati(int n, const QByteArray& tag, const QByteArray& dopo = {})
{
    QByteArray x;
    for (int i = 0; i < n; ++i)
        x += tag + " xmlns:p" + QByteArray::number(i) + "=\"urn:x\">" + dopo + "\n";
    return x + QByteArray("</a>").repeated(n);
}

// `n` blocks that each say `xmlns=""`, a declaration that closes with its element.
QByteArray blocchiSenzaSpazioNomi(int n)
{
    // The declarations follow one another and never nest, so only one is in scope at a time
    // however large n is.
    return "<DettaglioLinee>"
        + QByteArray("<AltriDatiGestionali xmlns=\"\"><TipoDato>T</TipoDato></AltriDatiGestionali>").repeated(n)
        + "</DettaglioLinee>";
}

QByteArray utf16Le(const QByteArray& testo)
{
    // The text is converted to 16-bit units and copied as bytes behind the mark FF FE, two bytes
    // per unit. The units are in the machine's own order, which matches the mark on little-endian
    // machines.
    const QString t = QString::fromUtf8(testo);
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
}

// One input and its expected fate. The data is a function, so that a large document is built only
// when its turn comes and is gone before the next.
struct CasoLimite {
    const char* nome;
    std::function<QByteArray()> dati;
    const char* rifiuto;  // the reason, whole; nullptr: the document loads
};

void controllaCaso(const CasoLimite& c)
{
    SCOPED_TRACE(c.nome);
    XmlDocument d;
    // Passes bytes, not a path, so the declared encoding and the byte order mark count as they
    // would in a file.
    const bool letto = d.load(c.dati());
    if (!c.rifiuto) {
        // The parser's reason is printed when a document that should load does not.
        EXPECT_TRUE(letto) << d.parseError().reason.toStdString();
        return;
    }
    EXPECT_FALSE(letto);
    EXPECT_EQ(d.parseError().reason.toStdString(), c.rifiuto);
    // A refusal must leave no tree behind, not even the part read so far.
    EXPECT_TRUE(d.documentElement().isNull());
}

} // namespace

// Start tags are counted before the parser meets them: nothing a document holds before a tag,
// around it or in its values hides its attributes or declarations, and no encoding that could.
TEST(XmlDocument, TroppiAttributiODichiarazioniRifiutatiPrimaDelParser)
{
    // The whole message is compared, line number included, so a change of wording in the scanner
    // must be made here too.
    const char* const troppi = "Il documento XML contiene un elemento con più di 256 attributi, non consentito (riga 1)";
    const char* const troppeDichiarazioni =
        "Il documento XML contiene più di 256 dichiarazioni di spazi dei nomi (xmlns), non consentite (riga 1)";
    // 256 is accepted and 257 refused, for attributes on one element and for declarations in
    // scope. Quotes, brackets or false tags in comments and values must not throw the count off,
    // and a comment with an invalid character in it does not hide the tags it holds. The nested
    // rows also exceed the depth limit, yet the declarations are what is reported, because the
    // scan runs before the parser. The encoding rows show that names outside the accepted list,
    // and units of four bytes, stop the load.
    const CasoLimite casi[] = {
        {"256 attributi", [] { return attributi(256); }, nullptr},
        {"257 attributi", [] { return attributi(257); }, troppi},
        {"160000 attributi", [] { return attributi(160000); }, troppi},
        {"'>' tra virgolette", [] { return attributi(257, " v='>'"); }, troppi},
        {"dopo virgolette in un commento", [] { return "<!-- \" ' -->" + attributi(257); }, troppi},
        {"dopo un falso tag in un commento", [] { return "<!-- <x y=\" -->" + attributi(257); }, troppi},
        {"in un commento con un carattere non valido",
         [] { return "<z><!-- \x01 " + attributi(257).replace(">x</r>", "/>") + " --></z>"; }, troppi},
        {"in UTF-16", [] { return utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + attributi(257)); }, troppi},
        {"256 dichiarazioni", [] { return dichiarazioni(256); }, nullptr},
        {"257 dichiarazioni", [] { return dichiarazioni(257); }, troppeDichiarazioni},
        // Declarations count while in scope: those that close with their element do not add up.
        {"dichiarazioni sparse",
         [] {
             // 100 elements with three declarations each make 300 in all, above the limit, but
             // only three are in scope at any time.
             QByteArray x = "<r>";
             for (int i = 0; i < 100; ++i)
                 x += "\n<e xmlns=\"\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"/>";
             return x + "</r>";
         },
         nullptr},
        {"xmlns=\"\" su 300 blocchi", [] { return blocchiSenzaSpazioNomi(300); }, nullptr},
        {"xmlns=\"\" su 3000 blocchi", [] { return blocchiSenzaSpazioNomi(3000); }, nullptr},
        {"lista dell'Hub di 1000 documenti",
         [] { return "<Lista>" + QByteArray("<Documento xmlns=\"urn:hub\"><Id>1</Id></Documento>").repeated(1000) + "</Lista>"; },
         nullptr},
        {"160000 dichiarazioni su un elemento", [] { return dichiarazioni(160000); }, troppeDichiarazioni},
        {"annidate 10000", [] { return annidati(10000, "<a"); },
         "Il documento XML contiene più di 256 dichiarazioni di spazi dei nomi (xmlns), non consentite (riga 257)"},
        // An end tag inside a comment, CDATA section or instruction ends no element.
        {"annidate, con chiusure in commenti, CDATA e istruzioni",
         [] { return annidati(300, "<a", "<!-- </a> --><![CDATA[</a>]]><?x </a>?>"); },
         "Il documento XML contiene più di 256 dichiarazioni di spazi dei nomi (xmlns), non consentite (riga 257)"},
        {"ISO-8859-15", [] { return QByteArray("<?xml version='1.0' encoding='iso-8859-15'?><a>\xA4</a>"); }, nullptr},
        {"EBCDIC dichiarata", [] { return QByteArray("<?xml version=\"1.0\" encoding=\"IBM037\"?><a/>"); },
         "Il documento XML usa la codifica IBM037, non consentita (sono ammesse UTF-8, UTF-16 e le codifiche a un byte)"},
        {"UTF-16 che dichiara un byte", [] { return utf16Le("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"); },
         "Il documento XML usa la codifica ISO-8859-1, non consentita (sono ammesse UTF-8, UTF-16 e le codifiche a un byte)"},
        {"UCS-4", [] { return QByteArray("<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 16); },
         "Il documento XML usa una codifica non consentita (sono ammesse UTF-8, UTF-16 e le codifiche a un byte)"},
    };
    for (const CasoLimite& c : casi)
        controllaCaso(c);

    // A text is Unicode already: the encoding its declaration names is not read.
    XmlDocument d;
    // The same text given as bytes is refused for its encoding. The limit on attributes, instead,
    // holds for texts as well, as the next check shows.
    EXPECT_TRUE(d.loadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"IBM037\"?><a/>")));
    EXPECT_FALSE(d.loadXML(QString::fromUtf8(attributi(257))));
}

// The encodings a declaration may name on bytes: UTF-8, UTF-16 (which the parser then refuses on
// such bytes) and the one-byte ones, written in any case, with or without '-' and '_'.
TEST(XmlDocument, CodificheAmmessePerNome)
{
    // The whole name has to fit: one digit too many or too few, a missing number or a trailing dot
    // is enough for a refusal.
    const struct {
        const char* nome;
        bool ammessa;
    } casi[] = {
        {"utf-8", true},        {"UTF_16", true},      {"us-ascii", true},     {"ISO-8859-15", true},
        {"iso_latin_1", true},  {"Latin-9", true},     {"windows-1252", true}, {"CP1250", true},
        {"ISO-8859-123", false}, {"LATIN", false},     {"WINDOWS-12520", false}, {"CP125", false},
        {"UTF-16LE", false},    {"Shift_JIS", false},  {"ISO-8859-1.", false}, {"KOI8-R", false},
    };
    for (const auto& c : casi) {
        // Calls the scan alone, not load, because a name it accepts may still be refused by the
        // parser afterwards.
        const auto esito = xml::detail::EsaminaMarcatori(
            QByteArray("<?xml version=\"1.0\" encoding=\"") + c.nome + "\"?><a/>", false);
        EXPECT_EQ(esito.rifiuto == xml::detail::EsitoMarcatori::Rifiuto::Nessuno, c.ammessa) << c.nome;
        if (!c.ammessa) {
            // The refused name is given back as the document wrote it, so the message can quote
            // it.
            EXPECT_EQ(esito.codifica.toStdString(), c.nome);
        }
    }
}

// Every refusal says why in Italian, with the line; a file with no XML at all says only that.
TEST(XmlDocument, IlMotivoDelRifiutoInItaliano)
{
    // Each row has one main fault, and the line reported is where it is met. The 300 open elements
    // are also never closed, but depth is reached first. The row with the null character gives its
    // length, 11, since a plain literal would end there. Only the empty file and the one that
    // starts like a PDF count as not XML at all.
    const struct {
        QByteArray dati;
        const char* motivo;
        bool nonXml;
    } casi[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a/>", "Il documento XML contiene una dichiarazione DOCTYPE, non consentita", false},
        {QByteArray("<a>").repeated(300), "Il documento XML supera la profondità massima di 256 elementi", false},
        {QByteArray("<a>\nx\0y</a>", 11), "Il documento XML contiene un carattere nullo (NUL), non consentito (riga 2)", false},
        {"<a>\nConsulenza \xC3\x28 \xFF</a>", "Il documento XML contiene caratteri non validi per la codifica UTF-8 (riga 2)", false},
        {"<a>\x01</a>", "Il documento XML contiene un carattere non consentito (riga 1)", false},
        {"<a>\n<b>x</b>\n<c>", "Il documento XML è incompleto (riga 3)", false},
        {"<a>\n</b>\n</a>", "Il documento XML non è ben formato (riga 2)", false},
        {"", "Il file non contiene un documento XML", true},
        {"%PDF-1.4\n<<>>", "Il file non contiene un documento XML", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.motivo);
        XmlDocument d;
        EXPECT_FALSE(d.load(c.dati));
        EXPECT_EQ(d.parseError().reason.toStdString(), c.motivo);
        // This flag is what separates a file that is no XML from a faulty XML document, so callers
        // need not compare the message.
        EXPECT_EQ(d.parseError().nonXml, c.nonXml);
        EXPECT_NE(d.parseError().errorCode, 0);
    }
}

namespace {

using namespace testkit::fattureGrandi;

// Raw bytes, not decoded text: the builders insert their blocks into the file as it stands,
// declaration included.
QByteArray fatturaModello()
{
    return testkit::leggiFile(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml")));
}

const char* const TroppaMemoria =
    "Il documento XML richiederebbe troppa memoria (più di 16 volte la sua dimensione), non consentito";

} // namespace

// A document whose tree would take many times its size is refused before the parse, whatever the
// markup that makes it; markup that makes no nodes (inside a comment) counts nothing, and real
// invoices, attachments and any text load.
TEST(XmlDocument, UnAlberoTroppoGrandeRifiutatoPrimaDelParser)
{
    // The refused rows use the shortest markup for each kind of node, so that a few bytes of
    // source cost a whole node in memory. The million elements that are refused as markup load
    // when a comment encloses them, since they then make a single node. In the euro row each byte
    // grows to three in UTF-8, about 12 MB from 4, which is still within 16 times.
    const CasoLimite casi[] = {
        {"un milione di elementi vuoti", [] { return ConBlocchi(fatturaModello(), ElementiVuoti(1'000'000)); },
         TroppaMemoria},
        {"attributi vuoti", [] { return ConBlocchi(fatturaModello(), ElementiConAttributi(4000, 200)); }, TroppaMemoria},
        {"testi di un carattere", [] { return ConBlocchi(fatturaModello(), QByteArray("<a>1</a>").repeated(500'000)); },
         TroppaMemoria},
        {"commenti vuoti", [] { return ConBlocchi(fatturaModello(), QByteArray("<!---->").repeated(600'000)); },
         TroppaMemoria},
        {"elementi vuoti in UTF-16", [] { return utf16Le("<r>" + ElementiVuoti(500'000) + "</r>"); }, TroppaMemoria},
        {"gli stessi elementi in un commento",
         [] { return ConBlocchi(fatturaModello(), "<!--" + ElementiVuoti(1'000'000) + "-->"); }, nullptr},
        {"fattura di 10.000 righe", [] { return ConRighe(fatturaModello(), 10'000); }, nullptr},
        {"allegato di 4 MB", [] { return ConBlocchi(fatturaModello(), Allegato(4 << 20)); }, nullptr},
        {"4 MB di euro in Windows-1252",
         [] {
             return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>" + QByteArray(4 << 20, '\x80') + "</a>";
         },
         nullptr},
    };
    for (const CasoLimite& c : casi)
        controllaCaso(c);
}

// libxml2's dictionary of names slows down as it fills: a document of many distinct names is
// stopped once the dictionary is full, while every code of three characters (each a short value
// the dictionary keeps) still loads.
TEST(XmlDocument, TroppiNomiDiversiFermanoIlParser)
{
    // 150000 elements, each with a name of its own. The reason expected is the one about names, so
    // the document has to pass the check on the size of its tree first.
    QByteArray nomi = "<r>";
    for (int i = 0; i < 150'000; ++i)
        nomi += "<z" + QByteArray::number(i) + "/>";
    XmlDocument d;
    EXPECT_FALSE(d.load(nomi + "</r>"));
    EXPECT_EQ(d.parseError().reason.toStdString(), "Il documento XML contiene troppi nomi diversi, non consentito");

    // 36 characters in three places give 46656 codes. The element name is the same throughout, so
    // only the short values fill the dictionary, and they must stay under its limit.
    const QByteArray cifre = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray codici = "<r>";
    // The expression inside starts from a QByteArray so that the characters are appended one by
    // one; added to each other first, they would be summed as numbers.
    for (char a : cifre)
        for (char b : cifre)
            for (char c : cifre)
                codici += QByteArray("<c>") + a + b + c + "</c>";
    // ASSERT, because the checks below use the root element and would throw on an empty document.
    ASSERT_TRUE(d.load(codici + "</r>")) << d.parseError().reason.toStdString();
    EXPECT_EQ(d.documentElement().childNodes().length(), 36 * 36 * 36);
    // The last code in the order of the loops, which shows that the document was read to its end
    // and in order.
    EXPECT_EQ(d.documentElement().childNodes().item(36 * 36 * 36 - 1).text(), "ZZZ");
}
