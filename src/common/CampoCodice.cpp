/*
 * Creates the controls of one field row at computed positions and under one shared index;
 * CreaCodice starts from CreaCampo's caption and box and adds the lookup button and the
 * description to their right.
 */
#include "common/CampoCodice.h"

namespace CampoCodice {

namespace {
constexpr long ColoreDescrizione = 0xFF0000;  // blue
}

void CreaCampo(const Controlli& c, int indice, const QString& didascalia, const Posto& p)
{
    c.didascalie.Crea(indice, {p.left, p.top + 30, p.larghezzaDidascalia - 60, 255, didascalia, -1, p.contenitore});
    c.txt.Crea(indice, {p.left + p.larghezzaDidascalia, p.top, p.larghezzaCampo, 315, QString(), -1, p.contenitore});
}

void CreaCodice(const Controlli& c, int indice, const QString& didascalia, const Posto& p, const QString& puntini)
{
    CreaCampo(c, indice, didascalia, p);
    // Right edge of the box: with left 120, caption 1500 and box 900 it is 2520, so the button
    // spans 2535 to 2820 and the description starts at 2835.
    const int x = p.left + p.larghezzaDidascalia + p.larghezzaCampo;
    c.aiuto.Crea(indice, {x + 15, p.top, 285, 315, puntini, -1, p.contenitore});
    c.descrizioni.Crea(indice, {x + 315, p.top, p.larghezzaDescr, 315, QString(), -1, p.contenitore});
    c.aiuto(indice).setTabStop(false);
    c.descrizioni(indice).setBorderStyle(1);
    c.descrizioni(indice).setForeColor(ColoreDescrizione);
}

} // namespace CampoCodice
