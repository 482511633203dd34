/*
 * Drives the invoice lines editor, frmFEPassDett, on invoice 2024/7 with simulated focus, typing,
 * keys and clicks, then checks the boxes, the FatXmlDett and LockGest rows and what the calling
 * form was told. apriRighe opens the editor and disables the caller; an accepted close calls the
 * caller back with "Dettaglio", enables it and frees the invoice's lock. Questions and errors of
 * the editing engine collect in messaggiMotore and take their answers from risposteMotore, so
 * answers are set before the action that asks. Other boxes are caught by testkit::messaggi or
 * RisposteModali. Competing stations are played by planted LockGest rows, a trigger, the sqlite3
 * shell or this same binary run as a child process.
 */
#include "ProvaEditori.h"

#include "common/BloccoFattura.h"
#include "editors/frmFEPassIva.h"
#include "import/CaricaXml.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/forms/runtime/Costanti.h"
#include "support/FileConNocase.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

using namespace provaeditori;

namespace {

class Righe : public ProvaEditori {
protected:
    // The next line, from a field (on the grid the arrow keys are the grid's).
    void successiva(frmFEPassDett& e)
    {
        testkit::fuoco(e.txt(20));
        e.ButtonComando(QStringLiteral("Successiva"));
        // Pending events run here, so that a caller can read the boxes of the new line straight
        // after this returns.
        testkit::eseguiEventi();
    }
};

// Covers the first display: row order, decoded supplier, column captions, hidden columns and
// hidden commands, then one step to the next line.
TEST_F(Righe, GrigliaInOrdineConContropartitaEPrimoTic)
{
    esegui(QStringLiteral("UPDATE FatXmlDett SET XmlRigDet = XmlRigDet + 10 WHERE XmlRigDet = 1"));  // line 1 last
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // The caller stays disabled as long as the editor is open; the closing tests check that it is
    // enabled again.
    EXPECT_FALSE(chiamante->Enabled());
    EXPECT_TRUE(e->Caption().contains(QStringLiteral("Fatture Passive - Dati Righe di Dettaglio")));
    db::RecordsetModel* rs = e->DatRiga->Recordset();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("2"));
    EXPECT_EQ(e->txt(800).Text(), QStringLiteral("7"));
    EXPECT_EQ(e->lab(830).Caption(), QStringLiteral("Cartoleria Rossi"));
    // Line 2 has no counter-account: the grid shows "--", never Null.
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("ControPartita")).Text(), QStringLiteral("--"));
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("UnitaMisura")).Caption(), QStringLiteral("UM"));
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("SpesaIncasso")).Caption(), QStringLiteral("SI"));
    // The three parts of the account are hidden because ControPartita shows them joined. With all
    // three empty the two separators alone are left, which is the "--" checked above.
    for (const char* c : {"GruppoCPartita", "MastroCPartita", "ContoCPartita", "NumIvaDoppia"})
        EXPECT_FALSE(e->dbgRiga->Columns(QString::fromLatin1(c)).Visible()) << c;
    for (const char* k : {"Nuovo", "Cancella", "Duplica"})
        EXPECT_FALSE(e->tolVorten->Buttons(QString::fromLatin1(k)).Visible()) << k;
    EXPECT_TRUE(e->tolVorten->Buttons(QStringLiteral("Salva")).Visible());
    // Their Alt keys do nothing either.
    testkit::premi(*e, 'N', forms::vbAltMask);
    EXPECT_EQ(e->Motore()->LeggiStato(), 1);
    // Next line: the composite counter-account in its box.
    successiva(*e);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("3"));
    // Group 60, mastro 02 and conto 0003 are joined with dashes for display; the box drops the
    // dashes when it gets the focus, as ContoConTrattinoEDateNelPannello checks.
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60-02-0003"));
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett.png"));
}

// Changes one box and saves, then compares the untouched columns of the same row with what they
// held before.
TEST_F(Righe, QuantitaSalvataELeAltreColonneIntatte)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    const auto prima = valore(QStringLiteral("Select Descrizione || '|' || PrezzoUnitario || '|' || GruppoCPartita || "
                                             "MastroCPartita || ContoCPartita || '|' || KitPadreFiglio as v from FatXmlDett "
                                             "where XmlRigDet = 1"))
                           .toString();
    testkit::fuoco(e->txt(80));
    // Entering the box selects its text, so the 4 replaces the stored quantity 2 instead of being
    // added to it.
    testkit::digita(e->txt(80), QStringLiteral("4"));
    // The quantity box still has the focus here: the save has to take in the text being typed
    // without waiting for the box to be left.
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 4);
    EXPECT_EQ(valore(QStringLiteral("Select Descrizione || '|' || PrezzoUnitario || '|' || GruppoCPartita || "
                                    "MastroCPartita || ContoCPartita || '|' || KitPadreFiglio as v from FatXmlDett "
                                    "where XmlRigDet = 1"))
                  .toString(),
              prima);
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
}

// The import keeps four decimals: a line whose stored price and quantity have more decimals than
// the company shows can still be saved, and only what the user changed is read back.
TEST_F(Righe, StoredDecimalsNeverBlockASave)
{
    // Price and quantity get more decimals than the company shows, while the edit below touches
    // the description alone.
    esegui(QStringLiteral("UPDATE FatXmlDett SET PrezzoUnitario = 1.2346, Quantita = 2.125 WHERE XmlRigDet = 1"));
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // The box shows all the stored decimals. Rounding them to the company's format would put a
    // different value on screen, which a save could then write back.
    EXPECT_EQ(e->txt(110).Text(), QStringLiteral("1,2346"));
    EXPECT_EQ(e->txt(80).Text(), QStringLiteral("2,125"));
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-decimali.png"));
    testkit::fuoco(e->txt(60));
    testkit::digita(e->txt(60), QStringLiteral("Nuova descrizione"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    EXPECT_EQ(valore(QStringLiteral("Select Descrizione as v from FatXmlDett where XmlRigDet = 1")).toString(),
              QStringLiteral("Nuova descrizione"));
    // Currency counts ten-thousandths: 1.2346 is raw 12346, and the quantity 2.125 below is raw
    // 21250. Comparing raw values avoids any rounding in the test itself.
    EXPECT_EQ(valore(QStringLiteral("Select PrezzoUnitario as v from FatXmlDett where XmlRigDet = 1")).toCurrency(),
              vb::Currency::fromRaw(12346));
    EXPECT_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toCurrency(),
              vb::Currency::fromRaw(21250));

    // A price typed with the stored decimals is taken; one the box cannot read names its caption,
    // and why.
    testkit::fuoco(e->txt(110));
    // The box takes a decimal comma; 3,4567 uses all four decimals allowed and is stored as raw
    // 34567.
    testkit::digita(e->txt(110), QStringLiteral("3,4567"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    EXPECT_EQ(valore(QStringLiteral("Select PrezzoUnitario as v from FatXmlDett where XmlRigDet = 1")).toCurrency(),
              vb::Currency::fromRaw(34567));
    // The focus has not left this box since the last entry, so the old text is selected
    // explicitly; otherwise the new digits could join it.
    testkit::premi(e->txt(110), 'A', forms::vbCtrlMask);
    // Five decimals, one more than the type can hold: the value is refused with a message and not
    // silently rounded.
    testkit::digita(e->txt(110), QStringLiteral("3,45678"));
    e->ButtonComando(QStringLiteral("Salva"));
    // The list was still empty after the previous save, so this equality also proves that one
    // message alone was given.
    EXPECT_EQ(messaggiMotore.join('|'), QStringLiteral("Valore non valido: Prezzo unitario\nSono ammessi al massimo 4 decimali."));
}

// A price the company file cannot keep exactly (16 figures): the refusal names the box as the
// user knows it, never the column, and the line stays as it was. The server keeps it.
TEST_F(Righe, ImportoNonConservabileDettoConLaDidascalia)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    const vb::Variant prima = valore(QStringLiteral("Select PrezzoUnitario as v from FatXmlDett where XmlRigDet = 1"));
    testkit::fuoco(e->txt(110));
    testkit::premi(e->txt(110), 'A', forms::vbCtrlMask);
    testkit::digita(e->txt(110), QStringLiteral("999999999999,9997"));
    e->ButtonComando(QStringLiteral("Salva"));
    const vb::Variant dopo = valore(QStringLiteral("Select PrezzoUnitario as v from FatXmlDett where XmlRigDet = 1"));
    // The server keeps the amount exactly, so there the same save must succeed without a message,
    // and the refusal checked below does not apply.
    if (testkit::SuPostgres()) {
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
        EXPECT_EQ(dopo.toCurrency(), vb::Currency::fromRaw(9999999999999997));
        return;
    }
    // The caption 'Prezzo unitario' stands where the column name PrezzoUnitario would otherwise
    // appear, and the amount is written in the user's own format.
    EXPECT_EQ(messaggiMotore.join('|'),
              QStringLiteral("Errore(3349): Questo database non può conservare esattamente l'importo 999.999.999.999,9997 del "
                             "campo 'Prezzo unitario': da 549.755.813.888 in su conserva gli importi con al più 15 cifre, "
                             "decimali compresi."));
    EXPECT_EQ(dopo.toCurrency(), prima.toCurrency());
}

// The article's purchase account fills the counter-account without the dash warning.
TEST_F(Righe, AnArticlesAccountIsTakenWithoutTheDashWarning)
{
    esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Descrizione, GruppoMerAcq, MastroMerAcq, ContoMerAcq) VALUES "
                          "('PENNA', 'Penna', '60', '01', '0001')"));
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(50));
    testkit::digita(e->txt(50), QStringLiteral("PENNA"));
    // Moving the focus away runs the exit of the article box, which looks the article up and fills
    // the account.
    testkit::fuoco(e->txt(60));
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60-01-0001"));
    // A dash typed by the user in the account gives this warning and colour 255. The account
    // filled in here contains dashes too, but it comes from the program and must not be taken for
    // typed text.
    EXPECT_NE(e->Messaggio(), QStringLiteral("Non usare - nel campo conto"));
    EXPECT_NE(e->txt(70).BackColor(), 255);
}

// One case of the first display: the position handed over by the caller and the line expected on
// screen.
struct CasoPosizione {
    // Counted from zero, so 1 means the second line. Values outside the rows are part of the
    // cases.
    std::int32_t posizione;
    // Held as text because it is compared with the text of the line-number box.
    const char* riga;
};

class Posizione : public ProvaEditori, public ::testing::WithParamInterface<CasoPosizione> {};

TEST_P(Posizione, PrimaVisualizzazioneSullaRigaDelChiamante)
{
    // Set before the editor opens, since it decides which row the first display lands on.
    chiamante->posDett = GetParam().posizione;
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txt(5).Text(), QString::fromLatin1(GetParam().riga));
}

INSTANTIATE_TEST_SUITE_P(Righe, Posizione,
                         ::testing::Values(CasoPosizione{-1, "1"}, CasoPosizione{1, "2"}, CasoPosizione{9, "3"}));

// The coded columns and their options and check boxes, both ways.
TEST_F(Righe, SpecchiDeiCodici)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // Line 1: SC, SI, S/N/N, P.
    EXPECT_TRUE(e->OptTipoCessionePrestazione(0).Value());
    // Both check boxes stand for a code in a text box: a positive code gives 1, while a negative
    // or an empty one gives 0.
    EXPECT_EQ(e->Che(390).Value(), 1);
    EXPECT_EQ(e->Che(510).Value(), 1);
    EXPECT_EQ(e->Che(520).Value(), 0);
    EXPECT_TRUE(e->OptKitPadreFiglio(0).Value());
    // Line 2: "mg" in the wrong group's box clears the group; "X" clears the kit group.
    successiva(*e);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(e->OptTipoCessionePrestazione(i).Value()) << i;
    EXPECT_EQ(e->Che(390).Value(), 0);
    EXPECT_EQ(e->Che(520).Value(), 1);
    EXPECT_FALSE(e->OptKitPadreFiglio(0).Value());
    EXPECT_FALSE(e->OptKitPadreFiglio(1).Value());
    // Line 3: lower case "f" selects "Figlio".
    successiva(*e);
    EXPECT_TRUE(e->OptKitPadreFiglio(1).Value());

    // Screen to code, page by page.
    const struct {
        // The page is selected before the action, so that its controls are on view when they are
        // clicked.
        int pagina;
        // Index of the text box that holds the code; it is the one read back after the action.
        int casella;
        // Run once, in table order. Each action starts from the state the previous ones left, so
        // moving an entry changes what is being tested.
        std::function<void()> azione;
        // Code expected in the box. The two kinds of check box differ when cleared: 390 leaves its
        // box empty, while 530 writes "N".
        const char* codice;
    } casi[] = {
        {2, 310, [&] { testkit::clic(e->OptTipoCessionePrestazione(3)); }, "AC"},
        {2, 330, [&] { testkit::clic(e->OptSM_Tipo(1)); }, "MG"},
        {2, 310, [&] { testkit::clic(e->OptTipoCessionePrestazione(1)); }, "PR"},
        {2, 390, [&] { e->Che(390).setValue(1); }, "SI"},
        {2, 390, [&] { e->Che(390).setValue(0); }, ""},
        // Delete or the right button clears the group and its code box.
        {2, 310, [&] { testkit::premi(e->OptTipoCessionePrestazione(3), forms::vbKeyDelete); }, ""},
        {3, 540, [&] { testkit::clic(e->OptKitPadreFiglio(0)); }, "P"},
        {3, 530, [&] { e->Che(530).setValue(0); }, "N"},
        {3, 530, [&] { e->Che(530).setValue(1); }, "S"},
        {3, 540, [&] { testkit::clic(e->OptKitPadreFiglio(0), forms::vbRightButton); }, ""},
    };
    // The order gives the last cases their meaning. Group 310 goes from AC to PR, and Delete is
    // then pressed on option 3 although option 1 is the chosen one: the key clears the whole
    // group, not just the button it is pressed on.
    for (const auto& c : casi) {
        e->TasPagine->Tabs(c.pagina).setSelected(true);
        testkit::eseguiEventi();
        c.azione();
        testkit::eseguiEventi();
        EXPECT_EQ(e->txt(c.casella).Text(), QString::fromLatin1(c.codice)) << c.casella;
    }
    // Clearing must reach the buttons as well as the code box, or the screen would go on showing a
    // choice that is no longer in the data.
    EXPECT_FALSE(e->OptTipoCessionePrestazione(3).Value());
    EXPECT_FALSE(e->OptKitPadreFiglio(0).Value());
}

// Invalid input in the account and in a date is reported inside the editor, by the colour of the
// box and its message panel.
TEST_F(Righe, ContoConTrattinoEDateNelPannello)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(70));
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60010001")) << "edit form of the code";
    // A dash in the typed text is what is refused: on entry the box showed 60010001, the form
    // without dashes in which the code is to be typed.
    testkit::digita(e->txt(70), QStringLiteral("60-01"));
    // The check runs when the box is left, so the focus has to move before the colour and the
    // message can be read.
    testkit::fuoco(e->txt(90));
    EXPECT_EQ(e->txt(70).BackColor(), 255);
    EXPECT_EQ(e->Messaggio(), QStringLiteral("Non usare - nel campo conto"));

    e->TasPagine->Tabs(2).setSelected(true);
    testkit::eseguiEventi();
    QStringList testi;
    {
        // Catches any modal box shown while the date is entered. The list must stay empty: an
        // impossible date may not interrupt the user with a window.
        testkit::RisposteModali risposte;
        testkit::fuoco(e->txt(370));
        // February has no day 31 in any year, so the text has the form of a date but names none.
        testkit::digita(e->txt(370), QStringLiteral("31/02/2024"));
        testkit::fuoco(e->txt(380));
        EXPECT_EQ(risposte.testi(), QStringList());
    }
    EXPECT_EQ(e->txt(370).BackColor(), 255);
    EXPECT_FALSE(e->Messaggio().isEmpty());
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-2.png"));
}

// Page 4 lists the other data of the current line alone: one row for the first line and two for
// the last.
TEST_F(Righe, PaginaQuattroSoloLeRigheDellaLinea)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::premi(*e, '4', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_TRUE(e->dbgAltriDati->Visible());
    ASSERT_NE(e->DatRigaAltri->Recordset(), nullptr);
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 1);
    EXPECT_EQ(e->dbgAltriDati->Columns(4).Caption(), QStringLiteral("Progr."));
    EXPECT_FALSE(e->dbgAltriDati->Columns(0).Visible());
    // A row change hides it; with page 4 selected it is filled again for the new line.
    e->ButtonComando(QStringLiteral("Fine"));
    testkit::eseguiEventi();
    ASSERT_TRUE(e->dbgAltriDati->Visible());
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 2);
    EXPECT_TRUE(e->dbgAltriDati->AllowUpdate());
    // Column 4 is the one captioned "Progr."; it stays locked even though the grid around it can
    // be edited.
    EXPECT_TRUE(e->dbgAltriDati->Columns(4).Locked());
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-4.png"));
}

TEST_F(Righe, ChiusuraRichiamaUnaVoltaERilasciaIlBlocco)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // The lock is checked from both sides: the row that other stations see in LockGest and this
    // program's own record of holding it.
    EXPECT_EQ(righeBlocco(), 1);
    EXPECT_TRUE(BloccoFattura::Detenuto(2024, 7));
    // A typed value reaches the engine before the close: the engine asks to save (No here).
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    e->ButtonComando(QStringLiteral("Chiudi"));
    testkit::eseguiEventi();
    // The one message is the question whether to save. No answer was queued in risposteMotore, and
    // an empty queue counts as No, so the close goes on.
    EXPECT_EQ(messaggiMotore.size(), 1);
    // Comparing the whole list proves that the callback came once and named the right editor.
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
    EXPECT_TRUE(chiamante->Enabled());
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 7));
}

TEST_F(Righe, BloccoDiUnAltroUtenteSolaLettura)
{
    // A row planted by hand, without a terminal, stands for another program or for a lock left
    // behind.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    frmFEPassDett* e = nullptr;
    const QStringList testi = testkit::messaggi([&] {
        e = apriRighe();
    });
    ASSERT_NE(e, nullptr);
    // With no terminal in the row, the text goes on to name the lock row and say how an
    // administrator removes it. A lock taken through BloccoFattura gives the shorter text with the
    // terminal, checked in UnAltroProgrammaTieneLaFattura.
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso da MARIO\r\n"
                                                "Il blocco (LockGest: Tipo FX, Anno 2024, NumReg 7) è di un altro "
                                                "programma o di una versione precedente di questo: se il documento "
                                                "non è in uso, l'amministratore lo cancella come spiega il README del "
                                                "programma nel capitolo \"Documenti in uso\".\r\nAperta in sola lettura: per modificare, chiuderla e riaprirla più tardi.")});
    EXPECT_TRUE(e->Caption().endsWith(QStringLiteral(" (sola lettura)")));
    EXPECT_EQ(e->oiAbilRW, 0);
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    // Typing and saving are attempted all the same: read only must hold against the command
    // itself, so the stored quantity is still 2.
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 2);
    // Closing must not delete the row, because this editor did not put it there.
    e->Unload();
    testkit::eseguiEventi();
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = 'MARIO'")), 1) << "another's row is never touched";
}

// The lock row went in at the same instant from another station (the database refuses ours as a
// duplicate; a trigger plays the other station and goes with the failed statement): the editor
// says the invoice is in use and opens read-only; it writes neither a lock row nor the line.
TEST_F(Righe, BloccoContesoSolaLetturaSenzaScrivere)
{
    // Arranged before the editor opens, because the clash has to happen inside the insert of the
    // lock row.
    bloccoPresoNelloStessoIstante();
    frmFEPassDett* e = nullptr;
    const QStringList testi = testkit::messaggi([&] {
        e = apriRighe();
    });
    ASSERT_NE(e, nullptr);
    // The competing row disappears with the failed statement, so no holder is found when the
    // editor looks for one. The text therefore names nobody and says that the invoice is free
    // again, yet the editor does not try a second time and stays read only.
    EXPECT_EQ(testi,
              QStringList{QStringLiteral("La fattura 7/2024 era in uso un momento fa e ora è di nuovo libera.\r\nAperta in sola lettura: per modificare, chiuderla e riaprirla più tardi.")});
    EXPECT_TRUE(e->Caption().endsWith(QStringLiteral(" (sola lettura)")));
    EXPECT_EQ(e->oiAbilRW, 0);
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 7));
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);
    testkit::digita(e->txt(80), QStringLiteral("9"));
    e->ButtonComando(QStringLiteral("Salva"));
    e->Unload();
    testkit::eseguiEventi();
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 2);
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);
    // The caller is called back also after a read-only session, otherwise it would stay disabled.
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
}

// Carries the company to open to the child process. Its absence is how AltraPostazione recognises
// an ordinary run and skips itself.
const char* const VarDittaFiglio = "PLIMOR_PROVA_EDITORI_DITTA";
// Path of a file that does not exist at first; its appearance tells the child to release the
// invoice.
const char* const VarFineFiglio = "PLIMOR_PROVA_EDITORI_FINE";

// Run as a child process: another workstation opens invoice 2024/7 for editing and holds it
// until the parent's file tells it to let go.
TEST(AltraPostazione, TieneLaFattura)
{
    const QString percorso = qEnvironmentVariable(VarDittaFiglio);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    // The user code and the terminal set here end up in the lock, and the parent expects both in
    // the message it is shown.
    menu::MenuClientFinto altroUtente;
    altroUtente.ImpostaCodiceUtente(QStringLiteral("LUCIA"));
    altroUtente.ImpostaNomeTerminale(QStringLiteral("POSTAZIONE2"));
    // Points at a local object, so it is set back to nullptr before the test ends.
    ggMenuClient = &altroUtente;
    const QString id = ConnessioneDitta::ggConnessioneDb().ApriDatabase(percorso);
    // The lock works on the current company, so the identifier has to be in place before Prendi is
    // called.
    ConnessioneDitta::IdDb() = id;
    ASSERT_EQ(BloccoFattura::Prendi(2024, 7).esito, BloccoFattura::Esito::Preso);
    std::printf("PRESA\n");
    // Standard output into a pipe is normally buffered in blocks: without the flush the word would
    // stay in this process and the parent would wait until its time ran out.
    std::fflush(stdout);
    // An expectation and not an assertion: if the signal does not come within two minutes, the
    // release and the closing below still run.
    EXPECT_TRUE(testkit::attendiFinche([] { return QFile::exists(qEnvironmentVariable(VarFineFiglio)); }, 120000));
    // Released while the connection is still open, since the lock is a row in that same company.
    BloccoFattura::Rilascia(2024, 7);
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(id);
    ConnessioneDitta::IdDb().clear();
    ggMenuClient = nullptr;
    std::printf("RILASCIATA\n");
}

// Another program on the same company holds the invoice: each line-grid editor opens read-only
// and says who holds it; once that program lets go, the editor opens for writing and holds it.
TEST_F(Righe, UnAltroProgrammaTieneLaFattura)
{
    // Only the path is prepared here. The file must not exist yet, or the child would let go at
    // once.
    const QString fine = cartella.file(QStringLiteral("fine"));
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VarDittaFiglio), nomeDitta);
    env.insert(QString::fromLatin1(VarFineFiglio), fine);
    figlio.setProcessEnvironment(env);
    // Failures printed by the child arrive in the same text as its markers, so the assertions
    // below can show them.
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    // The same executable runs again, limited to the one test that holds the invoice.
    figlio.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AltraPostazione.*")});
    QByteArray uscita;
    // Waiting also ends when the child stops, so a child that fails at the start does not use up
    // the whole two minutes; the assertion that follows tells the two endings apart.
    ASSERT_TRUE(testkit::attendiFinche([&] {
        uscita += figlio.readAll();
        return uscita.contains("PRESA") || figlio.state() == QProcess::NotRunning;
    }, 120000));
    ASSERT_TRUE(uscita.contains("PRESA")) << uscita.toStdString();

    // The three editors share the lock of the invoice, so a single holder must make each of them
    // read only.
    for (TipoEditore tipo : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva}) {
        SCOPED_TRACE(int(tipo));
        EditoreRighe* e = nullptr;
        const QStringList testi = testkit::messaggi([&] {
            // The casts give the three branches of the conditional one common type, the base class
            // on which the checks below work.
            e = tipo == TipoEditore::Righe       ? static_cast<EditoreRighe*>(apri<frmFEPassDett>(tipo))
                : tipo == TipoEditore::Pagamenti ? static_cast<EditoreRighe*>(apri<frmFEPassPagam>(tipo))
                                                 : static_cast<EditoreRighe*>(apri<frmFEPassIva>(tipo));
        });
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(testi, QStringList{QStringLiteral(
                             "La fattura 7/2024 è in uso da LUCIA sul terminale POSTAZIONE2\r\nAperta in sola lettura: per modificare, chiuderla e riaprirla più tardi.")});
        EXPECT_EQ(e->oiAbilRW, 0);
        EXPECT_TRUE(e->Caption().endsWith(QStringLiteral(" (sola lettura)")));
        // Closed before the next one opens, so that each round starts with the caller free.
        e->Unload();
        testkit::eseguiEventi();
    }
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = 'LUCIA'")), 1);
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 1) << "ours never went in";

    // Creating the file is the whole signal; its content does not matter.
    QFile(fine).open(QIODevice::WriteOnly);
    ASSERT_TRUE(figlio.waitForFinished(120000));
    uscita += figlio.readAll();
    EXPECT_EQ(figlio.exitCode(), 0) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains("RILASCIATA")) << uscita.toStdString();
    // No row is left, so the next opening finds the invoice free and can take the lock in its own
    // name.
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);

    testkit::RisposteModali nessunMessaggio;
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->oiAbilRW, 1);
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = '%1'").arg(menu.CodiceUtente())), 1);
    e->Unload();
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);
}

TEST_F(Righe, SolaLetturaDaParametroNonBlocca)
{
    // The "/ro" parameter asks for read only from the start, so no lock is taken and other
    // stations can still edit the invoice.
    frmFEPassDett* e = apriRighe(0, QStringLiteral("/ro"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(righeBlocco(), 0);
    e->Unload();
    EXPECT_EQ(chiamante->richiami.size(), 1);
}

// Another program writes to the company file (SQLite's shell inside a transaction) while the lines
// editor opens: the invoice's lock cannot be taken. The editor says why, that it opened read only
// and how to edit, and its caption says so; it stays read only once that program has finished, and
// opened again it takes the invoice.
TEST_F(Righe, FileOccupatoSolaLetturaFinoAllaRiapertura)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "the write lock of a company file: SQLite's own";
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sqlite3"), {nomeDitta});
    ASSERT_TRUE(shell.waitForStarted(60000)) << shell.errorString().toStdString();
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // leave the file free in the meantime.
    shell.write("BEGIN IMMEDIATE;\n");
    ASSERT_TRUE(testkit::attendiFinche([&] {
        // The shell runs its input in its own time, so the test keeps trying the same statement as
        // a further program. A non-empty result is the refusal which shows that the shell has the
        // file.
        return !testkit::EseguiComeAltroProgramma(nomeDitta, QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;"), 0).isEmpty();
    }, 60000)) << "the shell never took the file";

    frmFEPassDett* e = nullptr;
    // The editor opens while the shell still holds the file. The release comes afterwards, so the
    // checks below concern an editor whose obstacle is already gone.
    const QStringList testi = testkit::messaggi([&] { e = apriRighe(); });
    shell.write("ROLLBACK;\n.quit\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(testi, QStringList{QStringLiteral("Errore(3260): ") + db::errore::DescrizioneFileOccupato()
                                 + QStringLiteral("\r\nAperta in sola lettura: per modificare, chiuderla e riaprirla più tardi.")});
    // The insert of the lock was refused, so no row may be there, and the editor must not act as
    // if it held the invoice.
    EXPECT_EQ(righeBlocco(), 0);
    // The other program has finished: the editor is still read only, and says so.
    EXPECT_EQ(e->oiAbilRW, 0);
    // The boxes themselves are locked, so the user cannot type changes that could not be saved.
    EXPECT_TRUE(e->txt(80).Locked());
    EXPECT_TRUE(e->Caption().endsWith(QStringLiteral(" (sola lettura)"))) << e->Caption().toStdString();
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-file-occupato.png"));
    e->Unload();
    testkit::eseguiEventi();

    testkit::RisposteModali nessunMessaggio;
    // Opening again is what makes a new attempt at the lock; the earlier editor did not make one
    // by itself.
    e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->oiAbilRW, 1);
    EXPECT_FALSE(e->Caption().contains(QStringLiteral("sola lettura"))) << e->Caption().toStdString();
    EXPECT_EQ(righeBlocco(), 1);
    e->Unload();
}

TEST_F(Righe, CaricamentoFallitoLasciaIlChiamanteAbilitato)
{
    // Without its table the editor cannot read the lines, which makes the opening fail midway.
    esegui(QStringLiteral("ALTER TABLE FatXmlDett RENAME TO FatXmlDettVecchia"));
    const QStringList testi = testkit::messaggi([&] {
        // Called directly, because here the result of the opening itself is the point: it must be
        // false, with one message shown.
        EXPECT_FALSE(ApriEditore(TipoEditore::Righe, *chiamante, dati(), 1));
    });
    EXPECT_EQ(testi.size(), 1);
    EXPECT_TRUE(chiamante->Enabled());
    // No editor was opened, so the caller may not be told that one was closed.
    EXPECT_TRUE(chiamante->richiami.isEmpty());
    // Events run first, so that a form on its way out has gone before the list of open forms is
    // searched.
    testkit::eseguiEventi();
    for (forms::Form* f : forms::Forms())
        EXPECT_EQ(dynamic_cast<frmFEPassDett*>(f), nullptr);
    EXPECT_EQ(righeBlocco(), 0);
}

// Within one program the lock is counted: two calls to Prendi make one row, the first Rilascia
// leaves it and the second deletes it. Deleting it at the first would free the invoice under an
// editor still using it.
TEST_F(Righe, BloccoContatoNelloStessoProgramma)
{
    ASSERT_EQ(BloccoFattura::Prendi(2024, 7).esito, BloccoFattura::Esito::Preso);
    ASSERT_EQ(BloccoFattura::Prendi(2024, 7).esito, BloccoFattura::Esito::Preso);
    EXPECT_EQ(righeBlocco(), 1);
    BloccoFattura::Rilascia(2024, 7);
    EXPECT_EQ(righeBlocco(), 1);
    BloccoFattura::Rilascia(2024, 7);
    EXPECT_EQ(righeBlocco(), 0);
    // The same user code in another program is a conflict all the same.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 8, '%1', '0')")
               .arg(menu.CodiceUtente()));
    // The row carries this user's own code but was not taken by this program, so it counts as
    // another holder: the user code alone does not prove ownership.
    const auto r = BloccoFattura::Prendi(2024, 8);
    EXPECT_EQ(r.esito, BloccoFattura::Esito::Occupato);
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 8));
}

} // namespace

namespace {

using provaeditori::ProvaEditori;

class Chiudi : public ProvaEditori {};

TEST_F(Chiudi, RifiutoTieneApertoSenzaRichiamo)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // Becomes null if the form is destroyed, so the test can ask whether the editor survived
    // without touching a dangling pointer.
    QPointer<frmFEPassDett> vivo(e);
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    // Cancel answers the save question and must stop the close altogether: no callback, the caller
    // still disabled and the lock still held.
    risposteMotore = {forms::vbCancel};
    e->Unload();
    testkit::eseguiEventi();
    ASSERT_TRUE(vivo);
    EXPECT_TRUE(chiamante->richiami.isEmpty());
    EXPECT_FALSE(chiamante->Enabled());
    EXPECT_EQ(righeBlocco(), 1);
    // Accepted now, without saving: one callback, the lock gone, nothing written.
    e->Unload();
    testkit::eseguiEventi();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 2);
}

// The save asked for at closing fails: the reason is shown, the editor stays open with what was
// typed, nothing is written and the caller is not called back; once the save can go through, the
// same close saves what was typed and ends.
TEST_F(Chiudi, SalvataggioFallitoAllaChiusuraNonPerdeNulla)
{
    // Two ways to close, by the window's own button and by the toolbar; both must give the same
    // result when the save fails.
    const struct {
        const char* come;
        std::function<void(frmFEPassDett&)> chiudi;
    } modi[] = {
        {"X", [](frmFEPassDett& e) { e.finestra()->close(); }},
        {"Chiudi", [](frmFEPassDett& e) { testkit::clic(*e.tolVorten, QStringLiteral("Chiudi")); }},
    };
    const QString riga1 = QStringLiteral("Select Descrizione || '|' || Quantita as v from FatXmlDett where XmlRigDet = 1");
    for (const auto& m : modi) {
        SCOPED_TRACE(m.come);
        // Creates a trigger that refuses any update of FatXmlDett with the text "rifiutata". It is
        // made anew in each round, since the second half of the round removes it.
        for (const QString& sql : testkit::SqlTrigger(QStringLiteral("NoSalva"), QStringLiteral("UPDATE"),
                                                      QStringLiteral("FatXmlDett"), {}, {}, QStringLiteral("rifiutata")))
            esegui(sql);
        const QString prima = valore(riga1).toString();
        // A QPointer, because the accepted close at the end of the round may destroy the form, and
        // that is checked through this variable.
        QPointer<frmFEPassDett> e = apriRighe();
        ASSERT_TRUE(e);
        testkit::digita(e->txt(60), QStringLiteral("Carta A4"));
        testkit::digita(e->txt(80), QStringLiteral("9"));
        messaggiMotore.clear();
        risposteMotore = {forms::vbYes};
        m.chiudi(*e);
        testkit::eseguiEventi();
        // An assertion, since everything after it reads the boxes of an editor that must still be
        // loaded.
        ASSERT_TRUE(e && e->Caricata());
        // The first message is the save question answered Yes, the second the reason the save
        // failed.
        ASSERT_EQ(messaggiMotore.size(), 2) << messaggiMotore.join('|').toStdString();
        EXPECT_TRUE(messaggiMotore[1].startsWith(QStringLiteral("Errore(")) && messaggiMotore[1].contains(QStringLiteral("rifiutata")))
            << messaggiMotore[1].toStdString();
        EXPECT_EQ(valore(riga1).toString(), prima);
        EXPECT_EQ(e->txt(60).Text(), QStringLiteral("Carta A4"));
        EXPECT_EQ(e->txt(80).Text(), QStringLiteral("9")) << "back in edit form";
        // The focus returns to the box typed in last, so the user can go on from there.
        EXPECT_EQ(testkit::controlloConFuoco(), &e->txt(80));
        EXPECT_TRUE(chiamante->richiami.isEmpty());
        EXPECT_FALSE(chiamante->Enabled());
        EXPECT_EQ(righeBlocco(), 1);

        // With the trigger gone the same text can be saved; nothing is typed again, which proves
        // that the editor had kept it.
        esegui(testkit::SqlEliminaTrigger(QStringLiteral("NoSalva"), QStringLiteral("FatXmlDett")));
        risposteMotore = {forms::vbYes};
        m.chiudi(*e);
        testkit::eseguiEventi();
        EXPECT_TRUE(!e || !e->Caricata());
        EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
        // The quantity may come back with decimals, depending on the database: cutting at the
        // first dot turns "Carta A4|9.0" into "Carta A4|9".
        EXPECT_EQ(valore(riga1).toString().section(QLatin1Char('.'), 0, 0), QStringLiteral("Carta A4|9"));
        EXPECT_EQ(righeBlocco(), 0);
        esegui(QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'Carta', Quantita = 2 WHERE XmlRigDet = 1"));
        chiamante->richiami.clear();
    }
}

// "Chiudi" on the toolbar runs the exit of the field being typed in first, as leaving it would,
// and only once: an article found brings its account into the row saved; one not found offers
// the lookup of the articles it begins a single time (the decoding is set to offer it).
TEST_F(Chiudi, ChiudiDallaBarraEsceDalCampoUnaVolta)
{
    esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Descrizione, GruppoMerAcq, MastroMerAcq, ContoMerAcq) VALUES "
                          "('PENNA', 'Penna', '60', '02', '0001')"));
    RicercheAiuto::ImpostazioniCorrenti().gsDecodHelpAbil = QStringLiteral("C");
    const struct {
        const char* articolo;
        // Number of lookup windows expected, which is also the number of answers queued below.
        int ricerche;
        const char* conto;  // line 1 had 60-01-0001
    } casi[] = {{"PENNA", 0, "60-02-0001"}, {"PEN", 1, "60-01-0001"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.articolo);
        QPointer<frmFEPassDett> e = apriRighe();
        ASSERT_TRUE(e);
        // The focus stays in the article box: its exit has not run yet when "Chiudi" is clicked,
        // and that is the situation under test.
        testkit::digita(e->txt(50), QString::fromLatin1(c.articolo));
        int ricerche = 0;
        messaggiMotore.clear();
        {
            testkit::RisposteModali risposte;
            // PENNA is found and needs no lookup. PEN is not an article but begins one, so one
            // window is offered; a second run of the exit would open another.
            for (int i = 0; i < c.ricerche; ++i)
                risposte.form([&ricerche](forms::Form& f) {
                    ++ricerche;
                    // The lookup is left without a choice, so the typed PEN and the old account
                    // are what gets saved.
                    testkit::premi(f, forms::vbKeyEscape);
                    f.Unload();
                });
            risposteMotore = {forms::vbYes};
            testkit::clic(*e->tolVorten, QStringLiteral("Chiudi"));
            testkit::eseguiEventi();
        }
        EXPECT_EQ(ricerche, c.ricerche);
        // One question alone: running the exit of the field must not lead to a second one.
        EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("Salvare le modifiche?")});
        EXPECT_TRUE(!e || !e->Caricata());
        EXPECT_EQ(valore(QStringLiteral("Select Articolo || '|' || GruppoCPartita || '-' || MastroCPartita || '-' || "
                                        "ContoCPartita as v from FatXmlDett where XmlRigDet = 1"))
                      .toString(),
                  QString::fromLatin1(c.articolo) + QLatin1Char('|') + QString::fromLatin1(c.conto));
        EXPECT_EQ(chiamante->richiami.size(), 1);
        chiamante->richiami.clear();
        esegui(QStringLiteral("UPDATE FatXmlDett SET Articolo = NULL, GruppoCPartita = '60', MastroCPartita = '01', "
                              "ContoCPartita = '0001' WHERE XmlRigDet = 1"));
    }
}

// One key press in one field, and whether it must open a lookup window.
struct CasoRicerca {
    int campo;
    int tasto;
    // Mask of the modifier keys held down; zero means none.
    int shift;
    bool apre;
};

class Ricerche : public ProvaEditori, public ::testing::WithParamInterface<CasoRicerca> {};

TEST_P(Ricerche, SoloF2F4SenzaModificatoriNeiQuattroCampi)
{
    const CasoRicerca& c = GetParam();
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(c.campo));
    testkit::RisposteModali risposte;
    int aperte = 0;
    // An answer is queued only where a window is expected. It counts the opening and then closes
    // the window, so that the test does not stay blocked on it.
    if (c.apre)
        risposte.form([&aperte](forms::Form& f) {
            ++aperte;
            testkit::premi(f, forms::vbKeyEscape);
            f.Unload();
        });
    int tasto = c.tasto;
    // The handler is called directly, so field, key and modifiers are exactly those of the case.
    e->txt_KeyUp(c.campo, tasto, c.shift);
    testkit::eseguiEventi();
    EXPECT_EQ(aperte, c.apre ? 1 : 0);
}

// The first four cases cover the four fields with a lookup. The others change one thing at a time:
// a modifier held down, the key F5 and the field 90, which has no lookup.
INSTANTIATE_TEST_SUITE_P(Righe, Ricerche,
                         ::testing::Values(CasoRicerca{50, forms::vbKeyF2, 0, true}, CasoRicerca{70, forms::vbKeyF3, 0, true},
                                           CasoRicerca{170, forms::vbKeyF4, 0, true}, CasoRicerca{180, forms::vbKeyF2, 0, true},
                                           CasoRicerca{50, forms::vbKeyF2, forms::vbShiftMask, false},
                                           CasoRicerca{170, forms::vbKeyF2, forms::vbCtrlMask, false},
                                           CasoRicerca{180, forms::vbKeyF3, forms::vbAltMask, false},
                                           CasoRicerca{50, forms::vbKeyF5, 0, false}, CasoRicerca{90, forms::vbKeyF2, 0, false}));

} // namespace


namespace {

// The demo's invoice, loaded through the import: its lines and its line's other data.
TEST_F(Righe, FatturaDemoCaricataEMostrata)
{
    // The invoice is copied from the program's resources to a file in the test's folder, and the
    // import is given that path.
    const QString xml = cartella.file(QStringLiteral("IT01234567890_FPR90.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/schema/demo/IT01234567890_FPR90.xml"), xml));
    // The three parts of the purchase account are set before the load, which takes from them the
    // account it gives the lines.
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    ASSERT_TRUE(CaricaXml::CaricaFileXml(xml, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                         QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero))
        << messaggio.toStdString();
    // The import assigns the number and returns it in numero; from here on the rows are looked up
    // by it and not by a fixed value.
    EXPECT_EQ(conta(QStringLiteral("FatXmlPag"), QStringLiteral("XmlNumRif = %1").arg(numero)), 2);
    EXPECT_EQ(conta(QStringLiteral("FatXmlIva"), QStringLiteral("XmlNumRif = %1").arg(numero)), 3);
    DatiEditore d = dati();
    d.osXmlNumRif = QString::number(numero);
    // The year is read back from the loaded invoice, so that the editor opens on the same key
    // under which the import filed it.
    d.osXmlAnno = valore(QStringLiteral("Select XmlAnno as v from FatXmlTest where XmlNumRif = %1").arg(numero)).toString();
    ASSERT_TRUE(ApriEditore(TipoEditore::Righe, *chiamante, d, 1));
    frmFEPassDett* e = nullptr;
    // The opening was asked for directly, on another invoice than the usual one, so the form is
    // found among the open ones by its type.
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<frmFEPassDett*>(f))
            e = x;
    ASSERT_NE(e, nullptr);
    testkit::mostra(*e);
    testkit::eseguiEventi();
    EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), 3);
    testkit::premi(*e, '4', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_NE(e->DatRigaAltri->Recordset(), nullptr);
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 2);
}

} // namespace

namespace {

// Thirty lines, so that a page of the grid is less than all of them.
class Navigazione : public ProvaEditori {
protected:
    void SetUp() override
    {
        ProvaEditori::SetUp();
        for (int r = 4; r <= 30; ++r)
            esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita) "
                                  "VALUES (2024, 7, %1, %1, 'Riga %1', 1)")
                       .arg(r));
    }
};

// "Trova" from the toolbar and from its Alt key: the search starts after the line shown, wraps,
// ignores case; a text found nowhere leaves the line and says so; no text does nothing.
TEST_F(Navigazione, TrovaDallaRigaSuccessivaEAGiroCompleto)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // The cases form one path, each starting on the line where the last one ended. From 2, "riga
    // 2" first matches 'Riga 20' and then 'Riga 21'; "carta" wraps round to 1, and searched again
    // from 1 goes all the way round and comes back to it.
    const struct {
        const char* cerca;  // nullptr: the question is cancelled
        bool tastoAlt;
        const char* riga;
        const char* messaggio;
    } casi[] = {
        {"toner", false, "2", nullptr},    {"riga 2", true, "20", nullptr}, {"riga 2", false, "21", nullptr},
        {"carta", false, "1", nullptr},    {"carta", true, "1", nullptr},   {"nessuno", false, "1", "Testo non trovato"},
        {nullptr, false, "1", nullptr},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.cerca ? c.cerca : "(annullato)");
        messaggiMotore.clear();
        {
            testkit::RisposteModali risposte;
            if (c.cerca)
                risposte.inputBox(QString::fromLatin1(c.cerca));
            else
                risposte.annullaInputBox();
            if (c.tastoAlt)
                testkit::premi(e->txt(60), 'T', forms::vbAltMask);
            else
                testkit::clic(*e->tolVorten, QStringLiteral("Trova"));
            // The question must appear in each case, the cancelled one included, so doing nothing
            // there is the result of the answer and not of a dead command.
            EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Trova")});
        }
        EXPECT_EQ(e->txt(5).Text(), QString::fromLatin1(c.riga));
        // AbsolutePosition counts from zero and the lines run from 1 to 30 without gaps, so
        // position plus one equals the line number.
        EXPECT_EQ(e->DatRiga->Recordset()->AbsolutePosition() + 1, e->txt(5).Text().toInt()) << "the grid follows";
        EXPECT_EQ(messaggiMotore, c.messaggio ? QStringList{QString::fromLatin1(c.messaggio)} : QStringList());
    }
}

// Page keys: from a field PgDn and PgUp move by the grid's visible rows (not inside a description
// being typed); on the grid PgDn, Ctrl+End and Ctrl+Home are the grid's and the fields follow.
TEST_F(Navigazione, TastiDiPaginaDaiCampiESullaGriglia)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    const int pagina = e->dbgRiga->VisibleRows();
    ASSERT_GT(pagina, 1);
    // With 29 rows or more the jump would reach the last line, and moving by a page could no
    // longer be told from stopping at the end.
    ASSERT_LT(pagina, 29) << "the grid shows every line: no page to move by";
    const QString dopoUnaPagina = QString::number(1 + pagina);
    testkit::premi(e->txt(20), forms::vbKeyPageDown);
    EXPECT_EQ(e->txt(5).Text(), dopoUnaPagina);
    testkit::premi(e->txt(20), forms::vbKeyPageUp);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("1"));
    testkit::premi(e->txt(20), forms::vbKeyPageUp);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("1")) << "the first line stays";
    // A description with the caret inside (its text not wholly selected) keeps the key.
    testkit::fuoco(e->txt(60));
    // One selected character means that the user is working inside the text, so the page key
    // belongs to the box and the line must not change.
    e->txt(60).setSelStart(0);
    e->txt(60).setSelLength(1);
    testkit::premi(*e, forms::vbKeyPageDown);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("1"));

    const struct {
        int tasto, shift;
        // Line expected after the key; nullptr where it depends on the grid's own paging and is
        // read from the grid instead.
        const char* riga;
    } griglia[] = {{forms::vbKeyEnd, forms::vbCtrlMask, "30"},
                   {forms::vbKeyHome, forms::vbCtrlMask, "1"},
                   {forms::vbKeyPageDown, 0, nullptr},
                   {forms::vbKeyPageUp, 0, "1"}};
    for (const auto& g : griglia) {
        SCOPED_TRACE(g.tasto);
        // The keys go to the grid itself, which moves its own row; the check is that the boxes
        // above follow it.
        testkit::premi(*e->dbgRiga, g.tasto, g.shift);
        testkit::eseguiEventi();
        const QString attesa = g.riga ? QString::fromLatin1(g.riga) : QString::number(e->DatRiga->Recordset()->AbsolutePosition() + 1);
        EXPECT_EQ(e->txt(5).Text(), attesa);
        EXPECT_EQ(e->DatRiga->Recordset()->AbsolutePosition() + 1, e->txt(5).Text().toInt());
        // For this key the expected line was read from the grid, so the comparison would hold even
        // if nothing had moved; this shows that it did.
        if (!g.riga) {
            EXPECT_GT(e->txt(5).Text().toInt(), 1) << "PgDn on the grid moves down";
        }
    }
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
}

} // namespace
