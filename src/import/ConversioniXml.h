#pragma once

#include "platform/vb/Variant.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <optional>

// The element conversions every block reader of the import uses: the free text of a
// serialised element, and the date, amount and whole number an element holds.
//
// The typed readers never raise: a value they cannot read becomes Null (a date may become the
// no-date value instead) and, for dates and amounts, one line appended to the message text of
// the load: CR LF + "Tag " + label + " con data non valida" / " con valore di tipo valuta non
// valida". The label is the caller's (usually the target column's name).
namespace ConversioniXml {

// The text inside a serialised element (`<Nome>content</Nome>`, as XmlNode::xml() gives it)
// as plain text: a CDATA wrapper dropped, "&#13;" "&#10;" "&#xD;" "&#xA;" turned into line
// ends, three-digit character references decoded ("&#224;" -> "à"; codes up to 255 by the
// Windows-1252 code page, above it the Unicode character of that code), then the five named
// entities, then "<br />" and "<br/>" (any case) turned into CR LF. Since "&amp;" is decoded
// before the other entities, "&amp;lt;" ends as "<".
// With an empty `nome` the first argument comes back unchanged, whatever it holds.
// An element written as a single empty tag (`<Nome/>`) gives an empty text; a text that is no
// serialised element raises 5.
vb::Variant TestoElementoXml(const vb::Variant& serializzato, const QString& nome);

// The date of the element's text (its first ten characters: "2019-05-07T10:30:00" gives
// 7 May 2019). Unreadable: the no-date value 01/01/100 when `nessunaData` is true, else
// Null; and the message line.
vb::Variant LeggiDataTag(const xml::XmlNode& elemento, const QString& etichetta, QString& messaggio,
                         bool nessunaData = false);

// The amount of the element's text as a four-decimal Currency: the FatturaPA form "34.50",
// "1,234.50" and the Italian "34,50" all read. Unreadable: Null and the message line.
vb::Variant LeggiValutaTag(const xml::XmlNode& elemento, const QString& etichetta, QString& messaggio);

// The amount of a text as LeggiValutaTag reads it; nothing when it is none.
std::optional<vb::Currency> ValutaDiTesto(const QString& testo);

// The whole number of the element's text, as a Currency. Unreadable: Null, and nothing is
// added to the message (the label and the message are accepted for symmetry).
vb::Variant LeggiNumeroTag(const xml::XmlNode& elemento, const QString& etichetta, QString& messaggio);

} // namespace ConversioniXml
