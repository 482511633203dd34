/*
 * Puts the grid's consent before each change of current cell or selection, then leaves the work to
 * Qt's own selection model.
 */
#include "platform/forms/grid/SelezioneGriglia.h"

#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/grid/VistaGriglia.h"

#include <QScopedValueRollback>

namespace forms {

void SelezioneGriglia::setCurrentIndex(const QModelIndex& indice, SelectionFlags comando)
{
    // From row 2 to row 3 the whole row must be left; from column 1 to column 3 of row 2, just the
    // cell. Setting the same index again asks nothing.
    if (indice != currentIndex() && !(indice.row() != currentIndex().row() ? g_.lasciaRiga() : g_.LasciaCella()))
        return;
    QItemSelectionModel::setCurrentIndex(indice, comando);
}

void SelezioneGriglia::clearCurrentIndex()
{
    if (azzerando_ || g_.LasciaCella())
        QItemSelectionModel::clearCurrentIndex();
}

void SelezioneGriglia::clear()
{
    if (azzerando_ || g_.LasciaCella())
        QItemSelectionModel::clear();
}

void SelezioneGriglia::reset()
{
    // The rollback restores the flag on every way out, so later clears ask again.
    const QScopedValueRollback azzerando(azzerando_, true);
    QItemSelectionModel::reset();
}

void SelezioneGriglia::select(const QItemSelection& selezione, SelectionFlags comando)
{
    if (!g_.vista_->cellaRifiutata())
        QItemSelectionModel::select(selezione, comando);
}

} // namespace forms
