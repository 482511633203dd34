#pragma once

#include "ModelloHub.h"

#include <QString>

namespace hublocale {

// The stand-in Hub's data in a folder (mode 0700): an index written atomically and one file
// per document. Only the password's PBKDF2 hash and salt are kept.
class Persistenza {
public:
    explicit Persistenza(QString cartella) : cartella_(std::move(cartella)) {}

    // Creates the folder; reads what it holds. False with `errore` when unusable.
    bool Carica(ModelloHub& modello, QString& errore);
    bool Salva(ModelloHub& modello, QString& errore);

private:
    QString cartella_;
};

} // namespace hublocale
