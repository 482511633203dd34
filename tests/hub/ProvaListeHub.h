#pragma once

// What the Hub list tests share: the program's shell and menu stand-in, the dispatcher with the
// forms under test, the Hub account, a demo company in the test's folder with its INI, and the
// tear-down that puts every program-wide setting back.
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/frmFELisBase.h"
#include "hub/WebService.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/forms/Applicazione.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/FormsKit.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace provalistehub {

inline const QString CrLf = QStringLiteral("\r\n");

// Records the message's text (when `testi` is given) and presses its button `pulsante` (0 the
// first).
inline std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi";
            f.Unload();
            return;
        }
        if (testi)
            testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(pulsante));
    };
}

class ProvaListeHub : public ::testing::Test {
protected:
    // The shell, the menu stand-in and the dispatcher knowing `forme`.
    void PreparaProgramma(QList<DispatcherForm::VoceForm> forme)
    {
        Avvio::Azzera();
        InterfacciaShell::Imposta(std::make_unique<InterfacciaProva>());
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm(std::move(forme));
        Chiusura::ImpostaFineEsecuzione([] {});
        Chiusura::FormPrincipale();
        TabelleAvvio::CaricaStatiFE();
    }

    // The Hub account of the stand-in, the demo company and the INI whose [Base] section holds
    // DriveDb (the test's folder) and the line `cartellaFe`.
    void PreparaDitta(const QString& cartellaFe)
    {
        ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        imp.gsHubLogin = testkit::HubLocale::Utente;
        imp.gsHubPwd = testkit::HubLocale::Password;
        imp.gsHubAzie = QStringLiteral("001");
        imp.gbHubAttivo = true;
        const QString ditta = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        fileIniPrima_ = gsFileIni;
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        scriviIni(QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso() + CrLf + cartellaFe + CrLf);
    }

    void TearDown() override
    {
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro)
            for (forms::Form* f : forms::Forms()) {
                if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                    c->oiLoadOk = 0;
                delete f;
            }
        testkit::eseguiEventi(10);
        RipristinaAltro();
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        gsFileIni = fileIniPrima_;
        WebService::Azzera();
        WebService::ImpostaFabbricaServizio(nullptr);
        ListeHub::ImpostaOrologio(nullptr);
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    // What a test class set up of its own, put back once its forms are gone.
    virtual void RipristinaAltro() {}

    void scriviIni(const QString& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo.toLatin1());
    }

    // The form `nome` opened through the dispatcher and shown.
    template <class F>
    F* apri(const QString& nome)
    {
        DispatcherForm::ApriForm(nome, -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* form = dynamic_cast<F*>(f)) {
                testkit::mostra(*form);
                return form;
            }
        return nullptr;
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    QString idDb;

private:
    QString fileIniPrima_;
};

} // namespace provalistehub
