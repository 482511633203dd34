#pragma once

// What both register benchmarks start from: a demo company in a temporary folder filled by the
// caller, the menu stand-in on the 2024 accounting year, the decodings' lookup object and the
// record card opened through the dispatcher. No question stops a run: every message is answered
// No (or OK) and counted.
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/Applicazione.h"
#include "platform/forms/Costanti.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "register/frmFEPassTest.h"
#include "schema/CreaDatabase.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QTemporaryDir>
#include <cstdio>
#include <functional>

class SchedaBench {
public:
    // `riempi` receives the company database's id; false (with the reason on stderr) when the
    // company or the card cannot be made. A non-empty `server` names a demo company already
    // made on a server ("ODBC;..."), else an SQLite file is made.
    bool Prepara(const std::function<void(const QString&)>& riempi, const QString& server = {})
    {
        ditta = server.isEmpty() ? cartella_.filePath(QStringLiteral("ditta.sqlite")) : server;
        QString errore;
        if (server.isEmpty() && !schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) {
            std::fprintf(stderr, "%s\n", qPrintable(errore));
            return false;
        }
        OggettiProgramma::CreaCollegamento(&menu_, false);
        ggMenuClient = &menu_;
        menu_.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        menu_.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
        menu_.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("31/12/2024"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        TabelleAvvio::InitTipiDatiGen();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        riempi(idDb);

        // The decodings' lookup object over the company, as the program prepares it at start.
        forms::Form* principale = nullptr;
        menu::MenuClient* client = &menu_;
        help::OggettoAusiliario* aux = nullptr;
        db::ConnessioneDb* conn = &ConnessioneDitta::ggConnessioneDb();
        QString id = idDb;
        db::Database dao(idDb);
        long sfondo = 0xFFFFFF;
        long colErrore = 255;
        QString immagini = QStringLiteral("p");
        QString formato = QStringLiteral("dd/mm/yyyy");
        aiuto_.Inizializza(principale, client, aux, conn, id, dao, sfondo, colErrore, immagini, formato);
        RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto_;

        motori::ImpostaMessaggi([this](const QString&, int stile) {
            ++messaggi;
            return (stile & 7) == 0 ? forms::vbOK : forms::vbNo;
        });
        DispatcherForm::ImpostaForm({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
        DispatcherForm::ApriForm(QStringLiteral("frmFEPassTest"), -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* form : forms::Forms())
            if (auto* c = dynamic_cast<frmFEPassTest*>(form))
                scheda = c;
        if (!scheda)
            std::fprintf(stderr, "la scheda non si apre\n");
        return scheda != nullptr;
    }

    QString ditta;
    QString idDb;
    frmFEPassTest* scheda = nullptr;
    int messaggi = 0;

private:
    QTemporaryDir cartella_;
    menu::MenuClientFinto menu_;
    help::AiutoDecod aiuto_;
};
