#pragma once

#include "platform/hub/ServizioHubBase.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <functional>

namespace hub {

// An in-memory Hub for unit tests: answers each operation from a queue, else from a handler,
// else {0, "", "", the same token}; a prepared answer without a token carries the call's. Records
// every call (the password as "***").
class HubServizioFinto : public ServizioHubBase {
public:
    struct Chiamata {
        QString operazione;
        QString token;          // empty for Accedi
        QVariantList argomenti;  // for Accedi the password is "***"
    };
    using Gestore = std::function<HubRisposta(const Chiamata&)>;

    // Answers of that operation, taken one per call before the handler.
    void Accoda(const QString& operazione, const HubRisposta& risposta) { code_[operazione].enqueue(risposta); }
    void ImpostaGestore(const QString& operazione, Gestore gestore) { gestori_[operazione] = std::move(gestore); }
    // Token that a default Accedi hands out ("T1", "T2" ... when empty).
    QString prossimoToken;

    const QList<Chiamata>& Chiamate() const { return chiamate_; }
    QList<Chiamata> ChiamateDi(const QString& operazione) const;
    QString UltimaPassword() const { return password_; }  // for the tests of what was sent
    int Accessi() const { return accessi_; }
    int Uscite() const { return uscite_; }

    void Interrompi(const void*) override { ++interruzioni_; }
    bool InCorso() const override { return false; }
    int Interruzioni() const { return interruzioni_; }

protected:
    HubRisposta Chiama(const QString& operazione, const std::optional<QString>& token,
                       const QVariantList& argomenti) override;

private:
    QHash<QString, QQueue<HubRisposta>> code_;
    QHash<QString, Gestore> gestori_;
    QList<Chiamata> chiamate_;
    QString password_;
    int accessi_ = 0;
    int uscite_ = 0;
    int interruzioni_ = 0;
};

} // namespace hub
