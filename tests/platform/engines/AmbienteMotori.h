/*
 * Gives each test its own company database in a temporary folder, loaded with the fixture SQL, and
 * a message handler that stores every text and returns a chosen answer. SetUp keeps the database
 * id in idDb, which the helpers pass to the shared connection cn. TearDown works from the outside
 * in: forms close while the handler and the database are still there, and the database closes
 * last.
 */
#pragma once

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "support/TestKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

// A demo company with the engines' fixture invoices, and the engines' messages recorded and
// answered from a queue (vbOK when none is queued).
class AmbienteMotori : public ::testing::Test {
protected:
    // The test's own statement on the company (its set-up).
    void esegui(const QString& sql)
    {
        const testkit::Preparazione preparazione;
        cn.EseguiSql(idDb, sql);
    }

    void SetUp() override
    {
        const QString percorso = cartella.file(QStringLiteral("ditta.db"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = cn.ApriDatabase(percorso);
        QFile f(testkit::cartellaSorgenti() + QStringLiteral("/tests/platform/engines/fixtures/fatture.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "fixture fatture.sql mancante";
        const testkit::Preparazione preparazione;
        for (const QString& s : schema::IstruzioniSql(QString::fromUtf8(f.readAll())))
            cn.EseguiSql(idDb, s);
        motori::ImpostaMessaggi([this](const QString& testo, int stile) {
            messaggi << testo;
            Q_UNUSED(stile);
            if (risposte.empty())
                return rispostaPredefinita;
            const int r = risposte.front();
            risposte.pop_front();
            return r;
        });
    }
    void TearDown() override
    {
        // Changes a test left pending are dropped when its forms close.
        risposte.clear();
        // With the queue emptied first, a question asked by an Unload below gets vbNo instead of
        // an answer left over from the test.
        rispostaPredefinita = forms::vbNo;
        // The loop runs over a local list, so a form leaving the open ones during Unload does not
        // disturb it.
        const QList<forms::Form*> aperte = forms::Forms();
        for (forms::Form* f : aperte)
            f->Unload();
        testkit::eseguiEventi();
        // Ordinary event processing outside a running loop leaves deleteLater objects alive, so
        // they are destroyed here, before the database closes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The handler captures this fixture, so it must not outlive it.
        motori::ImpostaMessaggi({});
        db::Transazione::Ripristina();
        cn.ChiudiDatabase(idDb);
    }

    // The value of one column of one row, read fresh.
    vb::Variant valore(const QString& sql, const QString& campo = QStringLiteral("v"))
    {
        db::AccessoDati ad;
        QString h;
        // Tied to h while h is still empty; the handle arrives on the next line. Being declared
        // last, the guard is destroyed before ad and h, after the return value has been read.
        db::ChiusuraRecordset c{ad, h};
        h = ad.ApriRecordset(cn, idDb, {}, sql, false, db::AccessoDati::Snapshot);
        return ad.ValoreCampo(h, campo);
    }
    long conta(const QString& tabella, const QString& dove = QStringLiteral("1=1"))
    {
        return valore(QStringLiteral("SELECT COUNT(*) AS v FROM ") + tabella + QStringLiteral(" WHERE ") + dove).toLong();
    }

    // The connection object, recording the named locks asked of it.
    struct Connessione : db::ConnessioneDb {
        void BloccaRisorsa(const QString& id, const QString& risorsa) override
        {
            // Recorded before the base call, so the name is kept even if taking the lock throws.
            risorse << risorsa;
            db::ConnessioneDb::BloccaRisorsa(id, risorsa);
        }
        QStringList risorse;
    };

    testkit::CartellaTemp cartella;
    Connessione cn;
    QString idDb;
    QStringList messaggi;
    std::deque<int> risposte;
    int rispostaPredefinita = forms::vbOK;
};
