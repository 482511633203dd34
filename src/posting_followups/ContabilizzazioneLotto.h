#pragma once

#include "common/PannelloFatture.h"
#include "posting/ContFatPas.h"

#include <QString>
#include <cstdint>
#include <functional>

// The batch posting of received invoices without its form: the selection query from the filter
// fields, the supplier label, and the run over the selection.
namespace ContFatPas {

// The filter fields of the batch form, as typed (field numbers 10 to 150).
struct FiltriLotto {
    QString tipoDocumento;             // 10
    QString annoDa, annoA;             // 30, 40
    QString numeroDa, numeroA;         // 50, 60
    QString dataDa, dataA;             // 70, 80 (dd/mm/yyyy)
    QString numeroDocumento;           // 100
    QString ricezioneDa, ricezioneA;   // 110, 120 (dd/mm/yyyy)
    QString partitaIva, codiceFiscale; // 140, 150
};

// The selection of the invoices not yet posted that match every filter given, by reception date
// (document date when missing), then by key.
QString PrepSql(const FiltriLotto& filtri);

// The supplier label of the selection panel, shared with the print form.
using PannelloFatture::DecodPartiva;

struct OpzioniLotto {
    QString sql;             // PrepSql
    bool soloSegna = false;  // mark as posted without registrations, each invoice as the card marks it
    QString causalePag, contoCassa, tipoContoCassa;
    bool creaFornitore = true;
};

// What the form shows while a run goes on: the number selected, then each invoice handled (the
// form repaints there, one turn of its message loop).
class AvanzamentoLotto {
public:
    virtual ~AvanzamentoLotto() = default;
    virtual void Totale(long daFare) = 0;
    virtual void Fatti(long fatti) = 0;
};

// One posting with the arguments of ContabilizzaFattura, answering its outcome.
using FunzioneContabilizza =
    std::function<EsitoContabilizzazione(std::int16_t, std::int32_t, QString&, QString&, const QString&,
                                         const QString&, const QString&, QString&, bool)>;

// Runs over the selection and answers the final message: the invoices skipped, not posted (with
// their reason, or "Fattura non contabilizzata" when the posting gave none) or posted with remarks,
// "Elaborazione terminata" when none, "Non ci sono fatture passive con i dati richiesti da
// contabilizzare" for an empty selection; an invoice another station holds is neither posted nor
// marked, its line naming the holder; one found posted as it is marked (another station posted or
// marked it after the run read it) is left as it is, its line saying "Fattura già contabilizzata" as
// the posting's does, and is not counted as the run's; a mark that fails (another connection holds
// the row past the lock wait) leaves that invoice as it is, its line naming the error as a posting's
// does, and the run goes on; nothing is posted while an older version's interrupted posting keeps
// the last protocol of its register (the answer names it and what to do first). A lost connection to
// the database server stops the run there: the answer then says so, names the invoice it was handling
// (a posting is whole or nothing: not posted by the run, and named as it is once read again: posted
// elsewhere meanwhile, not posted, or not known when it cannot be read; or, when the connection went
// with the answer to its commit and the server could not tell afterwards, not known whether posted)
// and the invoices the run itself posted or marked before (they stay so), and tells what to do, before
// the lines gathered so far. `contabilizza` is the posting (tests hand another).
QString ContabilizzaLotto(const OpzioniLotto& opzioni, AvanzamentoLotto& avanzamento,
                          const FunzioneContabilizza& contabilizza = {});

} // namespace ContFatPas
