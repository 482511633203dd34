#include "platform/db/server/Postgres.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ConteggioSottofondo.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/AttesaInCorso.h"
#include "platform/db/core/SessioneMotore.h"
#include "platform/db/server/ValoriServer.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"
// Generated from schema/controllo-schemi.sql (src/platform/db/CMakeLists.txt).
#include "ControlloSchemi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <utility>

namespace db::interno {
namespace {

[[noreturn]] void sollevaDb(long numero, const QString& descrizione, const QString& sorgente)
{
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

QString campo(const pg_result* r, int codice)
{
    const char* p = PQresultErrorField(r, codice);
    return p ? QString::fromUtf8(p).trimmed() : QString();
}

// The keys of an ODBC connect string ("ODBC;DSN=x;UID=u;PWD={a;b}"), upper-cased.
QHash<QString, QString> chiaviConnessione(const QString& testo)
{
    QHash<QString, QString> chiavi;
    qsizetype i = 0;
    const qsizetype n = testo.size();
    while (i < n) {
        const qsizetype uguale = testo.indexOf(u'=', i);
        const qsizetype fine = testo.indexOf(u';', i);
        if (uguale < 0 || (fine >= 0 && fine < uguale)) {
            i = fine < 0 ? n : fine + 1;  // a part with no value ("ODBC")
            continue;
        }
        const QString chiave = testo.mid(i, uguale - i).trimmed().toUpper();
        qsizetype j = uguale + 1;
        QString valore;
        if (j < n && testo[j] == u'{') {
            // {...} may hold ";", "}}" stands for "}".
            ++j;
            while (j < n) {
                if (testo[j] == u'}') {
                    if (j + 1 < n && testo[j + 1] == u'}') {
                        valore += u'}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                valore += testo[j++];
            }
            const qsizetype dopo = testo.indexOf(u';', j);
            i = dopo < 0 ? n : dopo + 1;
        } else {
            const qsizetype dopo = testo.indexOf(u';', j);
            valore = testo.mid(j, (dopo < 0 ? n : dopo) - j).trimmed();
            i = dopo < 0 ? n : dopo + 1;
        }
        chiavi.insert(chiave, valore);
    }
    return chiavi;
}

QString senzaDsn(QString nome)
{
    nome = nome.trimmed();
    if (nome.endsWith(QLatin1String(".dsn"), Qt::CaseInsensitive))
        nome.chop(4);
    // A file DSN may carry a folder: the service is its plain name.
    return nome.mid(std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\')) + 1);
}

// Frees a result on every path.
struct Liberazione {
    pg_result* r;
    explicit Liberazione(pg_result* p) : r(p) {}
    ~Liberazione() { PQclear(r); }
    Liberazione(const Liberazione&) = delete;
    Liberazione& operator=(const Liberazione&) = delete;
};

bool riuscito(const pg_result* r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

// The parameters of a statement in the server's text form (null pointer for Null).
struct Parametri {
    QVector<QByteArray> testi;
    QVector<const char*> valori;
    explicit Parametri(const QVector<vb::Variant>& parametri)
    {
        testi.reserve(parametri.size());
        for (const vb::Variant& v : parametri)
            testi << (v.IsNull() || v.IsEmpty() ? QByteArray() : TestoParametroServer(v));
        // An empty text is "", never Null: test the value, not the bytes.
        for (int i = 0; i < parametri.size(); ++i)
            valori << (parametri[i].IsNull() || parametri[i].IsEmpty() ? nullptr : testi[i].constData());
    }
    int quanti() const { return int(valori.size()); }
};

// Gives up a connection whose answer is no longer awaited. The server finds it closed as soon as
// it goes on, and rolls back what the session had open; libpq reads its end at once.
void abbandona(pg_conn* c)
{
    qWarning().noquote() << QStringLiteral("Database: attesa della risposta di %1@%2 interrotta, connessione chiusa")
                                .arg(QString::fromUtf8(PQdb(c)), QString::fromUtf8(PQhost(c)));
    ::shutdown(PQsocket(c), SHUT_RDWR);
}

// The next result of what was sent, as PQgetResult gives it, but waiting through `attesa`, never
// inside libpq: what is still to be sent goes first.
pg_result* prossimoRisultato(pg_conn* c, AttesaRisposta& attesa)
{
    for (;;) {
        const int daInviare = PQflush(c);
        if (daInviare < 0 || (daInviare == 0 && !PQisBusy(c)))
            break;
        if (!attesa.pronta(PQsocket(c), daInviare == 1))
            abbandona(c);
        if (!PQconsumeInput(c))
            break;  // the connection is gone: PQgetResult says so without waiting
    }
    return PQgetResult(c);
}

// The whole answer to the one command sent (`inviato`: libpq took it) as PQexec gives it: its
// last result, or its first failure.
pg_result* risultatoIntero(pg_conn* c, AttesaRisposta& attesa, bool inviato)
{
    pg_result* esito = nullptr;
    while (inviato) {
        pg_result* r = prossimoRisultato(c, attesa);
        if (!r)
            break;
        if (!esito || (riuscito(esito) && !riuscito(r)))
            std::swap(esito, r);
        PQclear(r);
        if (PQstatus(c) == CONNECTION_BAD)
            break;
    }
    return esito ? esito : PQmakeEmptyPGresult(c, PGRES_FATAL_ERROR);
}

// A text with no parameters (BEGIN, COMMIT, a savepoint's ...), as PQexec runs it.
pg_result* eseguiTesto(pg_conn* c, AttesaRisposta& attesa, const char* testo)
{
    return risultatoIntero(c, attesa, PQsendQuery(c, testo) != 0);
}

} // namespace

bool NomeServer(const QString& nome)
{
    const QString n = nome.trimmed();
    return n.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive) ||
           n.endsWith(QLatin1String(".dsn"), Qt::CaseInsensitive) ||
           (!n.isEmpty() && !n.contains(u'.') && !n.contains(u'/') && !n.contains(u'\\'));
}

qint64 ChiaveBlocco(const QString& nome)
{
    const QByteArray h = QCryptographicHash::hash(nome.toUpper().toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(h.constData());
}

QByteArray ParametriPg::valore(const char* chiave) const
{
    for (const auto& [c, v] : valori)
        if (c == chiave)
            return v;
    return {};
}

void ParametriPg::imposta(const char* chiave, const QByteArray& valore)
{
    for (auto& [c, v] : valori)
        if (c == chiave) {
            v = valore;
            return;
        }
    valori.push_back({chiave, valore});
}

namespace {
std::atomic<qint64> avanzamentoOrologio{0};
} // namespace

qint64 OrologioRiapertura()
{
    const auto ora = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(ora).count() + avanzamentoOrologio.load();
}

void AvanzaOrologioRiapertura(qint64 millisecondi) { avanzamentoOrologio += millisecondi; }

namespace {

// A numeric address of this machine: 127.0.0.0/8, ::1, or IPv4 loopback mapped into IPv6.
bool LoopbackNumerico(const QString& indirizzo)
{
    const QByteArray a = indirizzo.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, a.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, a.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

} // namespace

// libpq pairs the n-th host with the n-th hostaddr: a non-empty hostaddr is the address
// connected to, else the host (a socket folder when it starts with "/" or "@"), else the
// default socket. Entries are taken as libpq takes them, blanks included: anything not
// plainly local counts as remote.
bool IndirizziLocali(const QString& host, const QString& hostaddr)
{
    const QStringList nomi = host.split(u',');
    const QStringList indirizzi = hostaddr.split(u',');
    for (qsizetype i = 0; i < std::max(nomi.size(), indirizzi.size()); ++i) {
        const QString indirizzo = indirizzi.value(i);
        const QString nome = nomi.value(i);
        const bool locale = !indirizzo.isEmpty() ? LoopbackNumerico(indirizzo)
                            : nome.isEmpty()     ? true
                                                 : nome.startsWith(u'/') || nome.startsWith(u'@') ||
                                                   nome.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                                                   LoopbackNumerico(nome);
        if (!locale)
            return false;
    }
    return true;
}

namespace {

// The keys of `servizio` in the connection service file, read as libpq reads it: the user's
// (PGSERVICEFILE, else ~/.pg_service.conf) first, then the system's (PGSYSCONFDIR); the first
// group of that name only; keys as written, values up to the end of the line.
QHash<QString, QString> chiaviServizio(const QString& servizio)
{
    if (servizio.isEmpty())
        return {};
    QStringList file;
    file << (qEnvironmentVariableIsSet("PGSERVICEFILE") ? qEnvironmentVariable("PGSERVICEFILE")
                                                         : QDir::homePath() + QStringLiteral("/.pg_service.conf"));
    // Debian's libpq looks in /etc/postgresql-common when PGSYSCONFDIR is not set.
    file << (qEnvironmentVariableIsSet("PGSYSCONFDIR") ? qEnvironmentVariable("PGSYSCONFDIR")
                                                        : QStringLiteral("/etc/postgresql-common"))
                + QStringLiteral("/pg_service.conf");
    const QString gruppo = u'[' + servizio + u']';
    for (const QString& percorso : file) {
        const vb::FileInLettura f = vb::FileInLettura::Leggi(percorso, 1024 * 1024);
        if (f.esito() != vb::FileInLettura::Esito::Letto)
            continue;
        QHash<QString, QString> chiavi;
        bool dentro = false;
        for (const QByteArray& linea : f.dati().split('\n')) {
            const QString riga = QString::fromUtf8(linea).trimmed();
            if (riga.isEmpty() || riga.startsWith(u'#'))
                continue;
            if (riga.startsWith(u'[')) {
                if (dentro)
                    break;
                dentro = riga.startsWith(gruppo);
                continue;
            }
            const qsizetype uguale = riga.indexOf(u'=');
            if (dentro && uguale > 0 && !chiavi.contains(riga.left(uguale)))
                chiavi.insert(riga.left(uguale), riga.mid(uguale + 1));
        }
        if (dentro)
            return chiavi;  // libpq stops at the first file that has the service
    }
    return {};
}

} // namespace

ParametriPg ParametriConnessione(const QString& nome, const QString& uid, const QString& pwd, int attesaBlocco)
{
    ParametriPg p;
    auto& parametri = p.valori;
    const auto metti = [&](const char* chiave, const QString& valore) {
        if (!valore.isEmpty())
            parametri.push_back({chiave, valore.toUtf8()});
    };
    QString utente = uid;
    QString password = pwd;
    QString servizio;
    QString host;
    QString sslmode;
    const QString n = nome.trimmed();
    if (n.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)) {
        const QHash<QString, QString> k = chiaviConnessione(n.mid(5));
        servizio = senzaDsn(k.value(QStringLiteral("DSN"), k.value(QStringLiteral("FILEDSN"))));
        p.visibile = k.value(QStringLiteral("DATABASE"), servizio);
        host = k.value(QStringLiteral("SERVER"));
        sslmode = k.value(QStringLiteral("SSLMODE"));
        metti("service", servizio);
        metti("host", host);
        metti("port", k.value(QStringLiteral("PORT")));
        metti("dbname", k.value(QStringLiteral("DATABASE")));
        metti("sslmode", sslmode);
        if (k.contains(QStringLiteral("UID")))
            utente = k.value(QStringLiteral("UID"));
        if (k.contains(QStringLiteral("PWD")))
            password = k.value(QStringLiteral("PWD"));
    } else {
        servizio = senzaDsn(n);
        p.visibile = servizio;
        metti("service", servizio);
    }
    if (sslmode.isEmpty()) {
        // Where the settings leave it open, libpq would "prefer" TLS: anyone on the path could
        // then turn it off and read the password. Off this machine it is required. Each key
        // comes from where libpq takes it: the connect string, else the service, else the
        // environment; hostaddr, when set, is the address actually connected to.
        if (servizio.isEmpty())
            servizio = qEnvironmentVariable("PGSERVICE");
        const QHash<QString, QString> s = chiaviServizio(servizio);
        const auto chiave = [&](const QString& nome, const char* variabile) {
            return s.value(nome).isEmpty() ? qEnvironmentVariable(variabile) : s.value(nome);
        };
        if (host.isEmpty())
            host = chiave(QStringLiteral("host"), "PGHOST");
        const QString hostaddr = chiave(QStringLiteral("hostaddr"), "PGHOSTADDR");
        if (!s.contains(QStringLiteral("sslmode")) && !IndirizziLocali(host, hostaddr))
            parametri.push_back({"sslmode", "verify-full"});
    }
    metti("user", utente);
    metti("password", password);
    parametri.push_back({"client_encoding", "UTF8"});
    parametri.push_back({"application_name", "plimor"});
    parametri.push_back({"connect_timeout", "10"});
    // A server machine gone from the network under a statement is noticed in about a minute, not
    // after the system's two hours: probes after 30 s of silence, every 10 s, three missed; data
    // sent and not acknowledged for 60 s ends the connection as well. A server that answers the
    // probes keeps a long statement going. Unix sockets ignore them.
    parametri.push_back({"keepalives_idle", "30"});
    parametri.push_back({"keepalives_interval", "10"});
    parametri.push_back({"keepalives_count", "3"});
    parametri.push_back({"tcp_user_timeout", "60000"});
    // A lock wait ends as on the file database (3260); dates come back as ISO text. Set at the
    // start of every session, new ones after a loss included, over the database's and the
    // role's own settings: a backslash in a literal is a plain character (FormattaSql doubles
    // only the quote), and names are looked up in pg_catalog alone until ControlloSchemi has
    // proved the program's schemas (apri then adds the tables' one).
    // The server's side of the keepalives: a station switched off or unplugged leaves a session
    // whose advisory lock (the mark of its lock rows) would live for the server machine's two
    // hours. Probes after 60 s of silence, every 10 s, six missed, and data unacknowledged for
    // 120 s end it in about two minutes. Only a TCP session has them (a Unix socket shows 0).
    parametri.push_back({"options", "-c lock_timeout=" + QByteArray::number(std::max(attesaBlocco, 1)) +
                                        " -c DateStyle=ISO,YMD -c IntervalStyle=iso_8601"
                                        " -c standard_conforming_strings=on -c search_path=pg_catalog"
                                        " -c tcp_keepalives_idle=60 -c tcp_keepalives_interval=10"
                                        " -c tcp_keepalives_count=6 -c tcp_user_timeout=120000"});
    return p;
}

QString ElencoMotiviRifiuto(const QStringList& motivi)
{
    constexpr qsizetype Detti = 3;
    // One left over is named: "altri 1" says less in more words.
    if (motivi.size() <= Detti + 1)
        return motivi.join(QStringLiteral("; "));
    return (motivi.mid(0, Detti)
            << QStringLiteral("altri %1 oggetti o diritti di altri ruoli")
                   .arg(QLocale(QLocale::Italian).toString(motivi.size() - Detti)))
        .join(QStringLiteral("; "));
}

namespace {

// What a new session checks before the program's first statement, names searched in pg_catalog
// alone: the program's schemas ($1) are there and trusted, and nothing another role made runs
// from them or their tables. Trusted are the session's role and the superusers; only they can
// change that later (owners, grants), so it holds for the whole session: the session searches
// pg_catalog and the tables' schema, never public, where others may create. The text is the one
// schema/postgresql.sql runs (schema/controllo-schemi.sql), the statement after its PREPARE: one
// row per reason to refuse, the gravest first; order 0 for a schema that is not there.
constexpr std::string_view Preparazione = "PREPARE plimor_motivi_rifiuto(name[]) AS";

// Where `cercato` ends in `testo`, N when it is not there. By indices: string_view::find compares
// a pointer with null, which GCC does not evaluate at compile time in a sanitized build.
template <std::size_t N>
constexpr std::size_t fineDi(const char (&testo)[N], std::string_view cercato)
{
    for (std::size_t i = 0; i + cercato.size() < N; ++i) {
        std::size_t j = 0;
        while (j < cercato.size() && testo[i + j] == cercato[j])
            ++j;
        if (j == cercato.size())
            return i + j;
    }
    return N;
}
constexpr std::size_t InizioControllo = fineDi(TestoControlloSchemi, Preparazione);
static_assert(InizioControllo < sizeof TestoControlloSchemi);
// Null-terminated: the rest of the literal.
constexpr const char* ControlloSchemi = TestoControlloSchemi + InizioControllo;

// Why the program does not use the session, empty when it may (ControlloSchemi); once it may,
// the session searches the tables' schema after pg_catalog.
QString controllaSchemi(pg_conn* c, const QString& visibile, const LimiteAttesa& limite)
{
    const QByteArray schemi = QByteArray("{") + SchemaServer + ',' + SchemaDati + '}';
    const char* valori[] = {schemi.constData()};
    const auto nonRiuscito = [&] {
        AnnotaTestoMotore(errore::ConnessioneOdbc, QString::fromUtf8(PQerrorMessage(c)).trimmed(),
                          QStringLiteral("ConnessioneDb"));
        return QStringLiteral("Connessione ODBC non riuscita: impossibile preparare la sessione sul database '%1'.")
            .arg(visibile);
    };
    AttesaRisposta attesa(limite);
    pg_result* r =
        risultatoIntero(c, attesa, PQsendQueryParams(c, ControlloSchemi, 1, nullptr, valori, nullptr, nullptr, 0) != 0);
    Liberazione guardia(r);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        return nonRiuscito();
    // Another role's schema or object is told before a missing schema: the script, run to make
    // that one, would stop on it.
    QStringList motivi;
    QString mancante;
    for (int i = 0; i < PQntuples(r); ++i) {
        const QString motivo = QString::fromUtf8(PQgetvalue(r, i, 1));
        if (QByteArray(PQgetvalue(r, i, 0)) != "0")
            motivi << motivo;
        else if (mancante.isEmpty())
            mancante = motivo;
    }
    if (motivi.isEmpty() && !mancante.isEmpty())
        return QStringLiteral("Il database '%1' non è preparato per il programma: manca lo schema %2, che "
                              "schema/postgresql.sql crea.")
            .arg(visibile, mancante);
    if (!motivi.isEmpty()) {
        return QStringLiteral("Il programma non si connette al database '%1': %2. Usa solo schemi e oggetti del "
                              "proprio ruolo (%3) o di un superutente, dove nessun altro ruolo può creare oggetti né "
                              "aggiungere codice alle tabelle: l'amministratore del database tolga o riassegni ciò "
                              "che è indicato e poi esegua di nuovo schema/postgresql.sql.")
            .arg(visibile, ElencoMotiviRifiuto(motivi), QString::fromUtf8(PQuser(c)));
    }
    pg_result* percorso =
        eseguiTesto(c, attesa, ("SET search_path = " + NomeQuotato(QLatin1String(SchemaDati)).toUtf8()).constData());
    Liberazione guardiaPercorso(percorso);
    return PQresultStatus(percorso) == PGRES_COMMAND_OK ? QString() : nonRiuscito();
}

} // namespace

std::unique_ptr<ConnessionePg> ConnessionePg::apri(const QString& nome, const QString& uid, const QString& pwd,
                                                   int attesaBlocco)
{
    return apri(ParametriConnessione(nome, uid, pwd, attesaBlocco));
}

std::unique_ptr<ConnessionePg> ConnessionePg::apri(const ParametriPg& p, const LimiteAttesa& limite)
{
    const QString sorgente = QStringLiteral("ConnessioneDb");
    const QString& visibile = p.visibile;
    QVector<const char*> chiavi;
    QVector<const char*> valori;
    for (const auto& [c, v] : p.valori) {
        chiavi << c.constData();
        valori << v.constData();
    }
    chiavi << nullptr;
    valori << nullptr;
    pg_conn* c = PQconnectdbParams(chiavi.constData(), valori.constData(), 0);
    if (!c)
        sollevaDb(errore::ConnessioneOdbc,
                  QStringLiteral("Connessione ODBC non riuscita: memoria insufficiente per la connessione."), sorgente);
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's own words (English) go to the log; the user reads what to check.
        const QString messaggio = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        const bool login = PQconnectionNeedsPassword(c) || messaggio.contains(QLatin1String("authentication failed")) ||
                           messaggio.contains(QLatin1String("password"));
        const bool tls = !p.valore("sslmode").isEmpty() && p.valore("sslmode") != "disable" &&
                         (messaggio.contains(QLatin1String("SSL")) || messaggio.contains(QLatin1String("certificate")));
        PQfinish(c);
        const long numero = login && !tls ? errore::LoginNonValido : errore::ConnessioneOdbc;
        AnnotaTestoMotore(numero, messaggio, sorgente);
        if (tls)
            sollevaDb(numero,
                      QStringLiteral("Connessione rifiutata: il server del database '%1' non offre la connessione "
                                     "cifrata (TLS) con certificato verificato richiesta dalle impostazioni.")
                          .arg(visibile),
                      sorgente);
        if (login)
            sollevaDb(numero,
                      QStringLiteral("Accesso non riuscito: utente o password non validi per il database '%1'.")
                          .arg(visibile),
                      sorgente);
        sollevaDb(numero,
                  QStringLiteral("Connessione ODBC non riuscita: impossibile raggiungere il database '%1' sul server.")
                      .arg(visibile),
                  sorgente);
    }
    // From now on no call of libpq waits for the server by itself (see AttesaRisposta).
    PQsetnonblocking(c, 1);
    if (const QString rifiuto = controllaSchemi(c, visibile, limite); !rifiuto.isEmpty()) {
        PQfinish(c);
        sollevaDb(errore::ConnessioneOdbc, rifiuto, sorgente);
    }
    const QString descrizione =
        QString::fromUtf8(PQdb(c)) + u'@' + QString::fromUtf8(PQhost(c)) + u':' + QString::fromUtf8(PQport(c));
    return std::unique_ptr<ConnessionePg>(new ConnessionePg(c, descrizione, p, limite));
}

ConnessionePg::ConnessionePg(pg_conn* c, QString descrizione, ParametriPg parametri, const LimiteAttesa& limite)
    : c_(c), descrizione_(std::move(descrizione)), parametriApertura_(std::move(parametri)), limite_(limite)
{
    // The statement of this session's process waits for another session's lock when the server
    // names a process that blocks it, asked on the owner's other connection: this one is busy.
    sonda_ = [this](std::shared_ptr<const std::atomic_bool> annullata, std::function<void(bool)> risposta) {
        if (!sessione_.aParte || persa_)
            return;
        sessione_.aParte(QStringLiteral("SELECT pg_catalog.cardinality(pg_catalog.pg_blocking_pids($1))"),
                         {vb::Variant(std::int32_t(PQbackendPID(c_)))}, std::move(annullata),
                         [risposta = std::move(risposta)](std::optional<long> n) {
                             if (n)
                                 risposta(*n > 0);
                         });
    };
    limite_.sonda = &sonda_;
}

ConnessionePg::~ConnessionePg() { PQfinish(c_); }

ParametriPg ConnessionePg::parametri() const
{
    ParametriPg p;
    p.visibile = descrizione_;
    PQconninfoOption* opzioni = PQconninfo(c_);
    for (PQconninfoOption* o = opzioni; o && o->keyword; ++o)
        if (o->val)
            p.valori.append({QByteArray(o->keyword), QByteArray(o->val)});
    PQconninfoFree(opzioni);
    return p;
}

namespace {

// A count that hears nothing from the server for this long gives up its session (the next count
// opens a new one) and leaves the list to count itself, where the user sees the wait.
constexpr int SilenzioMassimoConteggio = 60000;  // ms

class ConteggioServer : public ConnessioneConteggio {
public:
    explicit ConteggioServer(std::unique_ptr<ConnessionePg> c) : c_(std::move(c)) {}
    long conta(const QString& sql, const QVector<vb::Variant>& valori) override
    {
        const ConnessionePg::Risultato r = c_->esegui(sql, valori, QStringLiteral("AccessoDati"));
        return r.righe.isEmpty() ? 0 : long(r.righe.first().value(0).toDouble());
    }
    // The stop flag given at the opening ends the wait, and the session with it. A cancel request
    // would wait for the server's main process, which may be the one that does not answer.
    void interrompi() override {}

private:
    std::unique_ptr<ConnessionePg> c_;  // no transaction: a lost session is replaced at the next count
};

} // namespace

std::unique_ptr<ConnessioneConteggio> ConnessioneConteggioServer(const ParametriPg& parametri,
                                                                 const std::atomic_bool& fermata)
{
    return std::make_unique<ConteggioServer>(ConnessionePg::apri(parametri, {SilenzioMassimoConteggio, &fermata}));
}

QString ConnessionePg::descrizione() const { return descrizione_; }

bool ConnessionePg::inTransazione() const
{
    if (persa_)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(c_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool ConnessionePg::sessioneAperta()
{
    // Inside a wait for the server the socket carries that statement's answer: not read here.
    if (!persa_ && !AttesaInCorso() && chiusaDalServer()) {
        persa_ = true;
        AnnotaTestoMotore(errore::ConnessioneOdbc, QString::fromUtf8(PQerrorMessage(c_)),
                          QStringLiteral("ConnessioneDb"));
    }
    return !persa_;
}

bool ConnessionePg::riapribileOra() const
{
    return persa_ && (!sessione_.riapribile || sessione_.riapribile()) && OrologioRiapertura() >= prossimoTentativo_;
}

void ConnessionePg::controllaAperta(const QString& sorgente)
{
    if (AttesaInCorso())
        SollevaAttesaInCorso(sorgente);
    if (sessioneAperta())
        return;
    if (sessione_.riapribile && !sessione_.riapribile())
        sollevaPersa({}, sorgente);  // the owner's transaction went with the session
    if (OrologioRiapertura() < prossimoTentativo_)
        sollevaPersa({}, sorgente);  // tried a moment ago: no new attempt until the pause is over
    riapri(sorgente);
}

bool ConnessionePg::chiusaDalServer()
{
    // At most a few reads: the server's last message, then the end of the connection.
    for (int letture = 0; letture < 8 && PQstatus(c_) == CONNECTION_OK; ++letture) {
        pollfd p{PQsocket(c_), POLLIN, 0};
        if (p.fd < 0)
            return true;
        if (::poll(&p, 1, 0) <= 0)
            return false;  // nothing waiting (or poll itself failed: the statement will tell)
        if (!PQconsumeInput(c_))
            return true;
    }
    return PQstatus(c_) != CONNECTION_OK;
}

void ConnessionePg::riapri(const QString& sorgente)
{
    ParametriPg parametri = parametriApertura_;
    parametri.imposta("connect_timeout", QByteArray::number(AttesaRiapertura));
    std::unique_ptr<ConnessionePg> nuova;
    try {
        nuova = apri(parametri, limite_);
    } catch (const vb::ErroreVb& e) {
        pausa_ = std::clamp(pausa_ * 2, PausaMinima, PausaMassima);
        prossimoTentativo_ = OrologioRiapertura() + pausa_;
        qWarning().noquote() << QStringLiteral("Database: nuova connessione a %1 non riuscita, prossimo tentativo tra %2 s")
                                    .arg(descrizione_)
                                    .arg(pausa_ / 1000);
        if (e.numero() == errore::LoginNonValido)
            throw;
        sollevaPersa({}, sorgente);  // still away: this call fails as the lost one did
    }
    PQfinish(std::exchange(c_, std::exchange(nuova->c_, nullptr)));
    persa_ = false;
    pausa_ = 0;
    prossimoTentativo_ = 0;
    preparate_.clear();
    perOid_.clear();
    contrassegno_.clear();  // the lock of the mark went with the old session
    qWarning().noquote() << QStringLiteral("Database: nuova connessione a %1 dopo quella persa").arg(descrizione_);
    if (sessione_.riaperta)
        sessione_.riaperta();
}

void ConnessionePg::sollevaPersa(const QString& testoMotore, const QString& sorgente)
{
    persa_ = true;
    AnnotaTestoMotore(errore::ConnessioneOdbc, testoMotore, sorgente);
    if (sessione_.persa)
        sessione_.persa();
    if (confermaInviata_)
        throw errore::ConsolidaSenzaRisposta(sorgente, descrizione_);
    // A read inside the owner's transaction loses what the transaction wrote.
    const bool soloLettura = lettura_ && (!sessione_.riapribile || sessione_.riapribile());
    throw vb::ErroreVb(errore::ConnessioneOdbc,
                       soloLettura ? errore::DescrizioneLetturaPersa() : errore::DescrizioneConnessionePersa(),
                       sorgente, descrizione_);
}

void ConnessionePg::solleva(pg_result* r, const QString& sorgente)
{
    Liberazione guardia(r);
    const QString stato = campo(r, PG_DIAG_SQLSTATE);
    QString testo = campo(r, PG_DIAG_MESSAGE_PRIMARY);
    if (testo.isEmpty())
        testo = QString::fromUtf8(PQerrorMessage(c_)).trimmed();
    // The server ended the session (a FATAL error, the classes 08 and 57P), or the connection is
    // gone: in a pipeline libpq may report only that, with no code, so the socket is read to tell
    // it from a refusal. The number is the lost connection's, never 3146, which callers retry as
    // a duplicate key; what the transaction wrote is gone with the session.
    const QString gravita = campo(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (gravita == QLatin1String("FATAL") || gravita == QLatin1String("PANIC") || stato.startsWith(QLatin1String("08")) ||
        stato.startsWith(QLatin1String("57P")) || (stato.isEmpty() && chiusaDalServer()))
        sollevaPersa(testo, sorgente);
    const QString dettaglio = campo(r, PG_DIAG_MESSAGE_DETAIL);
    const QString testoServer = dettaglio.isEmpty() ? testo : testo + QStringLiteral(" - ") + dettaglio;
    const auto italiano = [&](long numero, const QString& descrizione) {
        SollevaDalMotore(numero, descrizione, testoServer, sorgente);
    };
    if (stato == QLatin1String("23505"))
        italiano(errore::ChiamataOdbc,
                 QStringLiteral("Chiamata ODBC non riuscita: le modifiche richieste non sono state apportate perché "
                                "creerebbero valori duplicati nell'indice o nella chiave primaria."));
    // A lock wait that ended and a deadlock the server broke are both another user's lock: the
    // callers' retries know them as 3260; a serialization failure as a change by another user.
    if (stato == QLatin1String("55P03") || stato == QLatin1String("40P01"))
        sollevaDb(errore::Bloccato,
                  QStringLiteral("Impossibile aggiornare: il database è bloccato da un altro utente."), sorgente);
    if (stato == QLatin1String("40001"))
        italiano(errore::CambiatoDaAltri, QStringLiteral("I dati sono stati modificati da un altro utente."));
    if (stato == QLatin1String("23503"))
        sollevaDb(errore::RecordCorrelatoRichiesto,
                  QStringLiteral("Impossibile aggiungere, modificare o eliminare il record: manca o esiste "
                                 "un record correlato."),
                  sorgente);
    if (stato == QLatin1String("23502")) {
        AnnotaTestoMotore(errore::CampoNonNullo, testoServer, sorgente);
        throw errore::CampoNullo(campo(r, PG_DIAG_COLUMN_NAME), sorgente);
    }
    if (stato == QLatin1String("22001"))
        italiano(errore::CampoTroppoPiccolo,
                 QStringLiteral("Il campo è troppo piccolo per i dati che si tenta di inserire."));
    if (stato == QLatin1String("23514"))
        italiano(errore::RegolaValidazione, QStringLiteral("Un valore non rispetta le regole di validazione della tabella."));
    if (stato == QLatin1String("42501"))
        italiano(errore::ChiamataOdbc, QStringLiteral("Chiamata ODBC non riuscita: l'utente del database non ha il "
                                                      "permesso di fare questa operazione."));
    if (stato == QLatin1String("42P01"))
        italiano(errore::TabellaNonTrovata, QStringLiteral("Il motore di database non trova la tabella."));
    if (stato == QLatin1String("42703"))
        italiano(errore::ParametriInsufficienti,
                 QStringLiteral("Parametri insufficienti: un campo dell'istruzione non esiste."));
    if (stato == QLatin1String("42601")) {
        if (testo.contains(QLatin1String("multiple commands")))
            italiano(errore::CaratteriDopoIstruzione,
                     QStringLiteral("Caratteri trovati dopo la fine dell'istruzione SQL: si può eseguire "
                                    "una sola istruzione per volta."));
        italiano(errore::SintassiSql, QStringLiteral("Errore di sintassi nell'istruzione SQL."));
    }
    // RAISE EXCEPTION in a trigger: the text is the schema's own message for the user, not the server's.
    if (stato == QLatin1String("P0001"))
        sollevaDb(errore::ChiamataOdbc, QStringLiteral("Chiamata ODBC non riuscita: ") + testo, sorgente);
    SollevaDalMotore(errore::ChiamataOdbc, QStringLiteral("Chiamata ODBC non riuscita."), testoServer, sorgente);
}

QByteArray ConnessionePg::preparata(const QByteArray& testo, bool parametrica, bool& nuova)
{
    nuova = false;
    // The layer's own statements (inserts, updates, key reads) carry parameters and repeat;
    // literal SQL rarely does.
    if (!parametrica)
        return {};
    if (auto it = preparate_.constFind(testo); it != preparate_.cend())
        return it.value();
    if (preparate_.size() >= 256)
        return {};
    nuova = true;
    // Never reused: a statement prepared before its first run failed still exists.
    return "plimor_" + QByteArray::number(++prossimaPreparata_);
}

pg_result* ConnessionePg::invia(const QString& sql, const QVector<vb::Variant>& parametri, bool propriaConferma)
{
    const QByteArray testo = TestoPerServer(sql).toUtf8();
    const Parametri p(parametri);
    bool nuova = false;
    const QByteArray nome = preparata(testo, !parametri.isEmpty(), nuova);
    AttesaRisposta attesa(limite_);
    // From the moment the statement that commits by itself goes out (not its preparation).
    std::optional<ConfermaInviata> conferma;
    const auto inviata = [&](bool inviato) {
        if (inviato && propriaConferma) {
            conferma.emplace();
            confermaInviata_ = true;
        }
        return inviato;
    };
    if (nome.isEmpty())
        return risultatoIntero(c_, attesa,
                               inviata(PQsendQueryParams(c_, testo.constData(), p.quanti(), nullptr, p.valori.constData(),
                                                         nullptr, nullptr, 0) != 0));
    if (nuova) {
        pg_result* r =
            risultatoIntero(c_, attesa, PQsendPrepare(c_, nome.constData(), testo.constData(), p.quanti(), nullptr) != 0);
        if (!riuscito(r))
            return r;
        PQclear(r);
        preparate_.insert(testo, nome);
    }
    return risultatoIntero(c_, attesa,
                           inviata(PQsendQueryPrepared(c_, nome.constData(), p.quanti(), p.valori.constData(), nullptr,
                                                       nullptr, 0) != 0));
}

pg_result* ConnessionePg::inviaInSavepoint(const QString& sql, const QVector<vb::Variant>& parametri)
{
    // SAVEPOINT, the statement and RELEASE go out together: one round trip, not three.
    const QByteArray testo = TestoPerServer(sql).toUtf8();
    const Parametri p(parametri);
    bool nuova = false;
    const QByteArray nome = preparata(testo, !parametri.isEmpty(), nuova);
    AttesaRisposta attesa(limite_);
    if (!PQenterPipelineMode(c_))
        return PQmakeEmptyPGresult(c_, PGRES_FATAL_ERROR);
    const auto semplice = [&](const char* comando) {
        return PQsendQueryParams(c_, comando, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    };
    bool inviato = semplice("SAVEPOINT plimor_istruzione");
    if (inviato && nuova)
        inviato = PQsendPrepare(c_, nome.constData(), testo.constData(), p.quanti(), nullptr) != 0;
    if (inviato)
        inviato = nome.isEmpty() ? PQsendQueryParams(c_, testo.constData(), p.quanti(), nullptr, p.valori.constData(),
                                                     nullptr, nullptr, 0) != 0
                                 : PQsendQueryPrepared(c_, nome.constData(), p.quanti(), p.valori.constData(), nullptr,
                                                       nullptr, 0) != 0;
    inviato = inviato && semplice("RELEASE SAVEPOINT plimor_istruzione") && PQpipelineSync(c_);
    const int domande = nuova ? 4 : 3;
    const int istruzione = nuova ? 2 : 1;
    pg_result* esito = nullptr;  // the statement's, or the first failure
    for (int domanda = 0; inviato && domanda < domande; ++domanda) {
        while (pg_result* r = prossimoRisultato(c_, attesa)) {
            const bool fallito = !riuscito(r) && PQresultStatus(r) != PGRES_PIPELINE_ABORTED;
            if (!esito && (domanda == istruzione || fallito)) {
                esito = r;
            } else if (esito && fallito && riuscito(esito)) {
                PQclear(esito);  // the statement ran but the RELEASE failed: report that
                esito = r;
            } else {
                PQclear(r);
            }
        }
    }
    // The synchronisation point, then back to one statement at a time.
    for (int attese = 0; inviato && PQstatus(c_) == CONNECTION_OK && attese < 16; ++attese) {
        pg_result* r = prossimoRisultato(c_, attesa);
        if (!r)
            continue;
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    PQexitPipelineMode(c_);
    if (!esito)
        esito = PQmakeEmptyPGresult(c_, PGRES_FATAL_ERROR);
    if (riuscito(esito) && nuova)
        preparate_.insert(testo, nome);
    if (!riuscito(esito) && PQstatus(c_) == CONNECTION_OK && PQtransactionStatus(c_) == PQTRANS_INERROR)
        PQclear(eseguiTesto(c_, attesa, "ROLLBACK TO SAVEPOINT plimor_istruzione; RELEASE SAVEPOINT plimor_istruzione"));
    return esito;
}

void ConnessionePg::comando(const QString& sql, const QString& sorgente)
{
    controllaAperta(sorgente);
    AttesaRisposta attesa(limite_);
    pg_result* r = eseguiTesto(c_, attesa, sql.toUtf8().constData());
    if (!riuscito(r))
        solleva(r, sorgente);
    PQclear(r);
}

const ConnessionePg::ColonneTabella& ConnessionePg::colonneTabella(unsigned oid, const QString& sorgente)
{
    if (auto it = perOid_.constFind(oid); it != perOid_.cend())
        return it.value();
    // The layer's catalogue reads name every function with its schema (see ControlloSchemi).
    pg_result* r = invia(QStringLiteral("SELECT c.relname, a.attnum, a.attname, "
                                        "pg_catalog.format_type(a.atttypid, a.atttypmod) "
                                        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                                        "WHERE c.oid = $1::pg_catalog.oid AND a.attnum > 0 AND NOT a.attisdropped"),
                         {vb::Variant(QString::number(oid))});
    if (!riuscito(r))
        solleva(r, sorgente);
    Liberazione guardia(r);
    ColonneTabella t;
    for (int i = 0; i < PQntuples(r); ++i) {
        t.tabella = QString::fromUtf8(PQgetvalue(r, i, 0));
        t.perNumero.insert(
            QByteArray(PQgetvalue(r, i, 1)).toInt(),
            {QString::fromUtf8(PQgetvalue(r, i, 2)), TipoDaDichiarazione(QString::fromUtf8(PQgetvalue(r, i, 3)))});
    }
    return perOid_.insert(oid, t).value();
}

ConnessionePg::Risultato ConnessionePg::esegui(const QString& sql, const QVector<vb::Variant>& parametri,
                                               const QString& sorgente, const QVector<Colonna>* colonne)
{
    controllaAperta(sorgente);
    // Outside a transaction a write is its own COMMIT.
    const bool propriaConferma = scrittura_ && !inTransazione();
    const auto dopo = qScopeGuard([this] { confermaInviata_ = false; });
    pg_result* r = inTransazione() ? inviaInSavepoint(sql, parametri) : invia(sql, parametri, propriaConferma);
    if (!riuscito(r) && pianoSuperato(r)) {
        // Another process changed a table under a prepared statement: read the layouts again.
        PQclear(r);
        schemaCambiato();
        if (alCambioSchema_)
            alCambioSchema_();
        r = inTransazione() ? inviaInSavepoint(sql, parametri) : invia(sql, parametri, propriaConferma);
    }
    if (!riuscito(r))
        solleva(r, sorgente);
    Liberazione guardia(r);

    Risultato esito;
    const int nc = PQnfields(r);
    QVector<Colonna> proprie;
    if (!colonne) {
        for (int i = 0; i < nc; ++i) {
            Colonna c;
            c.nome = QString::fromUtf8(PQfname(r, i));
            const unsigned oid = PQftable(r, i);
            const int numero = PQftablecol(r, i);
            if (oid != 0 && numero > 0) {
                const ColonneTabella& t = colonneTabella(oid, sorgente);
                if (auto it = t.perNumero.constFind(numero); it != t.perNumero.cend()) {
                    c.tabella = t.tabella;
                    c.origine = it->first;
                    c.tipo = it->second;
                }
            }
            c.tipoServer = PQftype(r, i);
            proprie << c;
        }
        colonne = &proprie;
        esito.colonne = proprie;
    }
    const int nr = PQntuples(r);
    esito.righe.reserve(nr);
    for (int riga = 0; riga < nr; ++riga) {
        QVector<vb::Variant> valori;
        valori.reserve(nc);
        for (int i = 0; i < nc; ++i) {
            if (PQgetisnull(r, riga, i))
                valori << vb::Variant::Null();
            else if (i < colonne->size() && (*colonne)[i].testo)
                valori << vb::Variant(QString::fromUtf8(PQgetvalue(r, riga, i), PQgetlength(r, riga, i)));
            else
                valori << LeggiValoreServer(PQgetvalue(r, riga, i), PQgetlength(r, riga, i), PQftype(r, i),
                                            i < colonne->size() ? (*colonne)[i].tipo : TipoColonna{});
        }
        esito.righe << std::move(valori);
    }
    esito.modificate = QByteArray(PQcmdTuples(r)).toLong();
    return esito;
}

std::shared_ptr<InfoTabella> ConnessionePg::tabella(const QString& nome)
{
    const QString sorgente = QStringLiteral("ConnessioneDb");
    controllaAperta(sorgente);
    Risultato t = esegui(QStringLiteral("SELECT c.oid::pg_catalog.text, c.relname FROM pg_catalog.pg_class c "
                                        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE c.relkind IN ('r', 'p') AND n.nspname = $2::pg_catalog.name "
                                        "AND pg_catalog.lower(c.relname::pg_catalog.text) "
                                        "OPERATOR(pg_catalog.=) pg_catalog.lower($1::pg_catalog.text)"),
                         {vb::Variant(nome), vb::Variant(QString::fromLatin1(SchemaDati))}, sorgente);
    if (t.righe.isEmpty())
        return nullptr;
    const vb::Variant oid = t.righe[0][0];
    auto info = std::make_shared<InfoTabella>();
    info->nome = t.righe[0][1].toString();
    const Risultato colonne = esegui(
        QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.atthasdef, "
                       "(a.attidentity <> '' OR COALESCE(pg_catalog.starts_with(pg_catalog.pg_get_expr(d.adbin, "
                       "d.adrelid), 'nextval('), false)) "
                       "FROM pg_catalog.pg_attribute a LEFT JOIN pg_catalog.pg_attrdef d "
                       "ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                       "WHERE a.attrelid = $1::pg_catalog.oid AND a.attnum > 0 AND NOT a.attisdropped "
                       "ORDER BY a.attnum"),
        {oid}, sorgente);
    QStringList numerate;
    for (const auto& r : colonne.righe) {
        InfoColonnaTabella c;
        c.nome = r[0].toString();
        c.tipo = TipoDaDichiarazione(r[1].toString());
        c.haPredefinito = r[2].toBool() || r[3].toBool();
        info->haPredefiniti = info->haPredefiniti || c.haPredefinito;
        if (r[3].toBool())
            numerate << c.nome;
        info->colonne << c;
    }
    const Risultato chiave =
        esegui(QStringLiteral(
                   "SELECT a.attname FROM pg_catalog.pg_index i "
                   "CROSS JOIN LATERAL pg_catalog.unnest(i.indkey) WITH ORDINALITY AS k(n, o) "
                   "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.n "
                   "WHERE i.indrelid = $1::pg_catalog.oid AND i.indisprimary ORDER BY k.o"),
               {oid}, sorgente);
    for (const auto& r : chiave.righe)
        info->chiave << r[0].toString();
    info->autoNumero = info->chiave.size() == 1 && numerate.contains(info->chiave[0]);
    return info;
}

QStringList ConnessionePg::nomiTabelle()
{
    const Risultato t = esegui(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                              "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                              "WHERE c.relkind IN ('r', 'p') "
                                              "AND n.nspname = $1::pg_catalog.name ORDER BY c.relname"),
                               {vb::Variant(QString::fromLatin1(SchemaDati))}, QStringLiteral("ConnessioneDb"));
    QStringList nomi;
    for (const auto& r : t.righe)
        nomi << r[0].toString();
    return nomi;
}

bool ConnessionePg::pianoSuperato(const pg_result* r)
{
    return campo(r, PG_DIAG_SQLSTATE) == QLatin1String("0A000") &&
           campo(r, PG_DIAG_MESSAGE_PRIMARY).startsWith(QLatin1String("cached plan must not change result type"));
}

void ConnessionePg::schemaCambiato()
{
    perOid_.clear();
    // A plan of the old tables may no longer fit ("cached plan must not change result type").
    if (!preparate_.isEmpty() && !persa_) {
        AttesaRisposta attesa(limite_);
        for (const QByteArray& nome : std::as_const(preparate_))
            PQclear(eseguiTesto(c_, attesa, ("DEALLOCATE " + nome).constData()));
        preparate_.clear();
    }
}

void ConnessionePg::bloccaRisorsa(const QString& nome, const QString& sorgente)
{
    controllaAperta(sorgente);
    esegui(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock($1::pg_catalog.int8)"),
           {vb::Variant(QString::number(ChiaveBlocco(nome)))},
           sorgente);
}

namespace {

// The two keys of a session's mark, "PG <a> <b>"; nothing for any other text.
std::optional<std::pair<qint32, qint32>> chiaviContrassegno(const QString& contrassegno)
{
    const QStringList campi = contrassegno.split(u' ');
    if (campi.size() != 3 || campi[0] != QLatin1String("PG"))
        return std::nullopt;
    bool a = false, b = false;
    const qint32 primo = campi[1].toInt(&a);
    const qint32 secondo = campi[2].toInt(&b);
    if (!a || !b)
        return std::nullopt;
    return std::pair{primo, secondo};
}

} // namespace

QString ConnessionePg::contrassegno(const QString& sorgente)
{
    // A session the server closed is replaced first: the mark answered is the one of the session
    // that the next statement uses.
    controllaAperta(sorgente);
    // The two-key advisory locks, apart from the one-key space of the named locks (bloccaRisorsa).
    for (int tentativo = 0; contrassegno_.isEmpty(); ++tentativo) {
        if (tentativo == 8)  // 64 random bits already held eight times: not chance
            throw vb::ErroreVb(errore::Generico, QStringLiteral("Impossibile contrassegnare la sessione del database."),
                               sorgente, descrizione_);
        const quint64 k = QRandomGenerator::system()->generate64();
        const qint32 a = qint32(quint32(k >> 32));
        const qint32 b = qint32(quint32(k));
        const Risultato r = esegui(
            QStringLiteral("SELECT pg_catalog.pg_try_advisory_lock($1::pg_catalog.int4, $2::pg_catalog.int4)"),
            {vb::Variant(QString::number(a)), vb::Variant(QString::number(b))}, sorgente);
        if (!r.righe.isEmpty() && r.righe[0].value(0).toBool())
            contrassegno_ = QStringLiteral("PG %1 %2").arg(a).arg(b);
    }
    return contrassegno_;
}

bool ConnessionePg::sessioneFinita(const QString& contrassegno, const QString& sorgente)
{
    const auto chiavi = chiaviContrassegno(contrassegno);
    if (!chiavi)
        return false;
    controllaAperta(sorgente);
    if (contrassegno == contrassegno_)
        return false;  // this session's own, which its lock would not refuse
    // Taken for the statement (or the open transaction) only: a lock nobody holds proves the
    // session gone, and no session ever takes an ended one's keys again.
    const Risultato r = esegui(
        QStringLiteral("SELECT pg_catalog.pg_try_advisory_xact_lock($1::pg_catalog.int4, $2::pg_catalog.int4)"),
        {vb::Variant(QString::number(chiavi->first)), vb::Variant(QString::number(chiavi->second))}, sorgente);
    return !r.righe.isEmpty() && r.righe[0].value(0).toBool();
}

} // namespace db::interno
