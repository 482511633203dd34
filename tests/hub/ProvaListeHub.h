#pragma once

// What the Hub list tests share: the program's shell and menu stand-in, the dispatcher with the
// forms under test (and the Hub states loaded), the Hub account, a demo company in the test's
// folder with its INI, and the tear-down that puts every program-wide setting back.
#include "hub/frmFELisBase.h"
#include "shell/TabelleAvvio.h"
#include "support/HubDelProgramma.h"
#include "support/ProvaDitta.h"

namespace provalistehub {

using testkit::CrLf;
using testkit::rispondi;

class ProvaListeHub : public testkit::ProvaDitta {
protected:
    // The shell, the menu stand-in and the dispatcher knowing `forme`.
    void PreparaProgramma(QList<DispatcherForm::VoceForm> forme)
    {
        ProvaDitta::PreparaProgramma(std::move(forme));
        TabelleAvvio::CaricaStatiFE();
    }

    // The Hub account of the stand-in, the demo company and the INI whose [Base] section holds
    // DriveDb (the test's folder) and the line `cartellaFe`; with `motoreDiProva` the company is on
    // the tests' engine (a server's database under PLIMOR_TEST_MOTORE=pg).
    void PreparaDitta(const QString& cartellaFe, bool motoreDiProva = false)
    {
        testkit::ImpostaAccountHub();
        ASSERT_NO_FATAL_FAILURE(ProvaDitta::PreparaDitta(schema::Contenuto::ConDemo, motoreDiProva));
        ASSERT_NO_FATAL_FAILURE(PreparaIni(cartellaFe));
    }

    void TearDown() override
    {
        ProvaDitta::TearDown();
        testkit::LasciaHub();
        ListeHub::ImpostaOrologio(nullptr);
    }

    // The form `nome` opened through the dispatcher and shown.
    template <class F>
    F* apri(const QString& nome)
    {
        return apriForm<F>(nome);
    }
};

} // namespace provalistehub
