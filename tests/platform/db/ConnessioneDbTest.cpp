/*
 * Checks a connection from opening to closing: the ids it gives out, its settings, the statements
 * it runs, the table definitions it reports and the rows it hands to a grid model. Each test
 * starts from the fixture's fresh tables and works on its open id, so rows or columns a test adds
 * are not seen by the next. Refused actions are told by the number of the error they raise, which
 * numeroErrore turns into a value, with 0 for no error.
 */
#include "DbFixture.h"
#include "support/TestKit.h"

#include "platform/db/public/Database.h"
#include "platform/db/public/RecordsetModel.h"

using vb::Variant;

namespace {

using testkit::s;

class ConnessioneDbTest : public DbFixture {};

TEST_F(ConnessioneDbTest, OpeningGivesAnIdAndRefusesWhatIsNotADatabase)
{
    EXPECT_FALSE(id.isEmpty());
    // A file that exists but holds 4096 letters must be told apart from one that is missing: 3343
    // here, 3024 there.
    QFile testo(cartella.file(s("non-db.mdb")));
    ASSERT_TRUE(testo.open(QIODevice::WriteOnly));
    testo.write(QByteArray(4096, 'x'));
    testo.close();
    const struct {
        QString nome;
        long errore;
    } casi[] = {
        {cartella.file(s("manca.db")), 3024},
        {cartella.file(s("non-db.mdb")), 3343},
        // Server names go to PostgreSQL: no such service here.
        {s("ODBC;DSN=Ditta;UID=sa;PWD=x"), 3151},
        {s("DittaSql"), 3151},
        {s("Ditta.dsn"), 3151},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(numeroErrore([&] { conn.ApriDatabase(c.nome); }), c.errore);
    }
    EXPECT_FALSE(QFile::exists(cartella.file(s("manca.db"))));  // never created by a failed open
    // The same database opened twice gets two ids. Closing the second makes only that id unknown
    // (3420); the first stays for TearDown to close.
    const QString secondo = conn.ApriDatabase(percorso);
    EXPECT_NE(secondo, id);
    conn.ChiudiDatabase(secondo);
    EXPECT_EQ(numeroErrore([&] { conn.EseguiSql(secondo, s("DELETE FROM Righe")); }), 3420);
}

TEST_F(ConnessioneDbTest, SettingsAndTheSqlServerFlag)
{
    // This setting is asked for one database, with its id before the name; the one below has no
    // id. A setting not yet written reads as Empty and raises nothing.
    EXPECT_TRUE(conn.LeggiImpostazione(id + s(":DbTipoSql"), 12) == Variant(false));
    EXPECT_TRUE(conn.LeggiImpostazione(s("DbSqlPubPWD"), 12).IsEmpty());
    conn.ScriviImpostazione(s("DbSqlPubPWD"), 12, "segreta");
    EXPECT_EQ(conn.LeggiImpostazione(s("dbsqlpubpwd"), 12).toString(), s("segreta"));
}

TEST_F(ConnessioneDbTest, StatementsCountTheRowsTheyTouch)
{
    sql("INSERT INTO Righe (Descrizione) VALUES ('a'), ('b'), ('c')");
    // The handle is taken after the INSERT and still tells its 3 rows, then follows later
    // statements: 2 for 'b' and 'c', and 0 when nothing matches, not the previous 2.
    db::Database dao = conn.DatabaseDao(id);
    EXPECT_EQ(dao.RecordsAffected(), 3);
    sql("UPDATE Righe SET Descrizione = 'x' WHERE Descrizione <> 'a'");
    EXPECT_EQ(dao.RecordsAffected(), 2);
    sql("DELETE FROM Righe WHERE 1=0");
    EXPECT_EQ(dao.RecordsAffected(), 0);
    // The last case leaves out Numero, which the fixture declares NOT NULL.
    const struct {
        const char* sql;
        long errore;
    } casi[] = {
        {"DELETE FROM Righe; DROP TABLE Fatture", 3142},
        {"DELETE * FROM Righe", 3075},
        {"DELETE FROM Manca", 3078},
        {"UPDATE Righe SET Manca = 1", 3061},
        {"INSERT INTO Fatture (Anno) VALUES (2024)", 3314},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        // Caught here and not through numeroErrore, because the description is checked as well as
        // the number.
        try {
            sql(c.sql);
            ADD_FAILURE() << "nessun errore";
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), c.errore);
            // The engine's own words (English) go to the log, never into the description.
            for (const char* motore : {"syntax", "such", "exist", "constraint", "near", "column"})
                EXPECT_FALSE(e.descrizione().contains(s(motore), Qt::CaseInsensitive)) << e.descrizione().toStdString();
        }
    }
    EXPECT_EQ(conta("Righe"), 3);  // the first statement of the pair did not run
    EXPECT_EQ(numeroErrore([&] { conn.DatabaseDao(s("99")); }), 3420);
}

TEST_F(ConnessioneDbTest, TableDefinitionsAreFoundWithoutRegardToCase)
{
    db::Database dao = conn.DatabaseDao(id);
    EXPECT_TRUE(ugualiSenzaMaiuscole(dao.TableDefs(s("FATTURE")).Name(), s("Fatture")));
    EXPECT_TRUE(ugualiSenzaMaiuscole(dao.TableDefs(s("fatture")).Fields(s("fornitore")).Name(), s("Fornitore")));
    EXPECT_EQ(dao.TableDefs(s("Fatture")).Fields(s("Fornitore")).Size(), 10);
    EXPECT_EQ(numeroErrore([&] { dao.TableDefs(s("Manca")); }), 3265);
    EXPECT_EQ(numeroErrore([&] { dao.TableDefs(s("Fatture")).Fields(s("Manca")); }), 3265);
    // The column is added after the handle was taken, and the same handle must find it.
    sql("ALTER TABLE Fatture ADD COLUMN Omaggio VARCHAR(1)");
    EXPECT_EQ(dao.TableDefs(s("Fatture")).Fields(s("omaggio")).Type(), db::dbText);
    QStringList nomi;
    for (const db::TableDef& t : dao.TableDefs())
        nomi << t.Name();
    // The names come in alphabetical order and are the fixture's four tables alone, so a table
    // added to its SetUp changes this list.
    EXPECT_EQ(nomi.join(u',').toLower(), s("conti,fatture,pagamenti,righe"));
}

TEST_F(ConnessioneDbTest, TheRecordsetModelSharesRowsAndCurrentRowWithTheHandle)
{
    sql("INSERT INTO Righe (Descrizione, Importo) VALUES ('a', 1), ('b', 2)");
    const QString h = apri("SELECT Id, Descrizione, Importo * 2 AS Doppio FROM Righe ORDER BY Id");
    db::RecordsetModel* rs = ad.RecordsetDao(h);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->columnCount(), 3);
    EXPECT_TRUE(ugualiSenzaMaiuscole(rs->headerData(1, Qt::Horizontal).toString(), s("Descrizione")));
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    EXPECT_FALSE(rs->Bof() || rs->Eof());
    rs->MoveLast();
    EXPECT_EQ(ad.LeggiCampo(h, s("Descrizione")).toString(), s("b"));
    // AbsolutePosition counts from 0 and PosizioneRecord from 1, so 0 here is 1 there. With two
    // rows, position 2 is already out of range.
    rs->SetAbsolutePosition(0);
    EXPECT_EQ(ad.PosizioneRecord(h), 1);
    EXPECT_EQ(numeroErrore([&] { rs->SetAbsolutePosition(2); }), 3021);
    // Descrizione is a column of the table; Doppio is calculated and has nowhere to be written.
    EXPECT_TRUE(rs->flags(rs->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(rs->flags(rs->index(0, 2)) & Qt::ItemIsEditable);
    // An edit from the grid saves the row.
    EXPECT_TRUE(rs->setData(rs->index(1, 1), s("bb")));
    // Read back by a separate query, so the value is in the database and not just in the model.
    EXPECT_EQ(valore("SELECT Descrizione AS v FROM Righe WHERE Id = 2").toString(), s("bb"));
    long errore = 0;
    QObject::connect(rs, &db::RecordsetModel::ErroreDati, [&](long n, const QString&) { errore = n; });
    // Thirty characters do not fit VARCHAR(20): setData returns false, and the number arrives by
    // the signal, not as an exception.
    EXPECT_FALSE(rs->setData(rs->index(1, 1), QString(30, u'x')));
    EXPECT_EQ(errore, 3163);
    // Rows added through the handle appear in the model.
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Descrizione"), "c");
    ad.AggiornaRecord(h);
    EXPECT_EQ(rs->rowCount(), 3);
    EXPECT_EQ(rs->data(rs->index(2, 1)).toString(), s("c"));
    ad.ChiudiRecordset(h);
    // The model is still asked after its handle is closed, so it must outlive that call and answer
    // with no rows.
    EXPECT_EQ(rs->rowCount(), 0);
    testkit::eseguiEventi();
}

} // namespace
