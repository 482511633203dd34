/*
 * Keeps options under lower-cased names, so writing a name again in another case replaces its
 * value.
 */
#include "platform/help/ParametriNominati.h"

namespace help {

vb::Variant ParametriNominati::ovLeggiPar(const QString& nome) const
{
    return valori_.value(nome.toLower());
}

void ParametriNominati::setOvLeggiPar(const QString& nome, const vb::Variant& valore)
{
    valori_.insert(nome.toLower(), valore);
}

} // namespace help
