#pragma once

#include "posting/ContestoContabilizzazione.h"

#include <QString>
#include <cstdint>

// Posting of one received invoice into the journal.
namespace ContFatPas {

enum class EsitoContabilizzazione {
    Rifiutata,   // stopped by the checks: nothing written
    Annullata,   // the posting's transaction was rolled back: nothing written
    Registrata,  // committed whole: registrations in the journal, posted mark, due dates
    Ignota,      // the commit's answer was lost and the server could not tell afterwards: whole or nothing
};

// Posts the invoice (XmlAnno, XmlNumRif) whole or not at all: one transaction takes the
// protocol, builds the registrations, marks the invoice posted, moves the registrations into the
// journal and writes the due dates; nothing in it asks the user anything, and an error that one of
// its routines would show in the error box rolls it back and is reported instead. When the answer
// to its COMMIT is lost (the user's "Interrompi", a network that went), a new session reads whether
// the server committed it, and the texts say which: posted, not posted, or not known when the
// server cannot tell. The invoice's lock is taken before the checks and held to the end; the
// holder is checked again inside the transaction, before the registration and the mark: another
// station holding the invoice then refuses it, named, with nothing written. An invoice without a line to register is
// refused ("Mancano i dettagli") before the supplier's search, which may ask which account to bind.
// Refused, naming it, while an invoice that an older version's interrupted
// posting left in the holding journal keeps the last protocol of its register. The result is False
// on every road: callers judge by the two texts (both empty: posted without remarks) or by
// `esito`. The menu's commands that arrive meanwhile run after it, in their order.
bool ContabilizzaFattura(std::int16_t piXmlAnno, std::int32_t plXmlNumRif, QString& psErrori, QString& psAvvisi,
                         const QString& psCausalePag, const QString& psContoCassa, const QString& psTipoContoCassa,
                         QString& psRiferimento, bool pbCreaFornitore, EsitoContabilizzazione* esito = nullptr);

// ---- steps, public for the second half of the posting and the tests ----

// The document number without a one-character "/x" suffix or "x/" prefix.
QString NumeroDocumento(const QString& numero);

// The VAT period (month) a late-registered invoice belongs to, -1 for none.
void CalcolaPeriodoIva(ContestoContabilizzazione& ctx, const vb::Date& dataDoc, const vb::Date& dataReg,
                       std::int16_t& periodo, std::int16_t& anno);

// The linked document of a credit note: its identifier ("" when none), split into prefix and
// number, and its date.
QString LeggiFatturaCollegata(ContestoContabilizzazione& ctx, std::int16_t anno, std::int32_t numero,
                              QString& prefisso, QString& numeroDoc, vb::Date& data);

// True when the invoice has VAT due at once ("I" or no mark).
bool VerificaIvaEsigibile(ContestoContabilizzazione& ctx);

// Writes the header of the main holding registration (numbered save).
void ScriviTestata(ContestoContabilizzazione& ctx);

// True when the invoice has no line the registration is built from (CreaRigheRegistrazione would
// refuse it: "Mancano i dettagli"). Raises database errors.
bool MancanoDettagli(const ContestoContabilizzazione& ctx);

// The detail rows and every follow-on step of the main registration, inside the posting's
// transaction. False with the reason in the texts.
bool CreaRigheRegistrazione(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi);

// The supplier row and the follow-on steps of the rows (VAT summary and rows, side
// registrations). `hRighe` is the open rows recordset.
bool RigaFornitoreESeguiti(ContestoContabilizzazione& ctx, const QString& hRighe, QString& psErrori,
                           QString& psAvvisi);

// The VAT summary of the main registration into mgRiepilogoIva. Raises database errors.
void CaricaRiepilogoIva(ContestoContabilizzazione& ctx);

// Makes the rows' non-deductible VAT of each type-"1" code add up to the summary's.
void QuadraIvaIndetraibile(ContestoContabilizzazione& ctx);

// Deletes and writes again the VAT rows of the main registration (per code or per row). False
// with "Riga Iva non inserita (code)" in `psErrori` when an INSERT affects no row.
bool ScriviRigheIva(ContestoContabilizzazione& ctx, QString& psErrori);

// The non-deductible share of an amount by VAT code (0 for an unknown code).
void LeggiPercNonDetr(const QString& iva, vb::Currency importo, vb::Currency& ndMon, vb::Currency& nd);

// Amount + VAT when the account is a ventilation account and the code's type is none of
// "2".."5", else 0. Raises database errors.
vb::Currency VerificaVentilazione(const QString& gruppo, const QString& mastro, const QString& conto,
                                  vb::Currency importo, vb::Currency imposta, const QString& iva);

// A holding header of a side registration of the posting (withholding, free goods, automatic
// payment), numbered, with the document's data and `causale`, saved. Answers its number.
std::int32_t TestataLaterale(ContestoContabilizzazione& ctx, const QString& causale, const QString& inValuta);

// The separate withholding-tax registration (mode 2).
bool CreaRegistrazioneRitenuta(ContestoContabilizzazione& ctx, QString& psErrori);

// The free-goods registration.
bool CreaRegistrazioneOmaggi(ContestoContabilizzazione& ctx);

// Enters a row built at a rate into the per-rate table.
void AccumulaPerAliquota(ContestoContabilizzazione& ctx, vb::Currency imposta, vb::Currency aliquota,
                         std::int32_t rigReg, bool indetraibile, double percNonDetr);

// Moves one holding registration of the posting into the journal under its "T" lock, inside the
// posting's transaction. False when the registration is in use (its holder and the refusal in
// `psErrori`, nothing moved); True with `piNumErrori` above 0 when the move failed. Either way the
// caller rolls the posting back.
bool TrasferisciInPrimaNota(ContestoContabilizzazione& ctx, std::int32_t plNumReg, std::int16_t& piNumErrori,
                            QString& psTestoErrori, QString& psErrori, std::int16_t& piAnnoPn,
                            std::int32_t& plNumRegPn);

} // namespace ContFatPas
