#include "DbFixture.h"
#include "support/AltroProcesso.h"
#include "support/TestKit.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/ScrittureProprie.h"
#include "platform/vb/AvvioProcesso.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <sqlite3.h>

using db::Transazione;

namespace {

using testkit::s;

class TransazioneTest : public DbFixture {
protected:
    void aggiungiRiga(const char* descrizione)
    {
        const QString h = apri("SELECT * FROM Righe WHERE 1=0");
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Descrizione"), descrizione);
        ad.AggiornaRecord(h);
        ad.ChiudiRecordset(h);
    }
};

TEST_F(TransazioneTest, NestedLevelsCommitWithTheOutermost)
{
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('esterna')");
    Transazione::Avvia();
    aggiungiRiga("interna");
    EXPECT_EQ(Transazione::Livello(), 2);
    Transazione::Consolida();
    EXPECT_EQ(Transazione::Livello(), 1);
    Transazione::Consolida();
    EXPECT_EQ(Transazione::Livello(), 0);
    // Nothing open: both are no-ops.
    Transazione::Consolida();
    Transazione::Ripristina();
    EXPECT_EQ(conta("Righe"), 2);
}

// Inside a write transaction the layer reads the schema once; a change made by this
// connection in it is still seen by the next recordset.
TEST_F(TransazioneTest, UnaTabellaCambiataNellaTransazioneSiVedeSubito)
{
    Transazione::Avvia();
    aggiungiRiga("prima");
    const QString prima = apri("SELECT * FROM Pagamenti");
    EXPECT_EQ(numeroErrore([&] { ad.LeggiCampo(prima, s("Note")); }), 3265);
    ad.ChiudiRecordset(prima);
    sql("ALTER TABLE Pagamenti ADD COLUMN Note VARCHAR(5)");
    sql("INSERT INTO Pagamenti (CodPag, Note) VALUES ('P1', 'n')");
    const QString dopo = apri("SELECT * FROM Pagamenti");
    EXPECT_EQ(ad.LeggiCampo(dopo, s("Note")).toString(), s("n"));
    ad.ChiudiRecordset(dopo);
    Transazione::Consolida();
}

TEST_F(TransazioneTest, RollbackAfterNestedLevelsLeavesNothingOfEither)
{
    Transazione::Avvia();
    aggiungiRiga("esterna");
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('interna')");
    Transazione::Consolida();  // the inner level closes; the outer one decides
    Transazione::Avvia();
    Transazione::Avvia();
    aggiungiRiga("terza");
    Transazione::Ripristina();
    EXPECT_EQ(Transazione::Livello(), 0);
    EXPECT_EQ(conta("Righe"), 0);
    Transazione::Consolida();  // nothing left to commit
    EXPECT_EQ(conta("Righe"), 0);
}

TEST_F(TransazioneTest, StatementsAndRecordsetEditsRollBackTogether)
{
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2024, 1, 'ROSSI')");
    const QString h = apri("SELECT * FROM Fatture");
    Transazione::Avvia();
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Fornitore"), "VERDI");
    ad.AggiornaRecord(h);
    sql("DELETE FROM Righe");
    sql("INSERT INTO Righe (Descrizione) VALUES ('nuova')");
    // Reads inside the transaction see its own writes.
    EXPECT_EQ(valore("SELECT Fornitore AS v FROM Fatture").toString(), s("VERDI"));
    Transazione::Ripristina();
    EXPECT_EQ(valore("SELECT Fornitore AS v FROM Fatture").toString(), s("ROSSI"));
    EXPECT_EQ(conta("Righe"), 0);
}

TEST_F(TransazioneTest, AFailedInsertKeepsTheTransactionForARetry)
{
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 1)");
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Anno"), 2024);
    ad.ScriviCampo(h, s("Numero"), 1);
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), testkit::NumeroChiaveDuplicata());
    ad.ScriviCampo(h, s("Numero"), 2);
    ad.AggiornaRecord(h);
    Transazione::Consolida();
    EXPECT_EQ(conta("Fatture"), 2);
    EXPECT_EQ(conta("Righe"), 1);
}

TEST_F(TransazioneTest, FailedStatementsLeaveTheTransactionUsable)
{
    // The server aborts a whole transaction on any error unless the statement had a savepoint.
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 1)");
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    const struct {
        const char* sql;
        long errore;
    } casi[] = {
        {"INSERT INTO Fatture (Anno, Numero) VALUES (2024, 1)", testkit::NumeroChiaveDuplicata()},
        {"INSERT INTO Fatture (Anno) VALUES (2024)", 3314},
        {"UPDATE Righe SET Manca = 1", 3061},
        {"DELETE FROM Manca", 3078},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(numeroErrore([&] { sql(c.sql); }), c.errore);
    }
    EXPECT_EQ(numeroErrore([&] { apri("SELECT Manca FROM Righe"); }), 3061);
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 2)");
    Transazione::Consolida();
    EXPECT_EQ(conta("Fatture"), 2);
    EXPECT_EQ(conta("Righe"), 1);
}

TEST_F(TransazioneTest, ASecondConnectionWaitsThenGets3260AndNothingIsCorrupted)
{
    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);

    // The second connection writes first, outside any transaction of this workspace.
    altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('altra')"));
    Transazione::Avvia();
    sql("UPDATE Righe SET Importo = 1 WHERE Id = 1");
    sql("INSERT INTO Righe (Descrizione) VALUES ('mia')");
    // The file locks itself whole, the server the rows written: the row both write waits on either.
    QElapsedTimer attesa;
    attesa.start();
    EXPECT_EQ(numeroErrore([&] { altra.EseguiSql(id2, s("UPDATE Righe SET Descrizione = 'bloccata' WHERE Id = 1")); }),
              3260);
    EXPECT_GE(attesa.elapsed(), 150);  // it waited before giving up
    db::AccessoDati ad2;
    const QString h2 = ad2.ApriRecordset(altra, id2, {}, s("SELECT * FROM Righe WHERE Id = 1"), false, 2);
    ad2.ModificaRecord(h2);
    ad2.ScriviCampo(h2, s("Descrizione"), "cambiata");
    EXPECT_EQ(numeroErrore([&] { ad2.AggiornaRecord(h2); }), 3260);
    Transazione::Consolida();
    // The lock is gone, and with it the row as read: the commit changed it.
    EXPECT_EQ(numeroErrore([&] { ad2.AggiornaRecord(h2); }), 3197);
    ad2.RieseguiQuery(h2);  // read again, the edit goes through
    ad2.ModificaRecord(h2);
    ad2.ScriviCampo(h2, s("Descrizione"), "cambiata");
    ad2.AggiornaRecord(h2);
    altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('dopo')"));
    altra.ChiudiDatabase(id2);
    EXPECT_EQ(conta("Righe"), 3);
    const QString h = apri("SELECT Descrizione, Importo FROM Righe ORDER BY Id", db::AccessoDati::Snapshot);
    QStringList righe;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        righe << ad.LeggiCampo(h, s("Descrizione")).toString() + u'=' + ad.LeggiCampo(h, s("Importo")).toString();
    EXPECT_EQ(righe, (QStringList{s("cambiata=1"), s("mia=0"), s("dopo=0")}));
    if (!testkit::SuPostgres()) {
        EXPECT_EQ(valore("SELECT integrity_check AS v FROM pragma_integrity_check()").toString(), s("ok"));
    }
}

// A write that waited past the lock wait: on a file for the whole file, which another program (a
// connection of its own) is writing, told as such; on the server for a row another station is
// writing. The busy file is known by what its error carries, whatever words a level adds to it or
// under whichever source it is raised again.
TEST_F(TransazioneTest, IlFileOccupatoSiRiconosceAncheConAltreParole)
{
    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    Transazione::Avvia();
    sql("UPDATE Righe SET Importo = 1 WHERE Id = 1");
    std::optional<vb::ErroreVb> attesa;
    try {
        altra.EseguiSql(id2, s("UPDATE Righe SET Descrizione = 'bloccata' WHERE Id = 1"));
    } catch (const vb::ErroreVb& e) {
        attesa = e;
    }
    Transazione::Ripristina();
    altra.ChiudiDatabase(id2);
    ASSERT_TRUE(attesa);
    ASSERT_EQ(attesa->numero(), db::errore::Bloccato);
    const bool file = !testkit::SuPostgres();
    for (const vb::ErroreVb& e : {*attesa, attesa->conDescrizione(attesa->descrizione() + s(" Riprovare più tardi.")),
                                  attesa->conSorgente(s("AltraRoutine"))})
        EXPECT_EQ(db::errore::FileOccupato(e), file) << e.descrizione().toStdString();
}

// A statement with the short wait (AttesaBreve) or none (SenzaAttesa), outside a transaction, meets
// the lock of another program's long write (the file's write lock, held by SQLite's plain library as
// its shell holds it; the row, held by a psql session on the server): 3260 after its wait, however
// long its connection's lock wait, which is as it was afterwards; once the other program has ended,
// the statement runs.
TEST_F(TransazioneTest, AttesaBreveNonAspettaIlBloccoDiUnAltroProgramma)
{
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    db::ConnessioneDb::ImpostaAttesaBlocco(120000);
    db::ConnessioneDb lenta;
    const QString id2 = lenta.ApriDatabase(percorso);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    sqlite3* file = nullptr;
    QProcess psql;
    if (testkit::SuPostgres()) {
        testkit::ServerPostgres* pg = server ? server : testkit::ServerDiProva();
        ASSERT_NE(pg, nullptr);
        ASSERT_EQ(pg->transazioneAperta(psql, percorso.section(s("DATABASE="), 1).section(u';', 0, 0),
                                        "UPDATE Righe SET Importo = 1 WHERE Id = 1;"),
                  QString());
    } else {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(percorso).constData(), &file, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const QString aggiorna = s("UPDATE Righe SET Descrizione = 'senza attesa' WHERE Id = 1");
    QElapsedTimer attesa;
    attesa.start();
    EXPECT_EQ(numeroErrore([&] { lenta.EseguiSql(id2, aggiorna, db::ConnessioneDb::AttesaBreve); }), 3260);
    EXPECT_EQ(numeroErrore([&] { lenta.EseguiSql(id2, aggiorna, db::ConnessioneDb::SenzaAttesa); }), 3260);
    // One that waited would come back only at the end of its two minutes.
    EXPECT_LT(attesa.elapsed(), 60000);
    if (file) {
        sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(file);
    } else {
        psql.write("ROLLBACK;\n");
        psql.closeWriteChannel();
        EXPECT_TRUE(psql.waitForFinished(60000));
    }
    {
        db::AccessoDati ad2;
        const QString h2 = ad2.ApriRecordset(lenta, id2, {},
                                             testkit::SuPostgres() ? s("SELECT current_setting('lock_timeout') AS v")
                                                                   : s("SELECT timeout AS v FROM pragma_busy_timeout"),
                                             false, db::AccessoDati::Snapshot);
        EXPECT_EQ(ad2.ValoreCampo(h2, s("v")).toString(), testkit::SuPostgres() ? s("2min") : s("120000"));
        ad2.ChiudiRecordset(h2);
    }
    for (const int opzione : {db::ConnessioneDb::AttesaBreve, db::ConnessioneDb::SenzaAttesa}) {
        lenta.EseguiSql(id2, aggiorna, opzione);
        EXPECT_EQ(lenta.DatabaseDao(id2).RecordsAffected(), 1);
    }
    lenta.ChiudiDatabase(id2);
}

TEST_F(TransazioneTest, ClosingADatabaseRollsBackItsOpenWrites)
{
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    Transazione::Avvia();
    altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('persa')"));
    altra.ChiudiDatabase(id2);
    Transazione::Consolida();
    EXPECT_EQ(conta("Righe"), 0);
}

// The rows this process writes through recordsets are told to who listens to their table once the
// outermost commit makes them last, with the database's id, the row's key and what was written:
// never a rolled-back write, nor one lost with its database's close, nor a statement's.
TEST_F(TransazioneTest, OwnRowWritesAreToldOnceCommitted)
{
    sql("INSERT INTO Fatture (Anno, Numero, Stato) VALUES (2024, 1, 'N')");
    QStringList detti;
    const auto ascolto = db::AscoltaScrittureProprie(s("FATTURE"), [&](const db::RigaScritta& r) {
        QStringList chiave;
        for (int i = 0; i < r.chiave.size(); ++i)
            chiave << r.colonneChiave.value(i).toLower() + u'=' + r.chiave[i].toString();
        QStringList valori;
        for (int i = 0; i < r.valori.size(); ++i)
            valori << r.colonne.value(i).toLower() + u'=' + r.valori[i].toString();
        detti << (r.idDb == id ? s("questa ") : s("altra ")) + r.tabella.toLower() + u' ' + chiave.join(u',') + u' '
                     + valori.join(u',');
    });
    const auto scrivi = [&](db::ConnessioneDb& c, const QString& idDb, const char* stato) {
        db::AccessoDati a;
        QString h;
        db::ChiusuraRecordset chiudi{a, h};
        h = a.ApriRecordset(c, idDb, {}, s("SELECT * FROM Fatture WHERE Anno = 2024 AND Numero = 1"));
        a.ModificaRecord(h);
        a.ScriviCampo(h, s("Stato"), s(stato));
        a.AggiornaRecord(h);
    };
    const QString detto = s("questa fatture anno=2024,numero=1 stato=");

    scrivi(conn, id, "A");  // a transaction of its own
    EXPECT_EQ(detti, QStringList{detto + u'A'});

    detti.clear();
    Transazione::Avvia();
    Transazione::Avvia();
    scrivi(conn, id, "B");
    sql("UPDATE Fatture SET Note = 'x'");
    Transazione::Consolida();
    EXPECT_EQ(detti, QStringList()) << "told before the outermost commit";
    Transazione::Consolida();
    EXPECT_EQ(detti, QStringList{detto + u'B'});

    detti.clear();
    Transazione::Avvia();
    scrivi(conn, id, "C");
    Transazione::Ripristina();
    sql("UPDATE Fatture SET Stato = 'D'");
    EXPECT_EQ(detti, QStringList());

    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    scrivi(altra, id2, "E");
    Transazione::Avvia();
    scrivi(altra, id2, "F");
    altra.ChiudiDatabase(id2);
    Transazione::Consolida();
    EXPECT_EQ(detti, QStringList{s("altra fatture anno=2024,numero=1 stato=E")});

    detti.clear();
    db::TogliAscoltoScritture(ascolto);
    scrivi(conn, id, "G");
    EXPECT_EQ(detti, QStringList());
    EXPECT_EQ(valore("SELECT Stato AS v FROM Fatture").toString(), s("G"));
}

} // namespace

TEST_F(TransazioneTest, ANamedLockHoldsTheFileForWritingUntilTheCommit)
{
    EXPECT_EQ(numeroErrore([&] { conn.BloccaRisorsa(id, s("PrimaNota")); }), 5);  // no transaction
    EXPECT_EQ(numeroErrore([&] { conn.BloccaRisorsa(s("nessuno"), s("PrimaNota")); }), 3420);
    if (testkit::SuPostgres())
        GTEST_SKIP() << "il server blocca il solo nome (ServerTest)";

    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);

    Transazione::Avvia();
    conn.BloccaRisorsa(id, s("LibriIva|2026|A|."));
    conn.BloccaRisorsa(id, s("LibriIva|2026|A|."));  // held already: nothing happens
    // Before any write of ours, another connection can no longer write.
    EXPECT_EQ(numeroErrore([&] { altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('b')")); }), 3260);
    Transazione::Consolida();
    altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('dopo')"));

    // The lock sees what was committed before it: a read after it counts the other's row.
    Transazione::Avvia();
    conn.BloccaRisorsa(id, s("PrimaNota"));
    EXPECT_EQ(conta("Righe"), 1);
    Transazione::Ripristina();
    altra.ChiudiDatabase(id2);
}

// A reader through another connection (another program's) sees nothing of a transaction before
// its commit and all of it after, whether it takes one page or outgrows the page cache and
// spills pages to the log before its commit or rollback.
TEST_F(TransazioneTest, AnotherReaderSeesEachCommitWholeAndNothingBefore)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "il log scritto a ogni commit e' quello del file";
    sqlite3* lettore = nullptr;
    ASSERT_EQ(sqlite3_open_v2(percorso.toUtf8().constData(), &lettore, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto letto = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(lettore, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(lettore);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(lettore);
        const QString v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return v;
    };
    auto stato = [&] { return letto("SELECT count(*) || '/' || coalesce(sum(length(Note)), 0) FROM Fatture"); };

    struct Caso {
        int righe;
        int lunghezza;  // of each Note
        bool consolida;
    };
    // One page; a few; some 3 MB, past the page cache.
    const Caso casi[] = {{1, 10, true}, {40, 200, true}, {1500, 2000, true}, {1500, 2000, false}, {2, 10, true}};
    int numero = 0, righe = 0;
    long long caratteri = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.righe);
        const QString prima = stato();
        Transazione::Avvia();
        conn.EseguiSql(id, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO Fatture (Anno, Numero, Note) "
                                          "SELECT 2024, %2 + i, replace(hex(zeroblob(%3)), '0', 'x') FROM n")
                               .arg(c.righe)
                               .arg(numero)
                               .arg(c.lunghezza / 2));
        // Read back inside the transaction: pages already handed to the log come back whole.
        EXPECT_EQ(conta("Fatture"), righe + c.righe);
        EXPECT_EQ(stato(), prima);
        if (c.consolida) {
            Transazione::Consolida();
            numero += c.righe;
            righe += c.righe;
            caratteri += qint64(c.righe) * (c.lunghezza / 2 * 2);
        } else {
            Transazione::Ripristina();
        }
        EXPECT_EQ(stato(), QStringLiteral("%1/%2").arg(righe).arg(caratteri));
    }
    EXPECT_EQ(letto("PRAGMA integrity_check"), QStringLiteral("ok"));
    sqlite3_close(lettore);
}

// A commit that the disk refuses (a file-size limit here, as a full disk refuses it) says so in
// words, and that nothing was saved; and nothing was. The child starts with the signal of the
// limit at its default and is set up only as the programs set theirs up: no test-only handling
// hides the signal that would end it. An earlier failure on the connection (an ATTACH that found
// no file) leaves its own system error behind, which is not this one's.
TEST_F(TransazioneTest, UnDiscoPienoAlCommitLoDiceENonSalvaNulla)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "a file's own writes";
    conn.ChiudiDatabase(id);  // the child opens the file on its own
    id.clear();
    const QString nota(4000, u'x');
    const QString mancante = cartella.file(s("manca/altro.db"));
    for (const bool dopoUnAttach : {false, true}) {
        SCOPED_TRACE(dopoUnAttach ? "after an ATTACH that found no file" : "as the program starts");
        const QString esito = testkit::inProcessoConLimiteFile(64 * 1024, [&]() -> QString {
            std::signal(SIGXFSZ, SIG_DFL);
            vb::PreparaProcesso();
            db::ConnessioneDb figlio;
            try {
                const QString idFiglio = figlio.ApriDatabase(percorso);
                if (dopoUnAttach) {
                    const long attach = numeroErrore(
                        [&] { figlio.EseguiSql(idFiglio, s("ATTACH DATABASE '%1' AS altro").arg(mancante)); });
                    if (attach != db::errore::FileNonTrovato)
                        return s("ATTACH: %1").arg(attach);
                }
                db::GuardiaTransazione guardia;
                guardia.Avvia();
                for (int n = 1; n <= 60; ++n)
                    figlio.EseguiSql(idFiglio,
                                     s("INSERT INTO Fatture (Anno, Numero, Note) VALUES (2026, %1, '%2')").arg(n).arg(nota));
                guardia.Consolida();
            } catch (const vb::ErroreVb& e) {
                return QString::number(e.numero()) + u'|' + e.descrizione() + u'|' + QString::number(Transazione::Livello());
            }
            return s("salvato");
        });
        EXPECT_EQ(esito, s("3026|Spazio su disco esaurito: il database non può crescere. Le modifiche non sono state "
                           "salvate.|0"));
    }
    id = conn.ApriDatabase(percorso);
    EXPECT_EQ(conta("Fatture"), 0);
    EXPECT_EQ(valore("SELECT integrity_check AS v FROM pragma_integrity_check()").toString(), s("ok"));
}
