// The mark of a session and the proof that it ended, on both engines: another program that opened
// the database (this binary run again) is alive until killed; then, and only then, its session
// counts as ended, for ever.
#include "DbFixture.h"
#include "support/TestKit.h"

#include "support/ProgrammaFiglio.h"

#include <QStringList>
#include <cstdio>

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_SESSIONI_DB";

using testkit::s;

// Run as the other program: opens the database, prints its session's mark and waits to be killed.
TEST(SessioniFiglio, TieneLaSessione)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    db::ConnessioneDb c;
    const QString id = c.ApriDatabase(percorso);
    std::printf("CONTRASSEGNO %s\n", qPrintable(c.ContrassegnoSessione(id)));
    std::fflush(stdout);
    std::getchar();
}

class Sessioni : public DbFixture {};

TEST_F(Sessioni, UnaSessioneEFinitaSoloQuandoLoEDavvero)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    const QString mio = conn.ContrassegnoSessione(id);
    ASSERT_FALSE(mio.isEmpty());
    EXPECT_LE(mio.size(), 160);
    EXPECT_EQ(conn.ContrassegnoSessione(id), mio);
    EXPECT_FALSE(conn.SessioneFinita(id, mio));
    for (const char* illeggibile : {"", "F", "PG 1", "PG uno due", "F a b c", "X 1 2 3 4"})
        EXPECT_FALSE(conn.SessioneFinita(id, s(illeggibile))) << illeggibile;

    testkit::ProgrammaFiglio altro(s("SessioniFiglio.*"), {{VarDatabase, percorso}});
    const std::optional<QString> suo = altro.attendiRiga("CONTRASSEGNO ");
    ASSERT_TRUE(suo) << altro.uscita().toStdString();
    EXPECT_NE(*suo, mio);
    EXPECT_FALSE(conn.SessioneFinita(id, *suo)) << "a live session";

    if (!testkit::SuPostgres()) {
        // F <machine> <boot> <pid> <start>: what the file's mark proves of a process.
        const QStringList campi = suo->split(u' ');
        ASSERT_EQ(campi.size(), 5);
        // The mark with its machine, boot or start replaced.
        const auto con = [&](const QString& macchina, const QString& avvio, const QString& inizio) {
            QStringList c = campi;
            c[1] = macchina.isNull() ? c[1] : macchina;
            c[2] = avvio.isNull() ? c[2] : avvio;
            c[4] = inizio.isNull() ? c[4] : inizio;
            return c.join(u' ');
        };
        const QString altroAvvio = s("00000000-0000-0000-0000-000000000000");
        const struct {
            const char* nome;
            QString contrassegno;
            bool finita;
        } casi[] = {
            {"its id now another process's, started later", con({}, {}, campi[4] + u'1'), true},
            {"a process of an earlier boot", con({}, altroAvvio, {}), true},
            {"this kernel, another container", con(s("altra-macchina"), {}, {}), false},
            // A file is opened by the one machine whose disk holds it: the file has moved here.
            {"another machine", con(s("altra-macchina"), altroAvvio, {}), true},
            {"another machine, its boot not known", con(s("altra-macchina"), s("-"), {}), false},
        };
        for (const auto& c : casi)
            EXPECT_EQ(conn.SessioneFinita(id, c.contrassegno), c.finita) << c.nome;
    }

    altro.uccidi();
    // The server ends the killed program's session when it sees its connection gone.
    EXPECT_TRUE(testkit::attendiFinche([&] { return conn.SessioneFinita(id, *suo); }));
    EXPECT_TRUE(conn.SessioneFinita(id, *suo)) << "ended for ever";
    EXPECT_FALSE(conn.SessioneFinita(id, mio));
}

// On the server a session that replaces a lost one has a mark of its own; the lost one's ended.
TEST_F(Sessioni, UnaNuovaSessioneDelServerHaUnContrassegnoNuovo)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    const QString prima = conn.ContrassegnoSessione(id);
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    altra.EseguiSql(id2, s("SELECT pg_terminate_backend(pid, 20000) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                           "AND datname = current_database()"));
    const QString dopo = conn.ContrassegnoSessione(id);
    EXPECT_NE(dopo, prima);
    EXPECT_TRUE(altra.SessioneFinita(id2, prima));
    EXPECT_FALSE(altra.SessioneFinita(id2, dopo));
    EXPECT_TRUE(conn.SessioneFinita(id, prima)) << "its own ended session";
    altra.ChiudiDatabase(id2);
}

} // namespace
