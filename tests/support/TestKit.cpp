#include "support/TestKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>

namespace testkit {

void eseguiEventi(int ms)
{
    QDeadlineTimer fine(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, 0);
    } while (!fine.hasExpired());
}

CartellaTemp::CartellaTemp() : dir_(QDir::tempPath() + QStringLiteral("/plimor-test-XXXXXX")) {}

QString cartellaSorgenti()
{
    const QString dir = qEnvironmentVariable("PLIMOR_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(PLIMOR_SOURCE_DIR_DEFAULT) : dir;
}

QString fixture(const QString& nomeRelativo)
{
    return cartellaSorgenti() + QStringLiteral("/tests/fixtures/") + nomeRelativo;
}

} // namespace testkit
