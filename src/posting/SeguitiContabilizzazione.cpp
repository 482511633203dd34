#include "posting/SeguitiContabilizzazione.h"

namespace {

class SeguitiNonDisponibili : public SeguitiContabilizzazione {
public:
    bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione&, QString& psErrori, QString&) override
    {
        psErrori += QStringLiteral("\r\nMovimenti reverse charge non ancora disponibili");
        return false;
    }
    bool CreaPagamentiAutomatici(ContestoContabilizzazione&, QString&) override { return true; }
    bool CreaScadenze(ContestoContabilizzazione&, QString&) override { return true; }
};

} // namespace

AmbienteContabilizzazione& AmbienteContabilizzazione::Programma()
{
    static AmbienteContabilizzazione ambiente;
    return ambiente;
}

SeguitiContabilizzazione& AmbienteContabilizzazione::Seguiti()
{
    if (!seguiti_)
        seguiti_ = std::make_unique<SeguitiNonDisponibili>();
    return *seguiti_;
}

void AmbienteContabilizzazione::ImpostaSeguiti(std::unique_ptr<SeguitiContabilizzazione> seguiti)
{
    seguiti_ = std::move(seguiti);
}
