/*
 * Carries out the column settings and readings that reach beyond the column's own fields into the
 * grid that owns it. The setters store their value and bring the grid into line: they match the
 * fields again, set a width, drop a cached measure or repaint. Width changes made here run under
 * the grid's ridimensionando_ flag, so that they are not taken for a resize by the user.
 */
#include "platform/forms/grid/ColonnaGriglia.h"

#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/grid/ModelloGriglia.h"
#include "platform/forms/grid/VistaGriglia.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <algorithm>

namespace forms {

void ColonnaGriglia::setDataField(const QString& campo)
{
    // An open edit is settled before the columns are matched again; if the cell cannot be left,
    // the old field stays.
    if (!griglia_.LasciaCella())
        return;
    dataField_ = campo;
    griglia_.abbinaColonne();
}

void ColonnaGriglia::setCaption(const QString& c)
{
    caption_ = c;
    emit griglia_.modello_->headerDataChanged(Qt::Horizontal, indice_, indice_);
    if (!griglia_.vista_->isColumnHidden(indice_)) {
        griglia_.ridimensionando_ = true;
        griglia_.vista_->setColumnWidth(indice_, std::max(PixelDaTwipsX(larghezza_), griglia_.larghezzaMinima(indice_)));
        griglia_.ridimensionando_ = false;
    }
}

int ColonnaGriglia::Width() const
{
    const int px = griglia_.vista_->columnWidth(indice_);
    // The view gives a hidden column 0 pixels, so the stored width answers for it.
    return px > 0 ? TwipsDaPixelX(px) : larghezza_;
}

void ColonnaGriglia::setWidth(double twips)
{
    if (twips < 0)
        vb::SollevaErrore(380, griglia_.Name());
    larghezza_ = int(twips);
    griglia_.ridimensionando_ = true;
    // larghezza_ keeps the width asked for even when the minimum wins, so a shorter caption set
    // later lets the column shrink back towards it.
    griglia_.vista_->setColumnWidth(indice_, std::max(PixelDaTwipsX(larghezza_), griglia_.larghezzaMinima(indice_)));
    griglia_.ridimensionando_ = false;
}

void ColonnaGriglia::setNumberFormat(const QString& maschera)
{
    numberFormat_ = maschera;
    // The mask changes the texts shown, so the column's cached measure no longer holds.
    griglia_.larghezzeCelle_.remove(indice_);
    griglia_.vista_->viewport()->update();
}

void ColonnaGriglia::setVisible(bool v)
{
    visibile_ = v;
    // Hiding is no resize: the column keeps its width and no ColResize fires.
    griglia_.ridimensionando_ = true;
    griglia_.vista_->setColumnHidden(indice_, !v);
    griglia_.ridimensionando_ = false;
}

void ColonnaGriglia::setAlignment(int a)
{
    if (a < 0 || a > 3)
        vb::SollevaErrore(380, griglia_.Name());
    allineamento_ = a;
    griglia_.vista_->viewport()->update();
}

QVariant ColonnaGriglia::Value() const
{
    const QModelIndex c = griglia_.vista_->currentIndex();
    return c.isValid() ? griglia_.modello_->index(c.row(), indice_).data(Qt::EditRole) : QVariant();
}

QString ColonnaGriglia::Text() const
{
    const QModelIndex c = griglia_.vista_->currentIndex();
    return c.isValid() ? griglia_.modello_->index(c.row(), indice_).data(Qt::DisplayRole).toString() : QString();
}

} // namespace forms
