#pragma once

#include "ModelloHub.h"

namespace hublocale {

// The demo company on the Hub: the account, the demo company "09876543210" (master) with one
// secondary company, a dozen received invoices and a few issued documents.
void SeminaDemo(ModelloHub& modello, const QString& utente);

// A FatturaPA invoice written for the demo.
struct FatturaDemo {
    QString cedente, pivaCedente, cessionario, pivaCessionario, cfCessionario;
    QString numero, data, tipo = QStringLiteral("TD01");
    QString descrizione;
    QString imponibile;  // "." decimals; VAT 22%
};
QByteArray TestoFatturaDemo(const FatturaDemo& f);

} // namespace hublocale
