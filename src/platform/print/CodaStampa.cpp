/*
 * Sends a document to a print queue by running `lp` and waiting for its result. One shared queue
 * object serves the whole program: Coda() creates the `lp` one on first use unless ImpostaCoda has
 * installed another.
 */
#include "platform/print/CodaStampa.h"

#include "platform/vb/AvvioProcesso.h"

#include <QProcess>

namespace stampa {

namespace {
std::shared_ptr<CodaStampa>& coda()
{
    static std::shared_ptr<CodaStampa> c;
    return c;
}
}

// Empty choices add no option, which leaves the queue's default in force. Paper A4 with landscape
// gives: -d queue -t title -o media=A4 -o landscape -- file.
QStringList CodaStampaLp::Argomenti(const LavoroCoda& l)
{
    QStringList a{QStringLiteral("-d"), l.Coda, QStringLiteral("-t"), l.Titolo};
    if (!l.Carta.isEmpty())
        a << QStringLiteral("-o") << QStringLiteral("media=") + l.Carta;
    if (!l.Cassetto.isEmpty())
        a << QStringLiteral("-o") << QStringLiteral("InputSlot=") + l.Cassetto;
    if (l.Orizzontale)
        a << QStringLiteral("-o") << QStringLiteral("landscape");
    if (l.Grezzo)
        a << QStringLiteral("-o") << QStringLiteral("raw");
    // "--" so a file name starting with "-" is never read as an option.
    a << QStringLiteral("--") << l.File;
    return a;
}

QString CodaStampaLp::Invia(const LavoroCoda& l)
{
    // Blocks the caller, for up to 10 seconds while lp starts and 60 more while it runs.
    QProcess p;
    vb::PreparaFiglio(p);
    p.start(QStringLiteral("lp"), Argomenti(l));
    if (!p.waitForStarted(10000))
        return QStringLiteral("impossibile avviare lp");
    if (!p.waitForFinished(60000)) {
        p.kill();
        return QStringLiteral("lp non ha risposto");
    }
    // A crash counts as failure as well as a non-zero code. The text lp wrote to its error output
    // is preferred, and the exit code is named only when that is empty.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString msg = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return msg.isEmpty() ? QStringLiteral("lp ha restituito ") + QString::number(p.exitCode()) : msg;
    }
    return {};
}

void ImpostaCoda(std::shared_ptr<CodaStampa> c)
{
    coda() = std::move(c);
}

// The reference is to the shared object, so it should not be kept across a call to ImpostaCoda,
// which may destroy that object.
CodaStampa& Coda()
{
    if (!coda())
        coda() = std::make_shared<CodaStampaLp>();
    return *coda();
}

} // namespace stampa
