/*
 * Gives a QComboBox the behaviour of a VB combo box, with the choice, the text and the list all
 * held by the Qt widget. Qt's index and edit signals become Click and Change, so most setters
 * raise events simply by changing the widget. Where Qt would select or complete by itself, the
 * code blocks or undoes it. Index checks raise VB error numbers before the widget is touched.
 */
#include "platform/forms/controls/ComboBox.h"

#include "platform/forms/controls/ListBox.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

namespace forms {

ComboBox::ComboBox(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), combo_(new QComboBox)
{
    backColor_ = vbWindowBackground;
    foreColor_ = vbWindowText;
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    impostaWidget(combo_);
    // Makes the box editable before the signals are connected, so this setup raises no event.
    setStyle(0);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { Intercetta([&] { scatena(eventi().Click); }); });
    connect(combo_, &QComboBox::editTextChanged, this, [this] {
        if (stile_ == 0)
            Intercetta([&] { scatena(eventi().Change); });
    });
}

void ComboBox::setStyle(int s)
{
    if (s < 0 || s > 2)
        vb::SollevaErrore(380, Name());
    stile_ = s;
    const bool modificabile = s != 2;
    // Styles 0 and 1 are both editable, so moving between them keeps the line edit and its text.
    if (combo_->isEditable() == modificabile)
        return;
    combo_->setEditable(modificabile);
    // Each switch to editable makes a new QLineEdit, so its registration, its read-only state and
    // the missing completer must be set again.
    if (QLineEdit* e = combo_->lineEdit()) {
        registraWidget(e);
        e->setReadOnly(locked_);
        // No completion: Tab would take the first item that begins with what was typed.
        combo_->setCompleter(nullptr);
    }
}

void ComboBox::controllaIndice(int indice) const
{
    if (indice < 0 || indice >= combo_->count())
        vb::SollevaErrore(381, Name());
}

void ComboBox::AddItem(const QString& testo, std::optional<int> indice)
{
    const int posizione = PosizioneNuovaVoce(Name(), combo_->count(), indice, ordinata_, testo,
                                             [this](int i) { return combo_->itemText(i); });
    // Saved before the insertion, because setting the index to -1 below empties the edit text.
    const QString testoAttuale = combo_->currentText();
    const int attuale = combo_->currentIndex();
    {
        // Qt selects the first item put into an empty box and shifts the current index when an
        // item goes in before it. Neither is a choice, so neither may raise Click: with index 1,
        // an insertion at 0 silently gives 2.
        const QSignalBlocker blocco(combo_);
        combo_->insertItem(posizione, testo, QVariant::fromValue<qlonglong>(0));
        // A combo box selects nothing by itself, as VB's.
        if (attuale < 0) {
            combo_->setCurrentIndex(-1);
            if (combo_->isEditable())
                combo_->setEditText(testoAttuale);
        }
    }
    nuovoIndice_ = posizione;
}

void ComboBox::RemoveItem(int indice)
{
    if (indice < 0 || indice >= combo_->count())
        vb::SollevaErrore(5, Name());
    combo_->removeItem(indice);
}

void ComboBox::Clear()
{
    combo_->clear();
    nuovoIndice_ = -1;
}

int ComboBox::ListCount() const { return combo_->count(); }
int ComboBox::ListIndex() const
{
    const int i = combo_->currentIndex();
    if (!combo_->isEditable())
        return i;
    // The choice is the item the box shows: a text typed over it is no choice, or the item of
    // that text.
    const QString testo = combo_->currentText();
    // The current item is tried first, so that among items with equal text the chosen one keeps
    // its index. Otherwise typed text is looked up: with "Roma" and "Milano" in the list, "Milano"
    // gives 1 and "Mil" gives -1.
    if (i >= 0 && combo_->itemText(i) == testo)
        return i;
    return combo_->findText(testo, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void ComboBox::setListIndex(int indice)
{
    // Here -1 is valid and clears the choice.
    if (indice < -1 || indice >= combo_->count())
        vb::SollevaErrore(380, Name());
    combo_->setCurrentIndex(indice);
}

QString ComboBox::List(int indice) const
{
    // The places just before and just after the list read as empty text; an index further out
    // raises 381.
    if (indice == combo_->count() || indice == -1)
        return {};
    controllaIndice(indice);
    return combo_->itemText(indice);
}

void ComboBox::setList(int indice, const QString& testo)
{
    controllaIndice(indice);
    combo_->setItemText(indice, testo);
}

long ComboBox::ItemData(int indice) const
{
    controllaIndice(indice);
    return long(combo_->itemData(indice).toLongLong());
}

void ComboBox::setItemData(int indice, long dato)
{
    controllaIndice(indice);
    combo_->setItemData(indice, QVariant::fromValue<qlonglong>(dato));
}

void ComboBox::setLocked(bool v)
{
    locked_ = v;
    if (QLineEdit* e = combo_->lineEdit())
        e->setReadOnly(v);
}

QString ComboBox::Text() const { return combo_->currentText(); }

void ComboBox::setText(const QString& t)
{
    if (stile_ != 2) {
        combo_->setEditText(t);
        return;
    }
    // A list without typed text can only show one of its items, so the text is turned into an
    // index. Going through setListIndex raises Click when the choice changes.
    const int i = combo_->findText(t, Qt::MatchExactly);
    if (i < 0)
        vb::SollevaErrore(383, Name(), QStringLiteral("La proprietà 'Text' è di sola lettura"));
    setListIndex(i);
}

int ComboBox::RuoloSfondo() const { return QPalette::Base; }
int ComboBox::RuoloTesto() const { return QPalette::Text; }

void ComboBox::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const ComboBox&>(modello);
    ordinata_ = m.ordinata_;
    setStyle(m.stile_);
    // Comes after setStyle so that it also reaches a line edit just made there.
    setLocked(m.locked_);
}

void ComboBox::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    // Style 2 has no edit text to fill, and an empty caption leaves the box as it is.
    if (stile_ != 2 && !d.Caption.isEmpty())
        combo_->setEditText(d.Caption);
}

} // namespace forms
