#pragma once

#include "common/ComLock.h"
#include "platform/engines/PortaScrittura.h"

#include <QString>
#include <cstdint>

// The lock of one received invoice while it is edited: a LockGest row of the program's own
// kind "FX" (year = XmlAnno, number = XmlNumRif), taken through ComLock on a handle of this
// module, never the standard one (the posting uses that). A program that already holds the
// invoice takes it again without a second row; the row goes when the last hold ends. A row whose
// session has ended (a program killed, a server session lost) does not hold the invoice.
namespace BloccoFattura {

inline const QString Tipo = QStringLiteral("FX");

enum class Esito {
    Preso,      // held by this program now
    Occupato,   // held by another program or workstation (also with the same user code)
    Conteso,    // taken at the same moment elsewhere
    Interrotta, // the user stopped the take's wait for the server: nothing taken, nothing written
    Errore,     // any other error; `errore`/`descrizione` say which
};

// What the invoice is now, read after a take that found it in use a moment ago and free once read
// (ComLock::Detentore::Stato::Sparito): what the station that held it did with it.
enum class Ora {
    NonLetta,        // the read failed: not known
    Libera,          // as it was: nothing done to it
    Contabilizzata,  // posted: marked, with its registration
    Segnata,         // marked as posted without a registration ("solo segna", the card's mark)
    Cancellata,      // deleted
};

struct Risultato {
    Esito esito = Esito::Errore;
    ComLock::Detentore detentore;  // the holder's row, with Occupato and Conteso
    Ora ora = Ora::NonLetta;       // with a holder gone once read
    long errore = 0;
    QString descrizione;
};

// Takes (or takes again) the lock; shows nothing. A hold this program lost with a server session
// (another station took the invoice meanwhile) is taken anew. A take that found a holder gone once
// read reads what the invoice is now (`ora`).
Risultato Prendi(std::int16_t anno, std::int32_t numero);
// Ends one hold; the row is deleted when it was the last (ComLock keeps a delete that cannot go
// through now until the row is gone, and the next Prendi takes the row again). Never raises.
void Rilascia(std::int16_t anno, std::int32_t numero);
// Whether this program holds the invoice's lock.
bool Detenuto(std::int16_t anno, std::int32_t numero);

// The holder's check of a write, as a value: what it found and the line that tells it as a report
// reads it (the batch's mark, the posting, the reversal). A form's write door words it with what
// becomes of the form (Rifiuto).
struct Verifica {
    enum class Esito {
        Libera,      // no other station holds the invoice now: the write may go on
        InUso,       // another station holds it, or took it from this program or freed it: nothing written
        InVerifica,  // the row is this program's, but an earlier session of its own that may still commit
                     // lives on (a COMMIT left without answer): nothing written until that is known
        NonFatta,    // the check could not be made (the row unread, or gone once read): this write alone
    };
    Esito esito = Esito::Libera;
    QString riga;  // "" when Libera: the holder named as every refusal names it, or why not now
};

// The check of a write of the invoice, inside the write's transaction, before its first row: no
// other station holds its lock now (with `tenuto`, the writer's own hold: the row must still be this
// program's). One read of the lock row, under the write's transaction when asked inside one
// (ComLock::AltroDetentore), so that no station takes the invoice between the check and the write.
// Never raises: a read that fails is NonFatta with its error, a lost server in the save's own words
// ("le sue modifiche non sono state salvate").
Verifica VerificaScrittura(std::int16_t anno, std::int32_t numero, bool tenuto);

// A take of the lock for a write (Prendi's result) as the check tells it: another station holding
// the invoice is InUso, as VerificaScrittura tells it; a row gone once read (told with what the
// invoice is now), a wait the user stopped and an error are NonFatta. Libera when taken.
Verifica VerificaPresa(std::int16_t anno, std::int32_t numero, const Risultato& r);

// A check as a form's write door (motori::PortaScrittura) tells it: InUso turns the form read only,
// saying so in a last line that begins with what was not done (`nonFatto`; a save's "Nessuna
// modifica è stata salvata" when empty); InVerifica keeps the form as it is until the outcome is
// known; NonFatta refuses this write alone, `nonFatto` (when given) on a line after the reason. No
// refusal when Libera. A command that asked first names its own work in `nonFatto` ("La fattura non
// è stata contabilizzata"): after its question, no change of the user's was at stake.
motori::RifiutoScrittura Rifiuto(const Verifica& verifica, const QString& nonFatto = {});

// The door's check of a form that writes the invoice: Rifiuto(VerificaScrittura(...)).
motori::RifiutoScrittura RifiutoScrittura(std::int16_t anno, std::int32_t numero, bool tenuto);

// A take of the lock for a form's write as the door tells it: Rifiuto(VerificaPresa(...), nonFatto).
motori::RifiutoScrittura RifiutoPresa(std::int16_t anno, std::int32_t numero, const Risultato& r,
                                      const QString& nonFatto = {});

// "La fattura <numero>/<anno>": the invoice as every refusal and wait about its lock names it
// (ComLock::Soggetto).
QString Soggetto(std::int16_t anno, std::int32_t numero);

// "Verifica in corso: ... le ultime modifiche della fattura <numero>/<anno>, la cui conferma è
// rimasta senza risposta." and that nothing was saved: a write refused until the server has
// concluded an earlier COMMIT of this program on the invoice, as the wait of that check words it
// (Transazioni::TestoVerificaEsito).
QString TestoInVerifica(const QString& numero, const QString& anno);

// The refusal of a take: "La fattura <numero>/<anno> è in uso da <utente> sul terminale
// <postazione>" for Occupato and Conteso as ComLock::TestoInUso words it; for a holder gone once
// read, what the invoice is now ("La fattura 14/2026 era in uso un momento fa e ora è
// contabilizzata."); for Interrotta, that nothing was taken or written.
QString TestoInUso(const QString& numero, const QString& anno, const Risultato& r);

// Holds the lock for a scope when it was taken (the posting and its reversal).
class Guardia {
public:
    Guardia(std::int16_t anno, std::int32_t numero) : anno_(anno), numero_(numero), r_(Prendi(anno, numero)) {}
    ~Guardia()
    {
        if (r_.esito == Esito::Preso)
            Rilascia(anno_, numero_);
    }
    Guardia(const Guardia&) = delete;
    Guardia& operator=(const Guardia&) = delete;
    Esito esito() const { return r_.esito; }
    const Risultato& risultato() const { return r_; }
    QString Messaggio() const { return TestoInUso(QString::number(numero_), QString::number(anno_), r_); }

private:
    std::int16_t anno_;
    std::int32_t numero_;
    Risultato r_;
};

} // namespace BloccoFattura
