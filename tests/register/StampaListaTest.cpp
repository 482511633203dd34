// The list's print command as the program wires it: the list print dialog over the list, the
// destination dialog, and the list engine's own job printing the listed rows.

#include "ProvaScheda.h"

#include "common/StampaAttiva.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/ini/WinIni.h"
#include "platform/print/CodaStampa.h"
#include "platform/print/Stampanti.h"
#include "printing/ElencoStampabile.h"
#include "printing/FrmParselStampa.h"
#include "printing/FrmSceltaStam.h"
#include "printing/FrmVStampa.h"
#include "printing/SceltaStampa.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"
#include "support/CodaStampaFinta.h"
#include "support/EmailDiProva.h"
#include "register/frmFEPassTestLis.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>

using namespace provascheda;

namespace {

// Feeds the PDF bytes to pdftotext and returns the text it prints. When the tool does not start,
// takes over 20 seconds or exits with an error, the result is a marker text, so a check that some
// words are present fails and shows the marker. A check that words are absent would pass on the
// marker, so it needs a positive check beside it.
QString testoPdf(const QByteArray& pdf)
{
    QProcess p;
    // The two dashes mean standard input and standard output, so no temporary file is needed;
    // -layout keeps the cells of a printed row on one line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-"), QStringLiteral("-")});
    if (!p.waitForStarted(20000))
        return QStringLiteral("<pdftotext non disponibile>");
    p.write(pdf);
    // pdftotext reads up to the end of its input: without closing the channel it would go on
    // waiting and waitForFinished would time out.
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext non disponibile>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file.
QByteArray leggi(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets up the list's printing with a fake printer registry and a fake queue. These, the ini file
// and the form factories are program-wide settings, so whatever SetUp installs here TearDown must
// take away again.
class StampaLista : public ProvaScheda {
protected:
    void SetUp() override
    {
        ProvaScheda::SetUp();
        ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("win.ini")));
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
            QList<stampa::CodaCups>{{QStringLiteral("Laser"), true, {}, {QStringLiteral("A4/A4")}, 1}}));
        coda = std::make_shared<testkit::CodaStampaFinta>();
        stampa::ImpostaCoda(coda);
        // The preview checks count PagineProdotte(), so the pages are kept for the length of each
        // test.
        stampa::MotoreStampa::ConservaPagine(true);
        // As the program's start-up does.
        CollegaStampaElenco();
        // The functions are stored, not their results: Programma() is called when a form is asked
        // for, so a dialog released in the meantime can be replaced by a new one.
        frmFEPassTestLis::RegistraFormStampa([] { return static_cast<forms::Form*>(&FrmParselStampa::Programma()); },
                                             [] { return static_cast<forms::Form*>(&frmStampaInCorso::Programma()); });
        RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    }
    // The form factories go before the base TearDown, the queue and the registry after it, so
    // whatever the base closes still finds those two in place.
    void TearDown() override
    {
        // Cleared even when a test stopped halfway: a value left at 1 would make the next test's
        // print command show no dialog.
        StampaAttiva = 0;
        frmFEPassTestLis::RegistraFormStampa({}, {});
        motori::MotoreElenco::ImpostaFabbricaLavoro({});
        motori::MotoreElenco::ImpostaStampa({});
        RegistroFormStampa::RegistraSceltaStampa({});
        ProvaScheda::TearDown();
        stampa::ImpostaCoda(nullptr);
        stampa::MotoreStampa::ConservaPagine(false);
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
    }

    // Opens the invoice form, presses its "Lista" button and searches the open forms for the list.
    // Returns nullptr when either form does not appear, so callers assert on the result before
    // using it.
    frmFEPassTestLis* apriLista()
    {
        frmFEPassTest* scheda = apri();
        if (!scheda)
            return nullptr;
        scheda->ButtonComando(QStringLiteral("Lista"));
        testkit::eseguiEventi();
        for (forms::Form* f : forms::Forms())
            if (auto* l = dynamic_cast<frmFEPassTestLis*>(f); l && l->Caricata())
                return l;
        return nullptr;
    }

    // The list's print command; the dialog it shows, nullptr when none shows.
    static FrmParselStampa* stampa(frmFEPassTestLis& l)
    {
        // Modeless: a modal dialog would keep the preview and the progress window from showing.
        testkit::RisposteModali nessuna;
        l.ButtonComando(QStringLiteral("Stampa"));
        testkit::eseguiEventi();
        // Only a visible dialog counts: one that exists but is hidden gives nullptr too, which is
        // how the tests recognise a refused command.
        for (forms::Form* f : forms::Forms())
            if (auto* d = dynamic_cast<FrmParselStampa*>(f); d && d->Visible())
                return d;
        return nullptr;
    }

    // "Seleziona Stampante" with the destination dialog answered by `scelta`, then closed.
    static void destinazione(FrmParselStampa& d, std::function<void(FrmSceltaStam&)> scelta)
    {
        // The answer is queued before the click, because the destination dialog is modal and the
        // click returns only once it has been closed.
        testkit::RisposteModali risposte;
        risposte.form([scelta](forms::Form& f) {
            auto* s = dynamic_cast<FrmSceltaStam*>(&f);
            ASSERT_TRUE(s) << f.Name().toStdString();
            EXPECT_FALSE(s->OptStampaSu(3).Enabled());  // no fixed-length file for lists
            scelta(*s);
            testkit::clic(*s->ComChiudi);
        });
        testkit::clic(*d.comSceStam);
        // An answer still waiting would mean that the destination dialog never showed.
        EXPECT_EQ(risposte.inAttesa(), 0);
    }
    // Looks for the name in column 1, below the fixed heading rows, and chooses that printer. A
    // name that is not listed records a failure and leaves the choice as it was.
    static void stampante(FrmSceltaStam& s, const QString& nome)
    {
        for (int r = s.GriPri->FixedRows(); r < s.GriPri->Rows(); ++r)
            if (s.GriPri->TextMatrix(r, 1) == nome) {
                // The row is made current first, since ScegliStampante receives no printer name or
                // row number.
                s.GriPri->setRow(r);
                s.ScegliStampante(false);
                return;
            }
        ADD_FAILURE() << "stampante non elencata: " << nome.toStdString();
    }

    // Shared with the print layer, which sends to it, while the tests read back the jobs and their
    // bytes.
    std::shared_ptr<testkit::CodaStampaFinta> coda;
};

// Prints the same three rows to a PDF, to a printer and to the preview from one dialog. The print
// command is given again before each further print, because a print uses up the job and disables
// the button.
TEST_F(StampaLista, LeRigheDellaListaInPdfInStampanteEAVideo)
{
    fattura(2024, 1, QStringLiteral(", DGD_Numero = 'FT-101', DGD_ImportoTotaleDocumento = 1220.5, DataRicSdi = '2024-01-10 09:00:00'"));
    fattura(2024, 2, QStringLiteral(", DGD_Numero = 'FT-202', DGD_ImportoTotaleDocumento = 99.9, DataRicSdi = '2024-01-11 09:00:00'"));
    fattura(2024, 3, QStringLiteral(", DGD_Numero = 'FT-303', DGD_ImportoTotaleDocumento = 7, DataRicSdi = '2024-01-12 09:00:00'"));
    frmFEPassTestLis* l = apriLista();
    ASSERT_TRUE(l);
    l->ButtonComando(QStringLiteral("Ricerca"));

    // PDF, landscape, only the visible columns.
    FrmParselStampa* d = stampa(*l);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->CmdStampa->Enabled());
    destinazione(*d, [](FrmSceltaStam& s) { stampante(s, QStringLiteral("PDFCreator")); });
    EXPECT_EQ(d->Opzioni().osNomeStampante, QStringLiteral("PDFCreator"));
    // The parameter holds the path without extension; the file is read back below as "lista.pdf".
    const QString pdf = cartella.file(QStringLiteral("lista"));
    menu.ImpostaParametro(QStringLiteral("PdfNomeFile"), pdf);
    d->Opzioni().ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    // Hidden when the dialog is already open, so the PDF check also shows that the column's state
    // is read at print time.
    l->dbgRiga->Columns(6).setVisible(false);  // PartitaIva
    testkit::clic(d->OptOrientamento(0));
    testkit::clic(d->OptTipsta(0));
    testkit::clic(*d->CmdStampa);
    // Already 0 when the click returns: the whole print ran inside it.
    EXPECT_EQ(StampaAttiva, 0);
    EXPECT_FALSE(d->CmdStampa->Enabled());  // the engine was handed over
    const QString testo = testoPdf(leggi(pdf + QStringLiteral(".pdf")));
    for (const char* atteso : {"NumDoc", "TotaleDoc", "FT-101", "FT-202", "FT-303"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // It has weight only because the words sought above were found: the marker text of a failed
    // pdftotext would not contain the column name either.
    EXPECT_FALSE(testo.contains(QStringLiteral("PartitaIva"))) << testo.toStdString();

    // The same dialog again from the list: a job of its own, to the printer, every column.
    ASSERT_EQ(stampa(*l), d);
    EXPECT_TRUE(d->CmdStampa->Enabled());
    destinazione(*d, [](FrmSceltaStam& s) { stampante(s, QStringLiteral("Laser")); });
    // PartitaIva is still hidden in the grid, so its return on paper comes from this option alone.
    testkit::clic(d->OptTipsta(1));
    testkit::clic(*d->CmdStampa);
    EXPECT_EQ(StampaAttiva, 0);
    // A single job also shows that the earlier PDF print did not pass through the queue.
    ASSERT_EQ(coda->Inviati.size(), 1);
    EXPECT_EQ(coda->Inviati[0].Coda, QStringLiteral("Laser"));
    const QString inCoda = testoPdf(coda->Contenuti[0]);
    EXPECT_TRUE(inCoda.contains(QStringLiteral("PartitaIva"))) << inCoda.toStdString();
    // Exactly once: a job that had kept the rows of the first print would show the invoice twice.
    EXPECT_EQ(inCoda.count(QStringLiteral("FT-202")), 1) << inCoda.toStdString();

    // On screen: the preview shows over the dialog.
    ASSERT_EQ(stampa(*l), d);
    destinazione(*d, [](FrmSceltaStam& s) { testkit::clic(s.OptStampaSu(1)); });
    testkit::clic(*d->CmdStampa);
    EXPECT_EQ(StampaAttiva, 0);
    FrmVStampa* anteprima = FrmVStampa::Esistente();
    ASSERT_TRUE(anteprima);
    EXPECT_TRUE(anteprima->Visible());
    // A QPointer, because the second print may destroy this job. It then reads null, whereas a
    // plain pointer could match a new job placed at the same address.
    const QPointer<stampa::MotoreStampa> primo = anteprima->ogStampa();
    ASSERT_TRUE(primo);
    EXPECT_EQ(primo->PagineProdotte().size(), 1);
    // Again while the preview still shows the first: a new job, its own single page.
    ASSERT_EQ(stampa(*l), d);
    // No destination is chosen this time: the dialog keeps the screen from the print before.
    testkit::clic(*d->CmdStampa);
    ASSERT_EQ(FrmVStampa::Esistente(), anteprima);
    ASSERT_TRUE(anteprima->ogStampa());
    EXPECT_NE(anteprima->ogStampa(), primo.data());
    EXPECT_EQ(anteprima->ogStampa()->PagineProdotte().size(), 1);
    anteprima->Unload();

    // "ESCI" releases the dialog; the next print command opens a fresh one.
    testkit::clic(*d->CmdEsci);
    // Carries out the pending deleteLater requests now, so that the old dialog cannot be found
    // again. From here on `d` must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmParselStampa* nuovo = stampa(*l);
    ASSERT_TRUE(nuovo);
    EXPECT_TRUE(nuovo->CmdStampa->Enabled());
    // An empty name tells a new dialog from the old one, which had a printer chosen.
    EXPECT_TRUE(nuovo->Opzioni().osNomeStampante.isEmpty());
    nuovo->Unload();
}

// "Nome file Pdf autom." and "Invia per Email" ticked in the destination dialog: the list's PDF
// takes its name from the parameters' template and reaches the mail server attached whole.
TEST_F(StampaLista, PdfAutomaticoDellaListaInviatoPerEmail)
{
    testkit::EmailDiProva email;
    if (!email.Prepara(menu, cartella))
        GTEST_SKIP() << "openssl non disponibile";
    // With the clock fixed at 7 March 2026, "lista_§DataRov§" becomes "lista_20260307" and the
    // mail's text ends in 07/03/2026. The clock is program-wide and an empty function puts it
    // back.
    UtilStampe::ImpostaOrologio([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5)); });
    menu.ImpostaParametro(QStringLiteral("PdfNomeFile"), cartella.file(QStringLiteral("lista_§DataRov§")));
    fattura(2024, 1, QStringLiteral(", DGD_Numero = 'FT-101'"));
    frmFEPassTestLis* l = apriLista();
    ASSERT_TRUE(l);
    l->ButtonComando(QStringLiteral("Ricerca"));
    FrmParselStampa* d = stampa(*l);
    ASSERT_TRUE(d);
    d->Opzioni().ImpostaOpzione(QStringLiteral("StampaCaption"), 12, QStringLiteral("Lista fatture"));
    destinazione(*d, [](FrmSceltaStam& s) {
        stampante(s, QStringLiteral("PDFCreator"));
        testkit::clic(*s.ChePdfAutom);
        // Looked at only after the PDF printer and the automatic name are chosen, the state in
        // which sending by mail must be possible.
        ASSERT_TRUE(s.CheInviaEmail->Enabled());
        testkit::clic(*s.CheInviaEmail);
    });
    testkit::clic(d->OptOrientamento(0));
    testkit::clic(d->OptTipsta(0));
    testkit::RisposteModali nessuna;
    testkit::clic(*d->CmdStampa);
    UtilStampe::ImpostaOrologio({});
    // No answer was prepared, and no text collected means that no message appeared during the
    // print.
    EXPECT_EQ(nessuna.testi(), QStringList());
    EXPECT_EQ(StampaAttiva, 0);
    EXPECT_TRUE(testoPdf(leggi(cartella.file(QStringLiteral("lista_20260307.pdf")))).contains(QStringLiteral("FT-101")));
    EXPECT_EQ(email.Ricevuti(cartella.percorso()), QStringList{QStringLiteral("lista_20260307.pdf = pdf scritto | Lista fatture del 07/03/2026")});
    EXPECT_EQ(email.server->accettati, QStringList{QStringLiteral("acquisti@cliente.it")});
    d->Unload();
}

TEST_F(StampaLista, NessunaRigaOStampaInCorsoNonApronoIlDialogo)
{
    frmFEPassTestLis* l = apriLista();
    ASSERT_TRUE(l);
    l->ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(stampa(*l), nullptr);  // no rows

    // With a row in the list, the running print is the only reason left for the refusal that
    // follows.
    fattura(2024, 1);
    l->ButtonComando(QStringLiteral("Ricerca"));
    StampaAttiva = 1;
    EXPECT_EQ(stampa(*l), nullptr);
    StampaAttiva = 0;

    // Set while the dialog shows: "STAMPA" refuses and leaves the list engine's job alone.
    FrmParselStampa* d = stampa(*l);
    ASSERT_TRUE(d);
    // Watched through a QPointer, so that the check below notices if the refused click destroys
    // the job.
    const QPointer<QObject> job = l->Motore()->ogSta();
    StampaAttiva = 1;
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        testkit::clic(*d->CmdStampa);
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Si può lanciare solo una stampa alla volta")});
    }
    StampaAttiva = 0;
    ASSERT_TRUE(job);
    EXPECT_FALSE(qobject_cast<stampa::MotoreStampa*>(job.data())->ogOpzSta);
    // Unlike after a completed print, the button stays enabled and the user can try again.
    EXPECT_TRUE(d->CmdStampa->Enabled());
    d->Unload();
}

} // namespace
