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
// From "&Ok" until its form goes, the run tells nothing more (`Messaggio`): what it would say
// then is of the calls that close stopped.
class ElaborazioneHub {
public:
    explicit ElaborazioneHub(forms::Form& form) : form_(form) {}
    ~ElaborazioneHub();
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

    // The one message box of the Hub forms ("&Ok"; `dimensioneCarattere` > 0 sets the text's
    // size). Shows nothing while a run the user closed is ending: between that "&Ok" and its
    // form's unload only that run's code runs on, under the handler that started it.
    static void Messaggio(const QString& testo, double dimensioneCarattere = 0);

private:
    void taci(bool si);

    forms::Form& form_;
    std::optional<hub::AmbitoChiamate> ambito_;
    bool inCorso_ = false;
    bool interrotta_ = false;
    bool chiudiDopo_ = false;
    bool taciuta_ = false;
};
