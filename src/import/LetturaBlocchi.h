#pragma once

#include "import/ContestoCaricamento.h"
#include "import/TabelleFatXml.h"
#include "platform/vb/Variant.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <QVector>
#include <initializer_list>

// How every block reader of the import walks its block and writes its columns.
//
// Walking. A reader takes the DOM element of its block from the load, visits the block's
// children in document order (FigliElemento) and compares each child's name exactly (letter
// case counts) with the names it knows, in the order its rules give; the first match decides
// and names that match nothing fall to the reader's last rule (most often a column named
// group prefix + element name). Comments, processing instructions and stray text between
// elements are not data of a block: FigliElemento leaves them out.
//
// Writing. Every column is written into the row that the table's recordset holds pending
// (ctx.Recordset(tabella): the header row of FatXmlTest, or the row a line/VAT/payment/
// other-data reader has started), through ctx.AccessoXml. A column whose name comes from the
// document goes through ScriviColonnaDocumento, which accepts only the columns that copy the
// document (never a key, control or derived column) and names the element when the write is
// refused; the helpers below all use it. Texts are written as read, neither trimmed nor cut,
// except the identifiers IdPaese, IdCodice and CodiceFiscale, which lose their outer blanks.
//
// The helpers trap nothing: a refused write or a missing node raises, and the load reports it
// and rolls the whole document back. Only the typed readers turn an unreadable value into
// Null with a message line in ctx.Messaggio.
namespace LetturaBlocchi {

// True for an element node (not text, CDATA, comment, processing instruction or document).
bool EElemento(const xml::XmlNode& nodo);

// The element children of `blocco` in document order.
QVector<xml::XmlNode> FigliElemento(const xml::XmlNode& blocco);

// Writes `valore` into column `colonna` of the row pending on the table's recordset, where
// `colonna` was built from the name of the document element `elemento`.
// Raises 3265 "Elemento ... non previsto ..." when the table has no such column among those
// that copy the document, and turns the refusals of the database (3163 text longer than the
// column, 13 a value the column's type cannot take, 6 out of range) into the same number with
// a description that names the element; an amount the database cannot keep exactly (3349) is
// said of the element too.
void ScriviColonnaDocumento(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const QString& colonna,
                            const vb::Variant& valore, const QString& elemento);

// Text read: the element's text (for an element with children, the text of all its
// descendants) into `colonna`.
void ScriviTesto(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& elemento,
                 const QString& colonna);

// Group copy: every element child of `gruppo` (Sede, Contatti ...) written as text into the
// column `prefisso` + child name. Only the children present are written; a child of an
// unexpected name goes to a column of that name too, which fails the load when the table has
// none. A group that is absent writes nothing (the caller does not call).
void CopiaGruppo(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& gruppo,
                 const QString& prefisso);

// Fixed read: the first element named `sottoElemento` anywhere below `composto` (document
// order, any depth), its first child's value, into `colonna`. The column is always written:
// with an empty text when the sub-element is missing. Used for IdFiscaleIVA, Anagrafica,
// IdTrasmittente, ContattiTrasmittente, AltriDatiIdentificativi.
void LetturaFissa(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& composto,
                  const QString& sottoElemento, const QString& colonna);

// Typed reads: the date, amount or whole number of the element (ConversioniXml) into
// `colonna`; the result is written also when it is Null. `etichetta` is the label of the
// message line (the header readers pass the column's name).
void ScriviData(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& elemento,
                const QString& colonna, const QString& etichetta, bool nessunaData = false);
void ScriviValuta(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& elemento,
                  const QString& colonna, const QString& etichetta);
void ScriviNumero(ContestoCaricamento& ctx, TabelleFatXml::Tabella tabella, const xml::XmlNode& elemento,
                  const QString& colonna, const QString& etichetta);

// True when `nome` is one of `nomi` (element names compare case-sensitively, as in XML).
bool NomeTra(const QString& nome, std::initializer_list<const char*> nomi);

} // namespace LetturaBlocchi
