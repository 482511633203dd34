// What SQLite and PostgreSQL (an Italian server: ICU, it-IT) must answer alike through the
// layer: amounts as written, lengths in characters, the order of a list, case-blind matches and
// codes that differ only in case.
#include "DbFixture.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/RecordsetModel.h"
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
// and SQL still sums them exactly. An SQLite file keeps an amount as a number, which SQL compares
// and orders, or refuses it: from 549.755.813.888 up the ones no double holds (16 figures and more).
TEST_F(StessaRispostaTest, ImportiTornanoComeScritti)
{
    struct Caso {
        const char* importo;
        bool rifiutatoDalFile;
    };
    const Caso importi[] = {
        {"0.0001", false}, {"-0.0001", false}, {"1.1000", false}, {"0.3000", false}, {"123456789.1234", false},
        {"225179981368.5249", false},
        {"549755813887.9999", false},  // the largest a double tells from its neighbours
        {"549755813888.0001", false}, {"999999999999.9997", true}, {"999999999999.9999", false}, {"-999999999999.9999", false},
        {"12345678901234.5678", true}, {"922337203685477.5807", true}, {"-922337203685477.5808", true},
        {"1000000000000.0000", false},
    };
    const bool file = !testkit::SuPostgres();
    const QString h = apri("SELECT * FROM Fatture WHERE 1 = 0");
    int numero = 0;
    QStringList scritti;
    for (const Caso& c : importi) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), vb::Variant(std::int16_t(2024)));
        ad.ScriviCampo(h, QStringLiteral("Numero"), vb::Variant(++numero));
        const long errore = numeroErrore([&] { ad.ScriviCampo(h, QStringLiteral("Importo"), vb::Variant(importo(c.importo))); });
        EXPECT_EQ(errore, file && c.rifiutatoDalFile ? 3349 : 0) << c.importo;
        if (errore)
            continue;
        ad.AggiornaRecord(h);
        scritti << QString::fromLatin1(c.importo);
    }
    ad.ChiudiRecordset(h);
    const QString letti = apri("SELECT Numero, Importo FROM Fatture ORDER BY Numero", db::AccessoDati::Snapshot);
    for (const QString& i : scritti) {
        ASSERT_FALSE(ad.FineRecordset(letti));
        EXPECT_EQ(cifre(ad.ValoreCampo(letti, QStringLiteral("Importo"))), i.toStdString());
        ad.RecordSuccessivo(letti);
    }
    ad.ChiudiRecordset(letti);

    // Changed in place: the file refuses the change and keeps the row as it was.
    const QString m = apri("SELECT * FROM Fatture WHERE Numero = 1");
    ad.ModificaRecord(m);
    try {
        ad.ScriviCampo(m, QStringLiteral("Importo"), vb::Variant(importo("999999999999.9997")));
        EXPECT_FALSE(file);
        ad.AggiornaRecord(m);
    } catch (const vb::ErroreVb& e) {
        EXPECT_TRUE(file);
        EXPECT_EQ(e.numero(), 3349);
        // The layer names no column to the user: who knows the field names it (DelCampo).
        EXPECT_EQ(e.descrizione(), QStringLiteral("Questo database non può conservare esattamente l'importo 999.999.999.999,9997: "
                                                  "da 549.755.813.888 in su conserva gli importi con al più 15 "
                                                  "cifre, decimali compresi."));
    }
    ad.ChiudiRecordset(m);
    EXPECT_EQ(cifre(valore("SELECT Importo AS v FROM Fatture WHERE Numero = 1")), file ? "0.0001" : "999999999999.9997");

    // Amounts kept as doubles still sum exactly in SQL.
    EXPECT_EQ(cifre(valore("SELECT sum(Importo) AS v FROM Fatture WHERE Numero IN (2, 3, 4)")), "1.3999");
    EXPECT_EQ(conta("Fatture"), long(scritti.size()));
}

// Amounts around 2^39 ten-thousandths and 2^39, and beyond: in SQL on either engine a sum is the
// total of the Currency values, to the last decimal, and <, BETWEEN, max, min and ORDER BY place
// every amount as its value.
TEST_F(StessaRispostaTest, ImportiNelSql)
{
    struct Caso {
        const char* importo;
        bool rifiutatoDalFile;
    };
    const Caso importi[] = {
        {"54975581.3888", false}, {"54975581.3889", false}, {"-54975581.3887", false}, {"549755813887.9999", false},
        {"549755813888.0001", false}, {"549755813888.0002", false}, {"549755813888.0003", true}, {"-549755813888.0003", true},
        {"549755813888.5000", false}, {"999999999999.9999", false}, {"1000000000000.0001", false},
        {"922337203685477.0000", false}, {"-922337203685477.5808", true}, {"0.0001", false},
    };
    const bool file = !testkit::SuPostgres();
    QList<QPair<int, vb::Currency>> scritti;  // number and amount of every row stored
    int numero = 0;
    for (const Caso& c : importi) {
        ++numero;
        const QString h = apri("SELECT * FROM Fatture WHERE 1 = 0");
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), vb::Variant(std::int16_t(2024)));
        ad.ScriviCampo(h, QStringLiteral("Numero"), vb::Variant(numero));
        const long errore = numeroErrore([&] {
            ad.ScriviCampo(h, QStringLiteral("Importo"), vb::Variant(importo(c.importo)));
            ad.AggiornaRecord(h);
        });
        ad.ChiudiRecordset(h);
        EXPECT_EQ(errore, file && c.rifiutatoDalFile ? 3349 : 0) << c.importo;
        if (!errore)
            scritti.append({numero, importo(c.importo)});
    }
    ASSERT_EQ(conta("Fatture"), long(scritti.size()));

    const auto lit = [](const char* i) { return importo(i).toXml(4); };
    const auto righe = [&](auto scelta) {
        QList<QPair<int, vb::Currency>> r;
        for (const auto& s : scritti)
            if (scelta(s.second))
                r.append(s);
        return r;
    };
    const auto somma = [](const QList<QPair<int, vb::Currency>>& r) {
        vb::Currency t;
        for (const auto& x : r)
            t = t + x.second;
        return t.toXml(4).toStdString();
    };
    const auto numeri = [](const QList<QPair<int, vb::Currency>>& r) {
        QStringList n;
        for (const auto& x : r)
            n << QString::number(x.first);
        return n.join(u' ').toStdString();
    };
    const vb::Currency soglia = importo("549755813888.0002"), da = importo("549755813887.9999"), a = importo("999999999999.9999");
    struct Domanda {
        QString sql;
        std::string atteso;
    };
    auto ordinati = scritti;
    std::stable_sort(ordinati.begin(), ordinati.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    const Domanda domande[] = {
        // Every row but the largest, whose total no Currency holds.
        {QStringLiteral("SELECT sum(Importo) AS v FROM Fatture WHERE Numero <> 12"), somma(righe([](vb::Currency v) {
             return v < importo("922337203685477");
         }))},
        {QStringLiteral("SELECT sum(Importo) AS v FROM Fatture WHERE Numero IN (4, 6)"),  // 1.099.511.627.776,0001
         somma(righe([](vb::Currency v) { return v == importo("549755813887.9999") || v == importo("549755813888.0002"); }))},
        {QStringLiteral("SELECT sum(Importo) AS v FROM Fatture WHERE Numero IN (5, 6)"),
         somma(righe([](vb::Currency v) { return v == importo("549755813888.0001") || v == importo("549755813888.0002"); }))},
        {QStringLiteral("SELECT count(*) AS v FROM Fatture WHERE Importo < ") + lit("549755813888.0002"),
         std::to_string(righe([&](vb::Currency v) { return v < soglia; }).size())},
        {QStringLiteral("SELECT count(*) AS v FROM Fatture WHERE Importo > ") + lit("549755813888.0002"),
         std::to_string(righe([&](vb::Currency v) { return soglia < v; }).size())},
        {QStringLiteral("SELECT count(*) AS v FROM Fatture WHERE Importo BETWEEN %1 AND %2").arg(lit("549755813887.9999"),
                                                                                               lit("999999999999.9999")),
         std::to_string(righe([&](vb::Currency v) { return !(v < da) && !(a < v); }).size())},
        {QStringLiteral("SELECT max(Importo) AS v FROM Fatture"), ordinati.last().second.toXml(4).toStdString()},
        {QStringLiteral("SELECT min(Importo) AS v FROM Fatture"), ordinati.first().second.toXml(4).toStdString()},
        {QStringLiteral("SELECT max(Importo) AS v FROM Fatture WHERE Importo < ") + lit("922337203685477"),
         ordinati.at(ordinati.size() - 2).second.toXml(4).toStdString()},
    };
    for (const Domanda& d : domande) {
        const vb::Variant v = valore(d.sql.toUtf8().constData());
        const std::string letto = d.sql.contains(QStringLiteral("count(")) ? std::to_string(v.toLong()) : cifre(v);
        EXPECT_EQ(letto, d.atteso) << d.sql.toStdString();
    }
    QList<QPair<int, vb::Currency>> letti;
    const QString h = apri("SELECT Numero, Importo FROM Fatture ORDER BY Importo, Numero", db::AccessoDati::Snapshot);
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        letti.append({ad.ValoreCampo(h, QStringLiteral("Numero")).toInt(), ad.ValoreCampo(h, QStringLiteral("Importo")).toCurrency()});
    ad.ChiudiRecordset(h);
    EXPECT_EQ(numeri(letti), numeri(ordinati));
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
        // As the program's searches write them: several code columns, the pattern's own % and _ escaped.
        {"SELECT count(*) AS v FROM Soggetti WHERE (Codice || Piva) LIKE 'CAFE\\_%' ESCAPE '\\'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE lower(Piva) like lower('%ÉCOLE%') ESCAPE '\\'", 2},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(valore(c.select).toLong(), c.righe) << c.select;
    // The code column sorts case-blind, signs before figures and letters, accents after their letter.
    EXPECT_EQ(codici(QStringLiteral("SELECT Codice FROM Soggetti ORDER BY Codice"), false),
              QStringList({QStringLiteral("cafe_1"), QStringLiteral("CAFE1"), QStringLiteral("CAFÈ2"),
                           QStringLiteral("CAFFE"), QStringLiteral("CAFFÈ")}));
}

// Greek capitals and small letters alike, the final sigma "ς" as "σ": the server's lower() gives
// "ς" for a "Σ" that ends a word, Qt "σ" always. Codes, LIKE and a list's search agree.
TEST_F(StessaRispostaTest, SigmaFinaleNelleRicerche)
{
    soggetto("ΟΔΟΣ", nullptr, "ΟΔΟΣ ΑΘΗΝΩΝ", nullptr, nullptr);
    soggetto("Κ2", nullptr, "οδος πατρων", nullptr, nullptr);
    soggetto("Κ3", nullptr, "ΣΑΣ", nullptr, nullptr);
    soggetto("Κ4", nullptr, "σοφία", nullptr, nullptr);
    struct Caso {
        const char* select;
        long righe;
    };
    const Caso casi[] = {
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE '%οδοσ%'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE '%οδος%'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE '%ΟΔΟΣ%'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE 'οδοσ _θηνων'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE 'σασ'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE 'ςας'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE 'ς%'", 2},  // ΣΑΣ, σοφία
        {"SELECT count(*) AS v FROM Soggetti WHERE lower(Nome) LIKE '%οδοσ%'", 2},
        {"SELECT count(*) AS v FROM Soggetti WHERE Nome LIKE '%Σ\\_%' ESCAPE '\\'", 0},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice = 'οδοσ'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice = 'οδος'", 1},
        {"SELECT count(*) AS v FROM Soggetti WHERE Codice IN ('κ2', 'Κ3')", 2},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(valore(c.select).toLong(), c.righe) << c.select;
    EXPECT_EQ(numeroErrore([&] { soggetto("οδος", nullptr, nullptr, nullptr, nullptr); }), testkit::NumeroChiaveDuplicata());
    const QString elenco = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT Codice, Nome FROM Soggetti ORDER BY Codice"));
    // Κ2, Κ3, Κ4, ΟΔΟΣ.
    for (const char* cercato : {"οδοσ", "ΟΔΟΣ", "οδος"}) {
        const QString testo = QString::fromUtf8(cercato);
        EXPECT_EQ(ad.CercaTesto(elenco, QStringLiteral("Nome"), testo, 0, true), 1) << cercato;
        EXPECT_EQ(ad.CercaTesto(elenco, QStringLiteral("Nome"), testo, 1, true), 4) << cercato;
    }
    ad.ChiudiRecordset(elenco);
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
