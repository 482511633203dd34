#pragma once

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace vb {

// What a list of objects bound to another answers when asked, by object: binding one again
// replaces its answer, and an object destroyed is asked no more. `chiedi` asks each in the order
// they were bound, on a copy, so that an answer may bind or unbind.
template <class Risposta>
class Legati {
public:
    void lega(QObject* oggetto, Risposta risposta)
    {
        for (auto& [o, r] : legati_)
            if (o == oggetto) {
                r = std::move(risposta);
                return;
            }
        legati_.emplace_back(oggetto, std::move(risposta));
    }
    void sciogli(QObject* oggetto)
    {
        std::erase_if(legati_, [oggetto](const auto& l) { return l.first == oggetto || !l.first; });
    }
    // Calls `f` with each answer of an object still alive until `f` returns false; false then.
    template <class F>
    bool chiedi(F f) const
    {
        const auto legati = legati_;
        for (const auto& [oggetto, risposta] : legati)
            if (oggetto && !f(risposta))
                return false;
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, Risposta>> legati_;
};

} // namespace vb
