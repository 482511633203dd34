#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

// Reversal of the posting of a received invoice: every registration it made, wherever it is,
// its due dates and its protocol number go, and the invoice is no longer posted; all in one
// transaction, or nothing.
namespace ContFatPas {

enum class EsitoStorno {
    Stornata,
    ProtocolliDaConfermare,  // a protocol would stay unused and the caller has not accepted it: nothing written
    NessunaFattura,       // no posted invoice with the key (also: reversed meanwhile elsewhere)
    FatturaInUso,         // another program holds the invoice's lock (found at the take, or inside the
                          // transaction), or its check could not be made: `testo` says which
    AnnoChiuso,
    ScadenzeInDistinta,   // a due date paid, in a payment batch or held by a user
    MovimentiStampati,    // a journal registration printed in the journal or VAT register
    MovimentiInUso,       // a registration locked ("T" held, "C" journal)
    ErroreCancellazione,  // a journal registration could not be deleted
    Errore,
};

// A protocol number of the invoice that later numbers have left behind: the undo cannot give it
// back to its register's counter (`colonna` of the LibriIva row of year, register and prefix), and
// it stays unused.
struct ProtocolloNonRestituito {
    std::int16_t anno = 0;
    QString tipoReg, pref, colonna;
    std::int32_t numero = 0;
    bool operator==(const ProtocolloNonRestituito&) const = default;
    // As the user reads it: "Il protocollo 1 del registro IVA acquisti, prefisso A, anno 2017".
    QString Descrizione() const;
};

struct RisultatoStorno {
    EsitoStorno esito = EsitoStorno::Errore;
    long numero = 0;  // the error's number and text for ErroreCancellazione and Errore,
    QString testo;    // the holder, or why not now, for FatturaInUso
    // ProtocolliDaConfermare: the protocols that would stay unused and that the caller has not
    // accepted; Stornata: those that stay unused (every other protocol went back to its register).
    QVector<ProtocolloNonRestituito> protocolliNonRestituiti;
};

// The headless reversal; shows nothing. A protocol that would stay unused is written off only when
// `accettati` holds it: otherwise the answer is ProtocolliDaConfermare with nothing written, read
// before the transaction and again under the registers' locks (the counters may move in between).
RisultatoStorno StornaContabilizzazione(std::int16_t XmlAnno, std::int32_t XmlNumRif,
                                        const QVector<ProtocolloNonRestituito>& accettati = {});

// 0 the invoice may be reversed, 1 a due date is paid, in a batch or held by a user, 2 a journal
// registration is printed. `tenuta`: some registration is in the holding tables;
// `nonRegistrata`: none in either. Raises database errors.
std::int16_t VerificaRipristinabile(std::int16_t XmlAnno, std::int32_t XmlNumRif, bool& tenuta, bool& nonRegistrata);

// Posted invoices with a registration still in the holding journal whose protocol is still the
// last of its VAT register: an older version's posting, interrupted between its commit and its
// transfers (a posting now commits its registrations in the journal or nothing). Posting another
// invoice first would leave that protocol unused once the invoice is undone and posted again.
// Each named as "Nr. rif. <n> - P.Iva <p> - File <f> (protocollo <n>)". Raises database errors.
QStringList FattureConUltimoProtocolloTenuto();
// What to do first about those invoices, after "prima di ...": undo each, post it again from its
// card; then the list, one per line.
QString AvvisoProtocolliTenuti(const QStringList& fatture);

// The question before an undo that would leave `protocolli` unused: one line for each ("Il protocollo
// 1 del registro IVA acquisti, prefisso A, anno 2017, non è più l'ultimo assegnato: ..."), then
// "Confermi l'annullamento della contabilizzazione?".
QString DomandaProtocolliNonRestituiti(const QVector<ProtocolloNonRestituito>& protocolli);

// The reversal with its messages ("&Ok"): a refusal or an error (an invoice another station holds:
// the holder, then "La contabilizzazione della fattura non è stata annullata."). Before anything is
// written, a protocol that would stay unused is named and the user asked ("&Sì", "&No"); "&No"
// leaves the invoice posted, and so does any answer but "&Sì" when the protocols change before the
// undo and the question comes again. False for no invoice, a closed year or an error.
bool DecontabilizzaFattura(std::int16_t XmlAnno, std::int32_t XmlNumRif);

} // namespace ContFatPas
