#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace xml::detail {

// What a document costs the parser can grow out of all proportion to its size. libxml2 2.9
// compares each attribute of a start tag with those before it (160,000 take minutes), and looks up
// every element and prefixed name among the namespace declarations in scope; its tree takes far
// more than the text it is read from (an empty element, four bytes, takes a node of 128); and its
// dictionary of names slows down as it fills. Before a document reaches the parser its markup is
// read here, in one pass, and a document past the limits is refused; the dictionary is bounded
// during the parse (XmlDocument.cpp).
//
// The counts never fall below what the parser meets, whatever the document holds:
// - every '<' not followed by '!', '?' or '/' opens a tag, also inside a comment, CDATA or an
//   instruction: after an error the parser may read those as content;
// - a tag's attributes are its '=' outside quotes, up to a '>' outside quotes or the next '<',
//   where the parser stops reading attributes even inside a value;
// - a declaration is "xmlns" after a blank and before ':', '=' or a blank. Those of a tag stay in
//   scope until an end tag ("</") read outside a comment, CDATA section or instruction. The parser
//   ends its open element at every end tag it reads, its name matching or not; it may read what a
//   section holds as markup, but never an end tag outside the sections as anything else, so it
//   never ends an element that is still open here.
//
// The estimate of the tree's memory never falls below what the parse takes (libxml2 2.9 on 64 bits
// with glibc's allocator), beyond MemoriaMinima. The parser builds the tree only while the document
// is well formed (it builds nothing after its first error), and up to there markup reads here as it
// does there, but for the tags inside sections, which are not nodes. After its first fatal error
// the load gives it nothing more to read (XmlDocument.cpp): it reads on only the few kilobytes it
// holds, so what follows costs nothing, however it reads here. The load registers no ids (xml:id)
// and holds back no long run of blanks. So the estimate counts, outside the sections: each element
// as ElementoByte (its node); each attribute as AttributoByte (its node, its value's text node and
// that text's allocation; a declaration takes less); each comment, CDATA section, instruction and
// text node as NodoByte (a node and its content's allocation), the text nodes being the gaps
// between markup that the load keeps (not blank, or blank alone in an element or beside CDATA);
// and each element or attribute name with a prefix (but xml, and xmlns on a declaration) as
// PrefissoByte more: for a prefix that no declaration binds the parser raises an error, whose
// texts it allocates and frees while the tree grows, leaving holes in the heap (measured up to
// 110 bytes an error beside the name's own bytes); the scan does not judge which prefixes the
// parser finds declared.
// And it counts the bytes the document's text takes in UTF-8 twice (the content, and a growing
// text moved once more), and the longest tag or section three times more (the parser holds it
// whole, and a copy of its value, while it reads it). MemoriaMinima covers the dictionary at its
// bound and the parser's own.
constexpr int AttributiMassimi = 256;               // of one element, declarations aside
constexpr int DichiarazioniSpaziNomiMassime = 256;  // in scope at one element
constexpr qint64 ElementoByte = 128;
constexpr qint64 AttributoByte = 272;
constexpr qint64 NodoByte = 160;
constexpr qint64 PrefissoByte = 128;
// The strings of the dictionary: room for every code of three letters or digits and more; a real
// invoice or a Hub list takes a few kilobytes.
constexpr std::size_t DizionarioMassimo = 256 * 1024;
// A document whose estimate passes this many times its size, beyond MemoriaMinima, is refused. A
// real invoice's estimate is 7 to 10 times its size (the published examples 7, lines of 15
// elements written without layout 9.5), its tree 6 to 7.5.
constexpr qint64 FattoreMemoria = 16;
constexpr qint64 MemoriaMinima = qint64(8) << 20;

struct EsitoMarcatori {
    enum class Rifiuto { Nessuno, Attributi, SpaziNomi, Codifica, Memoria };
    Rifiuto rifiuto = Rifiuto::Nessuno;
    QString codifica;  // with Codifica: the name the declaration gives, empty when none
    long riga = 0;     // with Attributi and SpaziNomi: the line of the tag, from 1
    qint64 memoria = 0;  // the estimate in bytes, MemoriaMinima aside (with Memoria: where the scan stopped)
};

// `codificaData`: the caller gives the parser UTF-8 and has it ignore the declaration.
EsitoMarcatori EsaminaMarcatori(const QByteArray& dati, bool codificaData);

// Whether a NUL character stands among the units (read as EsaminaMarcatori reads them).
bool ContieneNul(const QByteArray& dati, bool codificaData);

} // namespace xml::detail
