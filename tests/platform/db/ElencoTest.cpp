#include "DbFixture.h"

#include "platform/db/AnalisiSql.h"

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
    ad.VaiAPosizione(h, 2);
    for (const Caso& c : casi)
        EXPECT_EQ(ad.CercaTesto(h, QString::fromUtf8(c.campo), QString::fromUtf8(c.testo), c.da, c.avanti), c.atteso)
            << c.campo << " " << c.testo;
    EXPECT_EQ(ad.PosizioneRecord(h), 2) << "the current row does not move";
}
