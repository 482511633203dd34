#pragma once

#include "common/ComLock.h"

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
    Preso,     // held by this program now
    Occupato,  // held by another program or workstation (also with the same user code)
    Conteso,   // taken at the same moment elsewhere
    Errore,    // any other error; `errore`/`descrizione` say which
};

struct Risultato {
    Esito esito = Esito::Errore;
    ComLock::Detentore detentore;  // the holder's row, with Occupato and Conteso
    long errore = 0;
    QString descrizione;
};

// Takes (or takes again) the lock; shows nothing. A hold this program lost with a server session
// (another station took the invoice meanwhile) is taken anew.
Risultato Prendi(std::int16_t anno, std::int32_t numero);
// Ends one hold; the row is deleted when it was the last. Never raises.
void Rilascia(std::int16_t anno, std::int32_t numero);
// Whether this program holds the invoice's lock.
bool Detenuto(std::int16_t anno, std::int32_t numero);

// Before a form writes the invoice, outside a transaction: no refusal when no other station holds
// its lock now (with `tenuto`, the form's own hold: the row must still be this program's); else the
// refusal naming who holds it, `presa` (the form turns read only). One read of the lock row. Never
// raises: a read that fails refuses the save with its error, a lost server as the save's own ("le
// sue modifiche non sono state salvate"), and the form stays as it is.
struct RifiutoDiScrittura {
    QString testo;       // "" : the form may write
    bool presa = false;  // another station holds (or took) the invoice
};
RifiutoDiScrittura RifiutoScrittura(std::int16_t anno, std::int32_t numero, bool tenuto);

// "La fattura <numero>/<anno> è in uso da <utente> sul terminale <postazione>", the refusal of
// Occupato and Conteso as ComLock::TestoInUso words it.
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
