#pragma once

#include "ModelloHub.h"

#include <QDir>
#include <QHash>
#include <QJsonObject>
#include <QString>

namespace hublocale {

// The stand-in Hub's data in a folder (mode 0700): an index of the account and companies, and
// one file per document. A save writes what changed only, each file synced and renamed over
// the old one, then the folder synced: what a save returned true for survives a crash. Only
// the password's PBKDF2 hash and salt are kept.
class Persistenza {
public:
    explicit Persistenza(QString cartella) : cartella_(std::move(cartella)) {}

    // Creates the folder; reads what it holds. False with `errore` when unusable.
    bool Carica(ModelloHub& modello, QString& errore);
    bool Salva(ModelloHub& modello, QString& errore);

    const QString& Cartella() const { return cartella_; }

private:
    static void caricaIndice(ModelloHub& modello, const QJsonObject& indice);
    void leggiDocumenti(ModelloHub& modello, const QDir& cartella, const QJsonObject& indice);

    QString cartella_;
    QHash<QString, qint64> sequenza_;  // the documents' order, by ModelloHub key
    qint64 ultimaSequenza_ = 0;
};

} // namespace hublocale
