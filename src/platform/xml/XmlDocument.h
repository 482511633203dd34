#pragma once

#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"

#include <QString>

namespace xml {

// Why the last load failed, in Italian for the user (the parser's own words go to the log);
// errorCode 0 after a load that succeeded.
struct XmlParseError {
    long errorCode = 0;
    QString reason;
    long line = 0;
    long linepos = 0;
    bool nonXml = false;  // the input holds no XML at all: empty, or no markup where it starts
};

// An MSXML-like document over libxml2. Loads never touch the network, never read a DTD or
// an external entity, and refuse any document that declares a DOCTYPE (as MSXML 6 does by
// default), which rules out entity expansion attacks; inputs above DimensioneMassima are
// refused unread, and so are, before the parse, an element with too many attributes, too many
// namespace declarations in scope, encodings other than UTF-8, UTF-16 and the one-byte ones
// (which would make the parser's time grow out of bounds) and a document whose tree would take
// many times its size; during the parse, one of too many distinct names (LimitiMarcatori.h).
// After the parser's first fatal error it reads nothing more of the document, which is refused.
// Text nodes that hold only blanks beside other nodes are dropped, as MSXML drops them by
// default, so child counts do not depend on indentation.
// A failed load leaves an empty document and returns false: the caller's next access to
// its first child meets the null node and raises 91.
// A copy of the document taken before a load keeps the previous content.
class XmlDocument : public XmlNode {
public:
    static constexpr qint64 DimensioneMassima = qint64(64) * 1024 * 1024;

    XmlDocument();  // an empty document

    // "Msxml2.DOMDocument.3.0", "MSXML2.DOMDocument.6.0", "MSXML2.DOMDocument" ...;
    // any other class name raises 429.
    static XmlDocument create(const QString& progId = QStringLiteral("MSXML2.DOMDocument.6.0"));

    // A file, in the encoding it declares (UTF-8, UTF-16, ISO-8859-1, Windows-1252 ...).
    bool load(const QString& percorso);
    // The bytes of a file that the caller read, in the encoding they declare, as a file is.
    bool load(const QByteArray& dati);
    // A text; an encoding that its declaration names is ignored, the text being Unicode.
    bool loadXML(const QString& testo);

    XmlNode documentElement() const;  // the root element; null for an empty document
    const XmlParseError& parseError() const { return errore_; }

private:
    bool carica(const QByteArray& dati, const QString& url, bool daTesto);
    void svuota();

    XmlParseError errore_;
};

} // namespace xml
