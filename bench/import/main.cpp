// Loads N copies of one FatturaPA invoice (each with its own number and file name) into a new
// demo company, one load per file as the loading form does, and times it; then times
// `xmllint --noout` on the same files, the cost of parsing alone.
//
//   bench_import [N] [invoice.xml]
//
// The invoice defaults to the published example IT01234567890_FPR01.xml in shared/ beside the
// project (or the folder PLIMOR_CAMPIONI_FATTURAPA). Prints the ratio of the load to the parse,
// by the clock and by the processor time of each (the latter holds on a busy machine).
#include "../Misure.h"
#include "CopieFattura.h"
#include "common/ConnessioneDitta.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

double tempoXmllint(const QStringList& file)
{
    const QString programma = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (programma.isEmpty())
        return -1;
    QElapsedTimer t;
    t.start();
    // In blocks, to stay below the length limit of a command line.
    for (qsizetype i = 0; i < file.size(); i += 500) {
        QProcess p;
        p.start(programma, QStringList{QStringLiteral("--noout")} + file.mid(i, 500));
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// What one synchronous commit costs on this disk: the mean of `volte` writes of one page, each
// synced (fdatasync) as the write-ahead log is at every commit. Seconds waited and seconds of
// processor time (the kernel's share of the sync); -1 on failure.
struct Sincronizzazione {
    double secondi = -1;
    double processore = -1;
};

Sincronizzazione tempoSincronizzazione(const QString& cartella, int volte)
{
    QFile f(cartella + QStringLiteral("/sincronizzazione.tmp"));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const QByteArray pagina(4096, 'x');
    const double processorePrima = misure::TempoProcessore();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < volte; ++i) {
        if (f.write(pagina) != pagina.size() || !f.flush() || ::fdatasync(f.handle()) != 0)
            return {};
    }
    Sincronizzazione s;
    s.secondi = t.nsecsElapsed() / 1e9 / volte;
    s.processore = (misure::TempoProcessore() - processorePrima) / volte;
    f.remove();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    const QString modello = argc > 2 ? QString::fromLocal8Bit(argv[2]) : copiefattura::FatturaPredefinita(QStringLiteral(PLIMOR_SORGENTI));
    if (modello.isEmpty())
        return 1;

    QTemporaryDir dir;
    const QString ditta = dir.filePath(QStringLiteral("ditta.sqlite"));
    QString errore;
    if (!schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) {
        std::fprintf(stderr, "archivio non creato: %s\n", qPrintable(errore));
        return 1;
    }
    const QString cartellaFile = dir.filePath(QStringLiteral("xml"));
    QDir().mkpath(cartellaFile);
    const QStringList file = copiefattura::ScriviCopie(modello, cartellaFile, n);
    if (file.size() != n) {
        std::fprintf(stderr, "fattura non leggibile: %s\n", qPrintable(modello));
        return 1;
    }

    menu::MenuClientFinto menu;
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    ggMenuClient = &menu;
    ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);

    int caricate = 0;
    const double processorePrima = misure::TempoProcessore();
    QElapsedTimer t;
    t.start();
    for (const QString& percorso : file) {
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        if (!CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                      QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
            std::fprintf(stderr, "%s:%s\n", qPrintable(percorso), qPrintable(messaggio));
            break;
        }
        ++caricate;
    }
    const double secondi = t.nsecsElapsed() / 1e9;
    const double processore = misure::TempoProcessore() - processorePrima;
    const double processoreFigliPrima = misure::TempoProcessore(RUSAGE_CHILDREN);
    const double xmllint = tempoXmllint(file);
    const double processoreXmllint = misure::TempoProcessore(RUSAGE_CHILDREN) - processoreFigliPrima;

    std::printf("%d documenti di %s\n", caricate, qPrintable(QFileInfo(modello).fileName()));
    std::printf("  caricamento (CaricaFileXml, un documento per transazione): %8.3f s  %8.1f documenti/s\n", secondi,
                caricate / secondi);
    if (xmllint > 0) {
        std::printf("  xmllint --noout sugli stessi file:                        %8.3f s  %8.1f documenti/s\n", xmllint,
                    n / xmllint);
        std::printf("  rapporto caricamento / xmllint:                           %8.1fx\n", secondi / xmllint);
        // Each commit waits for one sync of the disk: on a slow or shared disk that wait, not
        // the program, sets the ratio. The goal is on the load's own cost, without those waits.
        const Sincronizzazione sincronizzazione = tempoSincronizzazione(dir.path(), 100);
        if (sincronizzazione.secondi > 0) {
            const double calcolo = std::max(0.0, secondi - caricate * sincronizzazione.secondi);
            std::printf("  una sincronizzazione del disco (una per commit):          %8.3f ms (%.3f ms di processore)\n",
                        sincronizzazione.secondi * 1000, sincronizzazione.processore * 1000);
            std::printf("  rapporto stimato senza le attese del disco:               %8.1fx (obiettivo <= 15x) %s\n",
                        calcolo / xmllint, misure::Esito(calcolo / xmllint, 15));
        }
        // The same by processor time, which waits and other programs on the machine leave out;
        // the kernel's work for the syncs is taken away as their waits are above.
        if (processore > 0 && processoreXmllint > 0 && sincronizzazione.processore >= 0) {
            const double proprio = std::max(0.0, processore - caricate * sincronizzazione.processore);
            const double rapporto = proprio / processoreXmllint;
            std::printf("  processore caricamento senza le sincronizzazioni / xmllint: %6.1fx (%.3f s / %.3f s, "
                        "obiettivo <= 15x) %s\n",
                        rapporto, proprio, processoreXmllint, misure::Esito(rapporto, 15));
        }
    } else
        std::printf("  xmllint non disponibile\n");
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(ConnessioneDitta::IdDb());
    ggMenuClient = nullptr;
    return caricate == n ? 0 : 1;
}
