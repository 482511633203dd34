#pragma once

#include <QString>
#include <QVariant>
#include <memory>

struct _xmlNode;

namespace xml {

namespace detail {
struct Documento;
}

class XmlNodeList;
using XmlAttributes = XmlNodeList;

// A node of a loaded document, with the members of the MSXML DOM that the program uses.
// A value type: copies refer to the same node and keep its document alive.
// Every member except isNull() raises run-time error 91 on a null node (a search that
// found nothing), which is how the callers' error traps learn of a missing element.
class XmlNode {
public:
    XmlNode() = default;  // the null node ("Nothing")

    bool isNull() const { return node_ == nullptr; }

    // "#text", "#comment", "#cdata-section", "#document", or the qualified name as written.
    QString nodeName() const;
    // The local name, without a namespace prefix.
    QString baseName() const;
    // Text, CDATA, comment, attribute and processing-instruction content; Null for elements
    // and documents.
    QVariant nodeValue() const;
    // The text of the node and of all its descendants, trimmed of leading and trailing blanks.
    QString text() const;
    // The node serialised: <Name attr="v">content</Name>; non-ASCII characters are written
    // as they are, CR as "&#13;", an element without children as <Name></Name>.
    QString xml() const;

    bool hasChildNodes() const;
    XmlNodeList childNodes() const;
    XmlAttributes attributes() const;          // empty for nodes other than elements
    XmlNode getAttributeNode(const QString& nome) const;  // null when absent

    // Null when the element has no data type (neither set nor declared with dt:dt).
    QVariant dataType() const;
    // Only "bin.base64" is known; any other type raises error 5. An empty text clears it.
    void setDataType(const QString& tipo);
    // With the data type "bin.base64" the decoded bytes (QByteArray), Null when there is
    // nothing to decode; text that is not Base64 raises error 5. Otherwise text().
    QVariant nodeTypedValue() const;

    // Every descendant element of that qualified name ("*" for all), in document order.
    XmlNodeList getElementsByTagName(const QString& nome) const;
    // getElementsByTagName(nome).item(indice), without walking past that element: the null
    // node when there are not that many.
    XmlNode elementoPerNome(const QString& nome, long indice) const;
    // XPath 1.0 from this node. The prefixes declared in the document may be used; unprefixed
    // names match elements without a namespace, as FatturaPA writes every element but the root.
    // A malformed expression raises error 5.
    XmlNodeList selectNodes(const QString& xpath) const;
    XmlNode selectSingleNode(const QString& xpath) const;

    bool operator==(const XmlNode& o) const { return node_ == o.node_; }

protected:
    XmlNode(std::shared_ptr<detail::Documento> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}
    _xmlNode* nodoValido() const;  // raises 91 on a null node

    std::shared_ptr<detail::Documento> doc_;
    _xmlNode* node_ = nullptr;

    friend class XmlNodeList;
    friend class XmlDocument;
};

} // namespace xml
