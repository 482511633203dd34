/*
 * Runs a form's Hub calls as one unit that can be stopped, and holds back the form's closing until
 * that unit has ended. Inizia opens the call scope; Finisci closes it and, if a close was agreed
 * meanwhile, posts the unload. ChiusuraRichiesta records that agreement, silences the run and
 * stops its calls. The count of silenced runs is shared by all objects, which is how the static
 * Messaggio knows to stay quiet.
 */
#include "hub/ElaborazioneHub.h"

#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

namespace {

int elaborazioniTaciute = 0;

} // namespace

ElaborazioneHub::~ElaborazioneHub()
{
    taci(false);
}

void ElaborazioneHub::taci(bool si)
{
    // A repeated call must not count the same run twice, and the destructor's taci(false) must not
    // take away a count this object never added.
    if (si == taciuta_)
        return;
    taciuta_ = si;
    elaborazioniTaciute += si ? 1 : -1;
}

void ElaborazioneHub::Messaggio(const QString& testo, double dimensioneCarattere)
{
    if (elaborazioniTaciute > 0)
        return;
    std::optional<double> dimensione;
    if (dimensioneCarattere > 0)
        dimensione = dimensioneCarattere;
    frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600, dimensione);
}

void ElaborazioneHub::Inizia()
{
    ambito_.emplace(this);
    inCorso_ = true;
    interrotta_ = false;
}

void ElaborazioneHub::Finisci()
{
    inCorso_ = false;
    ambito_.reset();
    if (chiudiDopo_) {
        chiudiDopo_ = false;
        // After the run has returned, never inside it.
        forms::Posticipa(form_, [this] {
            // The silence ends here and not in Finisci, so the code that still runs after Finisci
            // in the same handler stays quiet too.
            taci(false);
            form_.Unload();
        });
    }
}

void ElaborazioneHub::Interrompi()
{
    if (!inCorso_)
        return;
    interrotta_ = true;
    try {
        WebService::ggHubServizio().Interrompi(this);
    } catch (const vb::ErroreVb&) {  // 91: no Hub client yet, nothing to stop
    }
}

void ElaborazioneHub::ChiusuraRichiesta(int& Cancel)
{
    if (!inCorso_)
        return;
    // Set before the question, so the form stays loaded whatever the answer; after "&Ok" the
    // unload comes later, from Finisci.
    Cancel = 1;
    if (chiudiDopo_) {
        // Closed again while the stopped run still waits (its logout): that wait ends now.
        Interrompi();
        return;
    }
    if (frmMsgCom::msgCom(QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente"), QStringLiteral("&Ok"),
                          QStringLiteral("&annulla"), std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 2)
        != 1)
        return;
    chiudiDopo_ = true;
    taci(true);
    Interrompi();
}
