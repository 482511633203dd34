#pragma once

#include "platform/util/UtilGenerali.h"

#include <QString>
#include <cstddef>

// A coded field of an editor with its lookup: the lookup's kind and the code table that filters
// it ("" none).
struct CampoCodificato {
    int campo;
    const char* tipo;
    const char* tabella;
};

template <std::size_t N>
const CampoCodificato* CercaCampoCodificato(const CampoCodificato (&campi)[N], int campo)
{
    for (const CampoCodificato& c : campi)
        if (c.campo == campo)
            return &c;
    return nullptr;
}

// The lookup's filter on the code table.
inline QString FiltroCampoCodificato(const CampoCodificato& c)
{
    return *c.tabella ? QStringLiteral("TipoTab = ")
                            + util::UtilGenerali::Globale().FormattaSql(QString::fromLatin1(c.tabella), 8)
                      : QString();
}
