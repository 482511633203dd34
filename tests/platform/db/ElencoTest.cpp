#include "DbFixture.h"
#include "support/FormsKit.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/RecordsetModel.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <algorithm>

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
    EXPECT_LE(ad.RigheLette(elenco), 3 + long(std::size(casi))) << "the first screen, then one row a search";
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2025, 1, '50%_off')");
    const QString altro = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT * FROM Fatture ORDER BY Anno, Numero"));
    EXPECT_EQ(ad.CercaTesto(altro, QStringLiteral("Fornitore"), QStringLiteral("%_"), 0, true), 4) << "% and _ are text";
}

// 650 invoices with Nulls and ties in the sort columns, so that the rows beyond the first screen
// are reached by their sort values and key on both engines.
class RecordsetElencoTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataRic) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 650) SELECT 2023 + i % 2, i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'F' || (i % 13) END, "
            "CASE WHEN i % 5 = 0 THEN NULL ELSE (i % 9) * 10 END, NULL FROM n");
        sql("UPDATE Fatture SET DataRic = '2024-01-01 08:00:00' WHERE Numero % 3 = 1");
        sql("UPDATE Fatture SET DataRic = '2024-01-02' WHERE Numero % 3 = 2");
    }
    static QString testoRiga(const QVector<vb::Variant>& v)
    {
        QStringList r;
        for (const vb::Variant& x : v)
            r << (x.IsNull() ? QStringLiteral("-") : x.toString());
        return r.join(',');
    }
    QString corrente(const QString& h)
    {
        QVector<vb::Variant> v;
        for (const char* c : {"Anno", "Numero", "Fornitore"})
            v << ad.ValoreCampo(h, QString::fromLatin1(c));
        return testoRiga(v);
    }
    // Every row's values by position, one VaiAPosizione each.
    QStringList righe(const QString& h)
    {
        QStringList r;
        const long n = ad.ContaRecord(h);
        for (long p = 1; p <= n; ++p) {
            ad.VaiAPosizione(h, p);
            r << corrente(h);
        }
        return r;
    }
    // The plain snapshot of the statement with the key after its order, as the list sorts ties.
    QStringList attese(const QString& s)
    {
        const QString ordine = db::OrdinamentoDi(s);
        const QString conChiave = s.contains(QStringLiteral("DISTINCT"))
                                      ? s
                                      : db::SostituisciOrdinamento(s, (ordine.isEmpty() ? QString() : ordine + QStringLiteral(", ")) + QStringLiteral("Anno, Numero"));
        const QString h = ad.ApriRecordset(conn, id, {}, conChiave, false, db::AccessoDati::Snapshot);
        QStringList r = righe(h);
        ad.ChiudiRecordset(h);
        return r;
    }
};

// The same rows in the same order as a plain snapshot, walking forward, backward from "the last"
// and jumping; only the first screen is read at opening, and the count when asked for.
TEST_F(RecordsetElencoTest, StesseRigheDelloSnapshotNeiDueVersi)
{
    const char* istruzioni[] = {
        "SELECT * FROM Fatture",
        "SELECT Anno, Numero, Fornitore FROM Fatture WHERE Importo >= 10",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Fornitore",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Fornitore DESC, Importo",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Importo DESC, DataRic, Fornitore DESC",
        "SELECT Anno, Numero, Fornitore, Fornitore || '-' || Anno AS Codice FROM Fatture ORDER BY Codice",
        "SELECT Anno, Numero, Fornitore FROM Fatture f WHERE f.Note = 'x order by y' OR 1=1 ORDER BY 3 DESC",
        "SELECT DISTINCT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno",
        // Null placed and text collated by the statement, on either engine.
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY DataRic NULLS FIRST, Fornitore COLLATE PLIMOR_NOCASE DESC NULLS LAST",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Importo DESC NULLS LAST, DataRic DESC NULLS FIRST",
        "SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY (Fornitore || '-' || Anno) COLLATE PLIMOR_NOCASE DESC NULLS FIRST",
    };
    for (const char* s : istruzioni) {
        const QString testo = QString::fromUtf8(s);
        const QStringList previste = attese(testo);
        const QString h = ad.ApriRecordsetElenco(conn, id, {}, testo);
        if (!testo.contains(QStringLiteral("DISTINCT"))) {
            EXPECT_EQ(ad.ContaRecordNoto(h), -1) << s;
            EXPECT_LE(ad.RigheLette(h), 201) << s;
        }
        // Forward one row at a time, with the count first asked by the walk's end.
        QStringList avanti;
        for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            avanti << corrente(h);
        EXPECT_EQ(avanti, previste) << s;
        // Backward from the last row.
        db::RecordsetModel* rs = ad.RecordsetDao(h);
        QStringList indietro;
        for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious())
            indietro.prepend(corrente(h));
        EXPECT_EQ(indietro, previste) << s;
        EXPECT_EQ(rs->rowCount(), previste.size()) << s;
        // Jumps to far positions.
        for (long p : {long(previste.size()), 1L, 400L, 330L, 9L, 640L}) {
            if (p > previste.size())
                continue;
            ad.VaiAPosizione(h, p);
            EXPECT_EQ(corrente(h), previste[p - 1]) << s << " " << p;
            EXPECT_EQ(ad.PosizioneRecord(h), p);
        }
        ad.ChiudiRecordset(h);
    }
}

// A key far from the rows read: its position by a count, its row current; searches the same.
TEST_F(RecordsetElencoTest, PosizioneDiUnaChiaveERicerca)
{
    const QString s = QStringLiteral("SELECT Anno, Numero, Fornitore, Importo FROM Fatture ORDER BY Fornitore DESC, Numero");
    const QStringList previste = attese(s);
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s);
    const QStringList chiave{QStringLiteral("Numero"), QStringLiteral("anno")};
    struct Caso {
        vb::Variant numero, anno;
        long attesa;  // 0: not listed
    };
    const long dove = previste.indexOf(QStringLiteral("2024,1,F1")) + 1;
    ASSERT_GT(dove, 201);
    const Caso casi[] = {
        {vb::Variant(1), vb::Variant(2024), dove},
        {vb::Variant(QStringLiteral("1")), vb::Variant(QStringLiteral("2024")), dove},  // as a bookmark's text
        {vb::Variant(1), vb::Variant(2023), 0},
        {vb::Variant(QStringLiteral("x")), vb::Variant(2024), 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ad.TrovaChiave(h, chiave, {c.numero, c.anno}), c.attesa) << c.numero.toString().toStdString();
    ad.VaiAPosizione(h, dove);
    EXPECT_EQ(corrente(h), QStringLiteral("2024,1,F1"));
    ad.RecordSuccessivo(h);
    EXPECT_EQ(corrente(h), previste[dove]);

    // The searches find the row the snapshot finds, from either end and from the middle.
    const QString snapshot = ad.ApriRecordset(conn, id, {}, s, false, db::AccessoDati::Snapshot);
    for (long da : {0L, 250L, 500L, long(previste.size()) + 1})
        for (bool avanti : {true, false})
            for (const char* testo : {"f12", "30"}) {
                const QString campo = QString::fromLatin1(testo[0] == 'f' ? "Fornitore" : "Importo");
                EXPECT_EQ(ad.CercaTesto(h, campo, QString::fromLatin1(testo), da, avanti),
                          ad.CercaTesto(snapshot, campo, QString::fromLatin1(testo), da, avanti))
                    << testo << " " << da << " " << avanti;
            }
    EXPECT_EQ(ad.PosizioneRecord(h), dove + 1) << "the current row does not move";
}

// Another connection adds and deletes rows while the list is open: walking on from the current
// row shows every row after it exactly once, as the database now holds them.
TEST_F(RecordsetElencoTest, RigheDiUnAltraConnessioneDuranteLaLettura)
{
    const QString s = QStringLiteral("SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno, Numero");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s);
    ad.VaiAPosizione(h, 150);
    const QString qui = corrente(h);

    const QString altro = conn.ApriDatabase(percorso);
    conn.EseguiSql(altro, QStringLiteral("DELETE FROM Fatture WHERE Anno = 2023 AND Numero IN (2, 4, 500, 502)"));
    conn.EseguiSql(altro, QStringLiteral("INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2023, 0, 'prima'), "
                                         "(2023, 501, 'dopo'), (2025, 1, 'fine')"));
    conn.ChiudiDatabase(altro);

    QStringList viste{qui};
    for (ad.RecordSuccessivo(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        viste << corrente(h);
    const QStringList tutte = attese(s);
    EXPECT_EQ(viste, tutte.mid(tutte.indexOf(qui))) << "no row lost or repeated";
    EXPECT_TRUE(viste.contains(QStringLiteral("2023,501,dopo")));
    EXPECT_FALSE(viste.contains(QStringLiteral("2023,500,F6")));
    EXPECT_EQ(viste.last(), QStringLiteral("2025,1,fine"));
    ad.RieseguiQuery(h);
    EXPECT_EQ(ad.ContaRecord(h), 649);
}

TEST_F(RecordsetElencoTest, UnaLetturaFallitaEUnSoloErrore)
{
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno, Numero"));
    EXPECT_EQ(ad.ContaRecord(h), 650);
    db::RecordsetModel* modello = ad.RecordsetDao(h);
    ASSERT_EQ(modello->rowCount(), 650);
    QTableView vista;
    vista.setModel(modello);
    vista.show();
    testkit::eseguiEventi();
    int errori = 0;
    bool nelDisegno = false;
    QObject::connect(modello, &db::RecordsetModel::ErroreDati, [&](long, const QString&) {
        ++errori;
        nelDisegno = nelDisegno || testkit::pitturaInCorso();
    });
    sql("ALTER TABLE Fatture RENAME TO FattureVecchie");
    // The grid paints the rows that cannot be read: told once, after the paint (a message opened
    // inside it would paint over a window still being painted).
    vista.scrollTo(modello->index(500, 0), QAbstractItemView::PositionAtTop);
    vista.viewport()->repaint();
    EXPECT_EQ(errori, 0);
    for (int volta = 0; volta < 2; ++volta)
        for (int r = 500; r < 520; ++r)
            EXPECT_FALSE(modello->data(modello->index(r, 2)).isValid());
    testkit::eseguiEventi();
    EXPECT_EQ(errori, 1);
    EXPECT_FALSE(nelDisegno);
    EXPECT_EQ(numeroErrore([&] { ad.ModificaRecord(h); }), 3027);
}

// The count read on a connection of its own reaches the list and its model; an answer for rows
// read again or closed before it arrives is dropped; inside a transaction the rows it added are
// seen by this connection alone, which then counts.
TEST_F(RecordsetElencoTest, ConteggioInSottofondo)
{
    const QString s = QStringLiteral("SELECT Anno, Numero, Fornitore FROM Fatture ORDER BY Anno, Numero");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s);
    ASSERT_EQ(ad.ContaRecordNoto(h), -1);
    int risposte = 0;
    ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { ++risposte; }));
    ASSERT_TRUE(testkit::attendiFinche([&] { return risposte == 1; }));
    EXPECT_EQ(ad.ContaRecordNoto(h), 650);
    EXPECT_EQ(ad.RecordsetDao(h)->rowCount(), 650);
    EXPECT_FALSE(ad.ContaInSottofondo(h, [&] { ++risposte; })) << "known already";

    // Answers arrive in the order asked: once the last is in, the stale ones were dropped.
    ad.RieseguiQuery(h);
    int superate = 0;
    ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { ++superate; }));
    const QString chiusa = ad.ApriRecordsetElenco(conn, id, {}, s);
    ASSERT_TRUE(ad.ContaInSottofondo(chiusa, [&] { ++superate; }));
    ad.ChiudiRecordset(chiusa);
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2030, 1)");
    ad.RieseguiQuery(h);
    int nuove = 0;
    ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { ++nuove; }));
    ASSERT_TRUE(testkit::attendiFinche([&] { return nuove == 1; }));
    EXPECT_EQ(superate, 0);
    EXPECT_EQ(ad.ContaRecordNoto(h), 651);

    db::Transazione::Avvia();
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2030, 2)");
    ad.RieseguiQuery(h);
    EXPECT_FALSE(ad.ContaInSottofondo(h, [&] { ++nuove; }));
    EXPECT_EQ(ad.ContaRecord(h), 652);
    db::Transazione::Ripristina();
}

// A list filtered to the invoices not posted, its first screen read; another station then posts
// two in three of them, among the rows read and beyond. A user pages a grid down to the end, the
// count read before the posts, after them apart, or after them by the window: every page shows
// rows, the rows read stay as read, every row beyond them still listed is reached, and the count
// is the rows the grid reaches.
TEST_F(RecordsetElencoTest, RigheCheEsconoDalFiltroDuranteLoScorrimento)
{
    enum Conteggio { PrimaAParte, DopoAParte, DopoQui };
    for (Conteggio quando : {PrimaAParte, DopoAParte, DopoQui}) {
        SCOPED_TRACE("conteggio " + std::to_string(quando));
        sql("UPDATE Fatture SET Stato = CASE WHEN Numero % 5 = 0 THEN 'S' ELSE 'N' END");
        const QString s = QStringLiteral("SELECT Anno, Numero, Fornitore FROM Fatture WHERE Stato = 'N' ORDER BY Fornitore DESC");
        const QStringList prima = attese(s);
        ASSERT_EQ(prima.size(), 520);
        const QString h = ad.ApriRecordsetElenco(conn, id, {}, s);
        ASSERT_EQ(ad.RigheLette(h), 201);
        db::RecordsetModel* modello = ad.RecordsetDao(h);
        int risposte = 0;
        if (quando == PrimaAParte) {
            ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { ++risposte; }));
            ASSERT_TRUE(testkit::attendiFinche([&] { return risposte == 1; }));
            ASSERT_EQ(modello->rowCount(), 520);
        }

        // The 201st row read stays listed, so that the rows after it are those now after it.
        const QString ultimaLetta = prima[200];
        const QString altro = conn.ApriDatabase(percorso);
        conn.EseguiSql(altro, QStringLiteral("UPDATE Fatture SET Stato = 'S' WHERE Stato = 'N' AND Numero % 3 <> 0 AND Numero <> %1")
                                  .arg(ultimaLetta.section(u',', 1, 1)));
        conn.ChiudiDatabase(altro);
        const QStringList ora = attese(s);
        const QStringList previste = prima.mid(0, 201) + ora.mid(ora.indexOf(ultimaLetta) + 1);
        ASSERT_GT(previste.size(), ora.size()) << "rows read left the filter";
        ASSERT_LT(previste.size(), 520) << "rows beyond left it";

        if (quando == DopoAParte) {
            ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { ++risposte; }));
            ASSERT_TRUE(testkit::attendiFinche([&] { return risposte == 1; }));
        } else if (quando == DopoQui) {
            ad.ContaRecord(h);
        }

        QTableView vista;
        vista.setModel(modello);
        vista.resize(500, 300);
        vista.show();
        vista.setCurrentIndex(modello->index(0, 0));
        testkit::eseguiEventi();
        const auto riga = [&](int r) {
            QStringList v;
            for (int c = 0; c < 3; ++c) {
                const QVariant x = modello->data(modello->index(r, c));
                v << (x.isNull() ? QStringLiteral("-") : x.toString());
            }
            return v.join(u',');
        };
        QSet<int> vuote;
        for (int pagina = 0; pagina < 200 && vista.currentIndex().row() < modello->rowCount() - 1; ++pagina) {
            QTest::keyClick(&vista, Qt::Key_PageDown);
            testkit::eseguiEventi();
            const int ultima = vista.rowAt(vista.viewport()->height() - 1);
            for (int r = vista.rowAt(0); r >= 0 && r <= (ultima < 0 ? modello->rowCount() - 1 : ultima); ++r)
                if (!modello->data(modello->index(r, 1)).isValid())
                    vuote << r;
        }
        EXPECT_TRUE(vuote.isEmpty()) << vuote.size() << " blank rows on screen, from row "
                                     << *std::min_element(vuote.cbegin(), vuote.cend());
        EXPECT_EQ(vista.currentIndex().row(), modello->rowCount() - 1) << "paged to the end";
        QStringList viste;
        for (int r = 0; r < modello->rowCount(); ++r)
            viste << riga(r);
        const long diversa = std::mismatch(viste.cbegin(), viste.cend(), previste.cbegin(), previste.cend()).first - viste.cbegin();
        EXPECT_EQ(viste.size(), previste.size());
        EXPECT_EQ(diversa, previste.size()) << "the rows read as read, then every row still listed after them; row "
                                            << diversa << " is " << viste.value(diversa).toStdString() << " for "
                                            << previste.value(diversa).toStdString();
        EXPECT_EQ(ad.ContaRecordNoto(h), previste.size()) << "the count is the rows the grid reaches";
        EXPECT_EQ(modello->rowCount(), previste.size());
        EXPECT_EQ(ad.ContaRecord(h), previste.size()) << "counted again";
        testkit::eseguiEventi();
        EXPECT_EQ(modello->rowCount(), previste.size());
        ad.ChiudiRecordset(h);
    }
}

// 3000 rows numbered 2, 4 ... 6000 in a list moved to row 2500 (5000) and counted; then another
// connection adds or deletes three rows before, among or after the rows read. Every row there at
// opening and still there is reached walking either way, none twice, and the first and the last
// are the rows the table holds now.
class ElencoScrittureDiAltriTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql("CREATE TABLE Numeri (N INTEGER PRIMARY KEY, Testo VARCHAR(10))");
    }
    void riempi()
    {
        sql("DELETE FROM Numeri");
        sql("INSERT INTO Numeri (N, Testo) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 3000) SELECT 2 * i, 'r' FROM n");
    }
    QVector<int> numeri()
    {
        QVector<int> r;
        const QString h = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT N FROM Numeri ORDER BY N"), false,
                                           db::AccessoDati::Snapshot);
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            r << ad.ValoreCampo(h, QStringLiteral("N")).toInt();
        ad.ChiudiRecordset(h);
        return r;
    }
    // The rows from the current one to an end, in the order met.
    QVector<int> cammina(const QString& h, bool avanti)
    {
        db::RecordsetModel* rs = ad.RecordsetDao(h);
        QVector<int> r;
        while (!(avanti ? rs->Eof() : rs->Bof()) && r.size() < 7000) {
            r << n(h);
            avanti ? rs->MoveNext() : rs->MovePrevious();
        }
        return r;
    }
    int n(const QString& h) { return ad.ValoreCampo(h, QStringLiteral("N")).toInt(); }
    static std::string testo(const QVector<int>& v)
    {
        QStringList t;
        for (int i = 0; i < v.size() && i < 10; ++i)
            t << QString::number(v[i]);
        return QStringLiteral("%1 (%2)").arg(t.join(u' ')).arg(v.size()).toStdString();
    }
};

TEST_F(ElencoScrittureDiAltriTest, OgniRigaRestataSiRaggiungeNeiDueVersi)
{
    const struct {
        const char* dove;
        const char* sql;
    } modifiche[] = {
        {"inserite prima", "INSERT INTO Numeri (N) VALUES (1), (101), (103)"},
        {"cancellate prima", "DELETE FROM Numeri WHERE N IN (2, 100, 102)"},
        {"inserite tra le lette", "INSERT INTO Numeri (N) VALUES (4901), (5001), (5101)"},
        {"cancellate tra le lette", "DELETE FROM Numeri WHERE N IN (4900, 5002, 5100)"},
        {"inserite dopo", "INSERT INTO Numeri (N) VALUES (5801), (5803), (6001)"},
        {"cancellate dopo", "DELETE FROM Numeri WHERE N IN (5800, 5802, 6000)"},
    };
    enum Cammino { Avanti, Indietro, Primo, Ultimo };
    for (const auto& m : modifiche)
        for (Cammino cammino : {Avanti, Indietro, Primo, Ultimo}) {
            SCOPED_TRACE(std::string(m.dove) + " " + "AIPU"[cammino]);
            riempi();
            const QVector<int> prima = numeri();
            const QString h = ad.ApriRecordsetElenco(conn, id, {}, QStringLiteral("SELECT N, Testo FROM Numeri ORDER BY N"));
            ASSERT_EQ(ad.ContaRecord(h), 3000);
            ad.VaiAPosizione(h, 2500);
            ASSERT_EQ(n(h), 5000);

            const QString altro = conn.ApriDatabase(percorso);
            conn.EseguiSql(altro, QString::fromUtf8(m.sql));
            conn.ChiudiDatabase(altro);
            const QVector<int> ora = numeri();
            const QSet<int> primaInsieme(prima.cbegin(), prima.cend()), oraInsieme(ora.cbegin(), ora.cend());

            db::RecordsetModel* rs = ad.RecordsetDao(h);
            if (cammino == Primo) {
                rs->MoveFirst();
                EXPECT_EQ(n(h), ora.first()) << "the first row now";
            } else if (cammino == Ultimo) {
                rs->MoveLast();
                EXPECT_EQ(n(h), ora.last()) << "the last row now";
            }
            const bool avanti = cammino == Avanti || cammino == Primo;
            const QVector<int> viste = cammina(h, avanti);
            ASSERT_FALSE(viste.isEmpty());
            const auto prima_ = [&](int a, int b) { return avanti ? a < b : a > b; };
            EXPECT_EQ(std::adjacent_find(viste.cbegin(), viste.cend(), [&](int a, int b) { return !prima_(a, b); }),
                      viste.cend())
                << "a row twice or out of order";
            QVector<int> estranee, mancanti;
            for (int v : viste)
                if (!primaInsieme.contains(v) && !oraInsieme.contains(v))
                    estranee << v;
            // Rows on the walk's way that were there at opening and still are.
            for (int v : prima)
                if (oraInsieme.contains(v) && !prima_(v, viste.first()) &&
                    !std::binary_search(viste.cbegin(), viste.cend(), v, prima_))
                    mancanti << v;
            EXPECT_TRUE(estranee.isEmpty()) << "never there: " << testo(estranee);
            EXPECT_TRUE(mancanti.isEmpty()) << "not reached: " << testo(mancanti);
            // A walk to the top leaves the grid's rows where the rows now are.
            if (!avanti) {
                QCoreApplication::processEvents();
                for (int r = 0; r < 5; ++r)
                    EXPECT_EQ(rs->data(rs->index(r, 0)).toInt(), ora[r]) << "grid row " << r;
            }
            ad.ChiudiRecordset(h);
        }
}

// Sort values the engine keeps beyond what a Date or a Currency holds: fractions of a second and
// six decimals, 15 rows for each value, so that windows start among equal values.
class ElencoValoriEsattiTest : public DbFixture {};

TEST_F(ElencoValoriEsattiTest, OrdinatoPerFrazioniDiSecondoESeiDecimali)
{
    sql("CREATE TABLE Misure (Id INTEGER PRIMARY KEY, Quando TIMESTAMP, Valore NUMERIC(12,6))");
    QStringList righe;
    for (int i = 0; i < 600; ++i) {
        const int k = i % 40;
        righe << QStringLiteral("(%1, '2024-01-02 03:04:%2.%3', %4)")
                     .arg(i)
                     .arg(k, 2, 10, QLatin1Char('0'))
                     .arg(k * 24989 % 1000000, 6, 10, QLatin1Char('0'))
                     .arg(QStringLiteral("1.%1").arg(k * 100001 % 1000000, 6, 10, QLatin1Char('0')));
    }
    conn.EseguiSql(id, QStringLiteral("INSERT INTO Misure (Id, Quando, Valore) VALUES ") + righe.join(u','));
    // The fraction is read as far as a Date holds it.
    EXPECT_EQ(valore("SELECT Quando AS v FROM Misure WHERE Id = 1").toDate(), vb::Date(QDate(2024, 1, 2), QTime(3, 4, 1, 24)));
    for (const char* ordine : {"Quando", "Valore", "Quando DESC", "Valore DESC, Quando"}) {
        SCOPED_TRACE(ordine);
        const QString testo = QStringLiteral("SELECT Id, Quando, Valore FROM Misure ORDER BY %1").arg(QLatin1String(ordine));
        QVector<int> attesi;
        const QString s = ad.ApriRecordset(conn, id, {}, testo + QStringLiteral(", Id"), false, db::AccessoDati::Snapshot);
        for (; !ad.FineRecordset(s); ad.RecordSuccessivo(s))
            attesi << ad.ValoreCampo(s, QStringLiteral("Id")).toInt();
        ad.ChiudiRecordset(s);
        ASSERT_EQ(attesi.size(), 600);

        const QString h = ad.ApriRecordsetElenco(conn, id, {}, testo);
        QVector<int> avanti, indietro;
        for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            avanti << ad.ValoreCampo(h, QStringLiteral("Id")).toInt();
        db::RecordsetModel* rs = ad.RecordsetDao(h);
        for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious())
            indietro.prepend(ad.ValoreCampo(h, QStringLiteral("Id")).toInt());
        EXPECT_EQ(avanti, attesi);
        EXPECT_EQ(indietro, attesi);
        ad.ChiudiRecordset(h);
    }
}
