#pragma once

#include <QString>
#include <memory>

struct ContestoContabilizzazione;

// What the posting hands to its follow-ups, all inside the posting's transaction: the
// reverse-charge registrations and the automatic payments with the rows, the due dates after the
// transfers. False from any of them rolls the whole posting back.
class SeguitiContabilizzazione {
public:
    virtual ~SeguitiContabilizzazione() = default;
    virtual bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione& ctx, QString& psErrori,
                                                QString& psAvvisi) = 0;
    virtual bool CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& psErrori) = 0;
    virtual bool CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi) = 0;
};

// The follow-ups the program uses (SeguitiFatturePassive unless another is installed).
class AmbienteContabilizzazione {
public:
    static AmbienteContabilizzazione& Programma();
    SeguitiContabilizzazione& Seguiti();
    // Installs other follow-ups (nothing = the defaults again); tests install recorders.
    void ImpostaSeguiti(std::unique_ptr<SeguitiContabilizzazione> seguiti);

private:
    std::unique_ptr<SeguitiContabilizzazione> seguiti_;
};
