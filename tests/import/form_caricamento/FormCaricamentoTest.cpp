/*
 * Drives the invoice loading form through its own controls on the demo company that the fixture
 * prepares. A typical test opens the form with apri(), writes the paths into txt(10), one per
 * line, and presses the import button through importa(). It then compares the returned report text
 * and the rows stored in FatXmlTest. Dialogs are modal, so their answers are queued in a
 * RisposteModali before the click that opens them and are used up in order. Reference numbers in
 * the expected reports start from 1 in each test that checks them and count loaded documents only.
 */
#include "ProvaForm.h"
#include "import/supporto/EsempiPubblicati.h"

#include "common/FunVarie.h"
#include "import/frmSelezEle.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/help/FinestraRicerca.h"

#include <QDir>

using provaform::CrLf;
using provaform::FormCaricamento;
using provaform::rispondi;

namespace {

// First line of a report that has at least one loaded document. A run that loads nothing starts
// directly with the error section, as the second run over the published examples checks.
const QString Intestazione = QStringLiteral("Fatture caricate (P.iva - File - Num. riferimento)");

// ---- opening and closing ----

TEST_F(FormCaricamento, ApertaDalDispatcherConIDatiDiLancio)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->oiLoadOk, 1);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Caption(), QStringLiteral("Caricamento XML fatture passive"));  // a company with no name
    EXPECT_EQ(form->osKeySec(), QStringLiteral("W001"));
    EXPECT_EQ(form->HelpContextID(), 31510);
    // Group 40 and ledger 01 are the CauCon.GruppoFornitori and CauCon.MastroFornitori parameters
    // that the fixture sets in the menu.
    EXPECT_EQ(form->txt(80).Text(), QStringLiteral("40"));
    EXPECT_EQ(form->txt(90).Text(), QStringLiteral("01"));
    // These two fields start with one space, not with an empty string, so a comparison with
    // QString() would fail here.
    EXPECT_EQ(form->txt(40).Text(), QStringLiteral(" "));
    EXPECT_EQ(form->txt(60).Text(), QStringLiteral(" "));
    // The progress panel and the stop button belong to a running import and stay hidden until one
    // starts.
    EXPECT_FALSE(form->picCaric->Visible());
    EXPECT_FALSE(form->ComInterrompi->Visible());
    // The fixture's INI holds DirFeScar=scarico: a relative name goes below the test folder and
    // gains a closing slash.
    EXPECT_EQ(form->CartellaCaricamento(), cartella.file(QStringLiteral("scarico/")));

    form->PassaA();
    ASSERT_EQ(menu.Finestre().size(), 1);
    EXPECT_EQ(menu.Finestre()[0].nomeForm, QStringLiteral("frmFECarXML"));
    EXPECT_EQ(menu.Finestre()[0].caption, form->Caption());
    EXPECT_EQ(menu.Finestre()[0].keySec, QStringLiteral("W001"));
    testkit::fotografa(*form, QStringLiteral("frmFECarXML.png"));

    // Closing may destroy the form, so it is watched through a QPointer, which turns null on
    // deletion. The check below accepts either outcome: the object is gone, or it still exists but
    // is no longer loaded.
    QPointer<frmFECarXML> p(form);
    testkit::clic(*form->ComEsci);
    testkit::eseguiEventi();
    EXPECT_TRUE(!p || !p->Caricata());
    // Control goes back to the menu, the window key is freed.
    EXPECT_EQ(menu.Chiamate(QStringLiteral("RilasciaChiave")).size(), 1);
}

// One row of the folder test. When assoluta is set it is the whole expected path and attesa is not
// read, so attesa may be null there; otherwise assoluta must be null and attesa is appended to the
// test folder.
struct CasoCartella {
    const char* ini;      // the [Base] keys after DriveDb=<test folder>
    const char* attesa;   // below the test folder ("" for a folder of its own, given whole)
    const char* assoluta;
};

class CartellaDiCaricamento : public FormCaricamento, public ::testing::WithParamInterface<CasoCartella> {};

TEST_P(CartellaDiCaricamento, DallIni)
{
    // The INI has to be written before apri(), because the form opened there must find these keys
    // instead of the fixture's.
    scriviIni(QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso() + QStringLiteral("\r\n")
              + QString::fromLatin1(GetParam().ini));
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString attesa = GetParam().assoluta ? QString::fromLatin1(GetParam().assoluta)
                                               : cartella.percorso() + QString::fromLatin1(GetParam().attesa);
    EXPECT_EQ(form->CartellaCaricamento(), attesa);
}

// The rows fix the order of the keys: DirFeScar wins over DirFe, and DirFe over DirCarica. They
// also fix the clean-up of the value: backslashes become slashes, a drive letter is dropped, so
// X:\fatture gives /fatture/, and the closing slash is added only when absent, so carica/ does not
// end in two.
INSTANTIATE_TEST_SUITE_P(
    Casi, CartellaDiCaricamento,
    ::testing::Values(CasoCartella{"DirFeScar=scarico\r\nDirFe=fe\r\n", "/scarico/", nullptr},
                      CasoCartella{"DirFe=fe\\in\r\nDirCarica=carica\r\n", "/fe/in/", nullptr},
                      CasoCartella{"DirCarica=carica/\r\n", "/carica/", nullptr},
                      CasoCartella{"DirFeScar=/srv/fatture/\r\n", nullptr, "/srv/fatture/"},
                      CasoCartella{"DirFeScar=X:\\fatture\r\n", nullptr, "/fatture/"}));

TEST_F(FormCaricamento, CaricoFallitoSegnalatoAlMenuELaFormNonSiApre)
{
    // Makes the menu's parameter lookup fail with error 5 while the form loads. The failure has to
    // reach the user as one menu message naming the form and the number, and apri() has to return
    // null.
    menu.ImpostaErrore(QStringLiteral("LeggiValoreParametro"), 5);
    frmFECarXML* form = apri();
    EXPECT_EQ(form, nullptr);
    ASSERT_EQ(menu.MessaggiMostrati().size(), 1);
    EXPECT_TRUE(menu.MessaggiMostrati()[0].startsWith(QStringLiteral("Caricamento XML fatture passive")));
    EXPECT_TRUE(menu.MessaggiMostrati()[0].contains(QStringLiteral("\r\nErrore(5): ")));
    // Clears the forced error, so that later calls on the same menu object do not fail with it.
    menu.TogliErrore(QStringLiteral("LeggiValoreParametro"));
}

// ---- the checks before an import ----

TEST_F(FormCaricamento, ControlliPrimaDelCaricamentoInOrdine)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);

    // The list is still empty, so the import stops at once and the focus goes to the field to fill
    // in.
    EXPECT_EQ(importa(*form), QStringList{QStringLiteral("Selezionare i file da caricare")});
    EXPECT_EQ(testkit::controlloConFuoco(), &form->txt(10));

    form->txt(10).setText(copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    form->cheCreaForn->setValue(forms::vbChecked);
    // Only the ledger is emptied and the group keeps its 40: one missing value of the pair is
    // enough for the refusal. The focus still goes to the group, the first of the two fields.
    form->txt(90).setText(QString());
    EXPECT_EQ(importa(*form), QStringList{QStringLiteral("Per creare i fornitori compilare sia il gruppo che il mastro")});
    EXPECT_EQ(testkit::controlloConFuoco(), &form->txt(80));

    // A field in error comes first of all: a reception date that is no date.
    form->txt(10).setText(QString());
    // The date is judged when the field is left, so the focus has to enter txt(60) and then move
    // away; setText alone would not mark the field. 31 February does not exist, and the background
    // becomes 255, which is red.
    form->txt(60).setText(QStringLiteral("31/02/2024"));
    testkit::fuoco(form->txt(60));
    testkit::fuoco(form->txt(10));
    EXPECT_EQ(form->txt(60).BackColor(), 255);
    // At this point the list is empty and the ledger is missing too, so all three checks would
    // refuse the import. The message about invalid data shows which one runs first.
    EXPECT_EQ(importa(*form), QStringList{QStringLiteral("ci sono dei dati non validi")});
    EXPECT_EQ(testkit::controlloConFuoco(), &form->txt(60));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 0);
}

TEST_F(FormCaricamento, IdentificativoHubSoloPerUnFile)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    form->txt(50).setText(QStringLiteral("HUB-77"));
    form->txt(10).setText(a + CrLf + b);
    const QStringList rifiuto = importa(*form);
    // The refusal covers the whole run: neither of the two files is loaded, as the row count
    // confirms.
    ASSERT_EQ(rifiuto.size(), 1);
    EXPECT_TRUE(rifiuto[0].startsWith(QStringLiteral("L'identificativo HUB vale per un solo file")));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 0);

    // One file (blank lines do not count): the Hub id goes with it.
    form->txt(10).setText(a + CrLf + QStringLiteral("  ") + CrLf);
    const QStringList rapporto = importa(*form);
    ASSERT_EQ(rapporto.size(), 1);
    // A loaded document gives one line made of VAT number, path and reference number, here ending
    // in 1. With no errors the report closes with the completion line.
    EXPECT_EQ(rapporto[0], Intestazione + CrLf + QStringLiteral("01234567890 - ") + a + QStringLiteral(" - 1") + CrLf
                               + QStringLiteral("Caricamento completato"));
    EXPECT_EQ(valore(QStringLiteral("Select FEIDHub as v from FatXmlTest")).toString(), QStringLiteral("HUB-77"));
}

// ---- the file dialog ----

TEST_F(FormCaricamento, SfogliaAccodaIFileScelti)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    const QString c = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("c.xml"));
    // A path already in the field must survive: the chosen files are added after it, not put in
    // its place.
    form->txt(10).setText(QStringLiteral("/gia/scritto.xml"));
    {
        testkit::RisposteModali risposte;
        // Each answer serves the next click: one file, then two files chosen together, then a
        // cancelled dialog, which must leave the list unchanged.
        risposte.file({a});
        testkit::clic(*form->comSfoglia);
        risposte.file({b, c});
        testkit::clic(*form->comSfoglia);
        risposte.annullaDialogo();
        testkit::clic(*form->comSfoglia);
    }
    EXPECT_EQ(form->txt(10).Text(), QStringLiteral("/gia/scritto.xml") + CrLf + a + CrLf + b + CrLf + c);
    EXPECT_EQ(form->codFile->DialogTitle(), QStringLiteral("File da Caricare"));
    EXPECT_EQ(form->codFile->Filter(), QStringLiteral("Xml (*.xml)|*.xml"));
    EXPECT_EQ(form->codFile->InitDir(), form->CartellaCaricamento());
}

// ---- the import ----

TEST_F(FormCaricamento, FileMancanteSegnalatoEIlCaricamentoProsegue)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString mancante = cartella.file(QStringLiteral("mancante.xml"));
    // The error section replaces the completion line: the report ends with the missing file and
    // does not say that the loading is complete.
    form->txt(10).setText(a + CrLf + mancante);
    // The four lines of the report of one loaded file and one missing file.
    EXPECT_EQ(importa(*form), QStringList{Intestazione + CrLf + QStringLiteral("01234567890 - ") + a + QStringLiteral(" - 1")
                                          + CrLf + QStringLiteral("Segnalazione di errori") + CrLf + mancante
                                          + QStringLiteral(" - inesistente")});

    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    // The missing file now comes first and a blank line follows it, to show that neither keeps b
    // from being loaded.
    form->txt(10).setText(mancante + CrLf + CrLf + b);
    // The number is 2 because the first run gave 1 to a.xml; the missing files used up no number
    // in either run.
    EXPECT_EQ(importa(*form), QStringList{Intestazione + CrLf + QStringLiteral("01234567890 - ") + b + QStringLiteral(" - 2")
                                          + CrLf + QStringLiteral("Segnalazione di errori") + CrLf + mancante
                                          + QStringLiteral(" - inesistente")});
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 2);
    // The form is ready again, the list kept.
    EXPECT_FALSE(form->InCaricamento());
    // The import button must be back and the stop button hidden, or a second import could not be
    // started.
    EXPECT_TRUE(form->ComEstrai->Visible());
    EXPECT_FALSE(form->ComInterrompi->Visible());
    EXPECT_FALSE(form->picCaric->Visible());
    EXPECT_EQ(form->txt(10).Text(), mancante + CrLf + CrLf + b);
}

TEST_F(FormCaricamento, GiaCaricatoProsegueFileIlleggibileFerma)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    const QString rotto = copia(QStringLiteral("non_xml.xml"), QStringLiteral("rotto.xml"));
    const QString dopo = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("dopo.xml"));
    // Six entries with different fates: a is loaded as 1, its repetition is refused, b is loaded
    // as 2, rotto stops the run, the blank line is ignored and dopo is never tried.
    form->txt(10).setText(a + CrLf + a + CrLf + b + CrLf + rotto + CrLf + CrLf + dopo);
    const QStringList testi = importa(*form);
    ASSERT_EQ(testi.size(), 1);
    // The two errors are laid out differently: an already loaded file takes two lines, path and
    // then reason, while an unreadable one has its reason on the path's own line. Files left after
    // the stop are listed under their own heading.
    EXPECT_EQ(testi[0], Intestazione + CrLf + QStringLiteral("01234567890 - ") + a + QStringLiteral(" - 1") + CrLf
                            + QStringLiteral("01234567890 - ") + b + QStringLiteral(" - 2") + CrLf
                            + QStringLiteral("Segnalazione di errori") + CrLf + a + CrLf
                            + QStringLiteral("File a.xml già caricato") + CrLf + rotto
                            + QStringLiteral(" File non di tipo FatturaElettronica") + CrLf
                            + QStringLiteral("File non elaborati:") + CrLf + dopo);
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 2);
}

// A document loaded without a supplier (the choice among two accounts of its VAT number
// declined) is listed among the loaded, with its number and the reason on its line.
TEST_F(FormCaricamento, SenzaFornitoreTraICaricatiColNumeroEIlMotivo)
{
    // The supplier's row is copied through a temporary table so that every column, the VAT number
    // included, is kept and only the account code and description change. The lookup by VAT number
    // then finds two accounts, 0001 and 0777, and has to ask.
    esegui(QStringLiteral("CREATE TEMP TABLE ContoCopiato AS SELECT * FROM PianoConti WHERE Gruppo = '40' AND "
                          "Mastro = '01' AND Conto = '0001'"));
    esegui(QStringLiteral("UPDATE ContoCopiato SET Conto = '0777', Descrizione = 'Seconda sede'"));
    esegui(QStringLiteral("INSERT INTO PianoConti SELECT * FROM ContoCopiato"));
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    form->txt(10).setText(a + CrLf + b);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        // For the first invoice the choice is declined with Escape, so a.xml has to be loaded
        // without a supplier.
        risposte.form([](forms::Form& f) {
            testkit::premi(*dynamic_cast<frmSelezEle&>(f).LisSelezione, forms::vbKeyEscape);
        });
        risposte.form([](forms::Form& form) {
            auto& f = dynamic_cast<frmSelezEle&>(form);
            // The row is searched by its code and the tab after it, so the test does not depend on
            // the order in which the two accounts are listed.
            for (int i = 0; i < f.LisSelezione->ListCount(); ++i)
                if (f.LisSelezione->List(i).startsWith(QStringLiteral("40-01-0001\t")))
                    f.LisSelezione->setListIndex(i);
            testkit::clic(*f.Ok);
        });
        // The report opens after both choices, so its answer has to be queued last.
        risposte.form(rispondi(&testi));
        testkit::clic(*form->ComEstrai);
        // Two selection dialogs must have opened: declining the first does not spare the question
        // for the second invoice, which has the same VAT number.
        EXPECT_EQ(risposte.titoli().mid(0, 2), (QStringList{QStringLiteral("Selezione"), QStringLiteral("Selezione")}));
    }
    EXPECT_EQ(testi, QStringList{Intestazione + CrLf + QStringLiteral("01234567890 - ") + a
                                 + QStringLiteral(" - 1 (Fornitore non assegnato: la scelta tra i conti con partita IVA "
                                                  "01234567890 è stata annullata)")
                                 + CrLf + QStringLiteral("01234567890 - ") + b + QStringLiteral(" - 2") + CrLf
                                 + QStringLiteral("Caricamento completato")});
    // A null account is read back as "-", which tells a supplier that was never assigned from an
    // account stored as an empty string.
    EXPECT_EQ(valore(QStringLiteral("Select coalesce(ContoFor, '-') as v from FatXmlTest where XmlNumRif = 1")).toString(),
              QStringLiteral("-"));
    EXPECT_EQ(valore(QStringLiteral("Select ContoFor as v from FatXmlTest where XmlNumRif = 2")).toString(),
              QStringLiteral("0001"));
}

// While a file is in progress: the panel shows it, the window does not close, and "Interrompi"
// answered "No" goes on while "Sì" stops before the next file.
TEST_F(FormCaricamento, InterruzioneEChiusuraDuranteIlCaricamento)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    const QString b = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml"));
    const QString c = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("c.xml"));
    form->txt(10).setText(a + CrLf + b + CrLf + c);

    QStringList testi;
    QStringList inCorso;
    // The three flags start at the opposite of what is expected, so the test fails if the handler
    // below never runs.
    bool pannello = false;
    bool importaNascosto = false;
    bool chiusa = true;
    QPointer<frmFECarXML> p(form);
    // txt(20) shows the file in progress, so its Change event is the way into the middle of an
    // import. The handler runs inside the click on the import button: it acts there and leaves
    // most checks until the click has returned.
    form->txt.eventi().Change = [&](int Index) {
        if (Index != 20 || !p)
            return;
        inCorso << p->txt(20).Text();
        if (inCorso.size() == 1) {
            pannello = p->picCaric->Visible() && p->ComInterrompi->Visible();
            importaNascosto = !p->ComEstrai->Visible();
            // Trying to close during the import opens the first queued dialog, "Caricamento in
            // corso", and Unload() must return false. The order of this line and the next has to
            // match the order of the queued answers.
            chiusa = p->Unload();
            testkit::clic(*p->ComInterrompi);  // answered "No"
        } else if (inCorso.size() == 2) {
            // The path of b is already shown but its loading has not begun, so stopping here
            // leaves b out: only a is stored.
            testkit::clic(*p->ComInterrompi);  // answered "Sì"
        }
    };
    {
        testkit::RisposteModali risposte;
        // Four dialogs are expected in this order. In the two confirmations the second argument
        // picks the button: 1 is No and 0 is Yes.
        risposte.form(rispondi(&testi));     // Caricamento in corso
        risposte.form(rispondi(&testi, 1));  // Confermi interruzione: No
        risposte.form(rispondi(&testi, 0));  // Confermi interruzione: Sì
        risposte.form(rispondi(&testi));     // the report
        testkit::clic(*form->ComEstrai);
    }
    ASSERT_TRUE(p);
    EXPECT_TRUE(pannello);
    EXPECT_TRUE(importaNascosto);
    EXPECT_FALSE(chiusa);
    // c is missing because the run ended before its path was shown.
    EXPECT_EQ(inCorso, (QStringList{a, b}));
    ASSERT_EQ(testi.size(), 4);
    EXPECT_EQ(testi[0], QStringLiteral("Caricamento in corso"));
    EXPECT_EQ(testi[1], QStringLiteral("Confermi interruzione"));
    // An interrupted run still closes with the completion line, and b and c are not mentioned.
    EXPECT_EQ(testi[3], Intestazione + CrLf + QStringLiteral("01234567890 - ") + a + QStringLiteral(" - 1") + CrLf
                            + QStringLiteral("Caricamento completato"));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 1);
}

TEST_F(FormCaricamento, DefaultDelCaricamentoPresiDallaForm)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString a = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    // Changes the VAT number of the demo supplier so that the invoice's own number matches no
    // account, which forces the creation of a new one.
    esegui(QStringLiteral("Update PianoConti set PartIva = '99999999999' Where Gruppo = '40' And Conto = '0001'"));
    form->txt(10).setText(a);
    form->txt(60).setText(QStringLiteral("20/03/2024"));
    form->txt(70).setText(QStringLiteral("SDI-1234"));
    form->cheCreaForn->setValue(forms::vbChecked);
    const QStringList testi = importa(*form);
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].endsWith(QStringLiteral("Caricamento completato"))) << testi[0].toStdString();
    EXPECT_EQ(valore(QStringLiteral("Select identificativoSdi as v from FatXmlTest")).toString(), QStringLiteral("SDI-1234"));
    EXPECT_EQ(valore(QStringLiteral("Select DataRicSdi as v from FatXmlTest")).toDate(), vb::Date(2024, 3, 20));
    // The supplier was not in the archive: created under the form's group and ledger.
    EXPECT_EQ(valore(QStringLiteral("Select GruppoFor || MastroFor || '-' || ContoFor as v from FatXmlTest")).toString(),
              QStringLiteral("4001-0002"));
}

} // namespace

namespace {

// ---- the code fields ----

TEST_F(FormCaricamento, IlCodiceIvaPortaLaSuaNatura)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    // Typing the code alone is not enough: its description and natura are filled in when the focus
    // leaves the field. N32 brings N3.2 into txt(31).
    testkit::digita(form->txt(30), QStringLiteral("N32"));
    testkit::fuoco(form->txt(50));
    EXPECT_EQ(form->lab(30).Caption(), QStringLiteral("Non imp. cessioni intracom."));
    EXPECT_EQ(form->txt(31).Text(), QStringLiteral("N3.2"));
    EXPECT_FALSE(form->lab(31).Caption().isEmpty());

    // A natura changed by hand stays when the same code is left again.
    form->txt(31).setText(QStringLiteral("N3.6"));
    // The code is entered and left without a change. If the natura were copied again on every
    // exit, N3.6 would go back to N3.2 here.
    testkit::fuoco(form->txt(30));
    testkit::fuoco(form->txt(50));
    EXPECT_EQ(form->txt(31).Text(), QStringLiteral("N3.6"));

    // An emptied code leaves the natura as it is.
    testkit::fuoco(form->txt(30));
    form->txt(30).setText(QString());
    testkit::fuoco(form->txt(50));
    EXPECT_EQ(form->txt(31).Text(), QStringLiteral("N3.6"));
    // Lookup errors would be collected by the fixture's mostraErrore hook, so an empty list means
    // that no step above reported one.
    EXPECT_TRUE(erroriMostrati.isEmpty());
}

TEST_F(FormCaricamento, GruppoEMastroNormalizzatiEDecodificati)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    // The focus has to be in the field before its text is set, because the value is normalised and
    // decoded on leaving it: "40 " loses its space, and further down "1" is padded to "01".
    testkit::fuoco(form->txt(80));
    form->txt(80).setText(QStringLiteral("40 "));
    testkit::fuoco(form->txt(90));
    EXPECT_EQ(form->txt(80).Text(), QStringLiteral("40"));
    EXPECT_EQ(form->lab(80).Caption(), QStringLiteral("Fornitori"));
    form->txt(90).setText(QStringLiteral("1"));
    testkit::fuoco(form->txt(50));
    EXPECT_EQ(form->txt(90).Text(), QStringLiteral("01"));
    EXPECT_EQ(form->lab(90).Caption(), QStringLiteral("Fornitori Italia"));

    // An emptied ledger clears its description.
    testkit::fuoco(form->txt(90));
    form->txt(90).setText(QString());
    testkit::fuoco(form->txt(50));
    EXPECT_EQ(form->lab(90).Caption(), QString());
}

// ---- end to end: the published examples into the demo company ----

TEST_F(FormCaricamento, EsempiPubblicatiCaricatiUnaVoltaSola)
{
    const QStringList singoli{QStringLiteral("IT01234567890_FPA01.xml"), QStringLiteral("IT01234567890_FPA02.xml"),
                              QStringLiteral("IT01234567890_FPR01.xml"), QStringLiteral("IT01234567890_FPR02.xml")};
    const QStringList lotti{QStringLiteral("IT01234567890_FPA03.xml"), QStringLiteral("IT01234567890_FPR03.xml")};
    const provaimport::EsempiPubblicati esempi = provaimport::esempiPubblicati();
    RICHIEDI_ESEMPI_PUBBLICATI(esempi);
    QStringList percorsi;
    // The order matters: the four single invoices take positions 0 to 3 of percorsi and the two
    // lots positions 4 and 5, and the index arithmetic below relies on it.
    for (const QString& nome : singoli + lotti) {
        const QString origine = esempi.file(nome);
        ASSERT_TRUE(QFile::exists(origine)) << origine.toStdString();
        percorsi << cartella.file(nome);
        ASSERT_TRUE(QFile::copy(origine, percorsi.last()));
    }
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);

    // A lot stops the list, so each run ends with one of them.
    auto elenco = [&](int lotto) { return QStringList(percorsi.mid(0, 4) << percorsi.at(4 + lotto)).join(CrLf); };
    form->txt(10).setText(elenco(0));
    const QStringList primo = importa(*form);
    ASSERT_EQ(primo.size(), 1);
    QStringList righe = primo[0].split(CrLf);
    // Seven lines are expected: the heading, four loaded files, the error heading and the lot.
    // This looser check comes first so that the indexing below cannot run past the end; the exact
    // count follows.
    ASSERT_GE(righe.size(), 7) << primo[0].toStdString();
    EXPECT_EQ(righe[0], Intestazione);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(righe[1 + i].contains(QStringLiteral(" - ") + percorsi[i] + QStringLiteral(" - ")))
            << righe[1 + i].toStdString();
    EXPECT_EQ(righe[5], QStringLiteral("Segnalazione di errori"));
    // The lot's line names its file once, then says why.
    ASSERT_EQ(righe.size(), 7) << primo[0].toStdString();
    EXPECT_EQ(righe[6], percorsi[4] + QStringLiteral(" File con 2 fatture (lotto con più FatturaElettronicaBody): non "
                                                     "caricato, caricare una fattura per file"));
    // The lot is refused whole, so neither of its two invoices is stored and only the four single
    // files count.
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 4);
    // The demo supplier of the examples is matched.
    EXPECT_EQ(valore(QStringLiteral("Select count(*) as v from FatXmlTest Where ContoFor = '0001'")).toLong(), 4);

    // Sum of the rows in the four detail tables after the first run. The second run must leave it
    // unchanged, which shows that a refused duplicate adds no detail rows either.
    const long righeScritte = conta(QStringLiteral("FatXmlDett")) + conta(QStringLiteral("FatXmlIva"))
                              + conta(QStringLiteral("FatXmlPag")) + conta(QStringLiteral("FatXmlDatiGen"));
    // The same four files again, this time with the other lot at the end: each single file must be
    // refused as already loaded and the run must still reach the lot.
    form->txt(10).setText(elenco(1));
    const QStringList secondo = importa(*form);
    ASSERT_EQ(secondo.size(), 1);
    righe = secondo[0].split(CrLf);
    EXPECT_EQ(righe[0], QStringLiteral("Segnalazione di errori"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(secondo[0].contains(QStringLiteral("File ") + singoli[i] + QStringLiteral(" già caricato")))
            << singoli[i].toStdString();
    EXPECT_TRUE(secondo[0].endsWith(CrLf + percorsi[5] + QStringLiteral(" File con 2 fatture"
                                                                        " (lotto con più FatturaElettronicaBody): non "
                                                                        "caricato, caricare una fattura per file")))
        << secondo[0].toStdString();
    EXPECT_EQ(secondo[0].count(percorsi[5]), 1);
    // Nothing was loaded this time, so the heading of the loaded documents must not appear.
    EXPECT_FALSE(secondo[0].contains(Intestazione));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 4);
    EXPECT_EQ(conta(QStringLiteral("FatXmlDett")) + conta(QStringLiteral("FatXmlIva")) + conta(QStringLiteral("FatXmlPag"))
                  + conta(QStringLiteral("FatXmlDatiGen")),
              righeScritte);
    EXPECT_TRUE(erroriMostrati.isEmpty()) << erroriMostrati.join(QLatin1Char('|')).toStdString();
}

} // namespace

namespace {

// The ".." button of a code field opens the field's lookup list: here the purchase causali.
TEST_F(FormCaricamento, IlPulsanteDelCampoApreLaRicerca)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    {
        testkit::RisposteModali risposte;
        // The assertion inside this lambda leaves only the lambda, not the test. It guards the
        // cast: if another dialog opened, finestra would be null and the key press would use it.
        risposte.form([&](forms::Form& f) {
            auto* finestra = dynamic_cast<help::FinestraRicerca*>(&f);
            ASSERT_NE(finestra, nullptr) << f.Name().toStdString();
            testkit::premi(*finestra->txtCerca, forms::vbKeyEscape);
        });
        // The button shares its index with its field: button 40 serves txt(40), where the focus
        // must return once the list is closed with Escape.
        testkit::clic(form->ComHlp(40));
    }
    EXPECT_EQ(testkit::controlloConFuoco(), &form->txt(40));
}

} // namespace
