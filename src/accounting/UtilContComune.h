#pragma once

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"

#include <QString>

// Small helpers shared by the files of UtilCont and UtilPN.
namespace UtilCont::interno {

inline util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
inline db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
inline const QString& idDb() { return ConnessioneDitta::IdDb(); }
inline QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
inline bool uguale(const QString& a, const char* b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
// Rounded half away from zero to the company decimals.
vb::Currency ArrotondaDitta(vb::Currency valore);

} // namespace UtilCont::interno
