#pragma once

// The loading form opened through the dispatcher, as the menu opens it, on a demo company of
// the test's own: the run's shared connection, the in-memory menu, the shell's dialogs
// recorded, an INI of the test, and the program's load context bound to that company.

#include "import/ContestoCaricamento.h"
#include "import/frmFECarXML.h"
#include "support/ProvaDitta.h"

#include <QFile>

namespace provaform {

using testkit::CrLf;
using testkit::rispondi;

inline QString fixture(const QString& nome)
{
    return testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/") + nome;
}

class FormCaricamento : public testkit::ProvaDitta {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }}});
        menu.ImpostaParametro(QStringLiteral("CauCon.GruppoFornitori"), QStringLiteral("40"));
        menu.ImpostaParametro(QStringLiteral("CauCon.MastroFornitori"), QStringLiteral("01"));
        menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
        menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
        menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(schema::Contenuto::ConDemo, sulServer()));
        preparaAiuto();
        AmbienteImport::Programma() = AmbienteImport();
        AmbienteImport::Programma().mostraErrore = [this](const vb::ErroreVb& e) { erroriMostrati << e.descrizione(); };
        ASSERT_NO_FATAL_FAILURE(PreparaIni(QStringLiteral("DirFeScar=scarico")));
    }

    void RipristinaAltro() override { AmbienteImport::Programma() = AmbienteImport(); }

    // The company on the tests' engine rather than a file of the test's own.
    virtual bool sulServer() const { return false; }

    // Opens the form as the menu does; nullptr when it did not open.
    frmFECarXML* apri() { return apriForm<frmFECarXML>(QStringLiteral("frmFECarXML")); }

    // A copy of a fixture in the test's folder.
    QString copia(const QString& nomeFixture, const QString& nome)
    {
        const QString destinazione = cartella.file(nome);
        QFile::remove(destinazione);
        EXPECT_TRUE(QFile::copy(fixture(nomeFixture), destinazione)) << nomeFixture.toStdString();
        return destinazione;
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

    QStringList erroriMostrati;
};

} // namespace provaform
