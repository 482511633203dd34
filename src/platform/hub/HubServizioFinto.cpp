/*
 * Answers Hub operations from memory. Each call is recorded first, then answered from the
 * operation's queue, its handler or a default, in that order; queued and handler answers go
 * through the same token rule.
 */
#include "platform/hub/HubServizioFinto.h"

namespace hub {

QList<HubServizioFinto::Chiamata> HubServizioFinto::ChiamateDi(const QString& operazione) const
{
    QList<Chiamata> trovate;
    for (const Chiamata& c : chiamate_)
        if (c.operazione == operazione)
            trovate.append(c);
    return trovate;
}

HubRisposta HubServizioFinto::Chiama(const QString& operazione, const std::optional<QString>& token,
                                     const QVariantList& argomenti)
{
    Chiamata chiamata{operazione, token.value_or(QString()), argomenti};
    const bool accesso = operazione == QLatin1String("Accedi");
    if (accesso) {
        password_ = argomenti.value(1).toString();
        // Masked before the call is stored or handed to a handler, so neither sees the clear
        // password. Index 1 must exist, and ServizioHubBase::Accedi passes three arguments.
        chiamata.argomenti[1] = QStringLiteral("***");
        ++accessi_;
    } else if (operazione == QLatin1String("Disconnetti")) {
        ++uscite_;
    }
    chiamate_.append(chiamata);

    // Every Hub answer carries the session's token: a prepared answer without one gets the call's.
    const auto conToken = [&](HubRisposta r) {
        if (r.Token.isEmpty() && !accesso)
            r.Token = chiamata.token;
        return r;
    };
    // A drained queue stays in the hash, hence the isEmpty test that lets the handler take over.
    if (auto coda = code_.find(operazione); coda != code_.end() && !coda->isEmpty())
        return conToken(coda->dequeue());
    if (auto gestore = gestori_.find(operazione); gestore != gestori_.end())
        return conToken((*gestore)(chiamata));
    HubRisposta r;
    r.Token = chiamata.token;
    // accessi_ also counts logins answered by a queue or a handler: after one queued login, the
    // first default token is "T2".
    if (accesso)
        r.Token = prossimoToken.isEmpty() ? QStringLiteral("T") + QString::number(accessi_) : prossimoToken;
    return r;
}

} // namespace hub
