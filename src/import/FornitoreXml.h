#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/db/public/AccessoDati.h"

#include <QString>
#include <cstdint>

// The supplier of a received invoice: its account in the chart of accounts (PianoConti, kind
// "2") found by VAT number and tax code, chosen by the user when several fit, or created.
namespace FornitoreXml {

// The user's choice among several accounts of the document's VAT number during a load. The
// match inside the load's transaction does not ask: it marks the choice as needed, with the
// supplier as the document names it, and takes nothing; the load rolls back, asks
// (ChiediSceltaFornitore) with nothing written and nothing held, and loads the document again
// with the answer here.
struct SceltaFornitore {
    QString partitaIva, codiceFiscale, denominazione;  // the supplier as the document names it
    bool daChiedere = false;  // the match needs the user's choice
    bool chiesta = false;     // asked: the answer below
    bool mostrata = false;    // the choice was shown (two or more accounts still fitted)
    bool rinuncia = false;    // the user closed the window or pressed Esc: no supplier
    QString gruppo, mastro, conto;  // the account chosen
    QString errore;  // the question failed (before it showed: the accounts could not be read), in words

    // The answer decides the match alone: the user answered, or the question failed.
    bool risposta() const { return chiesta && (mostrata || !errore.isEmpty()); }
};

// Finds the supplier account of the header row current on `psRsTest` by its VAT number
// (CP_DA_IdFiscaleIVA_IdCodice), tells apart accounts of the same VAT number by the tax code
// (compared without regard to case), lets the user choose when two or more accounts remain,
// and with `pbCrea` creates the account in `psGruppo`/`psMastro` when none fits: under the
// named lock of the VAT number, held to the commit (outside a transaction in one of its own),
// after looking once more under it, so that one supplier never gets two accounts from two
// creations (two stations', or a repeat after a creation whose outcome is not known). The
// account taken goes into the header's GruppoFor, MastroFor, ContoFor and its bank, payment
// terms and types, counter-account, VAT code into the supplier values of `ctx`; nothing is
// written when no account is taken.
//
// The choice: without `scelta` (the posting, before its transaction) frmSelezEle asks now.
// Its lines name the invoice whose header the answer is written into: with `pbModifica` (a
// stored invoice) its stored number, date and first line (FatXmlDett by NumeroLinea), never what
// the context last loaded; otherwise the document being loaded (NumeroFattura, DataFattura, the
// body's first description).
// With it (the load, inside its transaction) nobody is asked: before the choice is asked, the
// match marks it needed (daChiedere) and takes nothing. Once answered, the answer alone decides,
// whatever the accounts of the VAT number are now (none, one, several): the account chosen is
// taken while it still fits (its VAT number, the tax code); else none, and ctx.SenzaFornitore
// says that the accounts changed during the choice. A choice declined takes none, and so does a
// question that failed (its accounts not read); each says so there in words of its own. Nothing
// is created then. A question not shown (fewer than two accounts fitted by then) leaves the match
// as without a choice, except that it asks nothing again: two or more accounts take none, and
// ctx.SenzaFornitore says that the accounts changed during the load and no choice was shown.
//
// A document without a VAT number matches no account and creates none. Several accounts of
// the VAT number none of which has the document's tax code, when no account may be created:
// no supplier, and ctx.SenzaFornitore says so. Every call clears it first.
//
// `pbModifica`: the header row is an existing one, edited and saved around the write of the
// three columns; otherwise the row is being added and the caller saves it.
//
// Traps its own errors: the standard error box (ctx.MostraErrore), then it returns with what
// was done so far.
void CercaFornitoreXml(ContestoCaricamento& ctx, bool pbCrea, const QString& psGruppo, const QString& psMastro,
                       db::AccessoDati& pgAccesso, const QString& psRsTest, bool pbModifica,
                       SceltaFornitore* scelta = nullptr);

// The load's question, asked with no transaction open: the accounts of `scelta`'s VAT number
// that fit its tax code, read again; when two or more remain, frmSelezEle shows them and the
// answer goes into `scelta`, which is marked asked either way. Reads only; traps its own errors
// as CercaFornitoreXml does, and keeps the error in `scelta` too.
void ChiediSceltaFornitore(ContestoCaricamento& ctx, SceltaFornitore& scelta);

// Adds a new supplier account to the supplier query `psRsFor` (opened updatable on PianoConti
// by CercaFornitoreXml) from the supplier columns of the header row current on `psRsTest`,
// under the next free code of `psGruppo`/`psMastro`, and saves it. True when saved;
// `psConto` then holds its code. False with no row and no message when the ledger has no code
// left after Z999; false after the standard error box for any other failure.
//
// A code that another workstation saved meanwhile (duplicate key) is given up for the next
// one. Texts are cut to their columns; DataAp is the work date.
bool CreaFornitoreXml(ContestoCaricamento& ctx, db::AccessoDati& pgAccessoFor, const QString& psRsFor,
                      const QString& psGruppo, const QString& psMastro, db::AccessoDati& pgAccesso,
                      const QString& psRsTest, QString& psConto);

// The 4-character account codes in the order they are handed out: "0001" to "9999", then
// "A001" to "A999", "B001" ... "Z999". The code after `codice` in that order; "" after "Z999"
// (and for a code outside the order).
QString CodiceSuccessivo(const QString& codice);

// The next free code of a group and ledger: after the highest numeric code, else after the
// highest code of the lowest letter that still has room; "" when even Z999 is taken. Raises
// database errors.
QString NuovoCodiceFornitore(ContestoCaricamento& ctx, const QString& gruppo, const QString& mastro);

} // namespace FornitoreXml
