/*
 * Gives shell tests a complete run without a real menu or real dialogs. The fixture resets the
 * start-up state, installs the recording dialogs, the in-memory menu and a list of test forms, and
 * only then sets up the main form; a test opens forms by name and looks at what was recorded. Most
 * of this is registered with shell-wide objects, so the teardown closes the leftover forms first
 * and removes the registrations afterwards.
 */
#pragma once

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/AvvioProgramma.h"
#include "shell/AzioniProgramma.h"
#include "shell/ComandiMenu.h"
#include "shell/Chiusura.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "shell/FormSegnaposto.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "support/TestKit.h"

#include <QPointer>
#include <gtest/gtest.h>

// A dispatcher form of our own: it may refuse to open or to close, and counts AttivatoDaAltri.
class FormProva : public FormSegnaposto {
public:
    // The flags are only stored here; they take effect later, when the form loads or is asked to
    // unload.
    FormProva(const QString& nome, bool rifiutaCarico, bool rifiutaChiusura)
        : FormSegnaposto(nome, QStringLiteral("Form ") + nome), rifiutaCarico_(rifiutaCarico),
          rifiutaChiusura_(rifiutaChiusura)
    {
    }
    void AttivatoDaAltri() override { ++attivazioni; }

    int attivazioni = 0;

protected:
    void Form_Load() override
    {
        // The normal load comes first, so a refusing form fails only after the base class has done
        // its part.
        FormSegnaposto::Form_Load();
        if (rifiutaCarico_) {
            // As a form whose load failed: the menu is told and the close of a hand-back is skipped.
            oiLoadOk = -1;
            ImpostazioniAvvio::Programma().gbInChiusura = true;
            // The error is a local object passed by address, so it lives only until Form_Load
            // returns.
            const vb::ErroreVb e(3024, QStringLiteral("File non trovato"));
            DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + QStringLiteral("\r\n"), QString(), &e);
        }
    }
    void Form_Unload(int& Cancel) override
    {
        if (rifiutaChiusura_) {
            // A nonzero Cancel keeps the form open, and the return skips the base class's unload
            // work.
            Cancel = 1;
            return;
        }
        FormSegnaposto::Form_Unload(Cancel);
    }

private:
    bool rifiutaCarico_;
    bool rifiutaChiusura_;
};

// The shell of a run with the in-memory menu, our dialogs and the forms "frmUno", "frmDue",
// "frmRifiuta" (refuses to open) and "frmResta" (refuses to close), plus frmFECarXML.
class ShellProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State from an earlier test in the same process must not reach this one.
        Avvio::Azzera();
        auto ui = std::make_unique<InterfacciaProva>();
        // The plain pointer is taken before the move, which hands ownership to the shell; tests
        // use it to queue answers and read the recorded boxes.
        this->ui = ui.get();
        InterfacciaShell::Imposta(std::move(ui));
        // The shell gets the addresses of menu and azioni, which are fixture members and so
        // outlast the test body.
        OggettiProgramma::CreaCollegamento(&menu, false);
        ComandiMenu::ImpostaAzioni(&azioni);
        menu.ImpostaDatiLancio(menu::DatiLancio{QStringLiteral("/FfrmUno"), {}, {}, {}, {}});
        DispatcherForm::ImpostaForm({
            voce(QStringLiteral("frmUno")),
            voce(QStringLiteral("frmDue")),
            voce(QStringLiteral("frmRifiuta"), true),
            voce(QStringLiteral("frmResta"), false, true),
            {QStringLiteral("frmFECarXML"),
             [] { return new FormSegnaposto(QStringLiteral("frmFECarXML"), QStringLiteral("Caricamento XML fatture passive")); }},
        });
        // The end of the run is counted instead of ending the test process. The function captures
        // this fixture, so TearDown has to remove it.
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        Chiusura::FormPrincipale();
    }
    void TearDown() override
    {
        // Whatever a test left open goes, without asking anybody.
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro) {
            // Works on a copy, because deleting forms changes the list of open ones.
            const QList<forms::Form*> forme = forms::Forms();
            for (forms::Form* f : forme) {
                // A refused load left -1 here; it is put back to 0 before the form goes.
                if (auto* p = dynamic_cast<FormProva*>(f))
                    p->oiLoadOk = 0;
                delete f;
            }
        }
        // Pending events run while the dialogs and the end-of-run function are still installed.
        testkit::eseguiEventi();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        Avvio::Azzera();
    }

    static DispatcherForm::VoceForm voce(const QString& nome, bool rifiutaCarico = false, bool rifiutaChiusura = false)
    {
        // Captures by value, because the form is created long after the arguments of voce are
        // gone.
        return {nome, [=] { return new FormProva(nome, rifiutaCarico, rifiutaChiusura); }};
    }
    static forms::Form* caricata(const QString& nome)
    {
        // A negative index means that no form of that name is loaded, and the caller gets a null
        // pointer.
        const int i = DispatcherForm::IndiceForm(nome);
        return i >= 0 ? forms::Forms().at(i) : nullptr;
    }
    // Null when the form is not loaded and also when it does not implement ContrattoLancio.
    static ContrattoLancio* contratto(const QString& nome) { return dynamic_cast<ContrattoLancio*>(caricata(nome)); }
    static void apri(const QString& nome, const QString& chiave = QStringLiteral("K1"),
                     const QString& chiaveLancia = {}, const QString& keySecLancia = {},
                     const QString& paramLancia = {})
    {
        DispatcherForm::ApriForm(nome, -1, chiave, chiaveLancia, keySecLancia, paramLancia);
    }
    // Counts the calls to one member that the in-memory menu recorded.
    int chiamate(const QString& membro) const { return int(menu.Chiamate(membro).size()); }
    // Lets the close timer run until the run ended.
    void attendiFine()
    {
        testkit::attendiFinche([this] { return fineEsecuzione != 0; });
    }

    menu::MenuClientFinto menu;
    AzioniProgramma azioni;
    InterfacciaProva* ui = nullptr;
    // Raised by the function set in SetUp; attendiFine waits until it is no longer 0.
    int fineEsecuzione = 0;
};
