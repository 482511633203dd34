#pragma once

// What the forms tests on a company of their own share: the program's shell with its dialogs
// recorded, the in-memory menu, the dispatcher with the forms under test, a company database
// in the test's folder opened as the program's, an INI of the test, and the tear-down that puts
// every program-wide setting back. Only for tests that link the shell and the common services.
#include "support/ScrittureSorvegliate.h"
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "support/AiutoDitta.h"
#include "support/FormeDelProgramma.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testkit {

inline const QString CrLf = QStringLiteral("\r\n");

class ProvaDitta : public ::testing::Test {
protected:
    // The shell, the menu stand-in and the dispatcher knowing `forme`; with `principale` the
    // program's hidden main window is loaded, as at start.
    void PreparaProgramma(QList<DispatcherForm::VoceForm> forme = {}, bool principale = true)
    {
        Avvio::Azzera();
        auto u = std::make_unique<InterfacciaProva>();
        ui = u.get();
        InterfacciaShell::Imposta(std::move(u));
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm(std::move(forme));
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        if (principale)
            Chiusura::FormPrincipale();
    }

    // A company database in the test's folder, opened as the program's company; with
    // `motoreDiProva`, on the tests' engine (under PLIMOR_TEST_MOTORE=pg a database of the
    // tests' server, from the same scripts).
    void PreparaDitta(schema::Contenuto contenuto = schema::Contenuto::ConDemo, bool motoreDiProva = false)
    {
        QString errore;
        if (motoreDiProva && SuPostgres()) {
            QStringList file{QStringLiteral("company.sql")};
            if (contenuto == schema::Contenuto::ConDemo)
                file << QStringLiteral("demo/company.sql");
            const QStringList script = schema::ScriptDitta(contenuto, &errore);
            ASSERT_FALSE(script.isEmpty()) << errore.toStdString();
            nomeDitta = NuovoDatabase(cartella, file, &errore);
            ASSERT_FALSE(nomeDitta.isEmpty()) << errore.toStdString();
            idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(nomeDitta);
            ConnessioneDitta::IdDb() = idDb;
            // The scripts after the files: the demo's years of the clock.
            for (const QString& testo : script.mid(file.size()))
                for (const QString& istruzione : schema::IstruzioniSql(testo))
                    esegui(istruzione);
            return;
        }
        nomeDitta = cartella.file(QStringLiteral("ditta.sqlite"));
        ASSERT_TRUE(schema::CreaDatabaseDitta(nomeDitta, contenuto, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(nomeDitta);
        ConnessioneDitta::IdDb() = idDb;
    }

    // The lookups and decodings of the code fields over the company.
    void preparaAiuto() { ImpostaAiutoDitta(aiuto, &menu, idDb); }

    // The engines' messages recorded in messaggiMotore and answered from risposteMotore in
    // order, then OK (or No to a question).
    void RegistraMessaggiMotore()
    {
        motori::ImpostaMessaggi([this](const QString& testo, int stile) {
            messaggiMotore << testo;
            if (!risposteMotore.isEmpty())
                return risposteMotore.takeFirst();
            return (stile & 7) == forms::vbOKOnly ? forms::vbOK : forms::vbNo;
        });
    }

    // The program's INI in the test's folder: [Base] with DriveDb (the folder) and `riga`.
    void PreparaIni(const QString& riga)
    {
        if (!iniSostituito_) {
            fileIniPrima_ = gsFileIni;
            iniSostituito_ = true;
        }
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        scriviIni(QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso() + CrLf + riga + CrLf);
    }

    void scriviIni(const QString& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo.toLatin1());
    }

    void TearDown() override
    {
        motori::ImpostaMessaggi({});
        ChiudiForme();
        RipristinaAltro();
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        if (!idDb.isEmpty())
            ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        if (iniSostituito_)
            gsFileIni = fileIniPrima_;
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    // What a test class set up of its own, put back once its forms are gone.
    virtual void RipristinaAltro() {}

    static void ChiudiForme() { testkit::ChiudiForme(); }

    template <class F>
    F* apriForm(const QString& nome)
    {
        return ApriForm<F>(nome);
    }

    void esegui(const QString& sql)
    {
        const testkit::Preparazione preparazione;
        ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, sql);
    }

    // The column "v" of the query's first row; Null when it has none.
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
    long conta(const QString& tabella, const QString& condizione = {})
    {
        return valore(QStringLiteral("Select count(*) as v from ") + tabella
                      + (condizione.isEmpty() ? QString() : QStringLiteral(" where ") + condizione))
            .toLong();
    }

    CartellaTemp cartella;
    menu::MenuClientFinto menu;
    InterfacciaProva* ui = nullptr;
    QString nomeDitta;  // what PreparaDitta opened: the file, or the server database's connect string
    QString idDb;
    int fineEsecuzione = 0;
    help::AiutoDecod aiuto;
    QStringList messaggiMotore;
    QList<int> risposteMotore;

private:
    QString fileIniPrima_;
    bool iniSostituito_ = false;
};

} // namespace testkit
