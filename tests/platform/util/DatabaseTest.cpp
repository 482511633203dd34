/*
 * Exercises the SQL-literal, transaction, recordset and check helpers of UtilGenerali on a real
 * database that is built anew in a temporary folder for each test. Rows go in and are searched for
 * with literals made by the same FormattaSql, so a literal that stores one thing and looks for
 * another shows up as a wrong count. Transactions are opened through the utility object while the
 * inserts run on the connection, which works because the transaction level is static state shared
 * by both. That state outlives a test, so the fixture clears it before it closes the database.
 */
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

using util::UtilGenerali;

namespace {

class UtilDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        percorso = cartella.file(QStringLiteral("ditta.db"));
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        id = conn.ApriDatabase(percorso);
        conn.EseguiSql(id, QStringLiteral("CREATE TABLE Fornitori (Codice VARCHAR(6) PRIMARY KEY, Nome VARCHAR(30), "
                                          "DataReg DATE, Importo NUMERIC(19,4))"));
    }
    void TearDown() override
    {
        // A level left open by a failed test would carry over into the next one; it is rolled back
        // while its connection is still open.
        db::Transazione::Ripristina();
        conn.ChiudiDatabase(id);
    }

    void inserisci(const vb::Variant& codice, const vb::Variant& nome, const vb::Variant& data = QString(),
                   const vb::Variant& importo = QString())
    {
        // The multi-argument arg() fills the four places in one pass, so a "%1" inside a value is
        // not taken for a place. An omitted date is written as Null, since type 7 turns an empty
        // text into Null.
        conn.EseguiSql(id, QStringLiteral("INSERT INTO Fornitori (Codice, Nome, DataReg, Importo) VALUES (%1, %2, %3, %4)")
                               .arg(u.FormattaSql(codice, 8), u.FormattaSql(nome, 8), u.FormattaSql(data, 7),
                                    u.FormattaSql(importo, 6)));
    }
    // The condition is pasted as it is after WHERE, so its values must already be literals.
    long conta(const QString& dove = QStringLiteral("1=1"))
    {
        const QString h = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT Codice FROM Fornitori WHERE ") + dove,
                                           false, db::AccessoDati::Snapshot);
        const long n = ad.ContaRecord(h);
        ad.ChiudiRecordset(h);
        return n;
    }

    UtilGenerali u;
    testkit::CartellaTemp cartella;
    QString percorso;
    db::ConnessioneDb conn;
    db::AccessoDati ad;
    QString id;
};

} // namespace

TEST_F(UtilDatabaseTest, LetteraliSqlTrovanoCioCheScrivono)
{
    inserisci("F1", QStringLiteral("O'Brien & figli"), vb::Date(2019, 5, 7), QStringLiteral("1.234,5"));
    inserisci("F2", QStringLiteral("x'); DELETE FROM Fornitori; --"), vb::Date(2019, 5, 7, 10, 30, 0));
    EXPECT_EQ(conta(), 2);

    EXPECT_EQ(conta("Nome = " + u.FormattaSql(QStringLiteral("O'Brien & figli"), 8)), 1);
    EXPECT_EQ(conta("Nome = " + u.FormattaSql(QStringLiteral("x'); DELETE FROM Fornitori; --"), 8)), 1);
    // The amount was written as type 6 from the text "1.234,5" and is looked for as type 5 from a
    // double: both must give 1234.5.
    EXPECT_EQ(conta("Importo = " + u.FormattaSql(1234.5, 5)), 1);
    // A whole day, from midnight to 23:59:59, holds both the date and the date-time.
    EXPECT_EQ(conta("DataReg >= " + u.FormattaSql(vb::Date(2019, 5, 7), 7) + " AND DataReg <= "
                    + u.FormattaSql(vb::Date(2019, 5, 7, 23, 59, 59), 7)),
              2);
    // Only F1 matches: F2 carries the time 10:30:00, so it is not equal to the bare date.
    EXPECT_EQ(conta("DataReg = " + u.FormattaSql(QStringLiteral("07/05/2019"), 7)), 1);
    EXPECT_EQ(conta("Nome LIKE " + u.FormattaSql(QStringLiteral("O'B%"), 8)), 1);
}

TEST_F(UtilDatabaseTest, TransazioniAnnidate)
{
    u.AvviaTransazione(0, true);
    inserisci("A", "primo");
    u.AvviaTransazione(0, true);
    inserisci("B", "secondo");
    u.ConsolidaTransazione(0, true);  // inner level: nothing committed yet
    // The level goes 1, 2, back to 1 with the inner commit, then to 0, and the rollback takes
    // "primo" and "secondo" together.
    u.RipristinaTransazione(0, true);  // the whole transaction goes
    EXPECT_EQ(conta(), 0);
    EXPECT_EQ(db::Transazione::Livello(), 0);

    u.AvviaTransazione(0, true);
    inserisci("C", "terzo");
    u.ConsolidaTransazione(0, true);
    u.ConsolidaTransazione(0, true);  // no level open: nothing happens
    EXPECT_EQ(conta(), 1);
}

TEST_F(UtilDatabaseTest, CampiERecordDelRecordset)
{
    inserisci("F1", "uno");
    inserisci("F2", "due");
    const QString h = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT * FROM Fornitori"), false,
                                       db::AccessoDati::Dynaset);
    db::RecordsetModel* rs = ad.RecordsetDao(h);
    // The answer is the declared width, VARCHAR(6), not the stored "F1"; the next line finds Nome
    // by a name in another case.
    EXPECT_EQ(u.ValoreCampoRs(rs, "Codice"), 6);
    EXPECT_EQ(u.ValoreCampoRs(rs, "nome"), 30);
    EXPECT_EQ(u.NumeroRecord(rs), 2);
    ad.ChiudiRecordset(h);
    EXPECT_THROW(u.NumeroRecord(nullptr), vb::ErroreVb);
}

TEST_F(UtilDatabaseTest, RiparaDatabaseControllaSoltanto)
{
    EXPECT_EQ(u.RiparaDatabase(percorso), 0);

    const QString rovinato = cartella.file(QStringLiteral("rovinato.db"));
    QFile f(rovinato);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes hold no database header, so the check has to answer something other than 0.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_NE(u.RiparaDatabase(rovinato), 0);
    EXPECT_NE(u.RiparaDatabase(cartella.file(QStringLiteral("manca.db"))), 0);
}
