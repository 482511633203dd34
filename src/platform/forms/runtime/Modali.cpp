/*
 * Keeps a list of the windows now running a nested modal loop, each held through a QPointer, so an
 * entry whose window was destroyed reads as null. The queries skip such entries and esce sweeps
 * them out. Callers pair entra before the loop with esce after it, as esegui does for dialogs.
 */
#include "platform/forms/runtime/Modali.h"

#include "platform/forms/runtime/Form.h"

#include <QDialog>
#include <QWidget>

namespace forms {

Modali& Modali::istanza()
{
    static Modali* m = new Modali;  // lives for the whole run, like the application
    return *m;
}

QList<QWidget*> Modali::finestre() const
{
    QList<QWidget*> r;
    for (const Voce& v : voci_)
        if (v.finestra)
            r.append(v.finestra);
    return r;
}

bool Modali::formModaleAperta() const { return formModale() != nullptr; }

Form* Modali::formModale() const
{
    // Walked from the end so the innermost form wins; dialogs run by esegui carry a null form and
    // are passed over.
    for (auto it = voci_.crbegin(); it != voci_.crend(); ++it)
        if (it->form && it->finestra)
            return it->form;
    return nullptr;
}

int Modali::quante(GenereModale genere) const
{
    int n = 0;
    for (const Voce& v : voci_)
        n += v.finestra && v.genere == genere ? 1 : 0;
    return n;
}

bool Modali::domanda(const QWidget* finestra) const
{
    for (const Voce& v : voci_)
        if (v.finestra && v.finestra == finestra)
            return v.genere == GenereModale::Domanda;
    return false;
}

void Modali::entra(QWidget* finestra, Form* form, GenereModale genere)
{
    voci_.append({finestra, form, genere});
    if (genere == GenereModale::Domanda)
        ++domandeIniziate_;
    // Announced from inside the loop that the caller is about to run.
    QMetaObject::invokeMethod(
        finestra, [this, f = QPointer<QWidget>(finestra)] {
            // The window may have been destroyed or hidden before this queued call runs; nothing
            // is announced then.
            if (f && f->isVisible())
                emit aperta(f);
        },
        Qt::QueuedConnection);
}

void Modali::esce(QWidget* finestra)
{
    const qsizetype prima = voci_.size();
    // Backwards, so that removeAt does not shift the entries still to be visited.
    for (qsizetype i = voci_.size() - 1; i >= 0; --i)
        if (voci_[i].finestra == finestra || !voci_[i].finestra)
            voci_.removeAt(i);
    if (voci_.size() != prima)
        emit chiusa(finestra);
}

int Modali::esegui(QDialog& dialogo)
{
    dialogo.setWindowModality(Qt::ApplicationModal);
    entra(&dialogo, nullptr);
    const int r = dialogo.exec();
    esce(&dialogo);
    return r;
}

} // namespace forms
