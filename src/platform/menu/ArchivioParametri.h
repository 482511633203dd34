#pragma once

#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace menu {

// The menu's parameter store in memory: keys compared without regard to case, values of any
// Variant type (arrays included). A personal key ("Personal." ...) that is not held answers
// the absence marker; any other absent key answers the caller's default.
class ArchivioParametri {
public:
    static bool EPersonale(const QString& chiave);
    // "GetParamDbMenu" + "§~" + SELECT + "§~" + "Field1,Field2": true, with its two parts.
    static bool EInterrogazione(const QString& chiave, QString* select = nullptr, QString* campi = nullptr);

    vb::Variant leggi(const QString& chiave, const QString& predefinito = {}) const;
    bool contiene(const QString& chiave) const;
    void scrivi(const QString& chiave, const vb::Variant& valore);
    bool rimuovi(const QString& chiave);
    void svuota();
    // The keys as first written.
    QStringList chiavi() const;
    int conta() const { return valori_.size(); }

private:
    struct Voce {
        QString chiave;
        vb::Variant valore;
    };
    static QString normalizza(const QString& chiave);
    QHash<QString, Voce> valori_;
};

} // namespace menu
