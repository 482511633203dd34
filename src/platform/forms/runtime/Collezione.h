#pragma once

#include "platform/vb/ErroreVb.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace forms {

// The collections of the common controls (toolbar buttons, status-bar panels, tabs): items by
// 1-based index or by key (case ignored). An index outside 1..Count raises 35600, an unknown
// key 35601, a key used twice 35602.
// T has `int indice_` and `QString chiave_` members that the collection keeps up to date.
template <class T>
class Collezione {
public:
    int Count() const { return int(voci_.size()); }
    T& Item(int indice) const
    {
        if (indice < 1 || indice > Count())
            vb::SollevaErrore(35600);
        return *voci_[size_t(indice - 1)];
    }
    T& Item(const QString& chiave) const
    {
        const int i = IndexOf(chiave);
        if (i == 0)
            vb::SollevaErrore(35601);
        return *voci_[size_t(i - 1)];
    }
    T& operator()(int indice) const { return Item(indice); }
    T& operator()(const QString& chiave) const { return Item(chiave); }
    // 1-based position of the key, 0 when absent.
    int IndexOf(const QString& chiave) const
    {
        if (chiave.isEmpty())
            return 0;
        for (size_t i = 0; i < voci_.size(); ++i)
            if (voci_[i]->chiave_.compare(chiave, Qt::CaseInsensitive) == 0)
                return int(i) + 1;
        return 0;
    }
    bool Esiste(const QString& chiave) const { return IndexOf(chiave) > 0; }

    auto begin() const { return voci_.begin(); }
    auto end() const { return voci_.end(); }

    // For the owning control.
    T& inserisci(std::unique_ptr<T> voce, std::optional<int> indice)
    {
        if (!voce->chiave_.isEmpty() && Esiste(voce->chiave_))
            vb::SollevaErrore(35602);
        size_t posizione = voci_.size();
        if (indice) {
            if (*indice < 1 || *indice > Count() + 1)
                vb::SollevaErrore(35600);
            posizione = size_t(*indice - 1);
        }
        T& r = *voce;
        voci_.insert(voci_.begin() + std::ptrdiff_t(posizione), std::move(voce));
        rinumera();
        return r;
    }
    std::unique_ptr<T> togli(int indice)
    {
        Item(indice);
        auto it = voci_.begin() + (indice - 1);
        std::unique_ptr<T> r = std::move(*it);
        voci_.erase(it);
        rinumera();
        return r;
    }
    void svuota() { voci_.clear(); }

private:
    void rinumera()
    {
        for (size_t i = 0; i < voci_.size(); ++i)
            voci_[i]->indice_ = int(i) + 1;
    }

    std::vector<std::unique_ptr<T>> voci_;
};

} // namespace forms
