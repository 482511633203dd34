// Loads large received files, each in a process of its own, and prints what each cost: its peak
// memory (the child's peak resident set above what it held before the load) against the file's
// size and against the bound the load keeps to (what the estimate of its tree lets load), and its
// time. The files: a real invoice of 100,000 lines (1.5 million elements) and ordinary invoices
// that carry blocks costing the DOM far more than their bytes (12 million empty elements; 30,000
// elements of 255 attributes; 4.2 million empty elements, then an instruction with no name and 9
// million start tags after it; xml:id attributes, as many as the estimate lets load) or a plain
// attachment of 48 MB.
//
//   bench_xml [--dom] [invoice.xml]
//
// By default each file goes through the loader into a new demo company, as the loading form
// loads it; --dom loads only the DOM. The invoice is the published example beside the project
// (bench/import's), whose lines are replaced or to whose body the blocks are added.
#include "../Misure.h"
#include "../import/CopieFattura.h"
#include "../import/DittaPerCaricare.h"
#include "import/CaricaXml.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/xml/LimitiMarcatori.h"
#include "platform/xml/XmlDocument.h"
#include "schema/CreaDatabase.h"
#include "support/FattureGrandi.h"
#include "support/PiccoMemoria.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testkit::fattureGrandi;

constexpr double MiB = 1024.0 * 1024.0;

struct Caso {
    const char* nome;
    std::function<QByteArray(const QByteArray&)> file;
};

// What a child reported: its answer, its peak (PiccoDi) and its processor time.
struct Esito {
    QByteArray risposta;
    double piccoMiB = -1;
    misure::Processore processore;
};

// Runs `corpo` in a forked child, which answers through a pipe: its peak, then what `corpo` said.
Esito inFiglio(const std::function<QByteArray()>& corpo)
{
    Esito e;
    int tubo[2];
    if (::pipe(tubo) != 0)
        return e;
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        ::close(tubo[0]);
        QByteArray r;
        const qint64 picco = testkit::PiccoDi([&] { r = corpo(); });
        r = QByteArray::number(picco) + '\n' + r;
        for (qsizetype fatti = 0; fatti < r.size();) {
            const ssize_t n = ::write(tubo[1], r.constData() + fatti, size_t(r.size() - fatti));
            if (n <= 0 && errno != EINTR)
                break;
            fatti += n > 0 ? n : 0;
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    char b[4096];
    for (ssize_t n; (n = ::read(tubo[0], b, sizeof b)) != 0;) {
        if (n > 0)
            e.risposta.append(b, n);
        else if (errno != EINTR)
            break;
    }
    ::close(tubo[0]);
    int stato = 0;
    rusage uso{};
    if (figlio > 0 && ::wait4(figlio, &stato, 0, &uso) == figlio)
        e.processore = {double(uso.ru_utime.tv_sec) + uso.ru_utime.tv_usec / 1e6,
                        double(uso.ru_stime.tv_sec) + uso.ru_stime.tv_usec / 1e6};
    if (figlio <= 0 || !WIFEXITED(stato) || WEXITSTATUS(stato) != 0) {
        e.risposta = "processo finito male";
        return e;
    }
    const qsizetype a = e.risposta.indexOf('\n');
    e.piccoMiB = double(e.risposta.left(a).toLongLong()) / MiB;
    e.risposta = e.risposta.mid(a + 1);
    return e;
}

QByteArray caricaDom(const QString& percorso)
{
    xml::XmlDocument d;
    return d.load(percorso) ? QByteArray("caricato") : d.parseError().reason.toUtf8();
}

QByteArray caricaNellaDitta(const QString& percorso, const QString& ditta)
{
    menu::MenuClientFinto menu;
    ApriDittaPerCaricare(menu, ditta);
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    const bool caricato = CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                                   false, QStringLiteral("40"), QStringLiteral("01"), true, partitaIva,
                                                   numero);
    return caricato ? QByteArray("caricato") : messaggio.trimmed().toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList argomenti = app.arguments().mid(1);
    const bool soloDom = argomenti.removeAll(QStringLiteral("--dom")) > 0;
    const QString modello =
        argomenti.isEmpty() ? copiefattura::FatturaPredefinita(QStringLiteral(PLIMOR_SORGENTI)) : argomenti.first();
    QFile f(modello);
    if (modello.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fattura non leggibile: %s\n", qPrintable(modello));
        return 1;
    }
    const QByteArray fattura = f.readAll();

    QTemporaryDir dir;
    const QString dittaVuota = dir.filePath(QStringLiteral("vuota.sqlite"));
    QString errore;
    if (!soloDom && !schema::CreaDatabaseDitta(dittaVuota, schema::Contenuto::ConDemo, &errore)) {
        std::fprintf(stderr, "archivio non creato: %s\n", qPrintable(errore));
        return 1;
    }

    const Caso casi[] = {
        {"fattura di 100.000 righe", [](const QByteArray& m) { return ConRighe(m, 100000); }},
        {"12 milioni di elementi vuoti", [](const QByteArray& m) { return ConBlocchi(m, ElementiVuoti(12'000'000)); }},
        {"30.000 elementi di 255 attributi",
         [](const QByteArray& m) { return ConBlocchi(m, ElementiConAttributi(30000, 255)); }},
        {"allegato di 48 MB", [](const QByteArray& m) { return ConBlocchi(m, Allegato(36 * 1024 * 1024)); }},
        {"istruzione senza nome nascosta",
         [](const QByteArray& m) {
             return ConBlocchi(m, ElementiVuoti(4'200'000) + "<?>" + QByteArray("<a>").repeated(9'000'000));
         }},
        {"xml:id al limite", [](const QByteArray& m) { return AlLimite(m, ElementiConId(1'400'000)); }},
    };
    std::printf("%s, da %s\n", soloDom ? "solo il DOM" : "caricamento nella ditta", qPrintable(modello));
    int numero = 0;
    for (const Caso& c : casi) {
        const QString percorso = dir.filePath(QStringLiteral("caso%1.xml").arg(++numero));
        const QString ditta = dir.filePath(QStringLiteral("ditta%1.sqlite").arg(numero));
        qint64 dimensione = 0;
        qint64 stima = 0;
        {
            const QByteArray dati = c.file(fattura);
            QFile out(percorso);
            if (dati.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(dati) != dati.size()) {
                std::fprintf(stderr, "%s: file non scritto\n", c.nome);
                return 1;
            }
            dimensione = dati.size();
            const xml::detail::EsitoMarcatori e = xml::detail::EsaminaMarcatori(dati, false);
            stima = e.rifiuto == xml::detail::EsitoMarcatori::Rifiuto::Nessuno ? e.memoria : -1;
        }
        // What a file may cost and still load: past it the estimate refuses it unparsed.
        const double limite = double(xml::detail::FattoreMemoria * dimensione + xml::detail::MemoriaMinima) / MiB;
        if (!soloDom && !QFile::copy(dittaVuota, ditta)) {
            std::fprintf(stderr, "%s: ditta non copiata\n", c.nome);
            return 1;
        }
        misure::Fase fase;
        const Esito e = inFiglio([&] { return soloDom ? caricaDom(percorso) : caricaNellaDitta(percorso, ditta); });
        fase.fine();
        std::printf("  %-34s %6.1f MiB  picco %7.1f MiB (%4.1f volte)  %6.2f s  processore %6.2f s\n", c.nome,
                    double(dimensione) / MiB, e.piccoMiB, e.piccoMiB * MiB / double(dimensione), fase.secondi(),
                    e.processore.totale());
        if (stima >= 0)
            std::printf("    stima %.1f MiB, limite %.1f MiB: %s\n", double(stima) / MiB, limite, e.risposta.constData());
        else
            std::printf("    rifiutato dalla stima (limite %.1f MiB): %s\n", limite, e.risposta.constData());
        QFile::remove(percorso);
        QFile::remove(ditta);
    }
    return 0;
}
