// The archive lookups of the import, failing as a library fails: with an exception that is no
// run-time error of the program.
#include "import/RicercaArchivio.h"

#include "platform/util/UtilGenerali.h"

#include <stdexcept>

namespace RicercaArchivio {

std::optional<QVector<vb::Variant>> PrimaRiga(ContestoCaricamento&, const QString&, const QStringList&)
{
    throw std::out_of_range("map::at");
}

QString Lit(const QString& testo)
{
    return util::UtilGenerali::Globale().FormattaSql(testo, 8);
}

} // namespace RicercaArchivio
