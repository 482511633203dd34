/*
 * Starts the running test executable again with a filter and extra environment variables, and
 * gathers its output, errors merged in, in letto_; uscita() does the reading for the waiting
 * methods too.
 */
#include "support/ProgrammaFiglio.h"

#include "support/TestKit.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace testkit {

ProgrammaFiglio::ProgrammaFiglio(const QString& filtro, const QList<std::pair<QByteArray, QString>>& ambiente)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [variabile, valore] : ambiente)
        env.insert(QString::fromLatin1(variabile), valore);
    processo_.setProcessEnvironment(env);
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filtro});
}

ProgrammaFiglio::~ProgrammaFiglio() { uccidi(); }

QByteArray ProgrammaFiglio::uscita()
{
    letto_ += processo_.readAll();
    return letto_;
}

std::optional<QString> ProgrammaFiglio::attendiRiga(const QByteArray& inizio, int scadenzaMs)
{
    std::optional<QString> riga;
    attendiFinche(
        [&] {
            // The newline must have arrived too: with "porta " as the start, a half-read "porta
            // 54" of "porta 5432" is passed over until the line is whole.
            for (const QByteArray& r : uscita().split('\n'))
                if (r.startsWith(inizio) && letto_.contains(r + '\n')) {
                    riga = QString::fromUtf8(r.mid(inizio.size())).trimmed();
                    return true;
                }
            // An ended child stops the wait as well, leaving riga empty.
            return processo_.state() == QProcess::NotRunning;
        },
        scadenzaMs);
    return riga;
}

bool ProgrammaFiglio::attendiFine(int scadenzaMs)
{
    const bool finito = processo_.state() == QProcess::NotRunning || processo_.waitForFinished(scadenzaMs);
    uscita();
    return finito;
}

void ProgrammaFiglio::uccidi()
{
    if (processo_.state() == QProcess::NotRunning)
        return;
    processo_.kill();
    // kill() only asks for the end; the wait lets the child be gone before the QProcess is
    // destroyed.
    processo_.waitForFinished(60000);
}

} // namespace testkit
