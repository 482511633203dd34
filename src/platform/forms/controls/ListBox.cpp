/*
 * Wraps a QListWidget that holds the items, their numbers (under Qt::UserRole) and the selection,
 * so the control itself stores just the sort flag and the last insertion index. Selection by the
 * user and by code both end in the widget's currentRowChanged signal, which raises Click. Index
 * checks come before the widget is touched, because item() gives null for a row that does not
 * exist.
 */
#include "platform/forms/controls/ListBox.h"

#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QListWidget>
#include <QPalette>

namespace forms {

int PosizioneNuovaVoce(const QString& nome, int conteggio, std::optional<int> indice, bool ordinata,
                       const QString& testo, const std::function<QString(int)>& testoVoce)
{
    // An explicit index wins over sorting, so it can break the order that the search below relies
    // on.
    if (indice) {
        if (*indice < 0 || *indice > conteggio)
            vb::SollevaErrore(5, nome);
        return *indice;
    }
    if (!ordinata)
        return conteggio;
    // Binary search for the first item that sorts after the text. Adding "Beta" to Alfa, beta,
    // beta, gamma: medio 2 is equal, so basso becomes 3; medio 3 sorts after, so alto becomes 3;
    // the result is 3, behind both equals.
    int basso = 0;
    int alto = conteggio;
    while (basso < alto) {
        const int medio = (basso + alto) / 2;
        if (QString::compare(testoVoce(medio), testo, Qt::CaseInsensitive) <= 0)
            basso = medio + 1;
        else
            alto = medio;
    }
    return basso;
}

ListBox::ListBox(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), lista_(new QListWidget)
{
    backColor_ = vbWindowBackground;
    foreColor_ = vbWindowText;
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setFocusPolicy(Qt::StrongFocus);
    impostaWidget(lista_);
    // The viewport is a separate widget inside the list and the one that gets the mouse events
    // over the items.
    registraWidget(lista_->viewport());
    // Fires when the current row changes, so clicking the row that is already current raises no
    // Click.
    connect(lista_, &QListWidget::currentRowChanged, this, [this] { Intercetta([&] { scatena(eventi().Click); }); });
    connect(lista_, &QListWidget::itemDoubleClicked, this, [this] { Intercetta([&] { scatena(eventi().DblClick); }); });
}

void ListBox::controllaIndice(int indice) const
{
    if (indice < 0 || indice >= lista_->count())
        vb::SollevaErrore(381, Name());
}

void ListBox::AddItem(const QString& testo, std::optional<int> indice)
{
    const int posizione = PosizioneNuovaVoce(Name(), lista_->count(), indice, ordinata_, testo,
                                             [this](int i) { return lista_->item(i)->text(); });
    auto* voce = new QListWidgetItem(testo);
    voce->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
    const QSignalBlocker blocco(lista_);  // an insertion before the selection moves no ListIndex event
    // The list takes ownership of voce. The blocker holds back the list widget's own signals; its
    // view still follows the model.
    lista_->insertItem(posizione, voce);
    nuovoIndice_ = posizione;
}

void ListBox::RemoveItem(int indice)
{
    if (indice < 0 || indice >= lista_->count())
        vb::SollevaErrore(5, Name());
    // takeItem() hands the item's ownership back, so it has to be deleted here.
    delete lista_->takeItem(indice);
}

void ListBox::Clear()
{
    lista_->clear();
    nuovoIndice_ = -1;
}

int ListBox::ListCount() const { return lista_->count(); }

int ListBox::ListIndex() const { return lista_->currentRow(); }

void ListBox::setListIndex(int indice)
{
    if (indice < -1 || indice >= lista_->count())
        vb::SollevaErrore(380, Name());
    // The selection flag is passed along so that the highlight and the current row change
    // together. A Click handler runs before this call returns.
    if (indice == -1)
        lista_->setCurrentRow(-1, QItemSelectionModel::Clear);
    else
        lista_->setCurrentRow(indice, QItemSelectionModel::ClearAndSelect);
}

QString ListBox::List(int indice) const
{
    // With 3 items, -1 and 3 give "", while 4 raises 381. List(ListIndex) thus works with nothing
    // selected.
    if (indice == lista_->count() || indice == -1)
        return {};  // VB answers "" just past either end
    controllaIndice(indice);
    return lista_->item(indice)->text();
}

void ListBox::setList(int indice, const QString& testo)
{
    controllaIndice(indice);
    // The item keeps its place even with ordinata_ on.
    lista_->item(indice)->setText(testo);
}

long ListBox::ItemData(int indice) const
{
    controllaIndice(indice);
    return long(lista_->item(indice)->data(Qt::UserRole).toLongLong());
}

void ListBox::setItemData(int indice, long dato)
{
    controllaIndice(indice);
    lista_->item(indice)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(dato));
}

int ListBox::TopIndex() const
{
    const QModelIndex i = lista_->indexAt(QPoint(1, 1));
    // An empty list has no item at that point and answers 0.
    return i.isValid() ? i.row() : 0;
}

void ListBox::setTopIndex(int indice)
{
    controllaIndice(indice);
    lista_->scrollToItem(lista_->item(indice), QAbstractItemView::PositionAtTop);
}

QString ListBox::Text() const
{
    const int i = lista_->currentRow();
    return i >= 0 ? lista_->item(i)->text() : QString();
}

void ListBox::setText(const QString& t)
{
    // The comparison is exact, case included, unlike the sorting. Without a match the selection
    // stays as it was.
    for (int i = 0; i < lista_->count(); ++i)
        if (lista_->item(i)->text() == t) {
            setListIndex(i);
            // Leaves at once, as the Click handler may have changed the list.
            return;
        }
}

// Item views paint with Base and Text, not with Window and WindowText.
int ListBox::RuoloSfondo() const { return QPalette::Base; }
int ListBox::RuoloTesto() const { return QPalette::Text; }

void ListBox::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    // The items are not copied.
    ordinata_ = static_cast<const ListBox&>(modello).ordinata_;
}

} // namespace forms
