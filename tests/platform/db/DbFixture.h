#pragma once

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

// Texts shown as text in failure messages.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

// The error number an action raises, 0 when it raises none.
template <class F>
long numeroErrore(F&& azione)
{
    try {
        azione();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

// Names of tables and columns: the server keeps them lower-case.
inline bool ugualiSenzaMaiuscole(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A fresh database opened through the layer, with the small tables of the tests: an SQLite
// file, or a PostgreSQL database under PLIMOR_TEST_MOTORE=pg (the *_pg tests).
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto motivo = testkit::MotoreNonDisponibile()) {
            if (testkit::PostgresObbligatorio())
                FAIL() << motivo->toStdString();
            GTEST_SKIP() << motivo->toStdString();
        }
        QString errore;
        percorso = testkit::NuovoDatabase(cartella, {}, &errore, server);
        ASSERT_FALSE(percorso.isEmpty()) << errore.toStdString();
        id = conn.ApriDatabase(percorso);
        sql("CREATE TABLE Fatture (Anno SMALLINT NOT NULL, Numero INTEGER NOT NULL, Fornitore VARCHAR(10), "
            "Importo NUMERIC(19,4), DataReg DATE, DataRic TIMESTAMP, Pagata BOOLEAN, Note TEXT, "
            "Cambio DOUBLE PRECISION, Stato VARCHAR(1), PRIMARY KEY (Anno, Numero))");
        sql("CREATE TABLE Conti (Gruppo VARCHAR(2) NOT NULL, Mastro VARCHAR(2) NOT NULL, Conto VARCHAR(6) NOT NULL, "
            "Descrizione VARCHAR(30), CodPag VARCHAR(4), Saldo NUMERIC(19,4) DEFAULT 0, "
            "PRIMARY KEY (Gruppo, Mastro, Conto))");
        sql("CREATE TABLE Pagamenti (CodPag VARCHAR(4) PRIMARY KEY, Descrizione VARCHAR(30), Giorni SMALLINT)");
        // The engine numbers Id: SQLite's INTEGER PRIMARY KEY, PostgreSQL's SERIAL.
        sql(testkit::SuPostgres() ? "CREATE TABLE Righe (Id SERIAL PRIMARY KEY, Anno SMALLINT, Numero INTEGER, "
                                    "Descrizione VARCHAR(20), Importo NUMERIC(19,4))"
                                  : "CREATE TABLE Righe (Id INTEGER PRIMARY KEY, Anno SMALLINT, Numero INTEGER, "
                                    "Descrizione VARCHAR(20), Importo NUMERIC(19,4))");
    }

    void TearDown() override
    {
        db::Transazione::Ripristina();
        if (!id.isEmpty())
            conn.ChiudiDatabase(id);
    }

    void sql(const char* testo) { conn.EseguiSql(id, QString::fromUtf8(testo)); }

    // The server of the database on PostgreSQL: the process's when null.
    testkit::ServerPostgres* server = nullptr;

    QString apri(const char* select, int tipo = db::AccessoDati::Dynaset)
    {
        return ad.ApriRecordset(conn, id, {}, QString::fromUtf8(select), false, tipo);
    }

    // One value by plain SQL, through a snapshot of its own.
    vb::Variant valore(const char* select)
    {
        const QString h = apri(select, db::AccessoDati::Snapshot);
        const vb::Variant v = ad.ValoreCampo(h, QStringLiteral("v"));
        ad.ChiudiRecordset(h);
        return v;
    }

    long conta(const char* tabella)
    {
        return valore(QStringLiteral("SELECT count(*) AS v FROM %1").arg(QLatin1String(tabella)).toUtf8().constData())
            .toLong();
    }

    testkit::CartellaTemp cartella;
    db::ConnessioneDb conn;
    db::AccessoDati ad;
    QString percorso;
    QString id;
};
