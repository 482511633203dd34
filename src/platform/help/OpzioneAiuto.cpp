/*
 * Reduces an option, be it a value, a field or nothing, to text.
 */
#include "platform/help/OpzioneAiuto.h"

#include "platform/forms/runtime/Control.h"

namespace help {

OpzioneAiuto::OpzioneAiuto(forms::Control* campo) : campo_(campo), presente_(campo != nullptr)
{
}

forms::Control* OpzioneAiuto::Campo() const
{
    return campo_;
}

QString OpzioneAiuto::Testo() const
{
    if (!presente_)
        return QString();
    // The field is read at each call, so the text follows what it holds now.
    if (campo_)
        return campo_->ProprietaPredefinita().toString();
    return valore_.IsNull() ? QString() : valore_.toString();
}

} // namespace help
