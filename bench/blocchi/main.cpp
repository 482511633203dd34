// Opens and closes the lines editor of one invoice N times on a company file that another process
// (this program started again as "--scrive") writes without pause: it saves another invoice's line
// in transactions of about 20 ms, 10 ms apart, as a busy station does. After each close it reads
// the invoice's lock row on a connection of its own until the row is gone, and prints how many rows
// outlived their close by more than a second and the longest, next to the longest close.
// Then another program holds the file's write lock (the program started again as "--tiene", a
// transaction left open) while the editor closes: for the 10 s after the close a 10 ms timer of the
// window's event loop records the longest gap between its ticks (the kept release's tries run on
// that loop), and once the other program lets go, how long the row outlived it.
//
//   bench_blocchi [N=30]
#include "DittaBench.h"
#include "Misure.h"
#include "common/ConnessioneDitta.h"
#include "editors/ApriEditore.h"
#include "editors/ChiamanteEditori.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDett.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Chiusura.h"
#include "shell/InterfacciaForms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

class Chiamante : public forms::Form, public ChiamanteEditori {
public:
    Chiamante() : forms::Form(QStringLiteral("frmChiamante")) {}
    std::int32_t olPosDett() const override { return -1; }
    std::int32_t olPosPag() const override { return -1; }
    void DopoGestDettaglio() override {}
    void DopoGestDettPag() override {}
    void DopoGestDettIva() override {}
    void DopoGestDatiGen() override {}
};

constexpr double Limite = 20.0;  // s: a row still there by then is counted as never gone

// The other station: saves invoice 2024/746's line again and again, for ten minutes at most (the
// benchmark ends it).
int scrive(const QString& ditta)
{
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    const QString idDb = connessione.ApriDatabase(ditta);
    std::fprintf(stdout, "pronto\n");
    std::fflush(stdout);
    QElapsedTimer durata;
    durata.start();
    for (long giro = 0; durata.elapsed() < 600000; ++giro) {
        try {
            db::GuardiaTransazione g;
            g.Avvia();
            connessione.EseguiSql(idDb, QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'giro %1' WHERE XmlAnno = 2024 "
                                                       "AND XmlNumRif = 746")
                                            .arg(giro));
            QThread::msleep(20);
            g.Consolida();
        } catch (const vb::ErroreVb& e) {
            std::fprintf(stderr, "scrittura: %d %s\n", int(e.numero()), qPrintable(e.descrizione()));
        }
        QThread::msleep(10);
    }
    return 0;
}

// Another program that holds the file's write lock: a transaction that writes another invoice's
// line and stays open until a line comes on its input.
int tiene(const QString& ditta)
{
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    const QString idDb = connessione.ApriDatabase(ditta);
    db::GuardiaTransazione g;
    g.Avvia();
    connessione.EseguiSql(idDb, QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'tenuta' WHERE XmlAnno = 2024 AND "
                                               "XmlNumRif = 746"));
    std::fprintf(stdout, "pronto\n");
    std::fflush(stdout);
    char riga[16];
    if (!std::fgets(riga, sizeof riga, stdin))
        std::fprintf(stderr, "tiene: nessuna riga in ingresso\n");
    g.Consolida();
    return 0;
}

long righeBlocco(db::ConnessioneDb& c, const QString& id)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(c, id, {},
                                       QStringLiteral("SELECT COUNT(*) AS n FROM LockGest WHERE Tipo = 'FX' AND "
                                                      "Anno = 2024 AND NumReg = 745"),
                                       false, db::AccessoDati::Snapshot);
    const long n = ad.ValoreCampo(h, QStringLiteral("n")).toLong();
    ad.ChiudiRecordset(h);
    return n;
}

void pausa(int ms)
{
    QEventLoop ciclo;
    QTimer::singleShot(ms, &ciclo, &QEventLoop::quit);
    ciclo.exec();
}

// The lines editor of invoice 2024/745, opened from `chiamante` and shown: null when it did not open.
frmFEPassDett* apriRighe(Chiamante& chiamante)
{
    DatiEditore d;
    d.osXmlNumRif = QStringLiteral("745");
    d.osXmlAnno = QStringLiteral("2024");
    if (!ApriEditore(TipoEditore::Righe, chiamante, d, 1))
        return nullptr;
    frmFEPassDett* e = nullptr;
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<frmFEPassDett*>(f))
            e = x;
    if (e) {
        e->timVorten_Timer();  // the first display, as the first tick runs it
        forms::DoEvents();
    }
    return e;
}

// The event loop run for `ms` with a 10 ms timer: the longest gap between two of its ticks (or
// from the start to the first), in seconds, and how many ticks there were.
struct Ciclo {
    double pausaMassima = 0;
    double finePausa = 0;  // s from the start to the tick that ended the longest gap
    long battiti = 0;
};
Ciclo misuraCiclo(int ms)
{
    Ciclo c;
    QElapsedTimer orologio;
    orologio.start();
    qint64 ultimo = 0;
    QTimer battito;
    battito.setTimerType(Qt::PreciseTimer);
    battito.setInterval(10);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = orologio.nsecsElapsed();
        if ((ora - ultimo) / 1e9 > c.pausaMassima) {
            c.pausaMassima = (ora - ultimo) / 1e9;
            c.finePausa = ora / 1e9;
        }
        ultimo = ora;
        ++c.battiti;
    });
    battito.start();
    pausa(ms);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--scrive")) {
        QCoreApplication app(argc, argv);
        return scrive(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--tiene")) {
        QCoreApplication app(argc, argv);
        return tiene(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    DittaBench base;
    InterfacciaShell::Imposta(std::make_unique<InterfacciaForms>());
    base.menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
    Chiusura::ImpostaFineEsecuzione([] {});
    if (!base.Prepara())
        return 1;
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    for (const int numero : {745, 746}) {
        connessione.EseguiSql(base.idDb, QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, "
                                                        "DGD_Data) VALUES (2024, %1, 'f%1.xml', 'A-%1', '2024-03-01')")
                                             .arg(numero));
        connessione.EseguiSql(base.idDb, QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, "
                                                        "Descrizione, Quantita, PrezzoUnitario, PrezzoTotale, Iva, "
                                                        "AliquotaIVA) VALUES (2024, %1, 1, 1, 'Carta', 2, 10, 20, '22', 22)")
                                             .arg(numero));
    }
    db::ConnessioneDb osservatore;
    const QString idOsservatore = osservatore.ApriDatabase(base.ditta);

    QProcess altraStazione;
    altraStazione.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    altraStazione.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scrive"), base.ditta});
    if (!altraStazione.waitForStarted(-1) || !altraStazione.waitForReadyRead(-1)) {
        std::fprintf(stderr, "l'altra stazione non è partita\n");
        return 1;
    }

    RegistraEditoriFattura();
    // Loaded, as the card stays under its editors: the program does not end with an editor's close.
    QPointer<Chiamante> chiamante = new Chiamante;
    chiamante->Load();
    std::vector<double> permanenze;
    double chiusuraMassima = 0;
    for (int i = 0; i < n; ++i) {
        frmFEPassDett* e = apriRighe(*chiamante);
        if (!e) {
            std::fprintf(stderr, "editore non aperto\n");
            return 1;
        }
        if (righeBlocco(osservatore, idOsservatore) != 1) {
            std::fprintf(stderr, "l'editore non ha preso la fattura\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        e->Unload();
        const double chiusura = t.nsecsElapsed() / 1e9;
        chiusuraMassima = std::max(chiusuraMassima, chiusura);
        QElapsedTimer dopo;
        dopo.start();
        while (righeBlocco(osservatore, idOsservatore) != 0 && dopo.nsecsElapsed() / 1e9 < Limite)
            pausa(5);
        permanenze.push_back(righeBlocco(osservatore, idOsservatore) == 0 ? dopo.nsecsElapsed() / 1e9 : Limite);
    }
    altraStazione.kill();  // a transaction cut short is rolled back by the file's next user
    altraStazione.waitForFinished(-1);
    QString salvataggi;
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(osservatore, idOsservatore, {},
                                           QStringLiteral("SELECT Descrizione FROM FatXmlDett WHERE XmlAnno = 2024 AND "
                                                          "XmlNumRif = 746"),
                                           false, db::AccessoDati::Snapshot);
        salvataggi = ad.ValoreCampo(h, QStringLiteral("Descrizione")).toString();
        ad.ChiudiRecordset(h);
    }

    // The file held by another program as the editor closes: the window's loop in the 10 s after.
    // The editors closed so far go first: main() runs no event loop of its own level, where the
    // program would have released each as its close returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmFEPassDett* e = apriRighe(*chiamante);
    if (!e || righeBlocco(osservatore, idOsservatore) != 1) {
        std::fprintf(stderr, "l'editore non ha preso la fattura\n");
        return 1;
    }
    QProcess altroProgramma;
    altroProgramma.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    altroProgramma.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--tiene"), base.ditta});
    if (!altroProgramma.waitForStarted(-1) || !altroProgramma.waitForReadyRead(-1)) {
        std::fprintf(stderr, "l'altro programma non è partito\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    e->Unload();
    const double chiusuraTenuta = t.nsecsElapsed() / 1e9;
    const Ciclo ciclo = misuraCiclo(10000);
    const long rimastaTenuta = righeBlocco(osservatore, idOsservatore);
    altroProgramma.write("fine\n");
    altroProgramma.closeWriteChannel();
    altroProgramma.waitForFinished(-1);
    QElapsedTimer dopo;
    dopo.start();
    while (righeBlocco(osservatore, idOsservatore) != 0 && dopo.nsecsElapsed() / 1e9 < Limite)
        pausa(5);
    const double dopoIlRilascio = dopo.nsecsElapsed() / 1e9;

    osservatore.ChiudiDatabase(idOsservatore);
    if (chiamante)
        chiamante->Unload();

    std::printf("%d chiusure dell'editore delle righe, un'altra stazione che salva di continuo (20 ms ogni 30 ms)\n", n);
    std::printf("  ultimo salvataggio dell'altra stazione: %s\n", qPrintable(salvataggi));
    std::printf("  chiusura più lunga:                  %9.3f s\n", chiusuraMassima);
    std::printf("  blocchi rimasti oltre 1 s:           %s\n",
                misure::RigheRimaste(permanenze, 1.0, Limite).c_str());
    std::printf("Chiusura con il file tenuto da un altro programma (transazione aperta)\n");
    std::printf("  chiusura:                            %9.3f s\n", chiusuraTenuta);
    std::printf("  pausa più lunga del ciclo nei 10 s:  %9.3f s (obiettivo <= 0.050) %s, finita a %.3f s; %ld "
                "battiti da 10 ms\n",
                ciclo.pausaMassima, misure::Esito(ciclo.pausaMassima, 0.050), ciclo.finePausa, ciclo.battiti);
    std::printf("  blocco ancora presente dopo 10 s:    %s\n", rimastaTenuta == 1 ? "sì" : "no");
    if (dopoIlRilascio < Limite)
        std::printf("  blocco andato dopo il rilascio in:   %9.3f s\n", dopoIlRilascio);
    else
        std::printf("  blocco andato dopo il rilascio in:   oltre %.0f s\n", Limite);
    return 0;
}
