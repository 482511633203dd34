#pragma once

// A fresh company database, the in-memory menu and a load context bound to them, for the
// tests of the import. Header only: each test folder of the import includes it.

#include "support/ScrittureSorvegliate.h"
#include "common/ConnessioneDitta.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace provaimport {

inline QString fixtureImport(const QString& nome)
{
    return testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/") + nome;
}

// Import defaults of one call, as the loading form passes them.
struct Opzioni {
    bool sovrascrivi = false;
    QString idHub;
    QString dataRicSdi;
    QString idSdi;
    // Where and whether a missing supplier is created.
    QString gruppoFor;
    QString mastroFor;
    bool creaFornitore = false;
};

struct Esito {
    bool risultato = false;
    QString messaggio;
    QString partitaIva;
    std::int32_t numRif = -1;
};

class AmbienteProva {
public:
    // `percorsoDb` empty: a new company database in the test's own folder, or on the tests'
    // PostgreSQL server under PLIMOR_TEST_MOTORE=pg.
    explicit AmbienteProva(const QString& percorsoDb = {}) : contesto(ambiente)
    {
        percorso = percorsoDb;
        if (percorsoDb.isEmpty()) {
            QString errore;
            if (testkit::SuPostgres())
                percorso = testkit::NuovoDatabase(cartella, {QStringLiteral("company.sql")}, &errore);
            else if (schema::CreaDatabaseDitta(cartella.file(QStringLiteral("ditta.db")), schema::Contenuto::SoloSchema,
                                               &errore))
                percorso = cartella.file(QStringLiteral("ditta.db"));
            if (percorso.isEmpty())
                ADD_FAILURE() << "archivio di prova non creato: " << errore.toStdString();
        }
        idDb = connessione.ApriDatabase(percorso);
        ambiente.connessione = &connessione;
        ambiente.idDb = idDb;
        ambiente.mostraErrore = [this](const vb::ErroreVb& e) { erroriMostrati << e.descrizione(); };
        precedenteMenu_ = ggMenuClient;
        ggMenuClient = &menu;
        // The run's company, whose lock rows the load reads through the lock module.
        precedenteDitta_ = ConnessioneDitta::IdDb();
        ConnessioneDitta::IdDb() = idDb;
    }

    ~AmbienteProva()
    {
        ConnessioneDitta::IdDb() = precedenteDitta_;
        ggMenuClient = precedenteMenu_;
        connessione.ChiudiDatabase(idDb);
    }

    AmbienteProva(const AmbienteProva&) = delete;
    AmbienteProva& operator=(const AmbienteProva&) = delete;

    // A fixture copied into the test's folder under `nome` (the file name the load stores).
    QString copia(const QString& fixture, const QString& nome)
    {
        const QString destinazione = cartella.file(nome);
        QFile::remove(destinazione);
        if (!QFile::copy(fixtureImport(fixture), destinazione))
            ADD_FAILURE() << "fixture non copiata: " << fixture.toStdString();
        return destinazione;
    }

    QString scrivi(const QString& nome, const QByteArray& contenuto)
    {
        const QString destinazione = cartella.file(nome);
        QFile f(destinazione);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(contenuto) != contenuto.size())
            ADD_FAILURE() << "file non scritto: " << nome.toStdString();
        return destinazione;
    }

    Esito carica(const QString& file, const Opzioni& o = {})
    {
        Esito e;
        e.risultato = CaricaXml::CaricaFileXml(contesto, file, e.messaggio, o.sovrascrivi, o.idHub, o.dataRicSdi,
                                               o.idSdi, QString(), QString(), QString(), QString(), QString(),
                                               QString(), QString(), false, o.gruppoFor, o.mastroFor,
                                               o.creaFornitore, e.partitaIva, e.numRif);
        return e;
    }

    void esegui(const QString& sql)
    {
        const testkit::Preparazione preparazione;
        connessione.EseguiSql(idDb, sql);
    }

    // A failure-injecting trigger (testkit::SqlTrigger) on this company's engine.
    void trigger(const QString& nome, const QString& evento, const QString& tabella, const QString& condizione,
                 const QString& istruzione, const QString& errore = {})
    {
        for (const QString& sql : testkit::SqlTrigger(nome, evento, tabella, condizione, istruzione, errore))
            esegui(sql);
    }

    // The column `v` of the first row of `sql` ("Select NomeFile as v from ..."), Null kept;
    // Null also when there is no row.
    vb::Variant valore(const QString& sql)
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(connessione, idDb, QString(), sql, false, db::AccessoDati::Snapshot);
        vb::Variant v = vb::Variant::Null();
        if (!accesso.NessunRecord(rs))
            v = accesso.ValoreCampo(rs, QStringLiteral("v"));
        accesso.ChiudiRecordset(rs);
        return v;
    }

    long conta(const QString& tabella, const QString& condizione = {})
    {
        const vb::Variant n = valore(QStringLiteral("Select count(*) as v from ") + tabella
                                     + (condizione.isEmpty() ? QString() : QStringLiteral(" Where ") + condizione));
        return n.IsNull() ? 0 : n.toLong();
    }

    // Rows of all five tables.
    long righeTotali()
    {
        long n = 0;
        for (const char* t : {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"})
            n += conta(QString::fromLatin1(t));
        return n;
    }

    testkit::CartellaTemp cartella;
    QString percorso;
    db::ConnessioneDb connessione;
    QString idDb;
    menu::MenuClientFinto menu;
    AmbienteImport ambiente;
    ContestoCaricamento contesto;
    QStringList erroriMostrati;

private:
    menu::MenuClient* precedenteMenu_ = nullptr;
    QString precedenteDitta_;
};

} // namespace provaimport
