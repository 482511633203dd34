#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Where the record card's boxes stand: the form's design size, its toolbar and tabs, and the pages
// laid out from the binding table. On each page the rows follow the box numbers; a group becomes a frame; rows
// and frames fill three columns top to bottom, then left to right, which is also the focus
// order. Sizes in twips.
namespace ImpaginazioneScheda {

constexpr int LarghezzaForm = 11900;
constexpr int AltezzaForm = 8400;
constexpr int TopDati = 870;
constexpr int LarghezzaDati = 11780;
constexpr int AltezzaDati = 6660;
constexpr int TopPagine = 780;
constexpr int AltezzaPagine = 4660;
constexpr int AltezzaPagina = 4260;
constexpr int TopGriglie = 5480;
constexpr int AltezzaGriglie = 1150;

struct Casella {
    int indice = 0;
    int left = 0;
    int width = 0;
};

// A caption and its boxes on one line; the coded fields add their ".." button beside the box
// and their description label on the line under it.
struct Riga {
    QString didascalia;
    QString suggerimento;  // tooltip of the boxes: group and caption
    int left = 0;
    int top = 0;
    int larghezzaDidascalia = 0;
    int height = 285;
    QList<Casella> caselle;
    bool aiuto = false;
    int aiutoLeft = 0;
    // The decoded description, on the line under the box, as wide as the boxes' room.
    int labLeft = 0;
    int labTop = 0;
    int labWidth = 0;
};

struct Gruppo {
    int numero = 0;
    QString didascalia;
    QList<Riga> righe;  // positions inside the frame
    int bottoneLeft = 0;
    int bottoneTop = 0;
};

// A row or a framed group placed on a page.
struct Elemento {
    int pagina = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::optional<Gruppo> gruppo;
    Riga riga;
};

// The elements of pages 0..5 in creation (focus) order.
const QList<Elemento>& Impagina();

// The boxes that stand on the pages although they are not bound: the causale lines and the
// date and time parts of the two transport date-times.
bool CasellaDiVisualizzazione(int indice);

// The card's own toolbar buttons and the number of their pictures (after the engine's 15).
struct PulsanteProprio {
    const char* chiave;
    int immagine;
};
inline constexpr PulsanteProprio PulsantiPropri[] = {
    {"Dettaglio", 16}, {"DettPagam", 17}, {"Stampa", 18}, {"DeStampa", 19}, {"DeContab", 20},
    {"DettIva", 21},   {"AltriDati", 22}, {"Contabil", 23}, {"Allegati", 24}, {"Magaz", 25},
};

// The toolbar in its order: key and tip text.
const QList<QPair<QString, QString>>& PulsantiBarra();

// Buttons kept out of sight: those never shown, and those of the list, which come with it.
const QStringList& PulsantiNascosti();

// The tabs of the six pages.
struct SchedaPagina {
    const char* didascalia;
    const char* chiave;
    const char* suggerimento;
    int primoCampo;  // the box that takes the focus when the tab is chosen
};
inline constexpr SchedaPagina Schede[] = {
    {"(1) Cedente (Fornitore)", "Cedente", "1 - Cedente (Fornitore)", 90},
    {"(2) Cedente (altro)", "CedenteAltro", "2 - Cedente (altri dati)", 330},
    {"(3) Cessionario (Cliente)", "Cessionario", "3 - Cessionario (Cliente)", 610},
    {"(4) Dati Generali Documento", "DatiGeneraliDocumento", "4 - Dati Generali Documento", 1200},
    {"(5) InfoTrasmissione", "InfoTrasmissione", "5 - Info Trasmissione", 910},
    {"(6) Dati Trasporto", "DatiTrasporto", "6 - Dati Trasporto", 1510},
};

} // namespace ImpaginazioneScheda
