/*
 * Gives each test its own demo database in a temporary folder, adds the rows the help tests rely
 * on, initialises the help object over it and creates a form to work on. A fixture that extends
 * SetUp has to run this one first, since the connection, the help object and the form are ready
 * only afterwards. Teardown goes the other way, form before database.
 */
#pragma once

#include "support/ScrittureSorvegliate.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/OggettoAusiliario.h"
#include "schema/CreaDatabase.h"
#include "support/TestKit.h"

#include <QPointer>
#include <gtest/gtest.h>

// A form with a code field, its description label and a group field (for ledgers).
class ModuloCampi : public forms::Form {
public:
    ModuloCampi() : forms::Form(QStringLiteral("frmCampi"))
    {
        setCaption(QStringLiteral("Registrazione fattura"));
        setWidth(9000);
        setHeight(5000);
        txtGruppo = Aggiungi<forms::TextBox>(QStringLiteral("txtGruppo"), {.Left = 120, .Top = 120, .Width = 600, .Height = 315});
        txt = Aggiungi<forms::TextBox>(QStringLiteral("txt"), {.Left = 120, .Top = 600, .Width = 1500, .Height = 315});
        lab = Aggiungi<forms::Label>(QStringLiteral("lab"), {.Left = 1800, .Top = 600, .Width = 4000, .Height = 315});
    }
    forms::TextBox* txtGruppo;
    forms::TextBox* txt;
    forms::Label* lab;
};

// The demo company with a few more rows, a help object initialised over it and a form.
class DittaAiuto : public ::testing::Test {
protected:
    static constexpr long Sfondo = 0xFFFFFF;
    static constexpr long Errore = 255;

    void SetUp() override
    {
        const QString percorso = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = connessione.ApriDatabase(percorso);
        // The doubled apostrophe is SQL quoting for O'NEIL, a name that shows whether descriptions
        // with a quote survive searching and decoding.
        esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione, Banca, CCorrente, RagRB) "
               "VALUES ('40', '01', '0002', '2', '09876543210', 'BTTGRG70A01H501X', 'BETA O''NEIL SPA', 'B1', '000123', 'S')");
        esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione) VALUES ('30', '01', '0002', '3', 'GAMMA 50% SRL')");
        // Inattivo takes the values N, S and NULL, one article for each.
        esegui("INSERT INTO Articoli (Articolo, Descrizione, Inattivo) VALUES ('A1', 'Vite', 'N'), ('A2', 'Bullone', 'S'), "
               "('A3', 'Dado', NULL)");
        // Null main form and menu client: the help object is initialised here without a main
        // window.
        forms::Form* principale = nullptr;
        menu::MenuClient* menuClient = nullptr;
        help::OggettoAusiliario* aux = &ausiliario;
        db::ConnessioneDb* conn = &connessione;
        db::Database dao(idDb);
        long sfondo = Sfondo;
        long errColore = Errore;
        QString immagini = QStringLiteral("p");
        QString formato = QStringLiteral("dd/mm/yyyy");
        aiuto.Inizializza(principale, menuClient, aux, conn, idDb, dao, sfondo, errColore, immagini, formato);
        modulo = new ModuloCampi;
    }
    void TearDown() override
    {
        // Null when SetUp stopped before creating the form. Pending events run before the database
        // closes, so whatever the unload queued still finds it open.
        if (modulo)
            modulo->Unload();
        testkit::eseguiEventi();
        connessione.ChiudiDatabase(idDb);
    }
    void esegui(const char* sql)
    {
        // Stays alive until the statement has run, so the write happens within its scope.
        const testkit::Preparazione preparazione;
        connessione.EseguiSql(idDb, QString::fromUtf8(sql));
    }

    // Members are destroyed in reverse order, so the folder outlives the connection to the file
    // inside it.
    testkit::CartellaTemp cartella;
    db::ConnessioneDb connessione;
    QString idDb;
    help::OggettoAusiliario ausiliario;
    help::AiutoDecod aiuto;
    // Turns null by itself if the form is deleted during a test.
    QPointer<ModuloCampi> modulo;
};
