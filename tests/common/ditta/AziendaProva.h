#pragma once

#include "support/ScrittureSorvegliate.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

// A fresh company database (schema only) as the run's company database, and the in-memory
// menu as the run's menu client. The database is on the tests' PostgreSQL server under
// PLIMOR_TEST_MOTORE=pg.
class AziendaProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto motivo = testkit::MotoreNonDisponibile()) {
            if (testkit::PostgresObbligatorio())
                FAIL() << motivo->toStdString();
            GTEST_SKIP() << motivo->toStdString();
        }
        QString errore;
        if (testkit::SuPostgres()) {
            percorso = testkit::NuovoDatabase(cartella, {QStringLiteral("company.sql")}, &errore, server);
            ASSERT_FALSE(percorso.isEmpty()) << errore.toStdString();
        } else {
            percorso = cartella.file(QStringLiteral("ditta.sqlite"));
            ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::SoloSchema, &errore))
                << errore.toStdString();
        }
        idDb = connessione.ApriDatabase(percorso);
        ConnessioneDitta::IdDb() = idDb;
        menu.ImpostaCodiceUtente(QStringLiteral("MARIO"));
        ggMenuClient = &menu;
    }
    void TearDown() override
    {
        ggMenuClient = nullptr;
        ConnessioneDitta::IdDb().clear();
        if (!idDb.isEmpty())
            connessione.ChiudiDatabase(idDb);
    }
    void esegui(const QString& sql)
    {
        const testkit::Preparazione preparazione;
        connessione.EseguiSql(idDb, sql);
    }

    // The LockGest rows that `where` selects.
    int righeLockGest(const QString& where = QStringLiteral("1 = 1"))
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(connessione, idDb, QString(),
                                           QStringLiteral("SELECT COUNT(*) AS N FROM LockGest WHERE ") + where, false,
                                           db::AccessoDati::Snapshot);
        const int n = ad.LeggiCampo(h, QStringLiteral("N")).toLong();
        ad.ChiudiRecordset(h);
        return n;
    }

    // The server of the database on PostgreSQL: the process's when null.
    testkit::ServerPostgres* server = nullptr;

    testkit::CartellaTemp cartella;
    QString percorso;
    db::ConnessioneDb connessione;
    QString idDb;
    menu::MenuClientFinto menu;
};

#include "common/frmMsgCom.h"
#include "support/FormsKit.h"

// The line every refusal adds for a lock row no session ends (another program's), naming it.
inline QString NotaSenzaSessione(const char* tipo, int anno, int numero)
{
    return QStringLiteral("Il blocco (LockGest: Tipo %1, Anno %2, NumReg %3) è di un altro programma o di una versione "
                          "precedente di questo: se il documento non è in uso, l'amministratore lo cancella come "
                          "spiega il README del programma nel capitolo \"Documenti in uso\".")
        .arg(QLatin1String(tipo))
        .arg(anno)
        .arg(numero);
}

// An answer for the next question dialog: keeps its text and presses button `pulsante` (1-based).
inline std::function<void(forms::Form&)> rispondi(QString* testo, int pulsante)
{
    return [testo, pulsante](forms::Form& f) {
        if (testo)
            *testo = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        testkit::premiPulsante(QStringLiteral("ComEsegui"), pulsante - 1)(f);
    };
}
