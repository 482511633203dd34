#pragma once

#include <QString>
#include <cstdint>

// The lock of one received invoice: a LockGest row of kind "FX" (year XmlAnno, number
// XmlNumRif) held through a recordset of this module. A program that already holds the
// invoice's lock takes it again without a second row; the row goes when the last hold ends.
namespace BloccoFattura {

inline const QString Tipo = QStringLiteral("FX");

enum class Esito {
    Preso,     // taken (or taken again)
    Occupato,  // held by another user, or by this user in another program or station
    Conteso,   // taken at the same moment elsewhere
    Errore,    // any other failure (the description is in `utente`)
};

// Takes the lock. `utente` receives the holder's user code for Occupato.
Esito Prendi(std::int16_t anno, std::int32_t numero, QString& utente);
// Ends one hold; the row is deleted with the last. Never raises.
void Rilascia(std::int16_t anno, std::int32_t numero);
// True while this program holds the invoice's lock.
bool Tenuto(std::int16_t anno, std::int32_t numero);

// Holds the lock for a scope when it was taken.
class Guardia {
public:
    Guardia(std::int16_t anno, std::int32_t numero) : anno_(anno), numero_(numero) { esito_ = Prendi(anno, numero, utente_); }
    ~Guardia()
    {
        if (esito_ == Esito::Preso)
            Rilascia(anno_, numero_);
    }
    Guardia(const Guardia&) = delete;
    Guardia& operator=(const Guardia&) = delete;
    Esito esito() const { return esito_; }
    const QString& utente() const { return utente_; }
    // "La fattura n/year è in uso da user" (without the holder when unknown).
    QString Messaggio() const;

private:
    std::int16_t anno_;
    std::int32_t numero_;
    Esito esito_;
    QString utente_;
};

} // namespace BloccoFattura
