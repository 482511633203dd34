#pragma once

#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "import/ContestoCaricamento.h"

#include <QString>
#include <cstdint>

// A document that reaches the program again (the same file, the same Hub document, or both by
// two roads) meets the unique keys of FatXmlTest when the load first saves its header. The
// duplicate check then says what to do, and a replacement deletes the earlier document.
// Both run only inside the load's transaction.
namespace DoppioniXml {

// Looks for earlier headers with this file name (letter case ignored) or, when given, this
// Hub id, and answers:
//   ""  none: the key itself was taken meanwhile, the load tries the next number;
//   "M" more than one row;
//   "D" one row and no replacement asked;
//   "F" replacement asked, the row has another file name (found by its Hub id);
//   "H" replacement asked, same file name, another Hub id;
//   "C" replacement asked, same file and Hub id, already posted;
//   "S" replacement asked and allowed: the row's XmlAnno and XmlNumRif go into ctx;
//   "E" the check itself failed: `psTestoErrore` holds CR LF + "Errore " + description +
//       " - (" + number + ")". Never raises.
QString VerificaFileCaricato(ContestoCaricamento& ctx, const QString& psNomeFile, const QString& psFEIDHub,
                             bool pbSovrascrivi, QString& psTestoErrore);

// Deletes the document of the key from FatXmlDatiGen, FatXmlPag, FatXmlDett, FatXmlIva and,
// with `pbAncheTestata`, FatXmlTest. On failure shows the standard error box and answers
// false; the statements already run are undone only by the caller's transaction.
bool CancellaFatturaXml(ContestoCaricamento& ctx, std::int16_t piAnno, std::int32_t plNumRif, bool pbAncheTestata);

// A replacement writes over the stored invoice as every other write does: only while nobody else
// holds it, neither another station nor a form of this program (which would go on showing, and
// writing onto, the document replaced under it). Asked inside the load's transaction, before the
// first row goes: the lock row of the invoice (kind "FX", year and number) read as the writes read
// it, and, where no live row holds the invoice, a row of the load's own written in the transaction
// (ComLock::TieniNellaTransazione, into `tenuta`): every take of the invoice elsewhere waits for the
// load's COMMIT, or is refused, and then reads the new document. The caller deletes that row before
// the COMMIT (ComLock::LasciaNellaTransazione), so that nothing of it is left whatever the outcome.
// Answers the check as a value: Libera when the invoice is held for the load; else the line (without
// the leading CR LF) of a refusal, ending "il documento non è stato sovrascritto": InUso with "La
// fattura N/AAAA è in uso da UTENTE sul terminale POSTAZIONE: ..." while another station holds it or
// writes it, "... è aperta in questo programma e va chiusa prima di sovrascriverla: ..." while a
// form of this program does; InVerifica with the door's "Verifica in corso: ..." while an earlier
// server session of this program may still commit under the lock; NonFatta for a row taken at this
// moment and gone once read. The lock rows are read on the run's company database, which must be the
// load's. Raises database errors.
BloccoFattura::Verifica SostituzioneRifiutata(ContestoCaricamento& ctx, std::int16_t piAnno, std::int32_t plNumRif,
                                              ComLock::RigaTenuta& tenuta);

// The message line of a duplicate code (without the leading CR LF): "D" gives
// "File " + name + " già caricato" and so on; "S" gives the line of a failed deletion.
QString RigaDoppione(const QString& codice, const QString& nomeFile, const QString& idHub);

} // namespace DoppioniXml
