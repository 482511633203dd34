#pragma once

#include <QString>
#include <QStringList>

namespace db {
class ConnessioneDb;
}

// The five received-invoice tables as the import knows them: names, keys, and the columns the
// program fills itself (never from the name of a document element).
//
// Every table carries the received-invoice key XmlAnno (16-bit, year of the invoice date) and
// XmlNumRif (32-bit, number within the year); FatXmlTest also refuses a second row with the
// same NomeFile (letter case ignored) or the same non-empty FEIDHub, which is how a document
// loaded before is recognised. The tables themselves are created by the company schema.
namespace TabelleFatXml {

enum class Tabella { Test, Dett, Iva, Pag, DatiGen };

inline constexpr int NumeroTabelle = 5;

// "FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen".
QString Nome(Tabella tabella);

// The primary key, in key order:
//   FatXmlTest    XmlAnno, XmlNumRif
//   FatXmlDett    XmlAnno, XmlNumRif, XmlRigDet (32-bit line number)
//   FatXmlIva     XmlAnno, XmlNumRif, XmlRigDet (32-bit summary row number)
//   FatXmlPag     XmlAnno, XmlNumRif, XmlRigDet (16-bit DatiPagamento block), NumCond (16-bit)
//   FatXmlDatiGen XmlAnno, XmlNumRif, XMLIdent (kind), XmlRigDet (0 or the line), XmlNumEle
QStringList ColonneChiave(Tabella tabella);

// FatXmlTest's column that each load writes anew (a unique text): a document loaded again over a
// stored one under the same key differs from it here, whatever else it holds. A company made before
// the column gets it when the program opens it (common/ColonneDitta.h), unless the database refuses.
inline const QString ColonnaIdCaricamento = QStringLiteral("IdCaricamento");

// The key plus the columns that the load, the matchers and the editors derive or control:
// a document element must never choose one of them. For FatXmlTest these are the control
// columns (NomeFile, FEIDHub, DataRicSdi, identificativoSdi, Stampato, Contabilizzato, PreDoc,
// Pagamento, Ufficio, Ivata, the cassa and supplier accounts, Causale, PreProt, Moneta, Banca, IdCaricamento).
QStringList ColonneRiservate(Tabella tabella);

// Lower-case names of the columns that copy the document: the table's columns in the
// database of `idDb` minus ColonneRiservate.
QStringList ColonneDocumento(Tabella tabella, db::ConnessioneDb& connessione, const QString& idDb);

// "Select * from " + table + " Where XmlAnno = -9999 And XmlNumRif = -9999": a selection that
// is always empty, opened only to add rows.
QString SelezioneVuota(Tabella tabella);

} // namespace TabelleFatXml
