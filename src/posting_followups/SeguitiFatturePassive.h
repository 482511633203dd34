#pragma once

#include "posting/SeguitiContabilizzazione.h"

// The follow-ups of the posting of a received invoice: reverse-charge registrations, automatic
// payments and due dates.
class SeguitiFatturePassive : public SeguitiContabilizzazione {
public:
    bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi) override;
    bool CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& psErrori) override;
    bool CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi) override;
};
