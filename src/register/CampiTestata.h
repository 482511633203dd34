#pragma once

#include <QList>
#include <QString>

// The binding of the received-invoice header (`FatXmlTest`) on the record card: one row per
// bound column, in the order of the engine's DefinisciCampo calls. The same table creates the
// boxes, their captions and their group frames.
namespace CampiTestata {

// Where a box stands: the key panel, the header strip, or the page (panel) 0..5 of a tab.
constexpr int PannelloChiave = -2;
constexpr int Testata = -1;

struct Campo {
    QString colonna;      // column, or composite "|-|Gruppo..|Mastro..|Conto.."
    int casella = 0;      // index in the card's `txt` array
    int pagina = 0;       // PannelloChiave, Testata or 0..5
    QString gruppo;       // frame caption, "" = none
    QString didascalia;   // caption left of the box, "" for the hidden boxes
    QString descrizione;  // V1
    bool chiave = false;  // V2 = 1
    bool annoDelCaricamento = false;  // V7 = the year worked out at the load
    double dimensione = 0;            // V8, 0 = none
    bool progressivo = false;         // V9 = 1
    QString formato;                  // V10
    bool nascosta = false;
};

// The 142 rows.
const QList<Campo>& Tabella();

// The row of a box; nullptr for a box that is not bound.
const Campo* DiCasella(int casella);

} // namespace CampiTestata
