// bench_register_lista [invoices ...]
//
// With two sizes or more, each runs in a process of its own, and the opening at the largest is
// set against the opening at the smallest (target: within 2 times).
//
// A demo company with N headers (default 100,000) over 24 months and 50 suppliers; the card
// opened through the dispatcher and its list shown by "Lista", every year selected. Measured
// against their targets: the list's opening ("Ricerca": selection check, statement, first screen
// painted) and "Fine", each next to plain Qt SQL running the same statement and reading its first
// and its last 200 rows; the memory they add (rows are read on demand); the card's "ListaAvanti"
// steps. Then, as figures only: 1,000 one-row moves from the top and from the bottom, "Inizio", a
// sort by a column title, a "Ricerca" narrowed to one supplier and the unposted invoices, and
// plain Qt SQL stepping through the whole statement.
//
// With PLIMOR_TEST_MOTORE=pg, inside scripts/pg-temp, the company is on that PostgreSQL server
// and the reference is plain libpq: a cursor over the same statement fetching its first 200 rows,
// and its last 200 rows.
//
// The count is read on a thread of its own: shown apart, from the "Ricerca" to the count shown.
#include "../SchedaBench.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/core/AnalisiSql.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "shell/ImpostazioniAvvio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Passi = 1000;
constexpr int PassiScheda = 300;
constexpr int RigheSchermo = 200;  // rows plain Qt SQL reads at each end

// The same invoices in PostgreSQL's SQL.
void riempiServer(const QString& idDb, int fatture)
{
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, DataRicSdi, "
                             "Causale, CP_DA_IdFiscaleIVA_IdCodice, GruppoFor, MastroFor, ContoFor, "
                             "DGD_ImportoTotaleDocumento, Stampato, Contabilizzato) "
                             "SELECT 2023 + (i - 1) % 2, i, 'f' || i || '.xml', 'N' || i, DATE '2023-01-01' + i % 730, "
                             "TIMESTAMP '2023-01-01 08:00:00' + (i % 730) * INTERVAL '1 day' + (i % 600) * INTERVAL '1 minute', "
                             "'FA', lpad((i % 50)::text, 11, '0'), '40', '01', lpad((i % 50 + 1)::text, 4, '0'), "
                             "i * 1.25, CASE WHEN i % 3 = 0 THEN 'S' END, CASE WHEN i % 4 = 0 THEN 'S' ELSE 'N' END "
                             "FROM generate_series(1, %1) AS n(i)")
                 .arg(fatture));
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("ANALYZE FatXmlTest"));
}

// libpq's parameters for the bench's company, whose session searches as the program's does
// (and as schema/postgresql.sql leaves psql's: the collation named without its schema).
QByteArray parametriDitta(const QByteArray& socket)
{
    return "host=" + socket + " port=5432 user=plimor dbname=bench_lista options='-c search_path=" +
           db::interno::SchemaDati + "," + db::interno::SchemaServer + "'";
}

// A new demo company on the pg-temp server; its connect string, empty (reason on stderr) on failure.
QString dittaServer(const QByteArray& socket)
{
    const QByteArray info = "host=" + socket + " port=5432 user=plimor dbname=postgres";
    PGconn* c = PQconnectdb(info.constData());
    PQclear(PQexec(c, "DROP DATABASE IF EXISTS bench_lista"));
    PQclear(PQexec(c, "CREATE DATABASE bench_lista"));
    PQfinish(c);
    c = PQconnectdb(parametriDitta(socket).constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    for (const char* script : {"company.sql", "demo/company.sql"}) {
        PGresult* r = ok ? PQexec(c, schema::TestoScript(QString::fromLatin1(script)).toUtf8().constData()) : nullptr;
        ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", script, PQerrorMessage(c));
        PQclear(r);
    }
    PQfinish(c);
    return ok ? QStringLiteral("ODBC;SERVER=%1;PORT=5432;DATABASE=bench_lista;UID=plimor").arg(QString::fromUtf8(socket))
              : QString();
}

void riempi(const QString& idDb, int fatture)
{
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, DataRicSdi, "
                             "Causale, CP_DA_IdFiscaleIVA_IdCodice, GruppoFor, MastroFor, ContoFor, "
                             "DGD_ImportoTotaleDocumento, Stampato, Contabilizzato) "
                             "SELECT 2023 + (i - 1) % 2, i, 'f' || i || '.xml', 'N' || i, "
                             "date('2023-01-01', '+' || (i % 730) || ' days'), "
                             "datetime('2023-01-01 08:00:00', '+' || (i % 730) || ' days', '+' || (i % 600) || ' minutes'), "
                             "'FA', printf('%011d', i % 50), '40', '01', printf('%04d', i % 50 + 1), "
                             "i * 1.25, CASE WHEN i % 3 = 0 THEN 'S' END, CASE WHEN i % 4 = 0 THEN 'S' ELSE 'N' END FROM n")
                 .arg(fatture));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Milliseconds of CPU the process has used: on a shared machine, what a step costs without the
// waits for a processor.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

frmFEPassTestLis* lista()
{
    for (forms::Form* f : forms::Forms())
        if (auto* l = dynamic_cast<frmFEPassTestLis*>(f); l && l->Caricata())
            return l;
    return nullptr;
}

long righe(frmFEPassTestLis& l)
{
    db::RecordsetModel* rs = l.Motore()->LeggiRecordset();
    return rs ? rs->RecordCount() : 0;
}

// Mean milliseconds of one move of the list over Passi moves.
double spostamenti(frmFEPassTestLis& l, const QString& comando)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Passi; ++i) {
        l.ButtonComando(comando);
        QCoreApplication::processEvents();
    }
    return ms(t) / Passi;
}

// Notes the paints of the grid's rows, so that a command is timed up to its screen shown.
// The time of the first paint of the grid's rows after a command started: the screen shown.
class Disegni : public QObject {
public:
    const QElapsedTimer* dall = nullptr;
    double alDisegno = -1;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && alDisegno < 0 && dall)
            alDisegno = ms(*dall);
        return false;
    }
};

Disegni disegni;
bool senzaDisegno = false;  // some command was not followed by a paint within 5 seconds
double dopoDisegno = 0;      // the last command's time from its paint to its end (what follows on the same thread)

double finoAlDisegno(const std::function<void()>& azione)
{
    QElapsedTimer t;
    disegni.alDisegno = -1;
    disegni.dall = &t;
    t.start();
    azione();
    forms::DoEvents();
    while (disegni.alDisegno < 0 && t.elapsed() < 5000)
        forms::DoEvents();
    disegni.dall = nullptr;
    senzaDisegno = senzaDisegno || disegni.alDisegno < 0;
    const double fine = ms(t);
    dopoDisegno = disegni.alDisegno < 0 ? 0 : fine - disegni.alDisegno;
    return disegni.alDisegno < 0 ? fine : disegni.alDisegno;
}

double comando(frmFEPassTestLis& l, const QString& k)
{
    return finoAlDisegno([&] { l.ButtonComando(k); });
}

// Kilobytes of a line of /proc/self/status (VmRSS, VmHWM); -1 where not available.
long memoria(const char* voce)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith(voce))
            return riga.mid(qstrlen(voce) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak (VmHWM) again from the current size.
void azzeraPicco()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void leggiRiga(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    for (int c = 0; c < r.count(); ++c)
        r.value(c);
}

// Plain Qt SQL over the statement: milliseconds to run it and read the first rows, then to
// reach the end and read the last rows.
struct TempiQt {
    double inizio = 0, fine = 0;
};

// Plain libpq: a cursor over the statement, its first rows, then its last rows.
TempiQt libpqEstremi(PGconn* c, const QString& sql)
{
    TempiQt tempi;
    const QByteArray righe = QByteArray::number(RigheSchermo);
    QElapsedTimer t;
    t.start();
    PQclear(PQexec(c, "BEGIN"));
    PQclear(PQexec(c, ("DECLARE bench SCROLL CURSOR FOR " + sql.toUtf8()).constData()));
    PGresult* r = PQexec(c, "FETCH " + righe + " FROM bench");
    for (int i = 0; i < PQntuples(r); ++i)
        for (int j = 0; j < PQnfields(r); ++j)
            PQgetvalue(r, i, j);
    PQclear(r);
    tempi.inizio = ms(t);
    t.start();
    PQclear(PQexec(c, "MOVE LAST IN bench"));
    r = PQexec(c, "FETCH BACKWARD " + righe + " FROM bench");
    for (int i = 0; i < PQntuples(r); ++i)
        for (int j = 0; j < PQnfields(r); ++j)
            PQgetvalue(r, i, j);
    PQclear(r);
    tempi.fine = ms(t);
    PQclear(PQexec(c, "COMMIT"));
    return tempi;
}

TempiQt qtEstremi(QSqlDatabase& db, const QString& sql)
{
    TempiQt tempi;
    QSqlQuery q(db);
    QElapsedTimer t;
    t.start();
    q.exec(sql);
    for (int i = 0; i < RigheSchermo && q.next(); ++i)
        leggiRiga(q);
    tempi.inizio = ms(t);
    t.start();
    if (q.last()) {
        q.seek(std::max(0, q.at() - RigheSchermo + 1));
        do
            leggiRiga(q);
        while (q.next());
    }
    tempi.fine = ms(t);
    return tempi;
}

double minimo(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* esito(bool ok) { return ok ? "OK" : "MISSED"; }

// A measure next to plain Qt SQL: ratio against at most `volte`.
void rapporto(const char* nome, double tempo, double qt, double volte)
{
    const double r = qt > 0 ? tempo / qt : 0;
    std::printf("%-34s %9.2f ms  Qt SQL %8.2f ms  rapporto %5.2f  (obiettivo <= %.0f volte)  %s\n", nome, tempo, qt, r,
                volte, esito(r <= volte));
}

void soglia(const char* nome, double valore, const char* unita, double limite)
{
    std::printf("%-34s %9.2f %s  (obiettivo < %.0f %s)  %s\n", nome, valore, unita, limite, unita, esito(valore < limite));
}

QString caricoMacchina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Each size in a process of its own (a fresh company, a fresh heap); the openings side by side.
int perTaglie(const QString& programma, const QStringList& taglie)
{
    const QRegularExpression apertura(QStringLiteral("^apertura \\(Ricerca, prima schermata\\)\\s+([0-9.]+) ms"),
                                      QRegularExpression::MultilineOption);
    QVector<double> tempi;
    for (const QString& n : taglie) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(programma, {n});
        p.waitForFinished(-1);
        const QString uscita = QString::fromUtf8(p.readAllStandardOutput());
        std::printf("%s\n", qPrintable(uscita));
        std::fflush(stdout);
        const QRegularExpressionMatch m = apertura.match(uscita);
        if (p.exitCode() != 0 || !m.hasMatch()) {
            std::fprintf(stderr, "misura a %s fatture non riuscita\n", qPrintable(n));
            return 1;
        }
        tempi << m.captured(1).toDouble();
    }
    const double r = tempi.first() > 0 ? tempi.last() / tempi.first() : 0;
    std::printf("apertura a %s fatture rispetto a %s: %.2f ms / %.2f ms = %.2f  (obiettivo <= 2 volte)  %s\n",
                qPrintable(taglie.last()), qPrintable(taglie.first()), tempi.last(), tempi.first(), r, esito(r <= 2));
    return 0;
}

QtMessageHandler messaggiQt = nullptr;

// The offscreen platform says so at every window raised: that one message is left out.
void senzaRaise(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
{
    if (testo == QLatin1String("This plugin does not support raise()"))
        return;
    if (messaggiQt)
        messaggiQt(tipo, contesto, testo);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contesto, testo)));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    messaggiQt = qInstallMessageHandler(senzaRaise);
    QApplication app(argc, argv);
    if (argc > 2) {
        QStringList taglie;
        for (int i = 1; i < argc; ++i)
            taglie << QString::fromLocal8Bit(argv[i]);
        return perTaglie(QCoreApplication::applicationFilePath(), taglie);
    }
    const int fatture = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const bool suServer = qgetenv("PLIMOR_TEST_MOTORE") == "pg";
    const QByteArray socket = qgetenv("PLIMOR_PG_SOCKET");
    QString server;
    if (suServer) {
        if (socket.isEmpty()) {
            std::fprintf(stderr, "PostgreSQL: eseguire dentro scripts/pg-temp\n");
            return 1;
        }
        server = dittaServer(socket);
        if (server.isEmpty())
            return 1;
    }
    SchedaBench banco;
    if (!banco.Prepara([&](const QString& idDb) { suServer ? riempiServer(idDb, fatture) : riempi(idDb, fatture); }, server))
        return 1;
    const QString ditta = banco.ditta;
    const int& messaggi = banco.messaggi;
    frmFEPassTest* scheda = banco.scheda;
    scheda->Show();
    const long rssSenzaLista = memoria("VmRSS:");
    QElapsedTimer apertura;
    apertura.start();
    scheda->ButtonComando(QStringLiteral("Lista"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double tApertura = ms(apertura);
    frmFEPassTestLis* l = lista();
    if (!l) {
        std::fprintf(stderr, "la lista non si apre\n");
        return 1;
    }
    auto* vista = qobject_cast<QTableView*>(l->dbgRiga->widget());
    if (!vista)
        vista = l->dbgRiga->widget()->findChild<QTableView*>();
    if (!vista) {
        std::fprintf(stderr, "la griglia della lista non si trova\n");
        return 1;
    }
    vista->viewport()->installEventFilter(&disegni);
    l->txt(10).setText({});
    l->txt(20).setText({});
    forms::DoEvents();

    // Opening and "Fine", and the memory they add.
    azzeraPicco();
    const long rssPrima = memoria("VmRSS:");
    QElapsedTimer dallaRicerca;
    dallaRicerca.start();
    const double tRicerca = comando(*l, QStringLiteral("Ricerca"));
    const double tDopoDisegno = dopoDisegno;
    const long primaSchermata = l->Motore()->LeggiRecordset()->rowCount();
    // The count is read apart: "Fine" follows once it is shown, as a user sees it.
    const auto contoNoto = [&] {
        QString p, t;
        l->Motore()->LeggiPosizione(p, t);
        return t != QStringLiteral("…");
    };
    while (!contoNoto() && dallaRicerca.elapsed() < 60000)
        forms::DoEvents();
    const double tConteggio = ms(dallaRicerca);
    const QString sql = l->osSql();
    const double tFine = comando(*l, QStringLiteral("Fine"));
    const long tutte = righe(*l);
    const QString allaFine = l->txtRiga->Text();
    const long rssDopo = memoria("VmRSS:");
    const long picco = memoria("VmHWM:");

    // The card's steps through the list, from its first row.
    comando(*l, QStringLiteral("Inizio"));
    std::vector<double> passi, passiCpu;
    passi.reserve(PassiScheda);
    for (int i = 0; i < PassiScheda; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        scheda->ButtonComando(QStringLiteral("ListaAvanti"));
        forms::DoEvents();
        passi.push_back(ms(t));
        passiCpu.push_back(cpuMs() - cpu);
    }
    const QString dopoAvanti = l->txtRiga->Text();

    // As before: moves, "Inizio", a sort and a narrowed "Ricerca".
    l->txt(30).SetFocus();  // the arrow keys of a criterion box move the list
    forms::DoEvents();
    comando(*l, QStringLiteral("Inizio"));
    const double tGiu = spostamenti(*l, QStringLiteral("Successiva"));
    const QString dopoGiu = l->txtRiga->Text();
    comando(*l, QStringLiteral("Fine"));
    const double tSu = spostamenti(*l, QStringLiteral("Precedente"));
    const QString dopoSu = l->txtRiga->Text();
    const double tInizio = comando(*l, QStringLiteral("Inizio"));
    const double tOrdine = finoAlDisegno([&] { l->dbgRiga->HeadClick(8); });  // "TotaleDoc"
    l->txt(90).setText(QStringLiteral("40-01-0007"));
    l->txt(120).setText(QStringLiteral("N"));
    const double tFiltro = comando(*l, QStringLiteral("Ricerca"));
    const long filtrate = righe(*l);

    // Plain Qt SQL (libpq on the server) over the statement of the opening: the best of three
    // runs (the later runs on the same connection come out slower, not the list's doing).
    std::vector<double> qtInizio, qtFine;
    long lette = 0;
    double tQt = 0;
    if (suServer) {
        PGconn* c = PQconnectdb(parametriDitta(socket).constData());
        for (int i = 0; i < 3; ++i) {
            const TempiQt t = libpqEstremi(c, sql);
            qtInizio.push_back(t.inizio);
            qtFine.push_back(t.fine);
        }
        QElapsedTimer tq;
        tq.start();
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        lette = PQntuples(r);
        for (int i = 0; i < lette; ++i)
            PQgetvalue(r, i, 0);
        PQclear(r);
        tQt = ms(tq);
        PQfinish(c);
    } else {
        QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        qt.setDatabaseName(ditta);
        qt.open();
        db::PreparaConnessioneQt(qt.driver()->handle(), false);  // the file declares the program's collation
        for (int i = 0; i < 3; ++i) {
            const TempiQt t = qtEstremi(qt, sql);
            qtInizio.push_back(t.inizio);
            qtFine.push_back(t.fine);
        }
        QElapsedTimer tq;
        tq.start();
        QSqlQuery q(qt);
        q.setForwardOnly(true);
        q.exec(sql);
        while (q.next()) {
            q.value(0);
            ++lette;
        }
        tQt = ms(tq);
    }

    std::printf("%s, %d fatture (%ld elencate, %ld righe note all'apertura; Fine alla riga %s); carico %s\n\n",
                suServer ? "PostgreSQL" : "SQLite", fatture, tutte, primaSchermata, qPrintable(allaFine),
                qPrintable(caricoMacchina()));
    rapporto("apertura (Ricerca, prima schermata)", tRicerca, minimo(qtInizio), 5);
    soglia("apertura (Ricerca, prima schermata)", tRicerca, "ms", 300);
    std::printf("dopo la prima schermata, sul thread della finestra: %9.2f ms\n", tDopoDisegno);
    std::printf("conteggio mostrato dopo:           %9.2f ms dalla Ricerca%s\n", tConteggio,
                contoNoto() ? "" : " (non arrivato)");
    rapporto("Fine", tFine, minimo(qtFine), 5);
    if (rssPrima < 0 || picco < 0) {
        std::printf("memoria: /proc/self/status non leggibile\n");
    } else {
        std::printf("memoria aggiunta (RSS):            %9.2f MB (%.2f MB dal caricamento della lista)\n",
                    (rssDopo - rssPrima) / 1024.0, (rssDopo - rssSenzaLista) / 1024.0);
        soglia("memoria aggiunta (picco RSS)", std::max(picco, rssDopo) / 1024.0 - rssPrima / 1024.0, "MB", 50);
    }
    const double peggiore = passi.empty() ? 0 : *std::max_element(passi.begin(), passi.end());
    QStringList lenti;  // the steps over the target, by number: a pattern is the engine's, scattered ones the machine's
    for (int i = 0; i < int(passi.size()); ++i)
        if (passi[i] >= 40)
            lenti << QStringLiteral("%1 (%2 ms)").arg(i + 1).arg(passi[i], 0, 'f', 0);
    std::printf("ListaAvanti della scheda:          %9.2f ms mediana su %d passi (a %s)\n", mediana(passi), PassiScheda,
                qPrintable(dopoAvanti));
    soglia("ListaAvanti, passo peggiore", peggiore, "ms", 40);
    if (!lenti.isEmpty())
        std::printf("passi oltre 40 ms: %s\n", qPrintable(lenti.join(QStringLiteral(", "))));
    const auto peggioreCpu = std::max_element(passiCpu.begin(), passiCpu.end());
    std::printf("ListaAvanti, passo peggiore in tempo di CPU: %.2f ms al passo %d (mediana %.2f ms)\n",
                peggioreCpu == passiCpu.end() ? 0 : *peggioreCpu, int(peggioreCpu - passiCpu.begin()) + 1, mediana(passiCpu));

    std::printf("\naltre misure\n");
    std::printf("lista aperta dalla scheda:       %8.2f ms\n", tApertura);
    std::printf("riga successiva dall'inizio:     %8.3f ms/passo (%d passi, a %s)\n", tGiu, Passi, qPrintable(dopoGiu));
    std::printf("riga precedente dalla fine:      %8.3f ms/passo (%d passi, a %s)\n", tSu, Passi, qPrintable(dopoSu));
    std::printf("Inizio:                          %8.2f ms\n", tInizio);
    std::printf("ordinamento per TotaleDoc:       %8.2f ms\n", tOrdine);
    std::printf("Ricerca fornitore + non contab.: %8.2f ms (%ld righe)\n", tFiltro, filtrate);
    std::printf("%s, tutta l'istruzione:      %8.2f ms (%ld righe)\n", suServer ? "libpq " : "Qt SQL", tQt, lette);
    if (senzaDisegno)
        std::printf("attenzione: un comando non ha ridisegnato la griglia entro 5 s\n");
    if (messaggi > 0)
        std::printf("attenzione: %d messaggi durante la misura\n", messaggi);
    return 0;
}
