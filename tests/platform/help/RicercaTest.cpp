/*
 * Drives the lookup window with simulated keys and clicks over the demo company. Each test fills
 * the field and calls apri, which prepares an answer for the modal window and then opens it; the
 * test's action runs while the list is open and closes it by choosing or cancelling. Only then
 * does apri return, and the test checks the field, the label, scelto and the values kept in
 * OggettoRicerca. Key 113 (F2) looks up by code and 114 (F3) by description.
 */
#include "DittaAiuto.h"

#include "platform/forms/controls/CommandButton.h"
#include "platform/help/FinestraRicerca.h"
#include "platform/help/ModelloRicerca.h"
#include "support/FormsKit.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

using help::AiutoDecod;
using help::FinestraRicerca;
using help::OpzioneAiuto;

namespace {

class Ricerca : public DittaAiuto {
protected:
    void SetUp() override
    {
        // The base creates modulo, which has to exist before it can be shown.
        DittaAiuto::SetUp();
        testkit::mostra(*modulo);
    }

    // Opens the lookup of the field; `azione` runs on the open list and must close it.
    vb::Variant apri(const char* tipo, int tasto, std::function<void(FinestraRicerca&)> azione,
                     OpzioneAiuto opzione = {}, const QString& colonne = {}, const QString& filtro = {})
    {
        // Has to outlive the ApriRicerca call below, which does not return until the window is
        // closed.
        testkit::RisposteModali risposte;
        // Without an action no answer is prepared: such tests expect no window to open.
        if (azione) {
            risposte.form([&](forms::Form& f) {
                // Any other form opening in its place fails the test here, before the action
                // touches it.
                auto* finestra = dynamic_cast<FinestraRicerca*>(&f);
                ASSERT_NE(finestra, nullptr);
                azione(*finestra);
            });
        }
        return aiuto.ApriRicerca(QLatin1String(tipo), *modulo->txt, *modulo->lab, tasto, modulo, opzione, scelto, 0,
                                 colonne, filtro);
    }

    // Codes of the rows loaded so far, which on a long list are fewer than RigheTotali.
    static QStringList codici(const FinestraRicerca& f)
    {
        QStringList c;
        for (int r = 0; r < f.Modello().rowCount(); ++r)
            c.append(f.Modello().Codice(r));
        return c;
    }
    // Is -1 when the list has no current row.
    static int rigaCorrente(const FinestraRicerca& f) { return f.Elenco()->currentIndex().row(); }

    // Starts at a value the lookup does not give in these tests, where a choice sets -1 and a
    // cancel 0, so a call that leaves it alone would show.
    int scelto = 99;
};

} // namespace

TEST_F(Ricerca, TypingFiltersAndEnterChoosesTheRow)
{
    modulo->txt->setText(QStringLiteral("40-01-0001"));
    const vb::Variant r = apri("Conto", 113, [](FinestraRicerca& f) {
        EXPECT_EQ(f.Caption(), "Ricerca - Piano dei conti");
        // F2: the whole list by code, on the field's code.
        EXPECT_EQ(f.Modello().Codice(rigaCorrente(f)), "40-01-0001");
        EXPECT_EQ(f.Modello().rowCount(), 2) << "suppliers only";
        // Lower case and an apostrophe: the text still finds BETA O'NEIL SPA.
        testkit::digita(*f.txtCerca, QStringLiteral("beta o'"));
        EXPECT_EQ(codici(f), QStringList{"40-01-0002"});
        EXPECT_EQ(f.lblRighe->Caption(), "1 riga");
        testkit::premi(*f.txtCerca, forms::vbKeyReturn);
    }, OpzioneAiuto(QStringLiteral("2")), QStringLiteral("§pri§,PianoConti.PartIva,§dop§"));
    EXPECT_EQ(r.toInt(), -1);
    EXPECT_EQ(scelto, -1);
    EXPECT_EQ(modulo->txt->Text(), "40-01-0002");
    EXPECT_EQ(modulo->lab->Caption(), "BETA O'NEIL SPA");
    EXPECT_EQ(aiuto.OggettoRicerca().RetVal(QStringLiteral("PartIva")).toString(), "09876543210");
    // CodFisc was not among the requested columns, yet the chosen row supplies it, under a name in
    // any case.
    EXPECT_EQ(aiuto.OggettoRicerca().RetVal(QStringLiteral("codfisc")).toString(), "BTTGRG70A01H501X");
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("RetField")).toString(), "Conto");
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("Text")).toString(), "40-01-0002");
}

TEST_F(Ricerca, EscLeavesTheFieldAsItWas)
{
    modulo->txt->setText(QStringLiteral("22"));
    modulo->lab->setCaption(QStringLiteral("IVA 22%"));
    const vb::Variant r = apri("Iva", 114, [](FinestraRicerca& f) {
        // F3: sorted by description.
        EXPECT_EQ(f.Modello().ColonnaOrdine(), 1);
        // Filtering first shows that Esc discards what was done in the list and leaves code and
        // description alone.
        testkit::digita(*f.txtCerca, QStringLiteral("esente"));
        testkit::premi(*f.txtCerca, forms::vbKeyEscape);
    });
    EXPECT_EQ(r.toInt(), 0);
    EXPECT_EQ(scelto, 0);
    EXPECT_EQ(modulo->txt->Text(), "22");
    EXPECT_EQ(modulo->lab->Caption(), "IVA 22%");
    EXPECT_TRUE(aiuto.OggettoRicerca().RetVal(QStringLiteral("Iva")).IsEmpty());
}

TEST_F(Ricerca, KeysMoveTheRowAndHeadersSort)
{
    apri("Decodifiche", 113, [](FinestraRicerca& f) {
        EXPECT_EQ(f.Modello().Codice(0), "TD01");
        // The keys go to the search box, which passes them on to the list: the row moves while the
        // focus stays where the user types.
        testkit::premi(*f.txtCerca, forms::vbKeyDown);
        testkit::premi(*f.txtCerca, forms::vbKeyDown);
        EXPECT_EQ(rigaCorrente(f), 2);
        testkit::premi(*f.txtCerca, forms::vbKeyUp);
        EXPECT_EQ(rigaCorrente(f), 1);
        testkit::premi(*f.txtCerca, forms::vbKeyEnd, forms::vbCtrlMask);
        EXPECT_EQ(rigaCorrente(f), f.Modello().rowCount() - 1);
        testkit::premi(*f.txtCerca, forms::vbKeyHome, forms::vbCtrlMask);
        EXPECT_EQ(rigaCorrente(f), 0);

        // A click on the description header sorts by it, a second click the other way.
        QHeaderView* h = f.Elenco()->horizontalHeader();
        // Middle of the description header, section 1, in the coordinates of the header's
        // viewport, which is the widget that receives the clicks.
        const QPoint centro(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        EXPECT_EQ(f.Modello().ColonnaOrdine(), 1);
        const QString primo = f.Modello().Descrizione(0);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        EXPECT_TRUE(f.Modello().Discendente());
        // Ascending order put the lowest description first, so after the reversal the first row
        // must compare greater.
        EXPECT_GT(f.Modello().Descrizione(0), primo);
        testkit::clic(*f.cmdAnnulla);
    }, {}, {}, QStringLiteral("TipoTab = 'FETipDoc'"));
}

TEST_F(Ricerca, TheListReadsItsRowsInBlocks)
{
    // Adding 100 keeps the numbers at three digits: the codes run from B100 to B349.
    for (int i = 0; i < 250; ++i)
        esegui(QStringLiteral("INSERT INTO Banche (Banca, Descrizione) VALUES ('B%1', 'Banca %1')")
                   .arg(i + 100).toUtf8().constData());
    apri("Banca", 113, [](FinestraRicerca& f) {
        // Opening loads a single block, while RigheTotali already counts every match, including
        // the banks of the demo data.
        EXPECT_EQ(f.Modello().rowCount(), help::ModelloRicerca::Blocco);
        EXPECT_GT(f.Modello().RigheTotali(), 250);
        // Ctrl+End must load the remaining blocks before it can reach the last row, so loaded and
        // total rows become equal.
        testkit::premi(*f.txtCerca, forms::vbKeyEnd, forms::vbCtrlMask);
        EXPECT_EQ(f.Modello().rowCount(), f.Modello().RigheTotali());
        // Typing on the list goes on in the search box.
        f.Elenco()->setFocus();
        QTest::keyClicks(f.Elenco(), QStringLiteral("B34"));
        EXPECT_EQ(f.txtCerca->Text(), "B34");
        EXPECT_EQ(f.Modello().RigheTotali(), 10);  // B340 .. B349
        // Enter works from the list as well as from the search box, and takes the first match,
        // B340.
        QTest::keyClick(f.Elenco(), Qt::Key_Return);
    });
    EXPECT_EQ(scelto, -1);
    EXPECT_EQ(modulo->txt->Text(), "B340");
}

TEST_F(Ricerca, KeysOutsideTheLookupKeysOpenNothing)
{
    // The answer is an Empty variant, unlike the 0 of a cancelled lookup, and the field keeps its
    // text.
    for (int tasto : {0, 112, 124, 13}) {
        modulo->txt->setText(QStringLiteral("x"));
        EXPECT_TRUE(apri("Conto", tasto, nullptr).IsEmpty()) << tasto;
        EXPECT_EQ(modulo->txt->Text(), "x");
    }
}

TEST_F(Ricerca, AfterACodeNotFoundAnEmptySearchAnswersOneWithoutAList)
{
    // With RetZeroRec at 1, a search that finds nothing answers 1 and opens no window, which is
    // why the calls expecting it pass no action.
    aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("RetZeroRec"), std::int16_t(1));
    // F2 looks for codes beginning with the text: none begins with "BETA".
    modulo->txt->setText(QStringLiteral("beta"));
    EXPECT_EQ(apri("Conto", 113, nullptr).toInt(), 1);
    EXPECT_EQ(modulo->lab->Caption(), AiutoDecod::Inesistente);
    // F3 looks for descriptions: the list opens on what it found.
    apri("Conto", 114, [](FinestraRicerca& f) {
        EXPECT_EQ(f.txtCerca->Text(), "beta");
        EXPECT_EQ(codici(f), QStringList{"40-01-0002"});
        testkit::premi(*f.txtCerca, forms::vbKeyReturn);
    });
    EXPECT_EQ(modulo->txt->Text(), "40-01-0002");
    // Negative keys search both.
    modulo->txt->setText(QStringLiteral("zzz"));
    // No code begins with zzz and no description contains it, so searching both still ends in 1.
    EXPECT_EQ(apri("Conto", -3, nullptr).toInt(), 1);
}

TEST_F(Ricerca, TheEmailLookupLeavesTheFieldToTheCaller)
{
    auto& opzioni = aiuto.OggettoOpzioni();
    // Gives the extra column Email the heading Principale. It shows up as section 2, after code
    // and description.
    opzioni.setOvLeggiPar(QStringLiteral("NomeCol1"), QStringLiteral("Email"));
    opzioni.setOvLeggiPar(QStringLiteral("DescCol1"), QStringLiteral("Principale"));
    esegui("UPDATE PianoConti SET EMail = 'alpha@example.com' WHERE Conto = '0001' AND Mastro = '01' AND Gruppo = '40'");
    modulo->txt->setText(QStringLiteral("mario@example.com"));
    apri("Conto", 113, [](FinestraRicerca& f) {
        EXPECT_EQ(f.Modello().headerData(2, Qt::Horizontal).toString(), "Principale");
        testkit::digita(*f.txtCerca, QStringLiteral("alpha"));
        // The current cell decides what comes back: in column 2 RetField is EMail and Text is the
        // address, not the account code.
        f.Elenco()->setCurrentIndex(f.Modello().index(0, 2));
        testkit::premi(*f.txtCerca, forms::vbKeyReturn);
    }, OpzioneAiuto(QStringLiteral("x1")), QStringLiteral("§pri§,Email,Email2,Email3,Email4,§dop§"));
    EXPECT_EQ(scelto, -1);
    // With option x1 the choice is reported through scelto and OggettoRicerca only, and the field
    // keeps the address it had.
    EXPECT_EQ(modulo->txt->Text(), "mario@example.com");
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("RetField")).toString(), "EMail");
    EXPECT_EQ(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("Text")).toString(), "alpha@example.com");
}

TEST_F(Ricerca, ScreenshotOfTheAccountLookupOverAForm)
{
    modulo->txt->setText(QStringLiteral("40-01-0001"));
    // The window width follows this factor: the 10560 expected below is 9600 times 1.1.
    aiuto.FormAiuto()->odRisVid = 1.1;
    QString file;
    apri("Conto", 113, [&file](FinestraRicerca& f) {
        EXPECT_EQ(f.Width(), 10560);
        // Lets pending layout and painting finish before the picture is taken.
        testkit::eseguiEventi();
        file = testkit::fotografa(f, QStringLiteral("ricerca-conti.png"));
        testkit::premi(*f.txtCerca, forms::vbKeyEscape);
    }, OpzioneAiuto(QStringLiteral("0")));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}
