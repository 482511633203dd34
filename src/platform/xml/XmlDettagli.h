#pragma once

// Inside of the DOM, shared by its .cpp files only: the one place that sees libxml2.

#include <QString>
#include <libxml/tree.h>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xml::detail {

// One parsed document; nodes and lists keep it alive through a shared pointer.
struct Documento {
    explicit Documento(xmlDocPtr d) : doc(d) {}
    ~Documento() { xmlFreeDoc(doc); }
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    xmlDocPtr doc;
    std::unordered_map<xmlNodePtr, QString> tipiDato;  // data types set by setDataType
    // Prefix and URI of every namespace declared in the document, the first of each prefix;
    // gathered at the first XPath query.
    std::optional<std::vector<std::pair<QByteArray, QByteArray>>> prefissi;
    // Names without a prefix, by the document's interned string: a load asks the same few
    // names hundreds of times. Only names the document's dictionary owns are kept, as only
    // those live, unchanged, as long as the document.
    std::unordered_map<const xmlChar*, QString> nomi;
};

inline QString daXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

} // namespace xml::detail
