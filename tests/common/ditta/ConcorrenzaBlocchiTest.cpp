/*
 * Two copies of the test program compete for the same few lock keys, and the totals they leave
 * show whether both ever held one together. The fixture test creates the counter tables, starts
 * the children on its own database and waits for them. A child adds one to a key's counter per
 * lock taken and finally records how many locks it took, so the two sums must agree. The database
 * variable also tells a process its role: unset, the child test skips; set, the parent test does.
 */
#include "AziendaProva.h"

#include "common/ComLock.h"
#include "platform/db/public/AccessoDati.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

using namespace ComLock;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_BLOCCHI_DB";
const char* const VarUtente = "PLIMOR_PROVA_BLOCCHI_UTENTE";
constexpr int Giri = 150;
constexpr int Chiavi = 3;

// The query must name its result column v, since that is the field read back.
vb::Variant valore(db::ConnessioneDb& c, const QString& idDb, const QString& sql)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(c, idDb, {}, sql, false, db::AccessoDati::Snapshot);
    const vb::Variant v = ad.LeggiCampo(h, QStringLiteral("v"));
    ad.ChiudiRecordset(h);
    return v;
}

// Run by the two child processes: take a lock on a few shared keys over and over, and while
// holding it do a read-modify-write that only the lock protects.
TEST(ConcorrenzaBlocchiFiglio, PrendeERilascia)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    db::ConnessioneDb connessione;
    const QString idDb = connessione.ApriDatabase(percorso);
    ConnessioneDitta::IdDb() = idDb;
    menu::MenuClientFinto menu;
    menu.ImpostaCodiceUtente(qEnvironmentVariable(VarUtente));
    ggMenuClient = &menu;
    int prese = 0;
    for (int giro = 0; giro < Giri; ++giro) {
        // Runs 1, 2, 3, 1 and so on, matching the NumReg rows the parent inserted.
        const std::int32_t chiave = giro % Chiavi + 1;
        QString handle, utente, gestione = QStringLiteral("A"), varie, stato;
        std::int16_t modo = ModoPrendi;
        const std::int16_t esito =
            BloccaRecord(QStringLiteral("0"), QStringLiteral("T"), 2024, chiave, modo, 0, handle,
                         QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, 0, stato);
        // Losing a key to the other process is a normal outcome: that round is neither retried nor
        // counted.
        ASSERT_TRUE(esito == BloccoPreso || esito == BloccoOccupato || esito == BloccoConteso) << esito;
        if (esito == BloccoPreso) {
            ++prese;
            // The sum is done here and not in SQL so that a broken lock shows: if both processes
            // read 7, both write 8 and one increment is lost.
            const long n =
                valore(connessione, idDb,
                       QStringLiteral("SELECT Valore AS v FROM ProvaContatori WHERE NumReg = %1").arg(chiave))
                    .toLong();
            connessione.EseguiSql(
                idDb, QStringLiteral("UPDATE ProvaContatori SET Valore = %1 WHERE NumReg = %2").arg(n + 1).arg(chiave));
        }
        // Released only after the UPDATE; any earlier and the other process could still read the
        // old value.
        SbloccaRecord(&handle, -1);
    }
    connessione.EseguiSql(idDb, QStringLiteral("INSERT INTO ProvaPrese (Utente, Prese) VALUES ('%1', %2)")
                                    .arg(qEnvironmentVariable(VarUtente))
                                    .arg(prese));
    // The global points at a local object, so it is cleared before that object goes away.
    ggMenuClient = nullptr;
    ConnessioneDitta::IdDb().clear();
    connessione.ChiudiDatabase(idDb);
}

class ConcorrenzaBlocchi : public AziendaProva {};

// Two programs taking and releasing LockGest rows on the same keys at once: a key is held by
// one of them at a time, and nothing is left behind.
TEST_F(ConcorrenzaBlocchi, DueProcessiNonTengonoMaiLaStessaChiave)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    esegui(QStringLiteral("CREATE TABLE ProvaContatori (NumReg INTEGER PRIMARY KEY, Valore INTEGER)"));
    esegui(QStringLiteral("CREATE TABLE ProvaPrese (Utente VARCHAR(10) PRIMARY KEY, Prese INTEGER)"));
    for (int k = 1; k <= Chiavi; ++k)
        esegui(QStringLiteral("INSERT INTO ProvaContatori (NumReg, Valore) VALUES (%1, 0)").arg(k));

    QList<QProcess*> figli;
    for (const char* utente : {"MARIO", "LUCIA"}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), percorso);
        env.insert(QString::fromLatin1(VarUtente), QString::fromLatin1(utente));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ConcorrenzaBlocchiFiglio.*")});
        figli << p;
    }
    // Both children are already running before the first wait; waiting inside the start loop would
    // run them in turn, with no contention.
    for (QProcess* p : figli) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    const long prese = valore(connessione, idDb, QStringLiteral("SELECT sum(Prese) AS v FROM ProvaPrese")).toLong();
    // One child can take at most 150 locks, so a larger sum needs both.
    EXPECT_GT(prese, Giri);  // both took locks
    EXPECT_EQ(valore(connessione, idDb, QStringLiteral("SELECT sum(Valore) AS v FROM ProvaContatori")).toLong(), prese);
    EXPECT_EQ(valore(connessione, idDb, QStringLiteral("SELECT count(*) AS v FROM LockGest")).toLong(), 0);
}

} // namespace
