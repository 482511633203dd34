#pragma once

#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"

#include <QList>
#include <QPointer>
#include <map>
#include <memory>

namespace forms {

// A control array: controls of one kind sharing a name, indexed by number (a field number,
// row x 100 + column ...), with one set of event handlers that receives the index.
// Declare it as a member of the form and create the design elements in the constructor:
//
//     forms::ControlArray<forms::TextBox> txt{*this, "txt"};
//     txt.Crea(1, {.Left = 120, .Top = 240, .Width = 1500, .Height = 315, .TabIndex = 0});
//     txt.eventi().Change = [this](int Index) { txt_Change(Index); };
//
// Load(i) creates an element at run time as VB's `Load txt(i)`: a copy of the element with
// the lowest index, hidden, in the same container, placed last in the tab order.
template <class T>
class ControlArray {
public:
    ControlArray(Form& form, const QString& nome)
        : form_(form), nome_(nome), eventi_(std::make_shared<Eventi>())
    {
    }
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    const QString& Name() const { return nome_; }

    // A design element. Raises 360 when the index is already loaded.
    T* Crea(int indice, const Disegno& d = {})
    {
        if (Esiste(indice))
            vb::SollevaErrore(360, nome_);
        T* c = form_.template crea<T>(nome_, indice, d);
        aggancia(c, indice);
        return c;
    }

    // VB's `Load ctl(i)`. Raises 360 when the index is already loaded and 340 when the array
    // has no element to copy.
    T* Load(int indice)
    {
        if (Esiste(indice))
            vb::SollevaErrore(360, nome_);
        T* modello = primo();
        if (!modello)
            vb::SollevaErrore(340, nome_, QStringLiteral("L'elemento '%1' della matrice di controlli non esiste").arg(indice));
        Disegno d;
        d.Container = modello->Container();
        T* c = form_.template crea<T>(nome_, indice, d);
        Control* base = c;  // the runtime's members are reached through the base class
        base->copiaDa(*modello);
        base->caricatoInEsecuzione_ = true;
        c->setVisible(false);
        aggancia(c, indice);
        return c;
    }

    // VB's `Unload ctl(i)`: only elements loaded at run time (362 for a design element,
    // 340 when the index is not loaded).
    void Unload(int indice)
    {
        T* c = elemento(indice);
        if (!static_cast<Control*>(c)->caricatoInEsecuzione_)
            vb::SollevaErrore(362, nome_);
        elementi_.erase(indice);
        form_.togli(c);
        c->deleteLater();  // the element may be unloaded from inside one of its own events
    }

    // The element; 340 when the index is not loaded.
    T& operator()(int indice) const { return *elemento(indice); }
    T* elemento(int indice) const
    {
        auto it = elementi_.find(indice);
        if (it == elementi_.end() || !it->second)
            vb::SollevaErrore(340, nome_, QStringLiteral("L'elemento '%1' della matrice di controlli non esiste").arg(indice));
        return it->second;
    }
    bool Esiste(int indice) const
    {
        auto it = elementi_.find(indice);
        return it != elementi_.end() && it->second;
    }

    int Count() const { return int(Indici().size()); }
    // Lowest and highest loaded index; 9 ("Subscript out of range") when the array is empty.
    int LBound() const
    {
        const QList<int> i = Indici();
        if (i.isEmpty())
            vb::SollevaErrore(9, nome_);
        return i.first();
    }
    int UBound() const
    {
        const QList<int> i = Indici();
        if (i.isEmpty())
            vb::SollevaErrore(9, nome_);
        return i.last();
    }
    // The loaded indexes in ascending order.
    QList<int> Indici() const
    {
        QList<int> r;
        for (const auto& [i, c] : elementi_)
            if (c)
                r.append(i);
        return r;
    }
    // The loaded elements in index order.
    QList<T*> Elementi() const
    {
        QList<T*> r;
        for (const auto& [i, c] : elementi_)
            if (c)
                r.append(c.data());
        return r;
    }

    // The handlers shared by every element.
    Eventi& eventi() { return *eventi_; }

private:
    T* primo() const
    {
        for (const auto& [i, c] : elementi_)
            if (c)
                return c;
        return nullptr;
    }
    void aggancia(T* c, int indice)
    {
        static_cast<Control*>(c)->condividiEventi(eventi_);
        elementi_[indice] = c;
    }

    Form& form_;
    QString nome_;
    std::shared_ptr<Eventi> eventi_;
    std::map<int, QPointer<T>> elementi_;
};

} // namespace forms
