#include "platform/db/public/Transazione.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Registro.h"

#include <exception>
#include <utility>

namespace db {

void Transazione::Avvia() { interno::Registro::istanza().avvia(); }
void Transazione::Consolida() { interno::Registro::istanza().consolida(); }
void Transazione::Ripristina() { interno::Registro::istanza().ripristina(); }
int Transazione::Livello() { return interno::Registro::istanza().livello(); }

GuardiaTransazione::GuardiaTransazione()
    : GuardiaTransazione(Operazioni{&Transazione::Avvia, &Transazione::Consolida, &Transazione::Ripristina})
{
}

GuardiaTransazione::GuardiaTransazione(Operazioni operazioni) : operazioni_(std::move(operazioni)) {}

GuardiaTransazione::~GuardiaTransazione()
{
    // Its error, when the rollback fails, has nobody to go to: the one being handled is the report.
    (void)Annulla();
}

bool GuardiaTransazione::viva() const
{
    const interno::Registro& r = interno::Registro::istanza();
    return r.transazione() == transazione_ && r.livello() >= livello_;
}

void GuardiaTransazione::chiudi()
{
    aperta_ = false;
    interno::Registro::istanza().chiudiGuardia(transazione_);
}

void GuardiaTransazione::Avvia()
{
    if (aperta_)
        return;
    interno::Registro& r = interno::Registro::istanza();
    const int prima = r.livello();
    try {
        operazioni_.avvia();
    } catch (...) {
        // A step after the level opened (the program's own) failed: the level goes with it.
        if (r.livello() > prima) {
            try {
                r.ripristina();
            } catch (const std::exception&) {  // any number: the workspace has closed every level
            }
        }
        throw;
    }
    livello_ = r.livello();
    transazione_ = r.transazione();
    aperta_ = true;
    r.apriGuardia(transazione_);
}

void GuardiaTransazione::Consolida()
{
    if (!aperta_)
        return;
    if (!viva()) {
        // Committed whole by a level that closed this one (a routine, not a guard): what was
        // written under this guard is kept, and every later write raised.
        const bool consolidata = interno::Registro::istanza().consolidata(transazione_);
        chiudi();
        if (consolidata)
            return;
        throw errore::TransazioneFinita(QStringLiteral("UtilGenerali"), true);
    }
    // Marked closed only once the commit has answered: a failure below ends the level itself.
    try {
        operazioni_.consolida();
    } catch (const vb::ErroreVb& e) {
        (void)Annulla();  // the commit's error is the one raised
        // A commit the disk refused leaves nothing of the transaction: the user is told so.
        if (errore::ScritturaNonRiuscita(e.numero()))
            throw e.conDescrizione(e.descrizione() + u' ' + errore::NienteSalvato());
        throw;
    } catch (...) {
        (void)Annulla();
        throw;
    }
    chiudi();
}

std::optional<vb::ErroreVb> GuardiaTransazione::Annulla()
{
    if (!aperta_)
        return std::nullopt;
    const bool daAnnullare = viva();
    chiudi();
    if (!daAnnullare)
        return std::nullopt;  // ended by another level: nothing of it is left to roll back
    try {
        operazioni_.ripristina();
    } catch (const std::exception& e) {
        // Any number: the workspace has left no level open (see the header).
        return vb::ErroreDaEccezione(e);
    }
    return std::nullopt;
}

} // namespace db
