#pragma once

#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>

namespace help {

// Named options of the lookup objects, read and written by name (`ovLeggiPar`); names are
// compared without regard to case. An option never written reads Empty.
class ParametriNominati {
public:
    virtual ~ParametriNominati() = default;

    vb::Variant ovLeggiPar(const QString& nome) const;
    void setOvLeggiPar(const QString& nome, const vb::Variant& valore);

private:
    QHash<QString, vb::Variant> valori_;  // by lower-case name
};

} // namespace help
