#include "DbFixture.h"

#include "platform/db/AnalisiSql.h"
#include "platform/db/RecordsetModel.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

TEST(SostituisciOrdinamentoTest, SoloLOrdinamentoDelComando)
{
    struct Caso {
        const char* sql;
        const char* ordine;
        const char* atteso;
    };
    const Caso casi[] = {
        {"SELECT a FROM t", "a DESC", "SELECT a FROM t ORDER BY a DESC"},
        {"SELECT a FROM t ORDER BY b, c", "a", "SELECT a FROM t ORDER BY a"},
        {"SELECT a FROM t ORDER BY b;", "a", "SELECT a FROM t ORDER BY a;"},
        {"SELECT a FROM t;", "a", "SELECT a FROM t ORDER BY a;"},
        {"SELECT a FROM t ORDER BY b LIMIT 5", "a", "SELECT a FROM t ORDER BY a LIMIT 5"},
        {"SELECT a FROM t WHERE x IN (SELECT y FROM u ORDER BY y) ORDER BY b", "a",
         "SELECT a FROM t WHERE x IN (SELECT y FROM u ORDER BY y) ORDER BY a"},
        {"SELECT a FROM t WHERE n = 'order by x'", "a", "SELECT a FROM t WHERE n = 'order by x' ORDER BY a"},
        {"SELECT a FROM t ORDER BY b", "", "SELECT a FROM t"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db::SostituisciOrdinamento(QString::fromUtf8(c.sql), QString::fromUtf8(c.ordine)), QString::fromUtf8(c.atteso)) << c.sql;
}

class CercaTestoTest : public DbFixture {};

TEST_F(CercaTestoTest, TestoDataNumeroNeiDueVersi)
{
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataRic) VALUES (2024, 1, 'Alfa', 10.5, '2024-03-15 10:20:30')");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataRic) VALUES (2024, 2, 'Beta', 20, '2024-03-16')");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataRic) VALUES (2024, 3, 'alfabeto', 10.5, NULL)");
    const QString h = apri("SELECT * FROM Fatture ORDER BY Numero", db::AccessoDati::Snapshot);
    struct Caso {
        const char* campo;
        const char* testo;
        long da;
        bool avanti;
        long atteso;
    };
    const Caso casi[] = {
        {"Fornitore", "ALFA", 0, true, 1},  {"Fornitore", "alfa", 1, true, 3}, {"Fornitore", "alfa", 3, false, 1},
        {"Fornitore", "gamma", 0, true, 0}, {"DataRic", "15/03/2024", 0, true, 1}, {"DataRic", "16/03/2024", 3, false, 2},
        {"Importo", "10,5", 1, true, 3},    {"Importo", "20", 0, true, 2},       {"Importo", "x", 0, true, 0},
    };
    // The same answers from a list read on demand, found by one statement over its keys.
    const QString elenco = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT * FROM Fatture ORDER BY Numero"));
    for (const QString& handle : {h, elenco}) {
        ad.VaiAPosizione(handle, 2);
        for (const Caso& c : casi)
            EXPECT_EQ(ad.CercaTesto(handle, QString::fromUtf8(c.campo), QString::fromUtf8(c.testo), c.da, c.avanti), c.atteso)
                << c.campo << " " << c.testo;
        EXPECT_EQ(ad.PosizioneRecord(handle), 2) << "the current row does not move";
    }
    EXPECT_EQ(ad.RigheLette(elenco), 0) << "the search reads no row";
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2025, 1, '50%_off')");
    const QString altro = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT * FROM Fatture ORDER BY Anno, Numero"));
    EXPECT_EQ(ad.CercaTesto(altro, QStringLiteral("Fornitore"), QStringLiteral("%_"), 0, true), 4) << "% and _ are text";
}

class RecordsetElencoTest : public DbFixture {
protected:
    void SetUp() override
    {
        // The server reads a list whole and sorts Null last: rows on demand are SQLite's.
        if (testkit::SuPostgres())
            GTEST_SKIP() << "righe su richiesta solo su SQLite";
        DbFixture::SetUp();
        sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, Note) VALUES (2024, 1, 'B', 10, 'x order by y')");
        sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo) VALUES (2024, 2, NULL, 20)");
        sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo) VALUES (2023, 7, 'A', 20)");
        sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo) VALUES (2023, 8, 'B', 5)");
    }
    // Every row's values, in order.
    QStringList righe(const QString& h)
    {
        QStringList r;
        const long n = ad.ContaRecord(h);
        for (long p = 1; p <= n; ++p) {
            ad.VaiAPosizione(h, p);
            QStringList v;
            for (const char* c : {"Anno", "Numero", "Fornitore"}) {
                const vb::Variant x = ad.ValoreCampo(h, QString::fromLatin1(c));
                v << (x.IsNull() ? QStringLiteral("-") : x.toString());
            }
            r << v.join(',');
        }
        return r;
    }
};

// The same rows in the same order as a plain snapshot of the statement.
TEST_F(RecordsetElencoTest, StesseRigheDelloSnapshot)
{
    const char* istruzioni[] = {
        "SELECT * FROM Fatture",
        "SELECT Anno, Numero, Fornitore FROM Fatture WHERE Importo >= 10",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Fornitore",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Importo DESC",
        "SELECT Anno, Numero, Fornitore, Fornitore || '-' || Anno AS Codice FROM Fatture ORDER BY Codice",
        "SELECT Anno, Numero, Fornitore FROM Fatture WHERE Note = 'x order by y' OR 1=1 ORDER BY Numero",
        "SELECT DISTINCT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno",
    };
    for (const char* s : istruzioni) {
        const QString h1 = ad.ApriRecordsetElenco(conn, id, {}, QString::fromUtf8(s));
        // The list appends the key to the order, so ties keep a fixed order.
        const QString testo = QString::fromUtf8(s);
        const QString ordine = db::OrdinamentoDi(testo);
        const QString conChiave = testo.contains(QStringLiteral("DISTINCT"))
                                      ? testo
                                      : db::SostituisciOrdinamento(testo, (ordine.isEmpty() ? QString() : ordine + QStringLiteral(", ")) + QStringLiteral("Anno, Numero"));
        const QStringList attese = righe(ad.ApriRecordset(conn, id, {}, conChiave, false, db::AccessoDati::Snapshot));
        EXPECT_EQ(righe(h1), attese) << s;
    }
}

TEST_F(RecordsetElencoTest, LetturaABlocchiSuVentimilaRighe)
{
    sql("DELETE FROM Fatture");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 20000) SELECT 2024, i, 'F' || i FROM n");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT Numero, Fornitore FROM Fatture ORDER BY Numero"));
    EXPECT_EQ(ad.ContaRecord(h), 20000);
    EXPECT_EQ(ad.RigheLette(h), 0);
    for (long p : {1L, 10000L, 20000L}) {
        ad.VaiAPosizione(h, p);
        EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Numero")).toLong(), p);
    }
    EXPECT_LE(ad.RigheLette(h), 3 * 200);

    // While the list is open another connection commits.
    {
        QSqlDatabase altra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("altra"));
        altra.setDatabaseName(percorso);
        ASSERT_TRUE(altra.open());
        QSqlQuery q(altra);
        EXPECT_TRUE(q.exec(QStringLiteral("DELETE FROM Fatture WHERE Numero = 15000"))) << q.lastError().text().toStdString();
        q.finish();
        altra.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("altra"));
    ad.VaiAPosizione(h, 15000);
    EXPECT_TRUE(ad.ValoreCampo(h, QStringLiteral("Fornitore")).IsNull()) << "a row deleted since the open";
    EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Numero")).IsNull(), true);
    ad.VaiAPosizione(h, 15001);
    EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Fornitore")).toString(), QStringLiteral("F15001"));
    EXPECT_EQ(numeroErrore([&] { ad.ModificaRecord(h); }), 3027);
    ad.RieseguiQuery(h);
    EXPECT_EQ(ad.ContaRecord(h), 19999);
}

TEST_F(RecordsetElencoTest, UnBloccoCheNonSiLeggeEUnSoloErrore)
{
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 1000) SELECT 2025, i, 'F' || i FROM n");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno, Numero"));
    db::RecordsetModel* modello = ad.RecordsetDao(h);
    int errori = 0;
    QObject::connect(modello, &db::RecordsetModel::ErroreDati, [&](long, const QString&) { ++errori; });
    sql("ALTER TABLE Fatture RENAME TO FattureVecchie");
    for (int volta = 0; volta < 2; ++volta)
        for (int r = 500; r < 520; ++r)
            EXPECT_FALSE(modello->data(modello->index(r, 2)).isValid());
    EXPECT_EQ(errori, 1);
}
