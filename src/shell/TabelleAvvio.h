#pragma once

#include <QString>
#include <QVector>
#include <array>

// The fixed tables the start-up fills once for the whole run: the e-invoice states of the
// Hub documents and the kinds of other-data rows of a received invoice.
namespace TabelleAvvio {

// One state of a document on the Hub.
struct StatoFE {
    QString codice;       // two letters
    QString descrizione;  // Italian, as the lists show it
    QString fase;         // "I", "M" or "F"
    QString lato;         // "A" issued, "P" received, "AP" both
};

// (Re)fills the table of the 23 states; cannot fail.
void CaricaStatiFE();
// The states, positions 1 to 23 at indexes 0 to 22 (empty until CaricaStatiFE).
const QVector<StatoFE>& StatiFE();

inline constexpr int NumeroTipiDatiGen = 14;
// (Re)fills the 14 kinds of other-data rows (the XMLIdent values of FatXmlDatiGen); cannot fail.
void InitTipiDatiGen();
const std::array<QString, NumeroTipiDatiGen>& TipiDatiGen();
// The kind of that index; raises 9 outside 0 to 13.
const QString& TipoDatiGen(int indice);

} // namespace TabelleAvvio
