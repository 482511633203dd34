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
        chiamata.argomenti[1] = QStringLiteral("***");
        ++accessi_;
    } else if (operazione == QLatin1String("Disconnetti")) {
        ++uscite_;
    }
    chiamate_.append(chiamata);

    if (auto coda = code_.find(operazione); coda != code_.end() && !coda->isEmpty())
        return coda->dequeue();
    if (auto gestore = gestori_.find(operazione); gestore != gestori_.end())
        return (*gestore)(chiamata);
    HubRisposta r;
    r.Token = chiamata.token;
    if (accesso)
        r.Token = prossimoToken.isEmpty() ? QStringLiteral("T") + QString::number(accessi_) : prossimoToken;
    return r;
}

} // namespace hub
