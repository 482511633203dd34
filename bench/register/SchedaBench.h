#pragma once

// What both register benchmarks start from: a demo company in a temporary folder filled by the
// caller, the menu stand-in on the 2024 accounting year, the decodings' lookup object and the
// record card opened through the dispatcher. No question stops a run: every message is answered
// No (or OK) and counted.
#include "../DittaBench.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "register/frmFEPassTest.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"

class SchedaBench {
public:
    // `riempi` receives the company database's id; false (with the reason on stderr) when the
    // company or the card cannot be made. A non-empty `server` names a demo company already
    // made on a server ("ODBC;..."), else an SQLite file is made.
    bool Prepara(const std::function<void(const QString&)>& riempi, const QString& server = {})
    {
        base_.menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        base_.menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
        base_.menu.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("31/12/2024"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        if (!base_.Prepara(riempi, server))
            return false;
        ditta = base_.ditta;
        idDb = base_.idDb;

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
    DittaBench base_;
};
