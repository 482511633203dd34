#pragma once

#include <QString>

class DirittoScrittura;
class frmFEPassTest;

// The card's own commands on the invoice it shows: its posting and the undoing of it, the posted
// and printed marks set or cleared by hand, the print. Each one that writes asks the card's right
// first (a read-only card never writes the invoice or the journal), saves pending changes before
// its question, and shows the stored invoice again after (AggConAnnulla).
class ComandiScheda {
public:
    ComandiScheda(frmFEPassTest& scheda, DirittoScrittura& diritto) : scheda_(scheda), diritto_(diritto) {}
    ComandiScheda(const ComandiScheda&) = delete;
    ComandiScheda& operator=(const ComandiScheda&) = delete;

    // The posting of the invoice, after its question; its errors and warnings are told, and the
    // card shows the invoice as stored after it, posted or not.
    void Contabil();
    // The posting undone, unless due dates of it are paid or in a remittance.
    void RipriCont();
    // `psCosa` ("Contabilizzato" or "Stampato", no other column) set to `psVal`: a write of the
    // invoice under the card's lock, through its door, as its save.
    void SegnaRec(const QString& psCosa, const QString& psVal);
    // The printed mark cleared, after its question.
    void RipriStampa();
    // The invoice marked posted without a registration (the right button on "Contabil").
    void SegnaContabilizzata();
    // The silent refresh: the engine's "Annulla" without its question shows the stored invoice.
    void AggConAnnulla();
    // The print form on the invoice shown; the card goes back to its search state first.
    void StampaFat();

    // From a posting's start to its report: the card does not close under it.
    bool InContabilizzazione() const { return inContabilizzazione_; }

private:
    static int domanda(const QString& testo, int predefinito);
    static QString parametro(const QString& chiave);

    frmFEPassTest& scheda_;
    DirittoScrittura& diritto_;
    bool inContabilizzazione_ = false;
};
