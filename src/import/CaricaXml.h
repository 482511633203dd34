#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/db/public/PorteScrittura.h"

#include <QString>
#include <cstdint>

// The load of one FatturaPA document into the five received-invoice tables, in one
// transaction: the header row of FatXmlTest under a new key (XmlAnno, XmlNumRif) and the rows
// of FatXmlDett, FatXmlIva, FatXmlPag and FatXmlDatiGen that the block readers add.
namespace CaricaXml {

// The load's own write scope, open while one document loads: the new document's rows inserted,
// nothing else (its header completed, a stored one deleted, under scopes of their own). A test
// that plays the load around a block reader opens it too.
inline db::ScritturaAmmessa ScritturaDelCaricamento()
{
    return db::ScritturaAmmessa(db::Inserimenti, {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"},
                                "the load's own new document, inserted inside the load's transaction");
}

// Files above this size are refused before they are read.
inline constexpr qint64 DimensioneMassimaFile = qint64(50) * 1024 * 1024;

// Loads the file `psPercorso` with the import defaults of the caller's run (the same for every
// file of a run). True: the document was loaded, or it was recognised as loaded before and
// skipped (the message says which); false: it could not be loaded and the caller stops.
//
// `psMessaggio` comes in with the caller's text and goes out with one line (each starting with
// CR LF) per problem, on every return; a document loaded with such lines (unreadable dates and
// amounts ...) still answers true. `psPartitaIva` (the supplier's VAT number) and
// `plXmlNumRif` are written only when the document is loaded. A loaded document may carry a
// note: why it has no supplier (FornitoreXml: the choice declined or failed, the accounts changed),
// and that it was found stored after its COMMIT's answer was lost; in `psNota` when given (the
// caller lists the document among the loaded with it, VoceCaricata; several joined by "; "), else
// each as a line of `psMessaggio`.
//
// Nobody is asked anything while the transaction is open: a document whose supplier the user
// must choose among several accounts of its VAT number is rolled back at the match, the user is
// asked with nothing written and nothing held, and the document is loaded again with the answer,
// from the bytes read the first time (the file replaced meanwhile changes nothing);
// the boxes of the matchers that show their own failure and go on come once the transaction has
// ended.
//
// A failure after the transaction began rolls everything back: a failed document leaves no
// row in any of the five tables, and a replaced document comes back as it was. Refused before
// anything is written: a file that is no FatturaElettronica document, one without an invoice
// date, a lot of several invoices (more than one FatturaElettronicaBody), a file above
// DimensioneMassimaFile, not a regular file or not readable. The file is read once, never past
// the limit and one byte more, whatever it became since it was chosen; one gone meanwhile is
// error 53, the missing file's. The file itself is never changed. Whatever fails inside the load
// (a run-time error, or any other exception, with its line "File: " + path + " Errore(51): ..."),
// the answer is false with the message: nothing but the parameters' errors leaves the call.
// A duplicate check that fails on the database answers false too, so that the run stops.
//
// `pbSovrascrivi`: replace a document loaded before from the same file when it is not posted
// and nobody holds it, neither another station nor a form of this program, nor an earlier server
// session of this program that may still commit under its lock (its line says which, nothing of it
// changes, true); held for the load until its COMMIT (DoppioniXml::SostituzioneRifiutata).
// `psFEIDHub`, `psDataRicSdi`, `psIdSdi`: Hub id, SdI reception date and SdI id, stored when
// not empty. `psCausale`, `psIva1`..`psNatura3`: default causale and VAT pairs.
// `pbEstraiAllegati`: write the attachments beside the file. `psGruppoFor`, `psMastroFor`,
// `pbCreaFornitore`: where and whether a missing supplier is created.
//
// Personal parameters are read through Parametri (the program's menu client) before anything
// else; their errors reach the caller.
bool CaricaFileXml(ContestoCaricamento& ctx, const QString& psPercorso, QString& psMessaggio, bool pbSovrascrivi,
                   const QString& psFEIDHub, const QString& psDataRicSdi, const QString& psIdSdi,
                   const QString& psCausale, const QString& psIva1, const QString& psNatura1, const QString& psIva2,
                   const QString& psNatura2, const QString& psIva3, const QString& psNatura3,
                   bool pbEstraiAllegati, const QString& psGruppoFor, const QString& psMastroFor,
                   bool pbCreaFornitore, QString& psPartitaIva, std::int32_t& plXmlNumRif,
                   QString* psNota = nullptr);

// The same on the program-wide load context.
bool CaricaFileXml(const QString& psPercorso, QString& psMessaggio, bool pbSovrascrivi, const QString& psFEIDHub,
                   const QString& psDataRicSdi, const QString& psIdSdi, const QString& psCausale,
                   const QString& psIva1, const QString& psNatura1, const QString& psIva2, const QString& psNatura2,
                   const QString& psIva3, const QString& psNatura3, bool pbEstraiAllegati,
                   const QString& psGruppoFor, const QString& psMastroFor, bool pbCreaFornitore,
                   QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota = nullptr);

// A loaded document's line of a load's report: CR LF, then the VAT number, `psDocumento` (the
// file, or the invoice's data) and the number joined by " - ", and the load's note in brackets.
QString VoceCaricata(const QString& psPartitaIva, const QString& psDocumento, std::int32_t plXmlNumRif,
                     const QString& psNota);

// XmlAnno = the year of ctx.DataFattura, XmlNumRif = the highest number of that year in
// FatXmlTest + 1 (1 for the first document of a year). Runs inside the load's transaction.
void NuovoNumRifXml(ContestoCaricamento& ctx);

// A file that writes the euro sign as "&#128;" (its Windows-1252 code) gets a corrected copy
// with "&#8364;" in its place: true, and `psCopia` names the copy, a private file of this user
// in the working folder that the caller deletes after use. False when the file holds no
// "&#128;": nothing is written. Every other byte of the copy is the file's own. Raises 53
// when the file cannot be read (missing, not a regular file, above DimensioneMassimaFile ...),
// 75 when the copy cannot be written. The load itself makes the same correction on the bytes it
// read, without a copy.
bool CorreggiEuroXml(const QString& psPercorso, QString& psCopia);

} // namespace CaricaXml
