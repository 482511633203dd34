#pragma once

#include "platform/hub/HubServizio.h"

#include <optional>

namespace forms {
class Form;
}

// A form's run of Hub calls that the user can stop (a list's query or command, the account
// form's reading). While it runs, its calls are the run's own, so that a stop reaches those
// only, and the form's close asks "Ci sono elaborazioni in corso: chiudere ugualmente": "&Ok"
// stops the calls at once and closes the form once the run has returned, "&annulla" lets the run
// go on; a close asked again meanwhile stops whatever call the run has made since (its logout).
// A form never closes inside its run: code after a call finds it still loaded.
class ElaborazioneHub {
public:
    explicit ElaborazioneHub(forms::Form& form) : form_(form) {}
    ElaborazioneHub(const ElaborazioneHub&) = delete;
    ElaborazioneHub& operator=(const ElaborazioneHub&) = delete;

    bool InCorso() const { return inCorso_; }
    // The user stopped this run: what it has not started yet does not start.
    bool Interrotta() const { return interrotta_; }
    // The user closed the form during this run: it closes once the run has returned.
    bool ChiusuraChiesta() const { return chiudiDopo_; }

    void Inizia();
    // The run is over: the form closes now when the user asked to meanwhile.
    void Finisci();
    // Stops the run's calls in progress.
    void Interrompi();
    // The form's Form_QueryUnload: during a run the close is cancelled and asked.
    void ChiusuraRichiesta(int& Cancel);

private:
    forms::Form& form_;
    std::optional<hub::AmbitoChiamate> ambito_;
    bool inCorso_ = false;
    bool interrotta_ = false;
    bool chiudiDopo_ = false;
};
