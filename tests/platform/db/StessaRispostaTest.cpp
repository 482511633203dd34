// What SQLite and PostgreSQL (an Italian server: ICU, it-IT) must answer alike through the
// layer: amounts as written, lengths in characters, the order of a list, case-blind matches and
// codes that differ only in case.
#include "DbFixture.h"

#include "platform/db/AnalisiSql.h"
#include "platform/db/RecordsetModel.h"
#include "platform/vb/Currency.h"

#include <sqlite3.h>

namespace {

class StessaRispostaTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Declared as the company schema declares codes and names.
        sql("CREATE TABLE Soggetti (Codice VARCHAR(20) COLLATE PLIMOR_NOCASE NOT NULL, "
            "Piva VARCHAR(28) COLLATE PLIMOR_NOCASE, Nome VARCHAR(80), NumDoc VARCHAR(20), DataRic TIMESTAMP, "
            "PRIMARY KEY (Codice))");
        sql("CREATE INDEX IX_Soggetti_Piva ON Soggetti (Piva)");
    }

    void soggetto(const char* codice, const char* piva, const char* nome, const char* numDoc, const char* dataRic)
    {
        const auto lit = [](const char* t) {
            return t ? u'\'' + QString::fromUtf8(t).replace(u'\'', QStringLiteral("''")) + u'\'' : QStringLiteral("NULL");
        };
        conn.EseguiSql(id, QStringLiteral("INSERT INTO Soggetti (Codice, Piva, Nome, NumDoc, DataRic) VALUES (%1, %2, %3, %4, %5)")
                               .arg(lit(codice), lit(piva), lit(nome), lit(numDoc), lit(dataRic)));
    }

    // The codes of the rows of a statement, in the order read.
    QStringList codici(const QString& select, bool elenco)
    {
        const QString h = elenco ? ad.ApriRecordsetElenco(conn, id, {}, select)
                                 : ad.ApriRecordset(conn, id, {}, select, false, db::AccessoDati::Snapshot);
        QStringList r;
        for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            r << ad.ValoreCampo(h, QStringLiteral("Codice")).toString();
        if (elenco) {
            // Backward from the last row too: the same order.
            QStringList indietro;
            db::RecordsetModel* rs = ad.RecordsetDao(h);
            for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious())
                indietro.prepend(ad.ValoreCampo(h, QStringLiteral("Codice")).toString());
            EXPECT_EQ(indietro, r) << select.toStdString();
        }
        ad.ChiudiRecordset(h);
        return r;
    }
};

vb::Currency importo(const char* testo) { return *vb::Currency::parseXml(QString::fromLatin1(testo)); }
// An amount as its exact decimal text, so that a failure shows the digits.
std::string cifre(const vb::Variant& v) { return v.toCurrency().toXml(4).toStdString(); }

// Every amount a Currency holds comes back as written, through a new row and a change of one,
// and SQL still sums them exactly.
TEST_F(StessaRispostaTest, ImportiTornanoComeScritti)
{
    const char* importi[] = {
        "0.0001", "-0.0001", "1.1000", "0.3000", "123456789.1234", "225179981368.5249",
        "549755813887.9999",  // the largest a double tells from its neighbours
        "549755813888.0001", "999999999999.9997", "999999999999.9999", "-999999999999.9999",
        "12345678901234.5678", "922337203685477.5807", "-922337203685477.5808", "1000000000000.0000",
    };
    const QString h = apri("SELECT * FROM Fatture WHERE 1 = 0");
    int numero = 0;
    for (const char* i : importi) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), vb::Variant(std::int16_t(2024)));
        ad.ScriviCampo(h, QStringLiteral("Numero"), vb::Variant(++numero));
        ad.ScriviCampo(h, QStringLiteral("Importo"), vb::Variant(importo(i)));
        ad.AggiornaRecord(h);
    }
    ad.ChiudiRecordset(h);
    const QString letti = apri("SELECT Numero, Importo FROM Fatture ORDER BY Numero", db::AccessoDati::Snapshot);
    for (const char* i : importi) {
        ASSERT_FALSE(ad.FineRecordset(letti));
        EXPECT_EQ(cifre(ad.ValoreCampo(letti, QStringLiteral("Importo"))), i);
        ad.RecordSuccessivo(letti);
    }
    ad.ChiudiRecordset(letti);

    // Changed in place, to an amount of each kind.
    const QString m = apri("SELECT * FROM Fatture WHERE Numero = 1");
    ad.ModificaRecord(m);
    ad.ScriviCampo(m, QStringLiteral("Importo"), vb::Variant(importo("999999999999.9997")));
    ad.AggiornaRecord(m);
    ad.ChiudiRecordset(m);
    EXPECT_EQ(cifre(valore("SELECT Importo AS v FROM Fatture WHERE Numero = 1")), "999999999999.9997");

    // Amounts kept as doubles still sum exactly in SQL.
    EXPECT_EQ(cifre(valore("SELECT sum(Importo) AS v FROM Fatture WHERE Numero IN (2, 3, 4)")), "1.3999");
    EXPECT_EQ(conta("Fatture"), long(std::size(importi)));
}

// A text's length is counted in characters, as both engines count them, and the message says so.
TEST_F(StessaRispostaTest, LunghezzeInCaratteri)
{
    struct Caso {
        const char* testo;
        long errore;
        const char* messaggio;
    };
    const Caso casi[] = {
        {"Caffè 😀😀😀", 0, nullptr},       // 9 characters, 12 UTF-16 units
        {"Caffè 😀😀😀😀", 0, nullptr},     // 10
        {"Caffè 😀😀😀😀😀", 3163, "(11 caratteri, al massimo 10)"},
    };
    int numero = 0;
    for (const Caso& c : casi) {
        const QString testo = QString::fromUtf8(c.testo);
        const QString h = apri("SELECT * FROM Fatture WHERE 1 = 0");
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), vb::Variant(std::int16_t(2024)));
        ad.ScriviCampo(h, QStringLiteral("Numero"), vb::Variant(++numero));
        try {
            ad.ScriviCampo(h, QStringLiteral("Fornitore"), vb::Variant(testo));
            ad.AggiornaRecord(h);
            EXPECT_EQ(c.errore, 0) << c.testo;
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), c.errore) << c.testo;
            EXPECT_TRUE(c.messaggio && e.descrizione().contains(QString::fromUtf8(c.messaggio)))
                << e.descrizione().toStdString();
        }
        ad.ChiudiRecordset(h);
        if (c.errore == 0) {
            EXPECT_EQ(valore(QStringLiteral("SELECT Fornitore AS v FROM Fatture WHERE Numero = %1").arg(numero).toUtf8().constData())
                          .toString(),
                      testo);
        }
    }
    EXPECT_EQ(conta("Fatture"), 2);
}

// Codes that differ only in case are one code, accented capitals included; case-blind matches,
// LIKE among them, find them alike; an accent still counts.
TEST_F(StessaRispostaTest, CodiciSenzaMaiuscole)
{
    soggetto("CAFFÈ", "ÉCOLE01", nullptr, nullptr, nullptr);
    EXPECT_EQ(numeroErrore([&] { soggetto("caffè", nullptr, nullptr, nullptr, nullptr); }),
              testkit::NumeroChiaveDuplicata());
    soggetto("CAFFE", "école01", nullptr, nullptr, nullptr);  // without the accent: another code
    soggetto("cafe_1", "ecole01", nullptr, nullptr, nullptr);
    soggetto("CAFE1", nullptr, nullptr, nullptr, nullptr);
    soggetto("CAFÈ2", nullptr, nullptr, nullptr, nullptr);
    struct Caso {
        const char* select;
        long righe;
    };
    const Caso casi[] = {
        {"SELECT count(*) AS v FROM Soggetti WHERE Piva = 'ÉCOLE01'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Piva = 'école01'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice = 'Caffè'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice IN ('caffe', 'CAFÈ2')", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice LIKE 'cafe%'", 2},  // CAFE1, cafe_1
        {"SELECT count(*) AS v FROM Soggetti WHERE Piva LIKE 'ÉCOLE%'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE lower(Piva) LIKE '%école%'", 2},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(valore(c.select).toLong(), c.righe) << c.select;
    // The code column sorts case-blind, signs before figures and letters, accents after their letter.
    EXPECT_EQ(codici(QStringLiteral("SELECT Codice FROM Soggetti ORDER BY Codice"), false),
              QStringList({QStringLiteral("cafe_1"), QStringLiteral("CAFE1"), QStringLiteral("CAFÈ2"),
                           QStringLiteral("CAFFE"), QStringLiteral("CAFFÈ")}));
}

// A list sorted by a column: Null below every value, text case-blind in Italian dictionary order,
// equal values by the key; the same on a plain read and on a list read on demand.
TEST_F(StessaRispostaTest, OrdiniDelleListe)
{
    soggetto("C1", "ÉCOLE01", "PERCHÈ SRL", "1/A", "2024-03-01 10:00:00");
    soggetto("C2", "école01", "perche srl", "1/a", nullptr);
    soggetto("C3", "IT001", "_Zero", "B", "2024-01-05 09:00:00");
    soggetto("C4", nullptr, "Àlfa", "a2", nullptr);
    soggetto("C5", "it002", "zeta", "_10", "2024-02-01");
    soggetto("C6", "IT003", "Perché", nullptr, "2024-02-01");
    struct Caso {
        QString ordine;
        const char* attesi;
    };
    const Caso casi[] = {
        {db::TermineOrdinamento(QStringLiteral("DataRic"), false, false) + QStringLiteral(", Codice"), "C2 C4 C3 C5 C6 C1"},
        {db::TermineOrdinamento(QStringLiteral("DataRic"), true, false) + QStringLiteral(", Codice"), "C1 C5 C6 C3 C2 C4"},
        {db::TermineOrdinamento(QStringLiteral("NumDoc"), false, true) + QStringLiteral(", Codice"), "C6 C5 C1 C2 C4 C3"},
        {db::TermineOrdinamento(QStringLiteral("NumDoc"), true, true) + QStringLiteral(", Codice"), "C3 C4 C1 C2 C5 C6"},
        {db::TermineOrdinamento(QStringLiteral("Nome"), false, true) + QStringLiteral(", Codice"), "C3 C4 C6 C2 C1 C5"},
        {db::TermineOrdinamento(QStringLiteral("Piva"), false, false) + QStringLiteral(", Codice DESC"), "C4 C2 C1 C3 C5 C6"},
    };
    for (const Caso& c : casi) {
        const QString select = QStringLiteral("SELECT Codice, Nome FROM Soggetti ORDER BY ") + c.ordine;
        const QStringList attesi = QString::fromLatin1(c.attesi).split(u' ');
        EXPECT_EQ(codici(select, false), attesi) << c.ordine.toStdString();
        EXPECT_EQ(codici(select, true), attesi) << c.ordine.toStdString();
    }
}

// A file of another program, whose codes SQLite's own NOCASE orders, is converted to the program's
// collation once when opened: every code is found again. One holding two codes the program takes
// for one is not opened.
TEST(FileDiAltriProgrammi, IndiciRicostruitiOppureFileRifiutato)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "a SQLite file";
    testkit::CartellaTemp cartella;
    const auto crea = [&](const char* nome, const QStringList& codici) {
        const QString percorso = cartella.file(QString::fromLatin1(nome));
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(percorso.toUtf8().constData(), &h), SQLITE_OK);
        QString testo = QStringLiteral("CREATE TABLE Codici (Codice VARCHAR(20) COLLATE NOCASE PRIMARY KEY, Valore INTEGER);");
        for (int i = 0; i < codici.size(); ++i)
            testo += QStringLiteral("INSERT INTO Codici VALUES ('%1', %2);").arg(codici[i]).arg(i);
        EXPECT_EQ(sqlite3_exec(h, testo.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
        return percorso;
    };
    const QStringList codici{QStringLiteral("A_1"), QStringLiteral("A1"), QStringLiteral("A-2"), QStringLiteral("a.3"),
                             QStringLiteral("Ä4"), QStringLiteral("B"), QStringLiteral("_c"), QStringLiteral("Z9"),
                             QStringLiteral("z_0"), QStringLiteral("Èb")};
    db::ConnessioneDb conn;
    db::AccessoDati ad;
    const QString id = conn.ApriDatabase(crea("altro.db", codici));
    for (int i = 0; i < codici.size(); ++i) {
        const QString h = ad.ApriRecordset(conn, id, {},
                                           QStringLiteral("SELECT Valore FROM Codici WHERE Codice = '%1'").arg(codici[i].toLower()),
                                           false, db::AccessoDati::Snapshot);
        EXPECT_FALSE(ad.NessunRecord(h)) << codici[i].toStdString();
        if (!ad.NessunRecord(h)) {
            EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Valore")).toInt(), i);
        }
        ad.ChiudiRecordset(h);
    }
    conn.ChiudiDatabase(id);

    const QString doppi = crea("doppi.db", {QStringLiteral("CAFFÈ"), QStringLiteral("caffè")});
    try {
        conn.ApriDatabase(doppi);
        ADD_FAILURE() << "opened";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3022);
        EXPECT_TRUE(e.descrizione().contains(QStringLiteral("differiscono solo per maiuscole e minuscole")))
            << e.descrizione().toStdString();
    }
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(doppi.toUtf8().constData(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT count(*) FROM Codici", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2) << "the file as it was";
    sqlite3_finalize(st);
    sqlite3_close(h);
}

} // namespace
