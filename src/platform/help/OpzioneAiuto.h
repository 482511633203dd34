#pragma once

#include "platform/vb/Variant.h"

#include <QPointer>
#include <QString>

namespace forms {
class Control;
}

namespace help {

// The option of a lookup or a decoding, which the callers may leave out: a value (the kind of
// account, "2" suppliers, "g0", "x1" ...) or a field whose text the kind reads (the group field
// of a ledger).
class OpzioneAiuto {
public:
    OpzioneAiuto() = default;  // missing
    OpzioneAiuto(const vb::Variant& valore) : valore_(valore), presente_(true) {}
    OpzioneAiuto(const QString& valore) : valore_(valore), presente_(true) {}
    OpzioneAiuto(const char* valore) : valore_(QString::fromUtf8(valore)), presente_(true) {}
    OpzioneAiuto(forms::Control* campo);

    bool Mancante() const { return !presente_; }
    // The field given as option, nullptr when the option is a value or missing.
    forms::Control* Campo() const;
    // The value, or the field's text (its default property); "" when missing.
    QString Testo() const;

private:
    vb::Variant valore_;
    QPointer<forms::Control> campo_;
    bool presente_ = false;
};

} // namespace help
