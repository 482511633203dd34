// Loads N copies of one FatturaPA invoice (each with its own number and file name) into a new
// demo company, one load per file as the loading form does, and times it; then times
// `xmllint --noout` on the same files, the cost of parsing alone.
//
//   bench_import [N] [invoice.xml]
//
// The invoice defaults to the published example IT01234567890_FPR01.xml in shared/ beside the
// project (or the folder PLIMOR_CAMPIONI_FATTURAPA). Prints the ratio of the load to the parse,
// by the clock and by the processor time of each (the latter holds on a busy machine), and each
// phase's clock and processor time, user and kernel apart, with what the load wrote.
//
// xmllint's own start-up (loading its libraries) costs as much as parsing a few hundred of these
// files, so the baseline is the parse alone: xmllint on all files in as few processes as the
// command line takes, less that many start-ups, each measured as xmllint on one file.
#include "../Misure.h"
#include "CopieFattura.h"
#include "DittaPerCaricare.h"
#include "common/ConnessioneDitta.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/xml/XmlDocument.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// xmllint --noout on the files of `cartella` named in `nomi`, run in that folder so that the
// command line carries plain names, in as few processes as the line takes. The processes
// run; 0 when a file was refused or xmllint did not run.
int eseguiXmllint(const QString& programma, const QString& cartella, const QStringList& nomi)
{
    // Far below the kernel's room for arguments (ARG_MAX, 2 MB by default).
    constexpr qsizetype LimiteRiga = 100000;
    int processi = 0;
    for (qsizetype i = 0; i < nomi.size();) {
        QStringList argomenti{QStringLiteral("--noout")};
        qsizetype lunghezza = 0;
        while (i < nomi.size() && (argomenti.size() == 1 || lunghezza + nomi[i].size() + 1 <= LimiteRiga)) {
            lunghezza += nomi[i].size() + 1;
            argomenti << nomi[i++];
        }
        QProcess p;
        p.setWorkingDirectory(cartella);
        p.start(programma, argomenti);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return 0;
        ++processi;
    }
    return processi;
}

// One timed run of xmllint over `nomi`: its phase (the children's processor time) and the
// processes it took (0 on failure).
struct GiroXmllint {
    misure::Fase fase{RUSAGE_CHILDREN};
    int processi = 0;
};

GiroXmllint giroXmllint(const QString& programma, const QString& cartella, const QStringList& nomi)
{
    GiroXmllint giro;
    giro.processi = eseguiXmllint(programma, cartella, nomi);
    giro.fase.fine();
    return giro;
}

// The median of `volte` runs by processor time, so that one run slowed by another program on
// the machine does not set the figure; nothing when a run failed.
std::optional<GiroXmllint> medianaXmllint(const QString& programma, const QString& cartella, const QStringList& nomi,
                                          int volte)
{
    std::vector<GiroXmllint> giri;
    for (int i = 0; i < volte; ++i) {
        giri.push_back(giroXmllint(programma, cartella, nomi));
        if (giri.back().processi == 0)
            return std::nullopt;
    }
    std::sort(giri.begin(), giri.end(), [](const GiroXmllint& a, const GiroXmllint& b) {
        return a.fase.processore().totale() < b.fase.processore().totale();
    });
    return giri[giri.size() / 2];
}

// The write counters of /proc/self/io: bytes handed to write calls, and the calls.
struct Scritture {
    double byte = -1;
    double chiamate = -1;
};

Scritture scrittureProcesso()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Scritture s;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith("wchar:"))
            s.byte = riga.mid(6).trimmed().toDouble();
        else if (riga.startsWith("syscw:"))
            s.chiamate = riga.mid(6).trimmed().toDouble();
    }
    return s;
}

// What one synchronous commit costs on this disk: `volte` writes of one page, each synced
// (fdatasync) as the write-ahead log is at every commit. The phase, or nothing on failure.
std::optional<misure::Fase> fasiSincronizzazione(const QString& cartella, int volte)
{
    QFile f(cartella + QStringLiteral("/sincronizzazione.tmp"));
    if (!f.open(QIODevice::WriteOnly))
        return std::nullopt;
    const QByteArray pagina(4096, 'x');
    misure::Fase fase;
    for (int i = 0; i < volte; ++i) {
        if (f.write(pagina) != pagina.size() || !f.flush() || ::fdatasync(f.handle()) != 0)
            return std::nullopt;
    }
    fase.fine();
    f.remove();
    return fase;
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

    misure::Fase preparazione;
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
    preparazione.fine();

    // The parse alone, by the program's own DOM: the share of the load that is not the database's.
    misure::Fase dom;
    for (const QString& percorso : file) {
        xml::XmlDocument documento;
        if (!documento.load(percorso)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(percorso), qPrintable(documento.parseError().reason));
            return 1;
        }
    }
    dom.fine();

    menu::MenuClientFinto menu;
    ApriDittaPerCaricare(menu, ditta);

    int caricate = 0;
    const Scritture scrittePrima = scrittureProcesso();
    misure::Fase caricamento;
    for (const QString& percorso : file) {
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        if (!CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                      QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
            std::fprintf(stderr, "%s:%s\n", qPrintable(percorso), qPrintable(messaggio));
            break;
        }
        ++caricate;
        // The stand-in menu records every call for the tests; the program's own client keeps
        // nothing, so the record is not let grow into the load's cost.
        menu.SvuotaChiamate();
    }
    caricamento.fine();
    const Scritture scrittedopo = scrittureProcesso();
    const double secondi = caricamento.secondi();
    const double processore = caricamento.processore().totale();

    // xmllint on all the files, and on one of them for its start-up: each the median of a few runs.
    const QString programmaXmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QStringList nomi;
    for (const QString& percorso : file)
        nomi << QFileInfo(percorso).fileName();
    std::optional<GiroXmllint> tutti, uno;
    if (!programmaXmllint.isEmpty()) {
        tutti = medianaXmllint(programmaXmllint, cartellaFile, nomi, 3);
        uno = medianaXmllint(programmaXmllint, cartellaFile, nomi.mid(0, 1), 5);
    }
    const bool conXmllint = tutti.has_value();
    const misure::Fase xmllint = conXmllint ? tutti->fase : misure::Fase();
    const double processoreXmllint = xmllint.processore().totale();
    // With k processes on n files: tutti = k (avvio + p) + (n - k) p and uno = avvio + p, so the
    // parse of the n files is n (tutti - k uno) / (n - k).
    struct Analisi {
        double secondi = 0;
        double processore = 0;
    };
    std::optional<Analisi> analisi;
    if (conXmllint && uno && n > tutti->processi) {
        const double k = tutti->processi;
        const double scala = n / (n - k);
        const Analisi a{(xmllint.secondi() - k * uno->fase.secondi()) * scala,
                        (processoreXmllint - k * uno->fase.processore().totale()) * scala};
        // A start-up measured slower than the whole run's share leaves no figure to divide by.
        if (a.secondi > 0 && a.processore > 0)
            analisi = a;
    }

    constexpr int Sincronizzazioni = 100;
    const std::optional<misure::Fase> sincronizzazioni = fasiSincronizzazione(dir.path(), Sincronizzazioni);

    std::printf("%d documenti di %s\n", caricate, qPrintable(QFileInfo(modello).fileName()));
    std::printf("  caricamento (CaricaFileXml, un documento per transazione): %8.3f s  %8.1f documenti/s\n", secondi,
                caricate / secondi);
    if (conXmllint) {
        std::printf("  xmllint --noout sugli stessi file:                        %8.3f s  %8.1f documenti/s\n",
                    xmllint.secondi(), n / xmllint.secondi());
        if (uno && analisi) {
            std::printf("  avvio di xmllint (su un file; processi sui %d file: %d):   %8.3f ms (%.3f ms di processore)\n",
                        n, tutti->processi, uno->fase.secondi() * 1000, uno->fase.processore().totale() * 1000);
            std::printf("  xmllint, sola analisi dei file (senza gli avvii):         %8.3f s  (%.3f s di processore)\n",
                        analisi->secondi, analisi->processore);
        } else
            std::printf("  xmllint, sola analisi dei file: non misurabile (avvio su un file non più breve del giro)\n");
        std::printf("  rapporto caricamento / xmllint:                           %8.1fx\n", secondi / xmllint.secondi());
        // Each commit waits for one sync of the disk: on a slow or shared disk that wait, not
        // the program, sets the ratio. The goal is on the load's own cost, without those waits,
        // against xmllint's parse alone.
        if (sincronizzazioni) {
            const double attesa = sincronizzazioni->secondi() / Sincronizzazioni;
            const double processoreSinc = sincronizzazioni->processore().totale() / Sincronizzazioni;
            std::printf("  una sincronizzazione del disco (una per commit):          %8.3f ms (%.3f ms di processore)\n",
                        attesa * 1000, processoreSinc * 1000);
            std::printf("  rapporto stimato senza le attese del disco:               %s\n",
                        misure::RapportoSenzaAttese(secondi, caricate * attesa, xmllint.secondi(),
                                                    "xmllint con i suoi avvii")
                            .c_str());
            if (analisi)
                std::printf("  rapporto stimato senza le attese del disco / analisi:     %s\n",
                            misure::RapportoSenzaAttese(secondi, caricate * attesa, analisi->secondi, "analisi", 15)
                                .c_str());
            // The same by processor time, which waits and other programs on the machine leave
            // out; the kernel's work for the syncs is taken away as their waits are above.
            if (processore > 0 && processoreXmllint > 0) {
                std::printf("  processore caricamento senza le sincronizzazioni / xmllint: %s\n",
                            misure::RapportoSenzaAttese(processore, caricate * processoreSinc, processoreXmllint,
                                                        "xmllint con i suoi avvii")
                                .c_str());
                if (analisi)
                    std::printf("  processore caricamento senza le sincronizzazioni / analisi di xmllint: %s\n",
                                misure::RapportoSenzaAttese(processore, caricate * processoreSinc,
                                                            analisi->processore, "analisi", 15)
                                    .c_str());
            }
        }
    } else
        std::printf("  xmllint non disponibile\n");

    std::printf("  fasi (orologio, processore in spazio utente e nel kernel):\n");
    preparazione.stampa("archivio demo e copie dei file");
    dom.stampa("solo lettura DOM dei file (XmlDocument)");
    caricamento.stampa("caricamento");
    if (conXmllint)
        xmllint.stampa("xmllint (processi figli)");
    if (uno)
        uno->fase.stampa("xmllint su un file (il suo avvio)");
    if (sincronizzazioni)
        sincronizzazioni->stampa(qPrintable(QStringLiteral("%1 sincronizzazioni del disco").arg(Sincronizzazioni)));
    if (scrittePrima.byte >= 0 && scrittedopo.byte >= 0 && caricate > 0)
        std::printf("  scritture del caricamento: %.1f MB in %.0f chiamate (%.1f kB e %.1f chiamate per documento)\n",
                    (scrittedopo.byte - scrittePrima.byte) / 1e6, scrittedopo.chiamate - scrittePrima.chiamate,
                    (scrittedopo.byte - scrittePrima.byte) / 1e3 / caricate,
                    (scrittedopo.chiamate - scrittePrima.chiamate) / caricate);
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(ConnessioneDitta::IdDb());
    ggMenuClient = nullptr;
    return caricate == n ? 0 : 1;
}
