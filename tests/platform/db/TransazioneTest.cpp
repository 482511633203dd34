#include "DbFixture.h"

#include <QElapsedTimer>

using db::Transazione;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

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
    ad2.AggiornaRecord(h2);  // the lock is gone: the pending edit goes through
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
