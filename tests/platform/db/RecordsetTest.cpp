#include "DbFixture.h"
#include "support/TestKit.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/vb/Testo.h"

#include <QDateTime>

using db::AccessoDati;
using vb::Variant;

namespace {

using testkit::s;

class RecordsetTest : public DbFixture {
protected:
    void aggiungiFattura(int anno, int numero, const char* fornitore)
    {
        const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Anno"), anno);
        ad.ScriviCampo(h, s("Numero"), numero);
        ad.ScriviCampo(h, s("Fornitore"), fornitore);
        ad.AggiornaRecord(h);
        ad.ChiudiRecordset(h);
    }
};

TEST_F(RecordsetTest, EmptyResultGivesAValidHandleAndEmptyValues)
{
    const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
    EXPECT_FALSE(h.isEmpty());
    EXPECT_TRUE(ad.NessunRecord(h));
    EXPECT_TRUE(ad.FineRecordset(h));
    EXPECT_EQ(ad.ContaRecord(h), 0);
    EXPECT_EQ(ad.PosizioneRecord(h), 0);
    // No current row: LeggiCampo answers the empty value of the column's type, ValoreCampo Null.
    const struct {
        const char* campo;
        Variant atteso;
        vb::TipoVar tipo;
    } casi[] = {
        {"Fornitore", Variant(""), vb::TipoVar::String},
        {"Numero", Variant(0), vb::TipoVar::Long},
        {"Anno", Variant(std::int16_t(0)), vb::TipoVar::Integer},
        {"Importo", Variant(vb::Currency()), vb::TipoVar::Currency},
        {"DataReg", Variant(vb::Date::NessunaData()), vb::TipoVar::Date},
        {"Pagata", Variant(false), vb::TipoVar::Boolean},
        {"Cambio", Variant(0.0), vb::TipoVar::Double},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.campo);
        const Variant v = ad.LeggiCampo(h, s(c.campo));
        EXPECT_EQ(v.tipo(), c.tipo);
        EXPECT_TRUE(v == c.atteso);
        EXPECT_TRUE(ad.ValoreCampo(h, s(c.campo)).IsNull());
    }
    EXPECT_EQ(numeroErrore([&] { ad.RecordSuccessivo(h); }), 3021);
    ad.ChiudiRecordset(h);
}

TEST_F(RecordsetTest, LeggiCampoIsNeverNullValoreCampoKeepsNull)
{
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 1)");
    const QString h = apri("SELECT * FROM Fatture");
    ASSERT_FALSE(ad.NessunRecord(h));
    for (const char* campo : {"Fornitore", "Importo", "DataReg", "DataRic", "Pagata", "Note", "Cambio"}) {
        SCOPED_TRACE(campo);
        EXPECT_TRUE(ad.ValoreCampo(h, s(campo)).IsNull());
        EXPECT_FALSE(ad.LeggiCampo(h, s(campo)).IsNull());
    }
    EXPECT_TRUE(ad.LeggiCampo(h, s("DataReg")).toDate().isNessunaData());
    EXPECT_EQ(ad.LeggiCampo(h, s("note")).toString(), QString());  // names are case-blind
    EXPECT_EQ(numeroErrore([&] { ad.LeggiCampo(h, s("NonEsiste")); }), 3265);
    EXPECT_EQ(numeroErrore([&] { ad.ValoreCampo(h, s("Fatture.NonEsiste")); }), 3265);
}

// A name written again into the same string, in place, is looked up by its new text.
TEST_F(RecordsetTest, ANameRewrittenInPlaceIsLookedUpByItsNewText)
{
    sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 7)");
    const QString h = apri("SELECT * FROM Fatture");
    QString nome = s("Numero");
    nome.detach();  // a buffer of its own, which the next line may write over
    EXPECT_EQ(ad.LeggiCampo(h, nome).tipo(), vb::TipoVar::Long);
    nome.replace(0, nome.size(), s("Pagata"));  // as long: written over in place if unshared
    EXPECT_EQ(ad.LeggiCampo(h, nome).tipo(), vb::TipoVar::Boolean);
}

TEST_F(RecordsetTest, ValuesRoundTripInTheirTypes)
{
    const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Anno"), "2024");  // text converts to the column's type
    ad.ScriviCampo(h, s("Numero"), 7);
    ad.ScriviCampo(h, s("Importo"), *vb::Currency::parse(s("1234,5678")));
    ad.ScriviCampo(h, s("DataReg"), vb::Date(2024, 1, 31, 15, 30, 0));  // DATE drops the time
    ad.ScriviCampo(h, s("DataRic"), vb::Date(2024, 2, 1, 23, 59, 59));
    ad.ScriviCampo(h, s("Pagata"), true);
    ad.ScriviCampo(h, s("Note"), "àè §TD €");
    ad.ScriviCampo(h, s("Cambio"), 1.95583);
    ad.ScriviCampo(h, s("Fornitore"), "");  // an empty text stays a text, never Null
    ad.AggiornaRecord(h);
    // The added row, as the recordset that added it reads it, is the row stored.
    ad.VaiUltimoModificato(h);
    QVector<Variant> aggiunta;
    for (const char* c : {"Anno", "Numero", "Fornitore", "Importo", "DataReg", "DataRic", "Pagata", "Note", "Cambio", "Stato"})
        aggiunta << ad.ValoreCampo(h, s(c));
    ad.ApriRecordset(conn, id, h, s("SELECT * FROM Fatture"), false, AccessoDati::Snapshot);
    int i = 0;
    for (const char* c : {"Anno", "Numero", "Fornitore", "Importo", "DataReg", "DataRic", "Pagata", "Note", "Cambio", "Stato"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(aggiunta[i].tipo(), ad.ValoreCampo(h, s(c)).tipo());
        EXPECT_TRUE(aggiunta[i++] == ad.ValoreCampo(h, s(c)));
    }
    EXPECT_TRUE(ad.ValoreCampo(h, s("Fornitore")) == Variant(""));
    ASSERT_EQ(ad.ContaRecord(h), 1);
    EXPECT_EQ(ad.LeggiCampo(h, s("Anno")).tipo(), vb::TipoVar::Integer);
    EXPECT_EQ(ad.LeggiCampo(h, s("Anno")).toLong(), 2024);
    EXPECT_EQ(ad.LeggiCampo(h, s("Importo")).toCurrency(), *vb::Currency::parse(s("1234.5678")));
    EXPECT_TRUE(ad.LeggiCampo(h, s("DataReg")) == Variant(vb::Date(2024, 1, 31)));
    EXPECT_TRUE(ad.LeggiCampo(h, s("DataRic")) == Variant(vb::Date(2024, 2, 1, 23, 59, 59)));
    EXPECT_TRUE(ad.LeggiCampo(h, s("Pagata")).toBool());
    EXPECT_EQ(ad.LeggiCampo(h, s("Note")).toString(), s("àè §TD €"));
    EXPECT_DOUBLE_EQ(ad.LeggiCampo(h, s("Cambio")).toDouble(), 1.95583);
    // Stored forms that literals of program code compare with.
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Fatture WHERE DataReg = '2024-01-31'").toLong(), 1);
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Fatture WHERE DataRic <= '2024-02-01 23:59:59' "
                     "AND DataRic >= '2024-02-01'")
                  .toLong(),
              1);
}

TEST_F(RecordsetTest, EmptyTextOrNoDateIntoADateColumnStoresNull)
{
    sql("INSERT INTO Fatture (Anno, Numero, DataReg, Importo) VALUES (2024, 1, '2024-03-01', 5)");
    const QString h = apri("SELECT * FROM Fatture");
    const Variant vuoti[] = {Variant(""), Variant("  "), Variant(vb::Date::NessunaData()), Variant::Null()};
    for (const Variant& v : vuoti) {
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, s("DataReg"), v);
        ad.ScriviCampo(h, s("Importo"), "");  // blank into a number: no value either
        ad.AggiornaRecord(h);
        EXPECT_EQ(valore("SELECT count(*) AS v FROM Fatture WHERE DataReg IS NULL AND Importo IS NULL").toLong(), 1);
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, s("DataReg"), "02/03/2024");
        ad.AggiornaRecord(h);
        EXPECT_EQ(valore("SELECT DataReg AS v FROM Fatture").toString(), s("02/03/2024"));
    }
    EXPECT_EQ(numeroErrore([&] {
                  ad.ModificaRecord(h);
                  ad.ScriviCampo(h, s("DataReg"), "non è una data");
              }),
              13);
}

TEST_F(RecordsetTest, DuplicateKeyRaises3022AndKeepsThePendingRowForARetry)
{
    aggiungiFattura(2024, 1, "ROSSI");
    const QString h = apri("SELECT * FROM Fatture WHERE Anno = -9999 AND Numero = -9999");
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Anno"), 2024);
    ad.ScriviCampo(h, s("Numero"), 1);
    ad.ScriviCampo(h, s("Fornitore"), "BIANCHI");
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), testkit::NumeroChiaveDuplicata());
    // The pending row keeps its values: the caller only changes the key.
    EXPECT_EQ(ad.LeggiCampo(h, s("Fornitore")).toString(), s("BIANCHI"));
    ad.ScriviCampo(h, s("Numero"), 2);
    ad.AggiornaRecord(h);
    EXPECT_EQ(conta("Fatture"), 2);
    EXPECT_EQ(valore("SELECT Fornitore AS v FROM Fatture WHERE Numero = 2").toString(), s("BIANCHI"));
}

TEST_F(RecordsetTest, PendingValuesAreReadBeforeTheyAreSaved)
{
    aggiungiFattura(2024, 1, "ROSSI");
    const QString h = apri("SELECT * FROM Fatture");
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Fornitore"), "VERDI");
    EXPECT_EQ(ad.LeggiCampo(h, s("Fornitore")).toString(), s("VERDI"));
    EXPECT_EQ(valore("SELECT Fornitore AS v FROM Fatture").toString(), s("ROSSI"));
    // Moving drops a pending edit, as closing does.
    ad.PrimoRecord(h);
    EXPECT_EQ(ad.LeggiCampo(h, s("Fornitore")).toString(), s("ROSSI"));
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), 3020);
    EXPECT_EQ(numeroErrore([&] { ad.ScriviCampo(h, s("Fornitore"), "X"); }), 3020);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Fornitore"), "VERDI");
    ad.ChiudiRecordset(h);
    EXPECT_EQ(valore("SELECT Fornitore AS v FROM Fatture").toString(), s("ROSSI"));
}

// Short ASCII texts are bound from a buffer of their own: a text on either side of its bound,
// or with a character beyond ASCII at its very end, is stored and found again whole.
TEST_F(RecordsetTest, TextsAroundTheShortBufferAreStoredWhole)
{
    // Each row binds three texts: an empty one stays an empty text, and a text longer than the
    // room kept for a row's texts does not overwrite the others.
    struct Riga {
        QString fornitore, note, stato;
    };
    const Riga righe[] = {
        {s("F1"), QString(256, u'x'), s("A")},
        {s("F2"), QString(257, u'y'), QString()},
        {s("Città"), QString(255, u'z') + s("é"), s("B")},
        {QString(), s("€"), s("C")},
        {s("F5"), QString(5000, u'w') + s("è"), s("D")},
        {QString(), QString(), s("E")},
    };
    const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
    int numero = 0;
    for (const Riga& r : righe) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Anno"), 2024);
        ad.ScriviCampo(h, s("Numero"), ++numero);
        ad.ScriviCampo(h, s("Fornitore"), r.fornitore);
        ad.ScriviCampo(h, s("Note"), r.note);
        ad.ScriviCampo(h, s("Stato"), r.stato);
        ad.AggiornaRecord(h);
    }
    ad.ChiudiRecordset(h);
    numero = 0;
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.note.size());
        // The literal is bound as a parameter too.
        const QString sql = QStringLiteral("SELECT Numero, Fornitore, Note, Stato, Note IS NULL AS Nulla FROM Fatture "
                                           "WHERE Note = '%1' AND Anno = 2024")
                                .arg(r.note);
        const QString t = ad.ApriRecordset(conn, id, QString(), sql, false, AccessoDati::Snapshot);
        ASSERT_EQ(ad.ContaRecord(t), 1);
        EXPECT_EQ(ad.LeggiCampo(t, s("Numero")).toLong(), ++numero);
        EXPECT_EQ(ad.LeggiCampo(t, s("Fornitore")).toString(), r.fornitore);
        EXPECT_EQ(ad.LeggiCampo(t, s("Note")).toString(), r.note);
        EXPECT_EQ(ad.LeggiCampo(t, s("Stato")).toString(), r.stato);
        EXPECT_FALSE(ad.LeggiCampo(t, s("Nulla")).toBool());
        ad.ChiudiRecordset(t);
    }
}

TEST_F(RecordsetTest, TextLongerThanTheColumnRaises3163)
{
    const QString h = apri("SELECT * FROM Fatture WHERE 1=0");
    EXPECT_EQ(ad.CampoDao(h, s("Fornitore")).Size(), 10);
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Fornitore"), "1234567890");  // exactly the width
    EXPECT_EQ(numeroErrore([&] { ad.ScriviCampo(h, s("Fornitore"), "12345678901"); }), 3163);
    EXPECT_EQ(ad.LeggiCampo(h, s("Fornitore")).toString(), s("1234567890"));
    ad.ScriviCampo(h, s("Note"), QString(5000, u'x'));  // unbounded text
}

TEST_F(RecordsetTest, FieldTypesAndSizesFromTheDeclaredTypes)
{
    // TINYINT, BLOB and FLOAT4 are the file engine's; the server has SMALLINT, BYTEA and REAL.
    const bool pg = testkit::SuPostgres();
    sql(pg ? "CREATE TABLE Tipi (a BOOLEAN, b SMALLINT, c SMALLINT, d INTEGER, e NUMERIC(19,4), f REAL, "
             "g DOUBLE PRECISION, h DATE, i TIMESTAMP, j VARCHAR(40), k CHAR(1), l TEXT, m BYTEA, n REAL, "
             "o NUMERIC(10,2), p NUMERIC(9))"
           : "CREATE TABLE Tipi (a BOOLEAN, b TINYINT, c SMALLINT, d INTEGER, e NUMERIC(19,4), f REAL, "
             "g DOUBLE PRECISION, h DATE, i TIMESTAMP, j VARCHAR(40), k CHAR(1), l TEXT, m BLOB, n FLOAT4, "
             "o NUMERIC(10,2), p NUMERIC(9))");
    const QString h = apri("SELECT *, d + 1 AS calcolato FROM Tipi", AccessoDati::Snapshot);
    // Decimals: what a number keeps (a cell's editor takes no more), -1 when not fixed.
    const struct {
        const char* campo;
        int tipo;
        long dimensione;
        int decimali;
    } casi[] = {{"a", 1, 1, -1}, {"b", pg ? 3 : 2, pg ? 2 : 1, 0}, {"c", 3, 2, 0}, {"d", 4, 4, 0}, {"e", 5, 8, 4},
                {"f", 7, 8, -1}, {"g", 7, 8, -1}, {"h", 8, 8, -1}, {"i", 8, 8, -1}, {"j", 10, 40, -1},
                {"k", 10, 1, -1}, {"l", 12, 0, -1}, {"m", 11, 0, -1}, {"n", pg ? 7 : 6, pg ? 8 : 4, -1},
                {"o", 5, 8, 2}, {"p", 5, 8, 0}, {"calcolato", 10, 0, -1}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.campo);
        const db::Field f = ad.CampoDao(h, s(c.campo));
        EXPECT_EQ(f.Type(), c.tipo);
        EXPECT_EQ(f.Size(), c.dimensione);
        EXPECT_EQ(f.Decimals(), c.decimali);
    }
    EXPECT_TRUE(ugualiSenzaMaiuscole(ad.CampoDao(h, s("j")).SourceTable(), s("Tipi")));
    EXPECT_TRUE(ad.LeggiCampo(h, s("calcolato")).IsEmpty());  // a computed Null reads as Empty
}

TEST_F(RecordsetTest, RequeryShowsRowsAddedSince)
{
    aggiungiFattura(2024, 1, "ROSSI");
    const QString h = apri("SELECT * FROM Fatture ORDER BY Numero");
    EXPECT_EQ(ad.ContaRecord(h), 1);
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2024, 2, 'VERDI')");
    EXPECT_EQ(ad.ContaRecord(h), 1);
    ad.RieseguiQuery(h);
    EXPECT_EQ(ad.ContaRecord(h), 2);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 1);  // first row current again
}

TEST_F(RecordsetTest, CountKeepsTheCurrentRowAndPositionsRoundTrip)
{
    for (int n = 1; n <= 5; ++n)
        aggiungiFattura(2024, n, "F");
    const QString h = apri("SELECT * FROM Fatture ORDER BY Numero", AccessoDati::Snapshot);
    EXPECT_EQ(ad.ContaRecord(h), 5);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 1);
    ad.RecordSuccessivo(h);
    ad.RecordSuccessivo(h);
    EXPECT_EQ(ad.ContaRecord(h), 5);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 3);
    const long posizione = ad.PosizioneRecord(h);
    EXPECT_EQ(posizione, 3);
    ad.PrimoRecord(h);
    ad.VaiAPosizione(h, posizione);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 3);
    EXPECT_EQ(numeroErrore([&] { ad.VaiAPosizione(h, 0); }), 3021);
    EXPECT_EQ(numeroErrore([&] { ad.VaiAPosizione(h, 6); }), 3021);
    ad.VaiAPosizione(h, 5);
    ad.RecordSuccessivo(h);
    EXPECT_TRUE(ad.FineRecordset(h));
    EXPECT_TRUE(ad.ValoreCampo(h, s("Numero")).IsNull());
}

TEST_F(RecordsetTest, RowsAddedToAnEmptySetAreWalkedAgainInTheOrderWritten)
{
    const QString h = apri("SELECT * FROM Righe WHERE 1=0");
    for (const char* d : {"terza", "prima", "seconda"}) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Descrizione"), d);
        ad.AggiornaRecord(h);
    }
    EXPECT_FALSE(ad.NessunRecord(h));
    QStringList lette;
    for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        lette << ad.LeggiCampo(h, s("Descrizione")).toString();
    EXPECT_EQ(lette, (QStringList{s("terza"), s("prima"), s("seconda")}));
    // The engine numbered the rows; the recordset knows their keys and can edit them.
    ad.VaiUltimoModificato(h);
    EXPECT_EQ(ad.LeggiCampo(h, s("Id")).toLong(), 3);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Descrizione"), "ultima");
    ad.AggiornaRecord(h);
    EXPECT_EQ(valore("SELECT Descrizione AS v FROM Righe WHERE Id = 3").toString(), s("ultima"));
}

TEST_F(RecordsetTest, AddedRowsReadTheirDefaultsAndADeletionByAnotherHandle)
{
    const QString h = apri("SELECT * FROM Conti WHERE 1=0");
    for (const char* conto : {"0001", "0002"}) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Gruppo"), "40");
        ad.ScriviCampo(h, s("Mastro"), "01");
        ad.ScriviCampo(h, s("Conto"), conto);
        ad.AggiornaRecord(h);
    }
    sql("DELETE FROM Conti WHERE Conto = '0001'");
    ad.VaiUltimoModificato(h);
    EXPECT_EQ(ad.ValoreCampo(h, s("Conto")).toString(), s("0002"));
    EXPECT_EQ(ad.ValoreCampo(h, s("Saldo")).tipo(), vb::TipoVar::Currency);  // the column's default
    EXPECT_EQ(ad.ValoreCampo(h, s("Saldo")).toCurrency(), vb::Currency(0));
    EXPECT_TRUE(ad.ValoreCampo(h, s("Descrizione")).IsNull());
    ad.PrimoRecord(h);
    EXPECT_EQ(numeroErrore([&] { ad.ValoreCampo(h, s("Conto")); }), db::errore::RecordCancellato);
    EXPECT_EQ(numeroErrore([&] { ad.ModificaRecord(h); }), db::errore::RecordCancellato);
    EXPECT_EQ(ad.ContaRecord(h), 1);
    ad.PrimoRecord(h);
    EXPECT_EQ(ad.ValoreCampo(h, s("Conto")).toString(), s("0002"));
}

TEST(FormaIstruzioneTest, KeyValuesComeOutAsParametersAndNothingElseDoes)
{
    struct Caso {
        const char* sql;
        const char* sqlite;
        const char* server;
        int valori;
    };
    const Caso casi[] = {
        {"SELECT * FROM t WHERE Anno = 2024 AND Nome = 'O''Hara' ORDER BY 1", "SELECT * FROM t WHERE Anno = ?1 AND Nome = ?2 ORDER BY 1",
         "SELECT * FROM t WHERE Anno = $1::integer AND Nome = $2 ORDER BY 1", 2},
        {"SELECT a FROM t WHERE d >= '2024-01-01' AND n IN (1, 2) LIMIT 1", "SELECT a FROM t WHERE d >= ?1 AND n IN (?2, ?3) LIMIT 1",
         "SELECT a FROM t WHERE d >= $1 AND n IN ($2::integer, $3::integer) LIMIT 1", 3},
        {"SELECT CASE WHEN s = 'A' THEN 'x' END AS c FROM t", "SELECT CASE WHEN s = ?1 THEN 'x' END AS c FROM t",
         "SELECT CASE WHEN s = $1 THEN 'x' END AS c FROM t", 1},
        // Left as written: no literal key, a literal on the left, a typed literal, a sign, a
        // decimal, a number beyond 32 bits, an empty text, <>, LIKE, a cast, a COLLATE.
        {"SELECT * FROM t WHERE 1=0", nullptr, nullptr, 0},
        {"SELECT * FROM t WHERE 'a' = 'a' OR d = DATE '2024-01-01' OR n = -5 OR n = 1.5", nullptr, nullptr, 0},
        {"SELECT * FROM t WHERE n = 3000000000 OR s = '' OR s <> 'x' OR s LIKE 'a%' OR s = '1'::text", nullptr, nullptr, 0},
        {"SELECT * FROM t WHERE s = 'a' COLLATE PLIMOR_NOCASE OR n IN (SELECT 1)", nullptr, nullptr, 0},
        // Parameters of the caller's own: the text is kept whole.
        {"SELECT * FROM t WHERE a = ?1 AND b = 5", nullptr, nullptr, 0},
        {"SELECT * FROM t WHERE a = $1 AND b = 5", nullptr, nullptr, 0},
    };
    for (const Caso& c : casi) {
        const QString sql = s(c.sql);
        const db::interno::FormaIstruzione file = db::interno::FormaDi(sql, false);
        const db::interno::FormaIstruzione server = db::interno::FormaDi(sql, true);
        EXPECT_EQ(file.testo, c.sqlite ? s(c.sqlite) : sql) << c.sql;
        EXPECT_EQ(server.testo, c.server ? s(c.server) : sql) << c.sql;
        EXPECT_EQ(file.valori.size(), c.valori) << c.sql;
    }
    const auto forma = db::interno::FormaDi(s("SELECT * FROM t WHERE Anno = 2024 AND Nome = 'O''Hara'"), false);
    ASSERT_EQ(forma.valori.size(), 2);
    EXPECT_EQ(forma.valori[0].tipo(), vb::TipoVar::Long);
    EXPECT_EQ(forma.valori[0].toLong(), 2024);
    EXPECT_EQ(forma.valori[1].toString(), s("O'Hara"));
}

// What the layer sends the server: the program's collation, IsNumeric and first by their schema,
// each LIKE a call of the schema's LIKE with its operands whole; nothing else touched.
TEST(TestoPerServerTest, GliOggettiDelProgrammaColLoroSchemaEIlRestoComeScritto)
{
    const struct {
        const char* sql;
        const char* server;
    } casi[] = {
        {"SELECT * FROM t WHERE Codice LIKE 'abc%'", "SELECT * FROM t WHERE (plimor_sql.like_nocase((Codice), ('abc%')))"},
        {"SELECT * FROM t WHERE a.Codice NOT LIKE 'a%' AND x = 1",
         "SELECT * FROM t WHERE (NOT plimor_sql.like_nocase((a.Codice), ('a%'))) AND x = 1"},
        {"SELECT 1 FROM t WHERE LOWER(c) LIKE $1 ESCAPE '\\' ORDER BY 1",
         "SELECT 1 FROM t WHERE (plimor_sql.like_nocase((LOWER(c)), pg_catalog.like_escape(($1), ('\\')))) ORDER BY 1"},
        {"SELECT 1 FROM t WHERE (Gruppo || Mastro) LIKE '40%' OR Conto || 'x' like c || '%'",
         "SELECT 1 FROM t WHERE (plimor_sql.like_nocase(((Gruppo || Mastro)), ('40%'))) OR "
         "(plimor_sql.like_nocase((Conto || 'x'), (c || '%')))"},
        {"SELECT 1 FROM t WHERE x COLLATE PLIMOR_NOCASE LIKE 'a%' AND CASE WHEN a = 1 THEN b END LIKE $2::text",
         "SELECT 1 FROM t WHERE (plimor_sql.like_nocase((x COLLATE plimor_sql.plimor_nocase), ('a%'))) AND "
         "(plimor_sql.like_nocase((CASE WHEN a = 1 THEN b END), ($2::text)))"},
        {"SELECT 1 FROM t WHERE a LIKE (SELECT b FROM u WHERE c LIKE 'q')",
         "SELECT 1 FROM t WHERE (plimor_sql.like_nocase((a), ((SELECT b FROM u WHERE (plimor_sql.like_nocase((c), ('q')))))))"},
        {"SELECT first(x), IsNumeric(y), t.first, z AS first FROM t ORDER BY x COLLATE PLIMOR_NOCASE NULLS FIRST",
         "SELECT plimor_sql.first(x), plimor_sql.IsNumeric(y), t.first, z AS first FROM t "
         "ORDER BY x COLLATE plimor_sql.plimor_nocase NULLS FIRST"},
        {"CREATE TABLE c (Codice VARCHAR(10) COLLATE PLIMOR_NOCASE NOT NULL)",
         "CREATE TABLE c (Codice VARCHAR(10) COLLATE plimor_sql.plimor_nocase NOT NULL)"},
        // As written: a LIKE inside a text or a quoted name, a table's LIKE clause, COLLATE "C".
        {"SELECT 'a LIKE b' AS \"LIKE\", x COLLATE \"C\" FROM t", nullptr},
        {"CREATE TABLE u (LIKE t)", nullptr},
    };
    for (const auto& c : casi)
        EXPECT_EQ(db::interno::TestoPerServer(s(c.sql)), s(c.server ? c.server : c.sql)) << c.sql;
}

QStringList* registroDb = nullptr;

// A LIKE whose operands the layer cannot tell apart is refused, never sent as written (the
// server's own LIKE heeds case): 3075 in Italian, the statement in the log, the second time too.
TEST(TestoPerServerTest, UnLikeCheNonSaLeggereERifiutato)
{
    QStringList registro;
    registroDb = &registro;
    const QtMessageHandler prima = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& testo) { registroDb->append(testo); });
    for (const char* sql : {"SELECT 1 FROM t WHERE Codice LIKE +'a%'",
                            "SELECT 1 FROM t WHERE Codice LIKE ANY (ARRAY['a%', 'b%'])",
                            "SELECT 1 FROM t WHERE x LIKE 'a%' AND Codice LIKE 'b%' ESCAPE"}) {
        for (int volta = 1; volta <= 2; ++volta) {
            registro.clear();
            QString detto;
            EXPECT_EQ(numeroErrore([&] {
                          try {
                              db::interno::TestoPerServer(s(sql));
                          } catch (const vb::ErroreVb& e) {
                              detto = e.descrizione();
                              throw;
                          }
                      }),
                      db::errore::SintassiSql)
                << sql;
            EXPECT_EQ(detto, s("Istruzione SQL non eseguita: contiene un LIKE che il programma non sa confrontare "
                               "sul server senza badare alle maiuscole."));
            EXPECT_TRUE(registro.join(u'\n').contains(s(sql))) << sql;
        }
    }
    qInstallMessageHandler(prima);
    registroDb = nullptr;
}

// The texts of a file's schema that the opening converts.
TEST(TestoPerServerTest, SchemaDiUnFileConLaCollazioneDiSQLite)
{
    const QString tabella = s("CREATE TABLE \"Vecchia\" (a VARCHAR(2) COLLATE NOCASE, b TEXT collate \"nocase\", "
                              "c TEXT DEFAULT 'COLLATE NOCASE', d TEXT COLLATE BINARY)");
    EXPECT_TRUE(db::interno::DichiaraNocase(tabella));
    EXPECT_FALSE(db::interno::DichiaraNocase(s("CREATE TABLE t (c TEXT DEFAULT 'COLLATE NOCASE' COLLATE PLIMOR_NOCASE)")));
    EXPECT_EQ(db::interno::CreateTableConNome(db::interno::ConCollazioneDelProgramma(tabella), s("nuova")),
              s("CREATE TABLE \"nuova\" (a VARCHAR(2) COLLATE PLIMOR_NOCASE, b TEXT collate PLIMOR_NOCASE, "
                "c TEXT DEFAULT 'COLLATE NOCASE', d TEXT COLLATE BINARY)"));
    EXPECT_EQ(db::interno::CondizioneIndice(s("CREATE UNIQUE INDEX i ON t (a, (b)) WHERE a IS NOT NULL AND a <> ''")),
              s("a IS NOT NULL AND a <> ''"));
    EXPECT_EQ(db::interno::CondizioneIndice(s("CREATE INDEX i ON t (a)")), QString());
}

// Texts built with key values share one shape: each still reads its own rows, exactly, and a
// column another connection adds is seen by the next opening of the same shape.
TEST_F(RecordsetTest, TextsWithKeyValuesShareAShapeThatFollowsTheSchema)
{
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataReg) VALUES (2024, 1, 'O''Hara', 10.25, '2024-03-15')");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataReg) VALUES (2024, 2, 'Beta', NULL, '2024-03-16')");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo, DataReg) VALUES (2025, 1, 'Gamma', 0.01, NULL)");
    struct Caso {
        const char* sql;
        QStringList fornitori;
    };
    const Caso casi[] = {
        {"SELECT * FROM Fatture WHERE Anno = 2024 AND Numero = 1", {s("O'Hara")}},
        {"SELECT * FROM Fatture WHERE Anno = 2024 AND Numero = 2", {s("Beta")}},
        {"SELECT * FROM Fatture WHERE Anno = 2025 AND Numero = 1", {s("Gamma")}},
        {"SELECT * FROM Fatture WHERE Fornitore = 'O''Hara'", {s("O'Hara")}},
        {"SELECT * FROM Fatture WHERE DataReg >= '2024-03-16' ORDER BY Anno", {s("Beta")}},
        {"SELECT * FROM Fatture WHERE Numero IN (2, 3) OR Anno = 2025 ORDER BY Anno", {s("Beta"), s("Gamma")}},
        {"SELECT * FROM Fatture WHERE Anno = '2025'", {s("Gamma")}},
    };
    for (int tipo : {AccessoDati::Dynaset, AccessoDati::Snapshot})
        for (const Caso& c : casi) {
            const QString h = apri(c.sql, tipo);
            QStringList letti;
            for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
                letti << ad.LeggiCampo(h, s("Fornitore")).toString();
            EXPECT_EQ(letti, c.fornitori) << c.sql;
            ad.ChiudiRecordset(h);
        }
    const QString h = apri("SELECT * FROM Fatture WHERE Anno = 2024 AND Numero = 1");
    EXPECT_EQ(ad.ValoreCampo(h, s("Importo")).toCurrency(), *vb::Currency::parse(s("10,25")));
    EXPECT_TRUE(ad.ValoreCampo(h, s("DataReg")) == Variant(vb::Date(2024, 3, 15)));
    ad.ApriRecordset(conn, id, h, s("SELECT * FROM Fatture WHERE Anno = 2024 AND Numero = 2"));
    EXPECT_TRUE(ad.ValoreCampo(h, s("Importo")).IsNull());
    ad.ModificaRecord(h);  // written back by the key of the row read through the shape
    ad.ScriviCampo(h, s("Stato"), "P");
    ad.AggiornaRecord(h);
    ad.ChiudiRecordset(h);
    EXPECT_EQ(valore("SELECT Stato AS v FROM Fatture WHERE Numero = 2").toString(), s("P"));

    db::ConnessioneDb altra;
    const QString idAltra = altra.ApriDatabase(percorso);
    altra.EseguiSql(idAltra, s("ALTER TABLE Fatture ADD COLUMN Omaggio INTEGER DEFAULT 7"));
    altra.ChiudiDatabase(idAltra);
    const QString dopo = apri("SELECT * FROM Fatture WHERE Anno = 2025 AND Numero = 1", AccessoDati::Snapshot);
    EXPECT_EQ(ad.ValoreCampo(dopo, s("Fornitore")).toString(), s("Gamma"));
    EXPECT_EQ(ad.ValoreCampo(dopo, s("Omaggio")).toLong(), 7);
}

TEST_F(RecordsetTest, IterationNeitherLosesNorRepeatsRowsThatStopMatching)
{
    for (int n = 1; n <= 6; ++n)
        aggiungiFattura(2024, n, "F");
    const QString h = apri("SELECT * FROM Fatture WHERE Stato IS NULL ORDER BY Numero");
    QList<long> visti;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const long n = ad.LeggiCampo(h, s("Numero")).toLong();
        visti << n;
        if (n % 2)  // marked through the recordset itself
        {
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, s("Stato"), "S");
            ad.AggiornaRecord(h);
        } else {  // marked by another statement on the same connection
            conn.EseguiSql(id, QStringLiteral("UPDATE Fatture SET Stato = 'S' WHERE Numero = %1").arg(n));
        }
    }
    EXPECT_EQ(visti, (QList<long>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Fatture WHERE Stato = 'S'").toLong(), 6);
}

// Another connection changes the row after it was read: the edit is not written (3197) and the
// other's values stay, whatever the change (a text's case in a case-blind column, an amount's last
// decimal, a second, a Null, a trailing blank, a column the edit does not write). Values written
// again as they were, and an amount left by the engine's own arithmetic, are no change.
TEST_F(RecordsetTest, AnEditIsWrittenOnlyWhileTheRowIsAsRead)
{
    sql("CREATE TABLE Schede (Codice VARCHAR(10) NOT NULL PRIMARY KEY, Nome VARCHAR(20) COLLATE PLIMOR_NOCASE, "
        "Importo NUMERIC(19,4), DataRic TIMESTAMP, Cambio DOUBLE PRECISION, Note TEXT, Telefono VARCHAR(12))");
    db::ConnessioneDb altra;
    const QString idAltra = altra.ApriDatabase(percorso);
    const struct {
        const char* cambio;  // made by the other connection after the read
        long errore;
    } casi[] = {
        {"Nome = 'Rossi'", 3197},
        {"Importo = 0.3001", 3197},
        {"Importo = NULL", 3197},
        {"DataRic = '2024-03-01 10:00:01'", 3197},
        {"Cambio = 1.0000000000000002", 3197},
        {"Note = 'nota '", 3197},
        {"Telefono = '111'", 3197},
        {"Nome = 'ROSSI', Importo = 0.3, Telefono = NULL", 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.cambio);
        sql("DELETE FROM Schede");
        sql("INSERT INTO Schede VALUES ('A', 'ROSSI', 0.1, '2024-03-01 10:00:00', 1, 'nota', NULL)");
        sql("UPDATE Schede SET Importo = Importo + 0.2");  // on the file, a double that no amount writes
        const QString h = apri("SELECT * FROM Schede");
        altra.EseguiSql(idAltra, s("UPDATE Schede SET ") + s(c.cambio));
        const QString dopoAltra = valore("SELECT COALESCE(Telefono, '-') || Nome || Note AS v FROM Schede").toString();
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, s("Telefono"), "222");
        EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), c.errore);
        EXPECT_EQ(valore("SELECT COALESCE(Telefono, '-') || Nome || Note AS v FROM Schede").toString(),
                  c.errore ? dopoAltra : s("222ROSSInota"));
        ad.ChiudiRecordset(h);
    }
    altra.ChiudiDatabase(idAltra);
}

// A delete as an edit: the row goes only while it is as read. Another connection's change, or the
// row deleted and written again under its key (a document loaded over it), refuses it (3197) and
// the row stays as the other wrote it; read again, or changed through this recordset, it goes; one
// deleted meanwhile raises 3167.
TEST_F(RecordsetTest, ADeleteRemovesARowOnlyWhileItIsAsRead)
{
    aggiungiFattura(2024, 1, "ROSSI");
    db::ConnessioneDb altra;
    const QString idAltra = altra.ApriDatabase(percorso);
    const QString h = apri("SELECT * FROM Fatture");
    for (const char* cambio : {"UPDATE Fatture SET Stato = 'S'",
                               "DELETE FROM Fatture; INSERT INTO Fatture (Anno, Numero, Fornitore) VALUES (2024, 1, 'VERDI')"}) {
        SCOPED_TRACE(cambio);
        ad.RieseguiQuery(h);
        for (const QString& istruzione : s(cambio).split(u';'))
            altra.EseguiSql(idAltra, istruzione.trimmed());
        const QString dopoAltra = valore("SELECT Fornitore || COALESCE(Stato, '-') AS v FROM Fatture").toString();
        EXPECT_EQ(numeroErrore([&] { ad.CancellaRecord(h); }), 3197);
        EXPECT_EQ(valore("SELECT Fornitore || COALESCE(Stato, '-') AS v FROM Fatture").toString(), dopoAltra);
    }
    ad.RieseguiQuery(h);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Note"), "propria");
    ad.AggiornaRecord(h);
    ad.CancellaRecord(h);
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Fatture").toLong(), 0);

    aggiungiFattura(2024, 2, "ROSSI");
    ad.RieseguiQuery(h);
    altra.EseguiSql(idAltra, s("DELETE FROM Fatture"));
    EXPECT_EQ(numeroErrore([&] { ad.CancellaRecord(h); }), 3167);
    altra.ChiudiDatabase(idAltra);
}

// Refused, the edit stays pending and is refused again; the row read again takes it, and only its
// columns are written. The row it wrote, as it was written, takes further edits; one deleted
// meanwhile raises 3167.
TEST_F(RecordsetTest, ReadAgainARefusedEditGoesThroughAndADeletedRowRaises3167)
{
    aggiungiFattura(2024, 1, "ROSSI");
    db::ConnessioneDb altra;
    const QString idAltra = altra.ApriDatabase(percorso);
    const QString h = apri("SELECT * FROM Fatture");
    altra.EseguiSql(idAltra, s("UPDATE Fatture SET Stato = 'S'"));
    ad.ModificaRecord(h);
    EXPECT_TRUE(ad.ValoreCampo(h, s("Stato")).IsNull());  // the row as read
    ad.ScriviCampo(h, s("Fornitore"), "VERDI");
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), 3197);
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), 3197);
    EXPECT_EQ(valore("SELECT Stato || Fornitore AS v FROM Fatture").toString(), s("SROSSI"));

    ad.RieseguiQuery(h);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Fornitore"), "VERDI");
    ad.AggiornaRecord(h);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Importo"), *vb::Currency::parse(s("12,3456")));
    ad.ScriviCampo(h, s("DataRic"), vb::Date(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5, 250))));  // kept to the second
    ad.ScriviCampo(h, s("Pagata"), true);
    ad.AggiornaRecord(h);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Note"), "terza");
    ad.AggiornaRecord(h);
    EXPECT_EQ(valore("SELECT Stato || Fornitore || Note AS v FROM Fatture").toString(), s("SVERDIterza"));

    altra.EseguiSql(idAltra, s("DELETE FROM Fatture"));
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("Note"), "quarta");
    EXPECT_EQ(numeroErrore([&] { ad.AggiornaRecord(h); }), 3167);
    altra.ChiudiDatabase(idAltra);
}

// A join repeats one balance row beside each row on its account: each edit moves the balance on
// from what the one before wrote.
TEST_F(RecordsetTest, RowsOfAJoinSharingARowEditItOneAfterTheOther)
{
    sql("INSERT INTO Conti (Gruppo, Mastro, Conto, Descrizione, Saldo) VALUES ('40', '01', '0001', 'ROSSI', 100)");
    sql("INSERT INTO Fatture (Anno, Numero, Fornitore, Importo) VALUES (2024, 1, '0001', 10), (2024, 2, '0001', 20)");
    const QString h = apri("SELECT Fatture.*, Conti.* FROM Fatture INNER JOIN Conti ON Conti.Conto = Fatture.Fornitore "
                           "ORDER BY Fatture.Numero");
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, s("Conti.Saldo"),
                       ad.LeggiCampo(h, s("Conti.Saldo")).toCurrency() - ad.LeggiCampo(h, s("Fatture.Importo")).toCurrency());
        ad.AggiornaRecord(h);
    }
    EXPECT_EQ(valore("SELECT Saldo AS v FROM Conti").toCurrency(), vb::Currency(70));
}

TEST_F(RecordsetTest, DeleteTheCurrentRow)
{
    for (int n = 1; n <= 3; ++n)
        aggiungiFattura(2024, n, "F");
    const QString h = apri("SELECT * FROM Fatture ORDER BY Numero");
    ad.RecordSuccessivo(h);
    ad.CancellaRecord(h);
    EXPECT_EQ(numeroErrore([&] { ad.LeggiCampo(h, s("Numero")); }), 3167);
    ad.RecordSuccessivo(h);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 3);
    EXPECT_EQ(ad.ContaRecord(h), 2);
    EXPECT_EQ(conta("Fatture"), 2);
}

// A grid on the model moves the cursor to its new current row while a row is being removed:
// the row dropped from the set is still the one deleted, so deleting a run from the last up
// removes exactly those rows.
TEST_F(RecordsetTest, DeleteDropsTheDeletedRowWhenAViewMovesTheCursorMeanwhile)
{
    for (int n = 1; n <= 4; ++n)
        aggiungiFattura(2024, n, "F");
    const QString h = apri("SELECT * FROM Fatture ORDER BY Numero");
    db::RecordsetModel* modello = ad.RecordsetDao(h);
    QObject::connect(modello, &QAbstractItemModel::rowsAboutToBeRemoved, modello,
                     [modello](const QModelIndex&, int riga, int) { modello->SetAbsolutePosition(std::max(0, riga - 1)); });
    for (long p : {4, 3, 2}) {
        ad.VaiAPosizione(h, p);
        ad.CancellaRecord(h);
    }
    EXPECT_EQ(conta("Fatture"), 1);
    EXPECT_EQ(ad.ContaRecord(h), 1);
    ad.PrimoRecord(h);
    EXPECT_EQ(ad.LeggiCampo(h, s("Numero")).toLong(), 1);
}

TEST_F(RecordsetTest, ReadOnlyRecordsetsAndColumns)
{
    aggiungiFattura(2024, 1, "ROSSI");
    const QString snap = apri("SELECT * FROM Fatture", AccessoDati::Snapshot);
    EXPECT_EQ(numeroErrore([&] { ad.ModificaRecord(snap); }), 3027);
    EXPECT_EQ(numeroErrore([&] { ad.NuovoRecord(snap); }), 3027);
    // Opened "updatable" but grouped: it can be read, not written.
    const QString gruppo = apri("SELECT Anno, max(Numero) AS MaxNum, count(*) AS TotRighe FROM Fatture GROUP BY Anno");
    EXPECT_EQ(ad.LeggiCampo(gruppo, s("MaxNum")).toLong(), 1);
    EXPECT_EQ(numeroErrore([&] {
                  ad.ModificaRecord(gruppo);
                  ad.ScriviCampo(gruppo, s("Anno"), 2025);
              }),
              3164);
    const QString calcolo = apri("SELECT Numero, Numero * 2 AS Doppio FROM Fatture");
    ad.ModificaRecord(calcolo);
    EXPECT_EQ(numeroErrore([&] { ad.ScriviCampo(calcolo, s("Doppio"), 4); }), 3164);
    // An aggregate with no rows: no error, and not 1.
    const QString vuoto = apri("SELECT count(*) AS TotRighe, max(Numero) AS MaxNum FROM Fatture WHERE Anno = 1900");
    EXPECT_EQ(ad.LeggiCampo(vuoto, s("TotRighe")).toLong(), 0);
    EXPECT_EQ(ad.LeggiCampo(vuoto, s("MaxNum")).toLong(), 0);
}

TEST_F(RecordsetTest, UpdatableJoinAddsTheRowToTheTableOwningTheColumns)
{
    sql("INSERT INTO Pagamenti VALUES ('RD30', 'Rimessa 30 gg', 30)");
    sql("INSERT INTO Conti (Gruppo, Mastro, Conto, Descrizione, CodPag) VALUES ('40', '01', '0001', 'ROSSI', 'RD30')");
    const QString h = apri("SELECT Conti.*, Pagamenti.Descrizione, Pagamenti.Giorni FROM Conti "
                           "LEFT JOIN Pagamenti ON Conti.CodPag = Pagamenti.CodPag WHERE Conti.Gruppo = '40'");
    EXPECT_EQ(ad.LeggiCampo(h, s("Pagamenti.Descrizione")).toString(), s("Rimessa 30 gg"));
    EXPECT_EQ(ad.LeggiCampo(h, s("Conti.Descrizione")).toString(), s("ROSSI"));
    EXPECT_EQ(ad.LeggiCampo(h, s("Giorni")).toLong(), 30);
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, s("Gruppo"), "40");
    ad.ScriviCampo(h, s("Mastro"), "01");
    ad.ScriviCampo(h, s("Conti.Conto"), "0002");
    ad.ScriviCampo(h, s("Conti.Descrizione"), "VERDI");
    ad.ScriviCampo(h, s("CodPag"), "RD30");
    ad.AggiornaRecord(h);
    EXPECT_EQ(conta("Conti"), 2);
    EXPECT_EQ(conta("Pagamenti"), 1);
    EXPECT_EQ(valore("SELECT Saldo AS v FROM Conti WHERE Conto = '0002'").toCurrency(), vb::Currency(0));  // default
    ad.RieseguiQuery(h);
    EXPECT_EQ(ad.ContaRecord(h), 2);
}

TEST_F(RecordsetTest, EditsThroughAJoinWithoutKeyColumnsGoToEachTable)
{
    sql("INSERT INTO Pagamenti VALUES ('RD30', 'Rimessa', 30)");
    sql("INSERT INTO Conti (Gruppo, Mastro, Conto, Descrizione, CodPag, Saldo) VALUES ('40', '01', '0001', 'A', 'RD30', 1)");
    sql("INSERT INTO Conti (Gruppo, Mastro, Conto, Descrizione, CodPag, Saldo) VALUES ('40', '01', '0002', 'B', 'RD30', 2)");
    // No key column in the select list, a computed column and aliases.
    const QString h = apri("SELECT c.Saldo, c.Saldo * 2 AS Doppio, p.Giorni FROM Conti AS c "
                           "INNER JOIN Pagamenti p ON c.CodPag = p.CodPag ORDER BY c.Conto");
    ad.RecordSuccessivo(h);
    ad.ModificaRecord(h);
    ad.ScriviCampo(h, s("c.Saldo"), *vb::Currency::parse(s("10,50")));
    ad.ScriviCampo(h, s("Giorni"), 60);
    ad.AggiornaRecord(h);
    EXPECT_EQ(valore("SELECT Saldo AS v FROM Conti WHERE Conto = '0002'").toCurrency(), *vb::Currency::parse(s("10.5")));
    EXPECT_EQ(valore("SELECT Saldo AS v FROM Conti WHERE Conto = '0001'").toCurrency(), vb::Currency(1));
    EXPECT_EQ(valore("SELECT Giorni AS v FROM Pagamenti").toLong(), 60);
}

TEST_F(RecordsetTest, CopiaRecordSkipsColumnsTheTargetLacks)
{
    const bool pg = testkit::SuPostgres();
    sql(pg ? "CREATE TABLE RigheStorico (Id SERIAL PRIMARY KEY, Anno SMALLINT, Numero INTEGER, Descrizione VARCHAR(20))"
           : "CREATE TABLE RigheStorico (Id INTEGER PRIMARY KEY, Anno SMALLINT, Numero INTEGER, Descrizione VARCHAR(20))");
    sql("INSERT INTO Righe (Anno, Numero, Descrizione, Importo) VALUES (2024, 5, 'riga', 12.5)");
    sql("INSERT INTO RigheStorico (Id, Descrizione) VALUES (40, 'occupa')");
    // The source carries a joined column the target does not have.
    const QString da = apri("SELECT Righe.*, 'N' AS RevCharge FROM Righe", AccessoDati::Snapshot);
    const QString a = apri("SELECT * FROM RigheStorico WHERE 1=0");
    ad.CopiaRecord(da, a, true, false, true);
    EXPECT_EQ(ad.LeggiCampo(a, s("Descrizione")).toString(), s("riga"));
    ad.ScriviCampo(a, s("Numero"), 6);  // overwritten by the caller before saving
    ad.AggiornaRecord(a);
    EXPECT_EQ(conta("RigheStorico"), 2);
    // The auto-number key was not copied: the engine gave the next one (the server's
    // sequence knows nothing of the key written by hand).
    const long nuovo = pg ? 1 : 41;
    EXPECT_EQ(valore("SELECT Id AS v FROM RigheStorico WHERE Descrizione = 'riga'").toLong(), nuovo);
    EXPECT_EQ(valore("SELECT Anno * 1000 + Numero AS v FROM RigheStorico WHERE Descrizione = 'riga'").toLong(), 2024006);
}

TEST_F(RecordsetTest, CurrencySumsAreExact)
{
    const QString h = apri("SELECT * FROM Righe WHERE 1=0");
    vb::Currency somma;
    const vb::Currency dieciCent = *vb::Currency::parse(s("0,10"));
    db::Transazione::Avvia();  // one commit, not a thousand
    for (int i = 0; i < 1000; ++i) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Importo"), dieciCent);
        ad.AggiornaRecord(h);
    }
    db::Transazione::Consolida();
    for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        somma += ad.LeggiCampo(h, s("Importo")).toCurrency();
    EXPECT_EQ(somma, vb::Currency(100));
    const QString t = apri("SELECT sum(Importo) AS Totale, sum(Id) AS SommaId FROM Righe", AccessoDati::Snapshot);
    const Variant totale = ad.LeggiCampo(t, s("Totale"));
    // The server's NUMERIC sum comes back exact as Currency; the file's as an exact Double.
    EXPECT_EQ(totale.tipo(), testkit::SuPostgres() ? vb::TipoVar::Currency : vb::TipoVar::Double);
    EXPECT_EQ(totale.toDouble(), 100.0) << totale.toDouble() - 100.0;  // exact, not 99.99999999999...
    EXPECT_EQ(ad.LeggiCampo(t, s("SommaId")).toLong(), 500500);
    EXPECT_TRUE(valore("SELECT sum(Importo) AS v FROM Righe WHERE 1=0").IsNull());
}

TEST_F(RecordsetTest, PortableFunctionsRegisteredOnTheConnection)
{
    sql("INSERT INTO Conti (Gruppo, Mastro, Conto) VALUES ('40', '01', '0007'), ('40', '01', 'ABC'), "
        "('40', '01', '0012'), ('40', '02', '1')");
    EXPECT_EQ(valore("SELECT max(CAST(Conto AS INTEGER)) AS v FROM Conti WHERE Gruppo = '40' AND Mastro = '01' "
                     "AND IsNumeric(Conto) <> 0")
                  .toLong(),
              12);
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Conti WHERE IsNumeric(Conto) = 0").toLong(), 1);
    // The SQL function reads text as the runtime does, on either engine.
    for (const char* testo : {"12", " -3 ", "1.234,5", ",5", "7-", "(8)", "1E3", "2d-1", "&HFF", "&o17", "1.5", "12.50",
                              "abc", "", "1,2,3", "--1", "1.23.456"}) {
        SCOPED_TRACE(testo);
        EXPECT_EQ(valore(QStringLiteral("SELECT IsNumeric('%1') AS v").arg(s(testo)).toUtf8().constData()).toLong(),
                  vb::IsNumeric(s(testo)) ? 1 : 0);
    }
    EXPECT_EQ(valore("SELECT first(Conto) AS v FROM (SELECT Conto FROM Conti ORDER BY Conto DESC) AS t").toString(),
              s("ABC"));
    // The first row's Null is the answer, not the next row's value.
    sql("UPDATE Conti SET CodPag = 'RB' WHERE Conto = '0012'");
    EXPECT_TRUE(valore("SELECT first(CodPag) AS v FROM (SELECT CodPag FROM Conti ORDER BY Conto DESC) AS t").IsNull());
    EXPECT_EQ(valore("SELECT first(CodPag) AS v FROM (SELECT CodPag FROM Conti WHERE Conto LIKE '00%' ORDER BY Conto DESC) "
                     "AS t")
                  .toString(),
              s("RB"));
}

TEST_F(RecordsetTest, LikeIgnoresCaseAlsoOnCaseBlindColumns)
{
    sql("CREATE TABLE Codici (Codice VARCHAR(10) COLLATE PLIMOR_NOCASE PRIMARY KEY, Nota VARCHAR(10))");
    sql("INSERT INTO Codici (Codice, Nota) VALUES ('Abc1', 'Prima'), ('aBC2', 'seconda'), ('x_1', 'terza')");
    const struct {
        const char* condizione;
        long righe;
    } casi[] = {
        {"Codice LIKE 'abc%'", 2}, {"Codice LIKE 'ABC_'", 2}, {"Nota LIKE 'PRI%'", 1},
        {"Codice NOT LIKE 'abc%'", 1}, {"Codice = 'ABC1'", 1}, {"Codice LIKE 'x\\_%' ESCAPE '\\'", 1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.condizione);
        EXPECT_EQ(valore(QStringLiteral("SELECT count(*) AS v FROM Codici WHERE %1").arg(s(c.condizione)).toUtf8().constData())
                      .toLong(),
                  c.righe);
    }
    EXPECT_EQ(numeroErrore([&] { sql("INSERT INTO Codici (Codice) VALUES ('ABC1')"); }), testkit::NumeroChiaveDuplicata());
}

TEST_F(RecordsetTest, HandlesAreSharedAndClosedHandlesAreHarmless)
{
    aggiungiFattura(2024, 1, "ROSSI");
    const QString h = apri("SELECT * FROM Fatture");
    AccessoDati altro;
    EXPECT_EQ(altro.LeggiCampo(h, s("Fornitore")).toString(), s("ROSSI"));
    // Reusing a handle closes the old recordset and keeps the text.
    const QString riuso = ad.ApriRecordset(conn, id, h, s("SELECT * FROM Fatture WHERE 1=0"), false, 4);
    EXPECT_EQ(riuso, h);
    EXPECT_TRUE(ad.NessunRecord(h));
    ad.ChiudiRecordset(h);
    ad.ChiudiRecordset(h);
    ad.ChiudiRecordset(QString());
    EXPECT_EQ(numeroErrore([&] { ad.NessunRecord(h); }), 3420);
    EXPECT_EQ(numeroErrore([&] { ad.ApriRecordset(conn, s("99"), {}, s("SELECT 1"), false, 4); }), 3420);
    EXPECT_EQ(numeroErrore([&] { ad.ApriRecordset(conn, id, {}, s("SELECT * FROM Manca"), false, 4); }), 3078);
    EXPECT_EQ(numeroErrore([&] { ad.ApriRecordset(conn, id, {}, s("SELECT 1; DELETE FROM Fatture"), false, 4); }),
              3142);
    EXPECT_EQ(conta("Fatture"), 1);
}

// Result columns are named as the select list writes them, else (SELECT *) as the schema
// declares them, alike on both engines: the server folds unquoted names to lower case.
TEST_F(RecordsetTest, ColumnNamesAsTheSelectListOrTheSchemaWritesThem)
{
    // A table prepared outside the layer (psql on the server), its schema told to the layer.
    const char* fuori = "CREATE TABLE Scadenzario (IdScad INTEGER PRIMARY KEY, DataScad DATE, -- la rata\n"
                        "ImportoRata NUMERIC(19,4), CONSTRAINT RataPositiva CHECK (ImportoRata >= 0))";
    if (testkit::SuPostgres()) {
        const QString database = percorso.mid(percorso.indexOf(s("DATABASE=")) + 9).section(u';', 0, 0);
        QString uscita;
        ASSERT_TRUE(testkit::ServerDiProva()->psql(database, {s("-c"), s(fuori)}, &uscita)) << uscita.toStdString();
    } else {
        sql(fuori);
    }
    db::ConnessioneDb::DichiaraSchema(s(fuori));
    sql("ALTER TABLE Pagamenti ADD COLUMN GiorniFissi SMALLINT");
    const struct {
        const char* sql;
        const char* nomi;
    } casi[] = {
        {"SELECT * FROM Pagamenti", "CodPag|Descrizione|Giorni|GiorniFissi"},
        {"SELECT * FROM Scadenzario", "IdScad|DataScad|ImportoRata"},
        {"SELECT p.CodPag, p.descrizione, giorni, Giorni * 2 AS GiorniDoppi, p.Giorni AS \"Gg\", codpag AS cod "
         "FROM Pagamenti p",
         "CodPag|Descrizione|Giorni|GiorniDoppi|Gg|cod"},
        {"SELECT 'giorni' AS Nota, Giorni FROM Pagamenti", "Nota|Giorni"},
        {"SELECT Conti.*, Pagamenti.Giorni FROM Conti LEFT JOIN Pagamenti ON Pagamenti.CodPag = Conti.CodPag",
         "Gruppo|Mastro|Conto|Descrizione|CodPag|Saldo|Giorni"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        for (const bool elenco : {false, true}) {
            const QString h = elenco ? ad.ApriRecordsetElenco(conn, id, {}, s(c.sql)) : apri(c.sql, AccessoDati::Snapshot);
            db::RecordsetModel* rs = ad.RecordsetDao(h);
            QStringList nomi, intestazioni;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                nomi << rs->Fields(i).Name();
                intestazioni << rs->headerData(i, Qt::Horizontal).toString();
            }
            EXPECT_EQ(nomi.join(u'|'), s(c.nomi));
            EXPECT_EQ(intestazioni, nomi);
            ad.ChiudiRecordset(h);
        }
    }
}

} // namespace
