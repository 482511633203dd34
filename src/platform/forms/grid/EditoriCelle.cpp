#include "platform/forms/grid/EditoriCelle.h"

#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/grid/EditorCella.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QEvent>

namespace forms {

QWidget* EditoriCelle::createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& indice) const
{
    auto* e = new EditorCella(indice, padre);
    e->setFrame(false);
    e->setAlignment(Qt::Alignment(indice.data(Qt::TextAlignmentRole).toInt()));
    aperti_.append(e);
    return e;
}

void EditoriCelle::destroyEditor(QWidget* editor, const QModelIndex& indice) const
{
    dimentica(editor);
    QStyledItemDelegate::destroyEditor(editor, indice);
}

QList<QWidget*> EditoriCelle::aperti() const
{
    QList<QWidget*> r;
    for (const QPointer<QWidget>& e : aperti_)
        if (e)
            r.append(e);
    return r;
}

void EditoriCelle::setEditorData(QWidget* editor, const QModelIndex& indice) const
{
    auto* e = dynamic_cast<EditorCella*>(editor);
    if (!e || e->isModified())
        return;  // what the user typed stays, whatever the row shows meanwhile
    e->apri(testoModifica(indice.data(Qt::EditRole), genere(indice)));
}

void EditoriCelle::setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const
{
    auto* e = dynamic_cast<EditorCella*>(editor);
    if (!e || !e->cambiata())
        return;
    if (const auto v = leggiCella(e->text(), genere(indice)).valore)
        modello->setData(indice, *v, Qt::EditRole);
}

bool EditoriCelle::accettabile(QWidget* editor) const
{
    auto* e = dynamic_cast<EditorCella*>(editor);
    if (!e || !e->cambiata())
        return true;
    return !e->indice.isValid() || leggiCella(e->text(), genere(e->indice)).valore.has_value();
}

void EditoriCelle::rifiuta(QWidget* editor) const
{
    auto* cella = dynamic_cast<EditorCella*>(editor);
    if (avvisando_ || !cella || !cella->indice.isValid())
        return;
    QPointer<QWidget> e(editor);
    const QString testo = leggiCella(cella->text(), genere(cella->indice)).rifiuto;
    // Once per action: code that moves the recordset row by row meets the refusal at each move.
    const QString detta = QStringLiteral("cella|%1|").arg(quintptr(editor)) + cella->text();
    avvisando_ = true;
    DiciUnaVoltaPerAzione(detta, [&] { return Intercetta([&] { MsgBox(testo, vbExclamation, {}, &g_.Parent()); }); });
    avvisando_ = false;
    if (e) {
        e->activateWindow();  // the message's window gave the activation back to no one
        e->setFocus(Qt::OtherFocusReason);
    }
}

bool EditoriCelle::eventFilter(QObject* oggetto, QEvent* evento)
{
    // The focus gone elsewhere (a field, a button, the message itself) is no way out of the
    // cell: a refused text stays open in it, and the next way out tells the user.
    auto* editor = dynamic_cast<EditorCella*>(oggetto);
    if (editor && evento->type() == QEvent::FocusOut && !accettabile(editor))
        return false;
    return QStyledItemDelegate::eventFilter(oggetto, evento);
}

GenereCella EditoriCelle::genere(const QModelIndex& indice) const
{
    GenereCella g;
    if (!indice.isValid() || indice.column() >= int(g_.colonne_.size()))
        return g;
    const ColonnaGriglia& col = *g_.colonne_[size_t(indice.column())];
    g.nome = col.caption_.isEmpty() ? col.dataField_ : col.caption_;
    const int sorgente = col.sorgente_;
    if (auto* rs = qobject_cast<db::RecordsetModel*>(g_.sorgente_.data()); rs && sorgente >= 0) {
        try {
            const db::Field f = rs->Fields(sorgente);
            g.tipo = f.Type();
            g.decimali = f.Decimals();
            g.conOra = g.tipo == db::dbDate && !f.SoloData();
            if (g.tipo == db::dbText)
                g.caratteri = f.Size();
        } catch (const vb::ErroreVb&) {
            return g;  // 3420: a recordset closed under the editor; its text is kept as text
        }
    } else {
        // A plain model: the kind of the value it holds.
        switch (indice.data(Qt::EditRole).typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime: g.tipo = db::dbDate; break;
        case QMetaType::Int:
        case QMetaType::LongLong: g.tipo = db::dbLong; g.decimali = 0; break;
        case QMetaType::Double: g.tipo = db::dbDouble; break;
        default: break;
        }
    }
    return g;
}

} // namespace forms
