/*
 * Controls how cell editors end: a text is checked by the delegate, written to the model, then the
 * editor is forgotten and closed. Both the grid's request to leave a cell and Qt's own closing
 * follow this order, and a refused text stops them with the editor still open.
 */
#include "platform/forms/grid/VistaGriglia.h"

#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/grid/EditorCella.h"
#include "platform/forms/grid/EditoriCelle.h"

#include <QKeyEvent>
#include <algorithm>

namespace forms {

VistaGriglia::VistaGriglia(DataGrid& g) : g_(g), editori_(new EditoriCelle(g, this)) { setItemDelegate(editori_); }

bool VistaGriglia::lascia()
{
    // The first refusal stops the loop; editors handled before it are already written and closed.
    for (QWidget* editor : editori_->aperti()) {
        if (!editori_->accettabile(editor)) {
            editori_->rifiuta(editor);
            return false;
        }
        // Written before closing, because a closed editor has no text left to hand over.
        commitData(editor);
        chiudi(editor, QAbstractItemDelegate::NoHint);
    }
    return true;
}

void VistaGriglia::abbandona()
{
    for (QWidget* editor : editori_->aperti())
        chiudi(editor, QAbstractItemDelegate::NoHint);
}

bool VistaGriglia::cellaRifiutata() const
{
    const QList<QWidget*> aperti = editori_->aperti();
    return std::any_of(aperti.cbegin(), aperti.cend(), [&](QWidget* e) { return !editori_->accettabile(e); });
}

bool VistaGriglia::cellaCambiata() const
{
    const QList<QWidget*> aperti = editori_->aperti();
    return std::any_of(aperti.cbegin(), aperti.cend(), [](QWidget* e) {
        auto* cella = dynamic_cast<EditorCella*>(e);
        return cella && cella->cambiata();
    });
}

void VistaGriglia::keyPressEvent(QKeyEvent* e)
{
    // Other keys, and Delete with a modifier or with no rows chosen, keep Qt's behaviour.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && g_.allowDelete_ && g_.SelBookmarksCount() > 0) {
        g_.cancellaSelezionate();
        return;
    }
    QTableView::keyPressEvent(e);
}

void VistaGriglia::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // RevertModelCache is the hint for a cancelled edit: the text is being dropped, so it need not
    // be acceptable.
    if (hint != QAbstractItemDelegate::RevertModelCache && !editori_->accettabile(editor)) {
        editori_->rifiuta(editor);
        return;
    }
    chiudi(editor, hint);
}

void VistaGriglia::commitData(QWidget* editor)
{
    if (editori_->accettabile(editor))
        QTableView::commitData(editor);
}

void VistaGriglia::chiudi(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    editori_->dimentica(editor);
    QTableView::closeEditor(editor, hint);
}

} // namespace forms
