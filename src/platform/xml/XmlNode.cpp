/*
 * Presents a libxml2 tree the way MSXML does: names, values, trimmed text, markup, Base64 content,
 * and searches by name or XPath. Public methods get their raw pointer through nodoValido, which
 * raises 91 on a null node, and hand the work to the static walks in the unnamed namespace. Nodes
 * and lists they return carry doc_, which keeps the tree alive. Interned names, declared prefixes
 * and set data types live in the shared Documento, so every XmlNode of one document sees the same
 * ones, and some const methods write to them.
 */
#include "platform/xml/XmlNode.h"

#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDettagli.h"
#include "platform/xml/XmlNodeList.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xml {

using detail::daXml;

namespace {

// Looked up by URI in dataType, so the prefix a document binds to it does not matter.
const char* const NsTipiDato = "urn:schemas-microsoft-com:datatypes";

// Testing single bytes works on UTF-8, since the bytes of a multi-byte character are all 0x80 or
// above.
bool spazioXml(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Leading and trailing XML white space only (a no-break space is text).
QString togliSpaziXml(QByteArrayView utf8)
{
    // The range is half open. With a blank, "12", a blank and a line feed (5 bytes), inizio stops
    // at 1 and fine at 3, leaving "12". Text of blanks alone ends with the two equal, hence empty.
    qsizetype inizio = 0;
    qsizetype fine = utf8.size();
    while (inizio < fine && spazioXml(utf8.at(inizio)))
        ++inizio;
    while (fine > inizio && spazioXml(utf8.at(fine - 1)))
        --fine;
    return QString::fromUtf8(utf8.data() + inizio, fine - inizio);
}

// For elements and attributes: an xmlAttr can be passed cast to xmlNode because the two structs
// agree field by field up to ns. Beyond it they differ, so content must not be read from a cast
// attribute. A default namespace has a null prefix and yields the bare name.
QString nomeQualificato(const xmlNode* n)
{
    const QString locale = daXml(n->name);
    if (n->ns && n->ns->prefix)
        return daXml(n->ns->prefix) + QLatin1Char(':') + locale;
    return locale;
}

// The names met in earlier documents (the same few dozen in every invoice), shared: a new
// document does not make each of them again. Bounded, so that odd files cannot grow it.
QString nomeConosciuto(const xmlChar* nome)
{
    // is_transparent, together with std::equal_to<>, lets find take the string_view as it is; a
    // std::string is built just for a name that gets stored.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    constexpr std::size_t Massimo = 4096;
    // One table per thread, so no lock is needed. `nome` must not be null, as the string_view
    // measures it.
    thread_local std::unordered_map<std::string, QString, Hash, std::equal_to<>> conosciuti;
    const std::string_view chiave(reinterpret_cast<const char*>(nome));
    if (const auto it = conosciuti.find(chiave); it != conosciuti.end())
        return it->second;
    QString testo = daXml(nome);
    // Once 4096 names are held, further ones are still converted and returned, but not kept.
    if (conosciuti.size() < Massimo)
        conosciuti.emplace(std::string(chiave), testo);
    return testo;
}

// Limited to these types because children is not content everywhere: in an entity reference
// libxml2 points it at the entity's declaration. An attribute's children are the text nodes of its
// value.
bool haFigli(const xmlNode* n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return n->children != nullptr;
    default:
        return false;
    }
}

// Each piece of the text of the descendants, in document order, to `aggiungi`; comments and
// instructions do not count.
template <typename Aggiungi>
void perOgniTesto(const xmlNode* n, Aggiungi&& aggiungi)
{
    // A comment or instruction given as the starting node does yield its own content; those met
    // further down are passed over.
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        if (n->content)
            aggiungi(reinterpret_cast<const char*>(n->content));
        return;
    default:
        break;
    }
    for (const xmlNode* f = haFigli(n) ? n->children : nullptr; f; f = f->next) {
        if (f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE) {
            if (f->content)
                aggiungi(reinterpret_cast<const char*>(f->content));
        } else if (f->type == XML_ELEMENT_NODE) {
            // Handed on as an lvalue, so one callable sees the pieces from every level and can
            // accumulate. The recursion is as deep as the elements nest, which a load bounds.
            perOgniTesto(f, aggiungi);
        }
    }
}

// Pieces are joined with nothing between them: an element holding "1", a child holding "2", then
// "3" gives "123".
void raccogliTesto(const xmlNode* n, QByteArray& out)
{
    perOgniTesto(n, [&](const char* testo) { out.append(testo); });
}

// Line feeds and tabs become references in attributes because a parser reads literal ones there as
// plain blanks; in text they survive as they are. A null string writes nothing.
void scriviEscape(QByteArray& out, const xmlChar* s, bool inAttributo)
{
    if (!s)
        return;
    for (const char* p = reinterpret_cast<const char*>(s); *p; ++p) {
        switch (*p) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        // A reference in text as well: a parser turns a literal carriage return into a line feed.
        case '\r': out.append("&#13;"); break;
        case '"':
            if (inAttributo) out.append("&quot;"); else out.append('"');
            break;
        case '\n':
            if (inAttributo) out.append("&#10;"); else out.append('\n');
            break;
        case '\t':
            if (inAttributo) out.append("&#9;"); else out.append('\t');
            break;
        default: out.append(*p);
        }
    }
}

void serializza(const xmlNode* n, QByteArray& out);

void serializzaAttributo(const xmlNode* a, QByteArray& out)
{
    out.append(nomeQualificato(a).toUtf8());
    out.append("=\"");
    // An attribute's value is spread over child nodes; this returns them joined in a new
    // allocation, which must be released with xmlFree.
    xmlChar* valore = xmlNodeGetContent(a);
    scriviEscape(out, valore, true);
    xmlFree(valore);
    out.append('"');
}

// Appends to one buffer throughout the recursion. An element without children is written with
// separate start and end tags, not the short form.
void serializza(const xmlNode* n, QByteArray& out)
{
    switch (n->type) {
    case XML_ELEMENT_NODE: {
        const QByteArray nome = nomeQualificato(n).toUtf8();
        out.append('<').append(nome);
        // libxml2 keeps the declarations made on an element in nsDef, apart from its properties,
        // so they need a loop of their own.
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            out.append(" xmlns");
            if (ns->prefix)
                out.append(':').append(reinterpret_cast<const char*>(ns->prefix));
            out.append("=\"");
            scriviEscape(out, ns->href, true);
            out.append('"');
        }
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            out.append(' ');
            serializzaAttributo(reinterpret_cast<const xmlNode*>(a), out);
        }
        out.append('>');
        for (const xmlNode* f = n->children; f; f = f->next)
            serializza(f, out);
        out.append("</").append(nome).append('>');
        return;
    }
    case XML_TEXT_NODE:
        scriviEscape(out, n->content, false);
        return;
    case XML_CDATA_SECTION_NODE:
        // The content goes out unescaped, because references are not recognised inside a section
        // and an escape would become part of the text.
        out.append("<![CDATA[");
        if (n->content)
            out.append(reinterpret_cast<const char*>(n->content));
        out.append("]]>");
        return;
    case XML_COMMENT_NODE:
        out.append("<!--");
        if (n->content)
            out.append(reinterpret_cast<const char*>(n->content));
        out.append("-->");
        return;
    case XML_PI_NODE:
        // The XML declaration that a load adds as an instruction also comes out here: name xml,
        // then its content, such as version="1.0", after one blank.
        out.append("<?").append(reinterpret_cast<const char*>(n->name));
        if (n->content && *n->content)
            out.append(' ').append(reinterpret_cast<const char*>(n->content));
        out.append("?>");
        return;
    case XML_ATTRIBUTE_NODE:
        serializzaAttributo(n, out);
        return;
    case XML_DOCUMENT_NODE:
        // Each top-level node is followed by a line break, the last one included.
        for (const xmlNode* f = n->children; f; f = f->next) {
            serializza(f, out);
            out.append("\r\n");
        }
        return;
    default:
        return;
    }
}

// The element's qualified name ("prefix:name" or "name") equals `nome`, compared as bytes
// (libxml2 keeps names in UTF-8): no text is built for the elements passed over.
bool stessoNome(const xmlNode* n, const QByteArray& nome)
{
    // With prefix "p", "p:Riga" is cut to "Riga" and compared with the local name, while "pq:Riga"
    // fails because the byte after "p" is not a colon. The size test keeps that index in range. A
    // prefixed element does not match its bare name.
    const char* locale = reinterpret_cast<const char*>(n->name);
    if (!locale)
        return false;
    QByteArrayView resto(nome);
    if (n->ns && n->ns->prefix) {
        const QByteArrayView prefisso(reinterpret_cast<const char*>(n->ns->prefix));
        if (!resto.startsWith(prefisso) || resto.size() <= prefisso.size() || resto[prefisso.size()] != ':')
            return false;
        resto = resto.sliced(prefisso.size() + 1);
    }
    return resto == QByteArrayView(locale);
}

// The elements of that name below `n` in document order (all with `tutti`), up to `massimo`
// of them (-1: no bound). False once the bound is reached, to stop the walk there.
bool cercaPerNome(xmlNode* n, const QByteArray& nome, bool tutti, std::vector<xmlNode*>& trovati,
                  std::ptrdiff_t massimo = -1)
{
    for (xmlNode* f = haFigli(n) ? n->children : nullptr; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        // Adding an element before descending into it is what gives document order. The bound is
        // tested right after the addition, so on a stop the last entry is exactly match number
        // `massimo`.
        if (tutti || stessoNome(f, nome)) {
            trovati.push_back(f);
            if (massimo >= 0 && std::ptrdiff_t(trovati.size()) >= massimo)
                return false;
        }
        if (!cercaPerNome(f, nome, tutti, trovati, massimo))
            return false;
    }
    return true;
}

// Prefixes declared anywhere in the document, the first declaration of each winning.
void raccogliPrefissi(const xmlNode* n, std::set<QByteArray>& visti,
                      std::vector<std::pair<QByteArray, QByteArray>>& prefissi)
{
    // Siblings are walked by the loop and only depth recurses, so a long run of siblings does not
    // use up the stack.
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            // A default declaration has no prefix to register, and in XPath 1.0 an unprefixed name
            // means no namespace anyway.
            if (!ns->prefix)
                continue;
            const QByteArray p(reinterpret_cast<const char*>(ns->prefix));
            if (visti.insert(p).second)
                prefissi.emplace_back(p, QByteArray(ns->href ? reinterpret_cast<const char*>(ns->href) : ""));
        }
        raccogliPrefissi(n->children, visti, prefissi);
    }
}

// Set as the XPath context's handler, it keeps libxml2 from reporting errors by its own route;
// selectNodes judges the result instead.
void ignoraErrore(void*, xmlErrorPtr) {}

} // namespace

// Lookups that find nothing return a null XmlNode without complaint, so the error surfaces when
// that result is first used.
xmlNode* XmlNode::nodoValido() const
{
    if (!node_)
        vb::SollevaErrore(91, QStringLiteral("XmlNode"));
    return node_;
}

QString XmlNode::nodeName() const
{
    const xmlNode* n = nodoValido();
    switch (n->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE: return QStringLiteral("#document");
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
        xmlDictPtr dizionario = doc_ ? doc_->doc->dict : nullptr;
        // The table is keyed by address, which works because the dictionary interns equal names at
        // one address. A qualified name is put together from two strings and has no such address,
        // so it is built anew at each call.
        if ((n->ns && n->ns->prefix) || !dizionario || !n->name || !xmlDictOwns(dizionario, n->name))
            return nomeQualificato(n);
        // One lookup serves both cases: a new entry starts empty and is filled at once. This
        // writes to the shared document from a const method, so calls on one document from several
        // threads need outside locking.
        auto [it, nuovo] = doc_->nomi.try_emplace(n->name);
        if (nuovo)
            it->second = nomeConosciuto(n->name);
        return it->second;
    }
    default: return daXml(n->name);
    }
}

// libxml2 stores the prefix in ns, so name is already the local part: "Riga" for "p:Riga".
QString XmlNode::baseName() const
{
    const xmlNode* n = nodoValido();
    if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE)
        return daXml(n->name);
    return QString();
}

QVariant XmlNode::nodeValue() const
{
    const xmlNode* n = nodoValido();
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return daXml(n->content);
    case XML_ATTRIBUTE_NODE: {
        xmlChar* valore = xmlNodeGetContent(n);
        QString s = daXml(valore);
        xmlFree(valore);
        return s;
    }
    // Elements and documents have no value of their own: the invalid QVariant tells that apart
    // from an empty string.
    default:
        return QVariant();
    }
}

QString XmlNode::text() const
{
    const xmlNode* n = nodoValido();
    // Most elements hold one text node: read in place, without gathering a copy first.
    if (n->type == XML_ELEMENT_NODE && n->children && !n->children->next
        && (n->children->type == XML_TEXT_NODE || n->children->type == XML_CDATA_SECTION_NODE))
        return togliSpaziXml(n->children->content ? reinterpret_cast<const char*>(n->children->content) : "");
    // The other cases are joined first and trimmed after, so blanks are cut at the two ends alone:
    // " x " followed by a child's " y " gives "x", two blanks, "y".
    QByteArray utf8;
    raccogliTesto(n, utf8);
    return togliSpaziXml(utf8);
}

QString XmlNode::xml() const
{
    QByteArray out;
    serializza(nodoValido(), out);
    return QString::fromUtf8(out);
}

bool XmlNode::hasChildNodes() const
{
    return haFigli(nodoValido());
}

XmlNodeList XmlNode::childNodes() const
{
    xmlNode* n = nodoValido();
    std::vector<xmlNode*> figli;
    std::size_t quanti = 0;
    // Counted first so the vector allocates once, however many children there are.
    for (xmlNode* f = haFigli(n) ? n->children : nullptr; f; f = f->next)
        ++quanti;
    figli.reserve(quanti);
    for (xmlNode* f = haFigli(n) ? n->children : nullptr; f; f = f->next) {
        if (f->type != XML_DTD_NODE)
            figli.push_back(f);
    }
    return XmlNodeList(doc_, std::move(figli));
}

// Namespace declarations are not in the list, since libxml2 does not hold them among the
// properties. Nodes other than elements give an empty list.
XmlAttributes XmlNode::attributes() const
{
    xmlNode* n = nodoValido();
    std::vector<xmlNode*> attr;
    if (n->type == XML_ELEMENT_NODE) {
        for (xmlAttr* a = n->properties; a; a = a->next)
            attr.push_back(reinterpret_cast<xmlNode*>(a));
    }
    return XmlAttributes(doc_, std::move(attr));
}

XmlNode XmlNode::getAttributeNode(const QString& nome) const
{
    xmlNode* n = nodoValido();
    if (n->type != XML_ELEMENT_NODE)
        return XmlNode();
    for (xmlAttr* a = n->properties; a; a = a->next) {
        xmlNode* an = reinterpret_cast<xmlNode*>(a);
        // The name is matched as written in the document, prefix included and case-sensitive.
        if (nomeQualificato(an) == nome)
            return XmlNode(doc_, an);
    }
    return XmlNode();
}

// A type given through setDataType takes precedence over the dt attribute in the document. The
// attribute's text is returned unchecked, in whatever case it was written; an empty one counts as
// no type.
QVariant XmlNode::dataType() const
{
    xmlNode* n = nodoValido();
    const auto it = doc_->tipiDato.find(n);
    if (it != doc_->tipiDato.end())
        return it->second;
    if (n->type == XML_ELEMENT_NODE) {
        if (xmlChar* dichiarato = xmlGetNsProp(n, BAD_CAST "dt", BAD_CAST NsTipiDato)) {
            const QString tipo = daXml(dichiarato);
            xmlFree(dichiarato);
            if (!tipo.isEmpty())
                return tipo;
        }
    }
    return QVariant();
}

void XmlNode::setDataType(const QString& tipo)
{
    xmlNode* n = nodoValido();
    // Clearing removes just the type set here, so a dt attribute in the document applies again.
    if (tipo.isEmpty()) {
        doc_->tipiDato.erase(n);
        return;
    }
    if (tipo.compare(QLatin1String("bin.base64"), Qt::CaseInsensitive) != 0)
        vb::SollevaErrore(5, QStringLiteral("XmlNode"),
                          QStringLiteral("Tipo di dato XML non gestito: %1").arg(tipo));
    // Stored in lower case whatever case was passed. The key is the node itself, so other XmlNode
    // objects on the same node see the type too.
    doc_->tipiDato[n] = QStringLiteral("bin.base64");
}

QVariant XmlNode::nodeTypedValue() const
{
    const xmlNode* n = nodoValido();
    const QVariant tipo = dataType();
    // Any declared type other than bin.base64 is returned as text, unconverted. Elements and
    // documents need text() because nodeValue() has nothing for them.
    if (tipo.isNull() || tipo.toString().compare(QLatin1String("bin.base64"), Qt::CaseInsensitive) != 0) {
        if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE)
            return text();
        return nodeValue();
    }
    // Taken from the nodes without blanks, and without a copy of the whole text first: an
    // attachment's text is most of its document.
    qsizetype lunghezza = 0;
    // The first walk gives an upper bound, blanks included, so the second fills a buffer that does
    // not have to grow.
    perOgniTesto(n, [&](const char* testo) { lunghezza += qsizetype(std::strlen(testo)); });
    QByteArray compatto;
    compatto.reserve(lunghezza);
    perOgniTesto(n, [&](const char* testo) {
        for (; *testo; ++testo) {
            // Base64 is often broken into lines, and the strict decoding below would refuse the
            // breaks: "SGVs", CR, LF, "bG8=" counts 10 bytes, keeps 8 and decodes to "Hello".
            if (!spazioXml(*testo))
                compatto.append(*testo);
        }
    });
    // No content gives a null value, not an empty byte array.
    if (compatto.isEmpty())
        return QVariant();
    auto decodifica = QByteArray::fromBase64Encoding(compatto, QByteArray::AbortOnBase64DecodingErrors);
    if (!decodifica)
        vb::SollevaErrore(5, QStringLiteral("XmlNode"),
                          QStringLiteral("Il contenuto dell'elemento non è un testo Base64 valido"));
    return *decodifica;
}

XmlNodeList XmlNode::getElementsByTagName(const QString& nome) const
{
    xmlNode* n = nodoValido();
    std::vector<xmlNode*> trovati;
    // The search starts from the children, so the node itself is not among the results even when
    // its name matches.
    cercaPerNome(n, nome.toUtf8(), nome == QLatin1String("*"), trovati);
    return XmlNodeList(doc_, std::move(trovati));
}

XmlNode XmlNode::elementoPerNome(const QString& nome, long indice) const
{
    xmlNode* n = nodoValido();
    if (indice < 0)
        return XmlNode();
    std::vector<xmlNode*> trovati;
    // For index 2 the bound is 3: the walk stops at the third match, which is then the last entry.
    // With two matches in the document the size, 2, is not above the index and the result is a
    // null node.
    cercaPerNome(n, nome.toUtf8(), nome == QLatin1String("*"), trovati, std::ptrdiff_t(indice) + 1);
    return std::ptrdiff_t(trovati.size()) > indice ? XmlNode(doc_, trovati.back()) : XmlNode();
}

XmlNodeList XmlNode::selectNodes(const QString& xpath) const
{
    xmlNode* n = nodoValido();
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_->doc);
    if (!ctx)
        vb::SollevaErrore(7, QStringLiteral("XmlNode"));
    ctx->error = &ignoraErrore;
    // Relative expressions start from this node; those that begin with a slash start from the
    // document.
    ctx->node = n;
    // The optional tells "not gathered yet" from "gathered, none declared", so a document without
    // prefixes is walked once too.
    if (!doc_->prefissi) {
        std::set<QByteArray> visti;
        doc_->prefissi.emplace();
        raccogliPrefissi(doc_->doc->children, visti, *doc_->prefissi);
    }
    // The context is new at each query, so the prefixes are registered again each time.
    for (const auto& [prefisso, uri] : *doc_->prefissi)
        xmlXPathRegisterNs(ctx, BAD_CAST prefisso.constData(), BAD_CAST uri.constData());

    const QByteArray espressione = xpath.toUtf8();
    xmlXPathObjectPtr ris = xmlXPathEvalExpression(BAD_CAST espressione.constData(), ctx);
    // The result does not depend on the context, so freeing it here covers the failure path below
    // as well.
    xmlXPathFreeContext(ctx);
    // Null means the expression could not be evaluated. A valid one that gives a number, string or
    // boolean, such as count(//a), is refused too; an empty node set is not an error.
    if (!ris || ris->type != XPATH_NODESET) {
        xmlXPathFreeObject(ris);
        vb::SollevaErrore(5, QStringLiteral("XmlNode"),
                          QStringLiteral("Espressione XPath non valida: %1").arg(xpath));
    }
    std::vector<xmlNode*> nodi;
    if (ris->nodesetval) {
        for (int i = 0; i < ris->nodesetval->nodeNr; ++i) {
            xmlNode* t = ris->nodesetval->nodeTab[i];
            // Namespace nodes are really xmlNs structures, copies that belong to the result and go
            // with it in xmlXPathFreeObject, so a pointer to one must not reach the list.
            if (t && t->type != XML_NAMESPACE_DECL)
                nodi.push_back(t);
        }
    }
    xmlXPathFreeObject(ris);
    return XmlNodeList(doc_, std::move(nodi));
}

XmlNode XmlNode::selectSingleNode(const QString& xpath) const
{
    // The whole node set is built before its first entry is taken.
    return selectNodes(xpath).item(0);
}

} // namespace xml
