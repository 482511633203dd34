#pragma once

// What the benchmarks on a company start from: a demo company in a temporary folder opened as
// the program's, the menu stand-in connected (its parameters set by the caller, before or
// after), the general-data types loaded and the decodings' lookup object over the company, as
// the program prepares it at start. Everything is put back when it goes.
#include "../tests/support/AiutoDitta.h"
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QTemporaryDir>
#include <cstdio>
#include <functional>

class DittaBench {
public:
    DittaBench() = default;
    DittaBench(const DittaBench&) = delete;
    DittaBench& operator=(const DittaBench&) = delete;

    ~DittaBench()
    {
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        if (!idDb.isEmpty())
            ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        ggMenuClient = nullptr;
    }

    // `riempi` receives the company database's id before the lookup object is made; false
    // (with the reason on stderr) when the company cannot be made. A non-empty `server` names a
    // demo company already made on a server ("ODBC;..."), else an SQLite file is made.
    bool Prepara(const std::function<void(const QString&)>& riempi = {}, const QString& server = {})
    {
        ditta = server.isEmpty() ? cartella.filePath(QStringLiteral("ditta.sqlite")) : server;
        QString errore;
        if (server.isEmpty() && !schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) {
            std::fprintf(stderr, "archivio non creato: %s\n", qPrintable(errore));
            return false;
        }
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        TabelleAvvio::InitTipiDatiGen();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        if (riempi)
            riempi(idDb);

        testkit::ImpostaAiutoDitta(aiuto, &menu, idDb);
        return true;
    }

    QTemporaryDir cartella;
    QString ditta;
    QString idDb;
    menu::MenuClientFinto menu;
    help::AiutoDecod aiuto;
};
