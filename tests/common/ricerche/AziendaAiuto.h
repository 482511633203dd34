/*
 * Gives the lookup tests a visible form with a code field and a label, backed by a newly created
 * database. SetUp opens the database first, then hands connection, menu and colours to the help
 * object, and shows the form last; TearDown starts from the form and closes the database at the
 * end. The company id, ggMenuClient and the RicercheAiuto settings are globals that the tested
 * code reads, so they are reset after a test. The remaining helpers add data, set personal options
 * and script what happens inside a modal lookup list.
 */
#pragma once

#include "support/ScrittureSorvegliate.h"
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/FinestraRicerca.h"
#include "platform/help/ModelloRicerca.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

class ModuloCodici : public forms::Form {
public:
    ModuloCodici() : forms::Form(QStringLiteral("frmCodici"))
    {
        setCaption(QStringLiteral("Codici"));
        setWidth(9000);
        setHeight(4000);
        txt = Aggiungi<forms::TextBox>(QStringLiteral("txt"), {.Left = 120, .Top = 120, .Width = 1500, .Height = 315, .TabIndex = 0});
        txtAltro = Aggiungi<forms::TextBox>(QStringLiteral("txtAltro"), {.Left = 120, .Top = 600, .Width = 1500, .Height = 315, .TabIndex = 1});
        lab = Aggiungi<forms::Label>(QStringLiteral("lab"), {.Left = 1800, .Top = 120, .Width = 4000, .Height = 315});
    }
    forms::TextBox* txt;
    forms::TextBox* txtAltro;
    forms::Label* lab;
};

// The demo company as the run's company database, the in-memory menu for the personal
// options, a help object over the company and a form with a code field.
class AziendaAiuto : public ::testing::Test {
protected:
    // The normal field colour. Tests compare BackColor with it to see that a field is not marked
    // as wrong; the mark is errColore, 255.
    static constexpr long Sfondo = 0xFFFFFF;

    void SetUp() override
    {
        const QString percorso = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = connessione.ApriDatabase(percorso);
        ConnessioneDitta::IdDb() = idDb;
        ggMenuClient = &menu;
        esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione) "
               "VALUES ('40', '01', '0002', '2', '09876543210', 'BTTGRG70A01H501X', 'BETA SPA')");
        // The three articles cover the states of Inattivo: 'N', 'S' and NULL, which must count as
        // active.
        esegui("INSERT INTO Articoli (Articolo, Descrizione, Inattivo) VALUES ('A1', 'Vite', 'N'), ('A2', 'Bullone', 'S'), "
               "('A3', 'Dado', NULL)");

        forms::Form* principale = nullptr;
        menu::MenuClient* client = &menu;
        help::OggettoAusiliario* aux = nullptr;
        db::ConnessioneDb* conn = &connessione;
        db::Database dao(idDb);
        long sfondo = Sfondo;
        long errColore = 255;
        QString immagini = QStringLiteral("p");
        QString formato = QStringLiteral("dd/mm/yyyy");
        aiuto.Inizializza(principale, client, aux, conn, idDb, dao, sfondo, errColore, immagini, formato);

        // Some options are read once and kept in these settings, so a test must start from fresh
        // ones or it would see values cached by an earlier test.
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;
        RicercheAiuto::ImpostazioniCorrenti().glColBackGotFocus = 0x80FFFF;
        modulo = new ModuloCodici;
        testkit::mostra(*modulo);
    }
    void TearDown() override
    {
        // modulo is null if SetUp stopped at its ASSERT before creating the form; QPointer also
        // becomes null if the form is deleted during the test.
        if (modulo)
            modulo->Unload();
        // Lets events left by the unload run while the settings, menu and database are still in
        // place.
        testkit::eseguiEventi();
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        ggMenuClient = nullptr;
        ConnessioneDitta::IdDb().clear();
        connessione.ChiudiDatabase(idDb);
    }
    void esegui(const char* sql)
    {
        const testkit::Preparazione preparazione;
        connessione.EseguiSql(idDb, QString::fromUtf8(sql));
    }
    void personale(const char* sezione, const char* chiave, const char* valore)
    {
        menu.ImpostaParametroPersonale(QLatin1String(sezione), QLatin1String(chiave), QString::fromUtf8(valore));
    }

    // Queues an answer for the next lookup list that opens.
    static void allaRicerca(testkit::RisposteModali& r, std::function<void(help::FinestraRicerca&)> azione)
    {
        // The action is captured by value because it runs later, when the list opens. A failed
        // ASSERT leaves only this lambda, not the test.
        r.form([azione](forms::Form& f) {
            auto* finestra = dynamic_cast<help::FinestraRicerca*>(&f);
            ASSERT_NE(finestra, nullptr) << f.Name().toStdString();
            azione(*finestra);
        });
    }
    static void esci(help::FinestraRicerca& f) { testkit::premi(*f.txtCerca, forms::vbKeyEscape); }

    testkit::CartellaTemp cartella;
    db::ConnessioneDb connessione;
    QString idDb;
    menu::MenuClientFinto menu;
    // Declared after connessione and menu, whose addresses it receives, so it is destroyed before
    // them.
    help::AiutoDecod aiuto;
    QPointer<ModuloCodici> modulo;
};
