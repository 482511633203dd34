#pragma once

#include "platform/vb/Variant.h"
#include "platform/xml/XmlNode.h"

#include <QString>

// Small text helpers (number separators, "#" fields, extensions, placeholders, Hub dates)
// and the readers of DOM documents that the import, the Hub lists, the posting and the
// printing share. Stateless.
namespace TestoXml {

// Decimal and thousands separators exchanged when, reading from the right, the first
// separator met is the thousands one ("1,234.50" -> "1.234,50"); else the text unchanged.
QString SistemaSeparatori(const QString& testo);
// The text between the last two "#" ("abc#def#" -> "def"), else "".
QString CampoTraCancelletti(const QString& valore);
// The name cut before its last "."; with `tutti` non-zero, cut until no "." is left.
QString TogliEstensione(const QString& nomeFile, int tutti);
// Replaces the placeholders D+name+D (the whole value) and D+name+","+count+D (its first
// `count` characters), searching from `inizio`; `confronto` 1 ignores case.
QString SostituisciSegnaposto(const QString& testo, const QString& delimitatore, const QString& nome,
                              const QString& valore, int inizio = 1, int confronto = 1);
// "2019-03-15T10:20:30.5" -> "15/03/2019 10:20:30"; seven characters or fewer come back trimmed.
QString DataDaHub(const QString& testo);
// The text after the first "?>", or the text unchanged.
QString TogliDichiarazioneXml(const QString& testoXml);

// Walks a path of element names ("DatiGenerali/DatiGeneraliDocumento/Numero"), each step
// the first descendant of that name (the `indice`-th one for the first step). Answers the
// null node with `trovato` false when a step before the last has no children. With
// `intercettaErrori` non-zero a failure (a missing step) gives the null node, after the
// standard error box when `mostraErrore` is non-zero; otherwise it reaches the caller.
xml::XmlNode TrovaNodoXml(const xml::XmlNode& nodo, const QString& percorso, long indice,
                          int intercettaErrori, int mostraErrore, bool& trovato);
// `prefisso` followed by the value at the path (the first child's nodeValue; without
// children the node's own value by `modo`: 0 nodeValue, 1 nodeTypedValue, 2 text).
// Any failure gives `predefinito` with `trovato` false.
vb::Variant LeggiValoreNodoXml(const xml::XmlNode& nodo, const QString& percorso,
                               const vb::Variant& predefinito, const QString& prefisso, bool& trovato,
                               int modo = 0);
// `prefisso` followed by the value of the attribute whose local name is `nome` (exact; the
// last match wins), by `modo` as above; `predefinito` with `trovato` false when none or on failure.
vb::Variant LeggiAttributoXml(const xml::XmlNode& nodo, const QString& nome, const vb::Variant& predefinito,
                              const QString& prefisso, bool& trovato, int modo = 0);
// The trimmed text of selectSingleNode(xpath); "" on any failure.
QString LeggiTestoNodoXml(const xml::XmlNode& nodo, const QString& xpath);

} // namespace TestoXml
