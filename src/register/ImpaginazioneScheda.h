#pragma once

#include <QList>
#include <QString>
#include <optional>

// Where the record card's boxes stand: the form's design size, and the pages laid out from the
// binding table. On each page the rows follow the box numbers; a group becomes a frame; rows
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

} // namespace ImpaginazioneScheda
