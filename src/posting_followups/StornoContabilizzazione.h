#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Reversal of the posting of a received invoice: every registration it made, wherever it is,
// its due dates and its protocol number go, and the invoice is no longer posted; all in one
// transaction, or nothing.
namespace ContFatPas {

enum class EsitoStorno {
    Stornata,
    NessunaFattura,       // no posted invoice with the key (also: reversed meanwhile elsewhere)
    FatturaInUso,         // another program holds the invoice's lock
    AnnoChiuso,
    ScadenzeInDistinta,   // a due date paid, in a payment batch or held by a user
    MovimentiStampati,    // a journal registration printed in the journal or VAT register
    MovimentiInUso,       // a registration locked ("T" held, "C" journal)
    ErroreCancellazione,  // a journal registration could not be deleted
    Errore,
};

struct RisultatoStorno {
    EsitoStorno esito = EsitoStorno::Errore;
    long numero = 0;  // the error's number and text for ErroreCancellazione and Errore,
    QString testo;    // the holder for FatturaInUso
    // With Stornata: the protocols later numbers have left behind, which stay unused (as the user
    // reads them, one sentence each); the others went back to their registers.
    QStringList protocolliNonRestituiti;
};

// The headless reversal; shows nothing.
RisultatoStorno StornaContabilizzazione(std::int16_t XmlAnno, std::int32_t XmlNumRif);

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

// The reversal with its messages ("&Ok"): a refusal, an error, or the protocols that could not
// be given back. False for no invoice, a closed year or an error.
bool DecontabilizzaFattura(std::int16_t XmlAnno, std::int32_t XmlNumRif);

} // namespace ContFatPas
