#pragma once

// The loading form opened through the dispatcher, as the menu opens it, on a demo company of
// the test's own: the run's shared connection, the in-memory menu, the shell's dialogs
// recorded, an INI of the test, and the program's load context bound to that company.

#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "import/ContestoCaricamento.h"
#include "import/frmFECarXML.h"
#include "platform/db/AccessoDati.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/forms/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "support/AiutoDitta.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace provaform {

inline const QString CrLf = QStringLiteral("\r\n");

inline QString fixture(const QString& nome)
{
    return testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/") + nome;
}

// An answer for RisposteModali: records the text of the question dialog and presses its
// button `pulsante` (0 the first).
inline std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi, aperta " << f.Name().toStdString();
            f.Unload();
            return;
        }
        if (testi)
            testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(pulsante));
    };
}

class FormCaricamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        Avvio::Azzera();
        auto u = std::make_unique<InterfacciaProva>();
        ui = u.get();
        InterfacciaShell::Imposta(std::move(u));
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm({{QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }}});
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        Chiusura::FormPrincipale();

        menu.ImpostaParametro(QStringLiteral("CauCon.GruppoFornitori"), QStringLiteral("40"));
        menu.ImpostaParametro(QStringLiteral("CauCon.MastroFornitori"), QStringLiteral("01"));
        menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
        menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
        menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));

        const QString ditta = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        preparaAiuto();
        AmbienteImport::Programma() = AmbienteImport();
        AmbienteImport::Programma().mostraErrore = [this](const vb::ErroreVb& e) { erroriMostrati << e.descrizione(); };

        fileIniPrima_ = gsFileIni;
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        scriviIni(QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso() + QStringLiteral("\r\nDirFeScar=scarico\r\n"));
    }

    void TearDown() override
    {
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro) {
            const QList<forms::Form*> forme = forms::Forms();
            for (forms::Form* f : forme) {
                if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                    c->oiLoadOk = 0;
                delete f;
            }
        }
        testkit::eseguiEventi(10);
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        AmbienteImport::Programma() = AmbienteImport();
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        gsFileIni = fileIniPrima_;
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    // The lookups and decodings of the code fields over the company.
    void preparaAiuto() { testkit::ImpostaAiutoDitta(aiuto, &menu, idDb); }

    void scriviIni(const QString& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo.toLatin1());
    }

    // Opens the form as the menu does; nullptr when it did not open.
    frmFECarXML* apri()
    {
        DispatcherForm::ApriForm(QStringLiteral("frmFECarXML"), -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* c = dynamic_cast<frmFECarXML*>(f)) {
                testkit::mostra(*c);  // active, with its first field focused, as on screen
                return c;
            }
        return nullptr;
    }

    // A copy of a fixture in the test's folder.
    QString copia(const QString& nomeFixture, const QString& nome)
    {
        const QString destinazione = cartella.file(nome);
        QFile::remove(destinazione);
        EXPECT_TRUE(QFile::copy(fixture(nomeFixture), destinazione)) << nomeFixture.toStdString();
        return destinazione;
    }

    void esegui(const QString& sql) { ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, sql); }

    vb::Variant valore(const QString& sql)
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), sql, false,
                                                 db::AccessoDati::Snapshot);
        vb::Variant v = vb::Variant::Null();
        if (!accesso.NessunRecord(rs))
            v = accesso.ValoreCampo(rs, QStringLiteral("v"));
        accesso.ChiudiRecordset(rs);
        return v;
    }
    long conta(const QString& tabella)
    {
        return valore(QStringLiteral("Select count(*) as v from ") + tabella).toLong();
    }

    // Presses "Importa" and answers the dialogs that open with `risposte` (the report last).
    QStringList importa(frmFECarXML& form, int messaggi = 1)
    {
        QStringList testi;
        testkit::RisposteModali risposte;
        for (int i = 0; i < messaggi; ++i)
            risposte.form(rispondi(&testi));
        testkit::clic(*form.ComEstrai);
        return testi;
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    InterfacciaProva* ui = nullptr;
    QString idDb;
    QStringList erroriMostrati;
    int fineEsecuzione = 0;
    help::AiutoDecod aiuto;

private:
    QString fileIniPrima_;
};

} // namespace provaform
