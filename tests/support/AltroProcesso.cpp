#include "support/AltroProcesso.h"

#include <QProcess>

namespace testkit {

VistaDaAltroProcesso vistaDaAltroProcesso(const QString& fileDatabase)
{
    VistaDaAltroProcesso vista;
    QProcess altro;
    altro.start(QStringLiteral(PROVA_ALTRO_PROCESSO), {fileDatabase});
    if (!altro.waitForFinished(60000) || altro.exitStatus() != QProcess::NormalExit || altro.exitCode() != 0) {
        vista.resoconto = QStringLiteral("il processo di prova non ha risposto: %1 %2")
                              .arg(altro.errorString(), QString::fromLocal8Bit(altro.readAllStandardError()));
        return vista;
    }
    vista.resoconto = QString::fromLocal8Bit(altro.readAllStandardOutput()).trimmed();
    vista.esclusivoNegato = vista.resoconto.contains(QLatin1String("esclusivo=negato"));
    vista.logRimasto = vista.resoconto.contains(QLatin1String("log=rimasto"));
    return vista;
}

} // namespace testkit
