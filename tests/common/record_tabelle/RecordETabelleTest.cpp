/*
 * Exercises the RecordETabelle helpers against a small database file: reading recordset fields
 * into a Variant, blanking Variants, checking how many rows a statement touched, and finding
 * tables and fields. The fixture opens the database before a test and publishes its id through
 * ConnessioneDitta, so a helper given an empty id reaches the same database. Messages that the
 * helpers would show are collected in a list, which the tests read afterwards.
 */
#include "common/ConnessioneDitta.h"
#include "common/RecordETabelle.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/vb/ErroreVb.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

using vb::Variant;

namespace {

using testkit::s;

class RecordETabelleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString percorso = cartella.file(s("ditta.db"));
        QFile f(percorso);
        // A failure here ends SetUp and the test body is skipped, but TearDown still runs, then
        // with an empty id.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        id = conn().ApriDatabase(percorso);
        ConnessioneDitta::IdDb() = id;
        conn().EseguiSql(id, s("CREATE TABLE MovIva (NumReg INTEGER PRIMARY KEY, Importo NUMERIC(19,4), "
                               "DataReg DATE, CodIva VARCHAR(4))"));
        conn().EseguiSql(id, s("CREATE TABLE TabIva (CodIva VARCHAR(4) PRIMARY KEY, Aliquota DOUBLE PRECISION)"));
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed; TearDown does that first.
        RecordETabelle::ImpostaMostraMessaggio([this](const QString& m) { messaggi << m; });
    }

    void TearDown() override
    {
        RecordETabelle::ImpostaMostraMessaggio([](const QString&) {});
        conn().ChiudiDatabase(id);
        ConnessioneDitta::IdDb().clear();
    }

    static db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }

    testkit::CartellaTemp cartella;
    db::AccessoDati ad;
    QString id;
    QStringList messaggi;
};

TEST_F(RecordETabelleTest, LeggiCampiRsFillsTheListInPlace)
{
    conn().EseguiSql(id, s("INSERT INTO TabIva VALUES ('22', 22)"));
    conn().EseguiSql(id, s("INSERT INTO MovIva (NumReg, Importo, CodIva) VALUES (1, 12.5, '22')"));
    // DataReg was left out of the INSERT and is therefore NULL in the row, which the "Null_"
    // checks below depend on.
    const QString h = ad.ApriRecordset(conn(), id, {}, s("SELECT MovIva.*, TabIva.Aliquota FROM MovIva "
                                                         "LEFT JOIN TabIva ON MovIva.CodIva = TabIva.CodIva"),
                                       false, 4);
    Variant campi(Variant::Array{Variant("Importo"), Variant("Null_DataReg"), Variant(), Variant("null_importo"),
                                 Variant("DataReg")});
    // The array is both input and output: field names go in and values take their places. A second
    // read needs a new array of names, as conPrefisso shows.
    RecordETabelle::LeggiCampiRs(campi, ad, h);
    const Variant::Array& v = campi.toArray();
    // The SQL literal uses a point (12.5), while Currency::parse takes the decimal comma; both
    // give the same amount.
    EXPECT_EQ(v[0].toCurrency(), *vb::Currency::parse(s("12,5")));
    EXPECT_TRUE(v[1].IsNull());
    EXPECT_TRUE(v[2].IsEmpty());  // a missing element is left alone
    EXPECT_EQ(v[3].toCurrency(), *vb::Currency::parse(s("12,5")));
    EXPECT_TRUE(v[4].toDate().isNessunaData());  // never Null

    // A table prefix goes in front of names without "."; "Null_" works with it.
    Variant conPrefisso(Variant::Array{Variant("CodIva"), Variant("Null_DataReg"), Variant("TabIva.Aliquota")});
    RecordETabelle::LeggiCampiRs(conPrefisso, ad, h, s("MovIva."));
    EXPECT_EQ(conPrefisso.toArray()[0].toString(), s("22"));
    EXPECT_TRUE(conPrefisso.toArray()[1].IsNull());
    EXPECT_EQ(conPrefisso.toArray()[2].toDouble(), 22.0);

    // A single name: read never Null, no "Null_" handling; an empty one reads nothing.
    Variant uno("DataReg");
    RecordETabelle::LeggiCampiRs(uno, ad, h);
    EXPECT_FALSE(uno.IsNull());
    Variant vuoto("");
    RecordETabelle::LeggiCampiRs(vuoto, ad, h);
    EXPECT_EQ(vuoto.toString(), QString());

    // An unknown field name raises an error instead of leaving the element empty.
    Variant manca(Variant::Array{Variant("NonEsiste")});
    EXPECT_THROW(RecordETabelle::LeggiCampiRs(manca, ad, h), vb::ErroreVb);
    ad.ChiudiRecordset(h);
}

TEST_F(RecordETabelleTest, PulisciArrayEmptiesEveryElement)
{
    Variant lista(Variant::Array{Variant(1), Variant::Null(), Variant("x")});
    RecordETabelle::PulisciArray(lista);
    for (const Variant& v : lista.toArray())
        EXPECT_EQ(v.toString(), QString());
    Variant nessuno{Variant::Array{}};
    RecordETabelle::PulisciArray(nessuno);
    EXPECT_TRUE(nessuno.toArray().isEmpty());
    // A Variant that holds no array becomes an empty string, so its type changes from number to
    // String.
    Variant singolo(42);
    RecordETabelle::PulisciArray(singolo);
    EXPECT_EQ(singolo.tipo(), vb::TipoVar::String);
}

TEST_F(RecordETabelleTest, EseguiSqlControlloComparesTheRowsTheLastStatementTouched)
{
    conn().EseguiSql(id, s("INSERT INTO MovIva (NumReg, Importo) VALUES (1, 10)"));
    // The helper runs no SQL itself: it compares the expected count with the rows touched by the
    // statement before it. One row was inserted and 1 is expected, so no message appears.
    EXPECT_TRUE(RecordETabelle::EseguiSqlControllo(conn(), id, s("Riga Iva non inserita"), 1));
    EXPECT_TRUE(messaggi.isEmpty());
    // WHERE 1=0 selects nothing, so the INSERT succeeds with 0 rows. Against an expected 1 this
    // gives False and one message.
    conn().EseguiSql(id, s("INSERT INTO MovIva (NumReg, Importo) SELECT 2, 5 WHERE 1=0"));
    EXPECT_FALSE(RecordETabelle::EseguiSqlControllo(conn(), QString(), s("Riga Iva non inserita"), 1));
    EXPECT_EQ(messaggi, QStringList{s("Riga Iva non inserita")});
    // The last statement is still the INSERT of 0 rows. With 0 expected the count matches, so
    // "mai" is not shown and the list stays at one message.
    EXPECT_TRUE(RecordETabelle::EseguiSqlControllo(conn(), id, s("mai"), 0));
    EXPECT_EQ(messaggi.size(), 1);
    EXPECT_THROW(RecordETabelle::EseguiSqlControllo(conn(), s("99"), s("x"), 1), vb::ErroreVb);
}

TEST_F(RecordETabelleTest, TablesAndFieldsAreFoundWithoutRegardToCase)
{
    // A field can exist only if its table does. The "99" row names a database that was not opened:
    // here the answer is False, whereas EseguiSqlControllo throws for the same id.
    const struct {
        const char* tabella;
        const char* campo;
        const char* idDb;  // nullptr = the company database
        bool tabellaEsiste;
        bool campoEsiste;
    } casi[] = {
        {"MovIva", "Importo", nullptr, true, true},
        {"moviva", "IMPORTO", nullptr, true, true},
        {"MOVIVA", "Omaggio", nullptr, true, false},
        {"Manca", "Importo", nullptr, false, false},
        {"MovIva", "Importo", "99", false, false},
        {"", "", nullptr, false, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.tabella) + "." + c.campo);
        const QString idDb = c.idDb ? s(c.idDb) : QString();
        EXPECT_EQ(RecordETabelle::EsisteTabella(s(c.tabella), idDb), c.tabellaEsiste);
        EXPECT_EQ(RecordETabelle::EsisteCampo(s(c.tabella), s(c.campo), idDb), c.campoEsiste);
    }
    EXPECT_TRUE(RecordETabelle::EsisteCampo(s("MovIva"), s("CodIva"), id));
}

} // namespace
