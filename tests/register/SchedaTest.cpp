/*
 * Drives the card through its ordinary read and write use. The first test checks that one stored
 * invoice reaches the boxes, labels and detail grid; the second walks a whole session of moving,
 * editing, saving, rereading, deleting and closing, where each step relies on the state left by
 * the one before. Results are checked both on the form and in the database tables.
 */
#include "ProvaScheda.h"

using namespace provascheda;

namespace {

class Scheda : public ProvaScheda {};

TEST_F(Scheda, SiApreDalMenuEMostraUnaFattura)
{
    // The single DataRicSdi value is expected in two boxes below, the date in 62 as 02/03/2024 and
    // the time in 64 as 10:11:12.
    fattura(2024, 1, QStringLiteral(", DataRicSdi = '2024-03-02 10:11:12', Stampato = 's'"));
    riga(2024, 1, 1, QStringLiteral("Prima"));
    riga(2024, 1, 2, QStringLiteral("Seconda"));
    rata(2024, 1, 1, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Caption().startsWith(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive")));
    // The engine's state is 0 while no invoice is shown and becomes 1 once MostraFattura has
    // brought one up.
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);
    EXPECT_EQ(f->txt(20).Text(), QStringLiteral("2024"));
    MostraFattura(*f, 2024, 1);
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 1);
    EXPECT_EQ(f->txt(40).Text(), QStringLiteral("N1"));
    EXPECT_EQ(f->txt(62).Text(), QStringLiteral("02/03/2024"));
    EXPECT_EQ(f->txt(64).Text(), QStringLiteral("10:11:12"));
    EXPECT_TRUE(f->Lab(70).Visible());
    EXPECT_FALSE(f->Lab(80).Visible());
    EXPECT_EQ(f->txt(120).Text(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(f->Lab(30).Caption(), QStringLiteral("40-01-0001"));
    ASSERT_NE(f->DatDett->Recordset(), nullptr);
    // Two rows are the two riga() calls; the instalment lives in another table and does not count
    // here.
    EXPECT_EQ(f->DatDett->Recordset()->rowCount(), 2);
    testkit::fotografa(*f, QStringLiteral("frmFEPassTest.png"));
}

} // namespace

namespace {

TEST_F(Scheda, DaCapoAFineComeUnUtente)
{
    fattura(2024, 1);
    fattura(2024, 2);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    testkit::clic(*f->tolTirsel, QStringLiteral("Inizio"));
    EXPECT_EQ(f->txt(10).Text(), QStringLiteral("1"));
    // Sends Alt+6 down to Alt+1. Ending on 1 must leave the first page in front, and pages are
    // counted from 0.
    for (int p = 6; p >= 1; --p)
        testkit::premi(*f, '0' + p, forms::vbAltMask);
    EXPECT_EQ(f->PaginaCorrente(), 0);
    testkit::digita(f->txt(40), QStringLiteral("CAMBIATA"));
    testkit::premi(*f, 'S', forms::vbAltMask);
    // Reading the table directly proves that Alt+S stored the new number, not just that the box
    // still shows it.
    EXPECT_EQ(valore(QStringLiteral("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 1")).toString(),
              QStringLiteral("CAMBIATA"));

    // Reread from the database, the change is there; then delete the second invoice.
    f->ButtonComando(QStringLiteral("Ricerca"));
    MostraFattura(*f, 2024, 1);
    EXPECT_EQ(f->txt(40).Text(), QStringLiteral("CAMBIATA"));
    f->ButtonComando(QStringLiteral("Successivo"));
    EXPECT_EQ(f->txt(10).Text(), QStringLiteral("2"));
    {
        // The prepared answer must exist before the key is pressed, since the delete opens its
        // modal window inside that call; the block ends its life right after.
        testkit::RisposteModali risposte;
        risposte.form(rispondi(nullptr));
        testkit::premi(*f, 'C', forms::vbAltMask);
    }
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);

    // Closing with the engine's "Chiudi" hands control back: the last form asks the program to end.
    QPointer<frmFEPassTest> scheda = f;
    // The QPointer taken above is what makes the later check possible: it becomes null if closing
    // destroys the form, whereas f would dangle.
    testkit::premi(*f, 'H', forms::vbAltMask);  // the key handling reads the engine after the unload
    testkit::eseguiEventi();
    EXPECT_TRUE(scheda.isNull() || !scheda->Caricata());
    // Widgets released with deleteLater may still be waiting at this point. Delivering those
    // deletions now keeps them out of the count of top-level windows.
    EXPECT_EQ(fineEsecuzione, 1);
    // The list the card made for its "Lista", never shown, went with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList finestre = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(finestre.begin(), finestre.end(),
                            [](const QWidget* w) { return w->windowTitle() == QStringLiteral("Lista Testate Fatture Passive"); }),
              0);
}

} // namespace
