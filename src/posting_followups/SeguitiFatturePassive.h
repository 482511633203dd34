#pragma once

#include "posting/SeguitiContabilizzazione.h"

// The follow-ups of the posting of a received invoice: due dates and automatic payments.
// Reverse-charge registrations are not built: such an invoice is refused, never half posted.
class SeguitiFatturePassive : public SeguitiContabilizzazione {
public:
    bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi) override;
    bool CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& psErrori) override;
    bool CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi) override;
};
