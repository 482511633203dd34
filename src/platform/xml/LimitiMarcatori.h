#pragma once

#include <QByteArray>
#include <QString>

namespace xml::detail {

// libxml2 2.9 spends time that grows faster than linear in the attributes of one start tag (each
// is compared with those before it: 160,000 take minutes) and, for every element and prefixed
// name, in the namespace declarations in scope. Before a document reaches the parser its start
// tags are counted here, in one pass, and a document past the limits is refused.
//
// The count never falls below what the parser meets, whatever the document holds:
// - every '<' not followed by '!', '?' or '/' opens a tag, also inside a comment, CDATA or an
//   instruction: after an error the parser may read those as content;
// - a tag's attributes are its '=' outside quotes, up to a '>' outside quotes or the next '<',
//   where the parser stops reading attributes even inside a value;
// - a declaration is "xmlns" after a blank and before ':', '=' or a blank, counted over the
//   whole document (a bound on those in scope, with no trust in how the tags nest).
// The units are read in the encoding the parser will use: bytes for UTF-8 and the one-byte
// encodings, 16-bit units for UTF-16. Any other encoding, detected or declared, is refused: its
// units could hide markup from the count.
constexpr int AttributiMassimi = 256;               // of one element, declarations aside
constexpr int DichiarazioniSpaziNomiMassime = 256;  // in the whole document

struct EsitoMarcatori {
    enum class Rifiuto { Nessuno, Attributi, SpaziNomi, Codifica };
    Rifiuto rifiuto = Rifiuto::Nessuno;
    QString codifica;  // with Codifica: the name the declaration gives, empty when none
    long riga = 0;     // with Attributi and SpaziNomi: the line of the tag, from 1
};

// `codificaData`: the caller gives the parser UTF-8 and has it ignore the declaration.
EsitoMarcatori EsaminaMarcatori(const QByteArray& dati, bool codificaData);

// Whether a NUL character stands among the units (read as EsaminaMarcatori reads them).
bool ContieneNul(const QByteArray& dati, bool codificaData);

} // namespace xml::detail
