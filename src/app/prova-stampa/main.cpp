// prova-stampa: prints a three-page sample through the print engine with the program's set-up.
//   prova-stampa --video | --stampante <coda> | --pdf <file> | --testo <file> | --fissa <file> | --elenco
//   prova-stampa --prova-scelta-file: for the tests, the destination dialog's save-to-file chooser
//   opened as its button does and closed once it shows; exit status 0 when it showed.

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/print/StampaElenco.h"
#include "shell/Parametri.h"
#include "printing/FrmParselStampa.h"
#include "printing/FrmSceltaStam.h"
#include "printing/SceltaStampa.h"
#include "printing/frmVStaPar.h"
#include "printing/FrmVStampa.h"
#include "printing/GuardiaStampaAttiva.h"
#include "printing/StampaAttivaChiamante.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace {

// Draws one sample page: a centred title with a rule, three aligned fields on the left, a wrapped
// text on the right, a grey band and thirty fixed-width rows. Font, alignment, field edges and
// position are settings held by the job, so each block sets what it needs and puts back what would
// disturb the next.
void pagina(stampa::MotoreStampa& job, int n)
{
    job.SelezionaFont(QStringLiteral("TestaTitolo"));
    job.MultiRiga = 0;
    job.XInizioCampo = 0;
    job.XFineCampo = 190;
    job.PosizioneY = 0;
    job.Allineamento = QStringLiteral("C");
    job.StampaTesto(0, QStringLiteral("Pagina di prova %1").arg(n));
    job.SpessoreLinea = 4;
    job.Linea(0, 8, 190, 8);
    job.SpessoreLinea = 1;
    job.SelezionaFont(QStringLiteral("CorpoCampo"));
    const char* allineamenti[] = {"S", "C", "D"};
    for (int i = 0; i < 3; ++i) {
        job.Allineamento = QString::fromLatin1(allineamenti[i]);
        job.XInizioCampo = 10;
        job.XFineCampo = 100;
        // The three boxes start at 14, 19 and 24; each is 4 high, which leaves a gap of 1 between
        // them.
        job.PosizioneY = float(14 + i * 5);
        job.Linea(10, job.PosizioneY, 100, job.PosizioneY + 4, {}, QStringLiteral("B"));
        job.StampaTesto(0, QStringLiteral("Allineamento %1").arg(job.Allineamento));
    }
    job.Allineamento = QStringLiteral("S");
    job.MultiRiga = 2;
    job.XInizioCampo = 110;
    job.XFineCampo = 190;
    QString testo = QStringLiteral("Un testo lungo che va a capo dentro il suo campo: la stampa spezza le righe "
                                   "all'ultimo spazio che entra e lascia il resto per la riga successiva.");
    float y = 14;
    // Each call prints what fits and leaves the rest in TestoResiduo, which becomes the text of
    // the next line, 4 further down. The loop ends when nothing is left over, so it relies on each
    // call using up some of the text.
    while (!testo.isEmpty()) {
        job.PosizioneY = y;
        job.StampaTesto(0, testo);
        testo = job.TestoResiduo;
        y += 4;
    }
    job.MultiRiga = 0;
    job.SelezionaFont(QStringLiteral("CorpoLab"));
    job.XInizioCampo = 12;
    job.XFineCampo = 188;
    job.PosizioneY = 52;
    job.StampaTesto(0, QStringLiteral("Testo sotto un riempimento grigio: resta leggibile"));
    // The band from 50 to 58 is drawn after the text at 52 and so covers its place. The drawing
    // mode is changed for this one fill and set to 13 before the rows below are drawn.
    job.ModoDisegno = 10;
    job.Linea(10, 50, 190, 58, 0xC0C0C0L, QStringLiteral("BF"));
    job.ModoDisegno = 13;
    job.SelezionaFont(QStringLiteral("LarghezzaFissa"));
    job.XInizioCampo = 10;
    job.XFineCampo = 190;
    // Rows go from 64 to 238 in steps of 6, each with its rule 5 below, so the last rule is at
    // 243. The row number is padded to two characters, which keeps the text after it lined up in a
    // fixed-width font.
    for (int r = 0; r < 30; ++r) {
        job.PosizioneY = float(64 + r * 6);
        job.StampaTesto(0, QStringLiteral("Riga %1\tcolonna 2\tcolonna 3").arg(r + 1, 2));
        job.Linea(10, job.PosizioneY + 5, 190, job.PosizioneY + 5, 0x808080L);
    }
}

// A sample list for the list print dialog.
struct ElencoProva : ElencoStampabile, stampa::SorgenteElenco {
    stampa::MotoreStampa* job = nullptr;
    StampaAttivaChiamante chiamante;
    stampa::MotoreStampa& ogSta() override
    {
        // The job is made and set up at the first request, and later calls return the same one. It
        // holds the address of chiamante, a member here, so this object must outlive the printing.
        if (!job) {
            job = new stampa::MotoreStampa;
            UtilStampe::InizializzaStampa(*job);
            job->Chiamante = &chiamante;
            job->MrSin = job->MrDes = job->MrAlt = job->MrBas = 10;
        }
        return *job;
    }
    void AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne) override
    {
        StampaAttiva = 1;
        // Passes itself as the source of the list: the engine gets titles, widths, alignments and
        // cells from the overrides below.
        stampa::StampaElenco(ogSta(), *this, font, orientamento, colonne);
    }
    int NumeroColonne() const override { return 3; }
    QString TitoloColonna(int c) const override { return QStringList{"Fornitore", "Numero", "Totale"}.at(c); }
    int LarghezzaColonna(int c) const override { return c == 0 ? 4000 : 1500; }
    int AllineamentoColonna(int c) const override { return c == 2 ? 1 : 0; }
    // Column 1 is counted and has texts but is reported as hidden, so the sample also covers a
    // list with a hidden column in the middle.
    bool ColonnaVisibile(int c) const override { return c != 1; }
    int NumeroRighe() const override { return 120; }
    QString TestoCella(int r, int c) const override
    {
        // Row 5 gives "Fornitore di prova 6", "1005" and "135,05": 100 + 5 * 7 before the comma,
        // and 5 padded to two digits after it.
        return c == 0 ? QStringLiteral("Fornitore di prova %1").arg(r + 1)
               : c == 1 ? QString::number(1000 + r)
                        : QStringLiteral("%1,%2").arg(100 + r * 7).arg(r % 100, 2, 10, QLatin1Char('0'));
    }
};

// The save-to-file chooser of the destination dialog, opened by its button as the user opens it:
// the chooser is closed as soon as it shows; any other window that shows (an error) is told and
// closed. 0 when the chooser showed.
int provaSceltaFile(QTextStream& err)
{
    int mostrati = 0;
    QStringList altro;
    // Opening the chooser holds up the code below in a modal loop. The timer still fires inside
    // that loop, which is how the window can be seen and closed from here.
    QTimer sentinella;
    QObject::connect(&sentinella, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
            ++mostrati;
            err << "scelta file: " << d->windowTitle() << "\n";
            // Closes it as a cancel, so no file is chosen and the blocked call can return.
            d->reject();
        } else if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
            // The text is kept for the report and the box closed, or the test would wait forever
            // for someone to answer it.
            altro << m->text();
            m->reject();
        }
    });
    sentinella.start(10);
    stampa::OpzioniStampa opzioni;
    opzioni.FileName = QDir::temp().filePath(QStringLiteral("prova-stampa.txt"));
    // The order matters: the dialog is loaded, given its options, set to destination 2, and then
    // its button is pressed. The timer is already running by then.
    auto* dialogo = new FrmSceltaStam();
    dialogo->Load();
    dialogo->ogOpzSta(&opzioni);
    dialogo->OptStampaSu(2).setValue(true);
    dialogo->ComOpz(2).setValue(true);
    dialogo->Unload();
    for (const QString& t : altro)
        err << "messaggio: " << t << "\n";
    // Two choosers, none, or a message along with the chooser all give 2.
    return mostrati == 1 && altro.isEmpty() ? 0 : 2;
}

} // namespace

// The first argument picks the mode. The chooser test and the list dialog return early; the other
// modes fill in the options and share one path that opens a job and prints three pages. Exit
// status is 1 when the job does not open, and 2 for wrong usage or a failed chooser test.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream err(stderr);
    // As the program starts: Qt's texts in Italian, and its settings apart from the user's, which
    // a file chooser would otherwise read and write (the chooser refuses to open then).
    forms::CaricaTraduzioniQt();
    if (!forms::IsolaImpostazioniQt())
        err << "prova-stampa: nessuna cartella temporanea per le impostazioni di Qt: le finestre di scelta dei file non si apriranno\n";
    // No menu runs the tool: an in-memory one answers the parameters the dialogs read.
    menu::MenuClientFinto menuProva;
    menuProva.ImpostaParametro(QStringLiteral("UsaPdfCreator"), QStringLiteral("S"));
    // Set before the dialogs are created. The global points to a local of main, which lasts until
    // main returns.
    ggMenuClient = &menuProva;
    RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    RegistroFormStampa::RegistraZoomAnteprima([] { return static_cast<QObject*>(&frmVStaPar::Programma()); });
    if (a.size() >= 2 && a[1] == QLatin1String("--prova-scelta-file"))
        return provaSceltaFile(err);
    if (a.size() >= 2 && a[1] == QLatin1String("--elenco")) {
        // Stays alive during app.exec() below, because the dialog works on it through the pointer
        // it is given.
        ElencoProva elenco;
        FrmParselStampa& dialogo = FrmParselStampa::Programma();
        dialogo.ogParsel(&elenco);
        // Unloading the dialog ends the run unless a print preview exists; in that case the loop
        // goes on so that the preview can be read.
        QObject::connect(&dialogo, &forms::Form::scaricata, &app, [&app] {
            if (!FrmVStampa::Esistente())
                app.quit();
        });
        dialogo.Show();
        return app.exec();
    }
    // --video stands alone, while the other destinations need a value. Checking it here keeps the
    // reads of a[2] below within the list.
    if (a.size() < 2 || (a[1] != QLatin1String("--video") && a.size() < 3)) {
        err << "uso: prova-stampa --video | --stampante <coda> | --pdf <file> | --testo <file> | --fissa <file>\n";
        return 2;
    }
    stampa::OpzioniStampa opzioni;
    opzioni.ImpostaOpzione(QStringLiteral("StampaCaption"), 12, QStringLiteral("Prova di stampa"));
    const QString dest = a[1];
    if (dest == QLatin1String("--video")) {
        opzioni.oiStaVid = 1;
    } else if (dest == QLatin1String("--stampante")) {
        opzioni.osNomeStampante = a[2];
    } else if (dest == QLatin1String("--pdf")) {
        // PDF is asked for through the printer name plus two options, one of them the file to
        // write, and not through oiStaVid as the preview and the text files are.
        opzioni.osNomeStampante = QStringLiteral("PDFCreator");
        opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
        opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, a[2]);
    } else if (dest == QLatin1String("--testo")) {
        opzioni.oiStaVid = 2;
        opzioni.FileName = a[2];
    } else if (dest == QLatin1String("--fissa")) {
        opzioni.oiStaVid = 3;
        opzioni.FisFileName = a[2];
    }

    StampaAttivaChiamante chiamante;
    // Created here but activated further down, once the job has opened, so the early return with
    // status 1 leaves it inactive.
    GuardiaStampaAttiva guardia;
    auto* job = new stampa::MotoreStampa;
    UtilStampe::InizializzaStampa(*job);
    job->Chiamante = &chiamante;
    // The job gets the addresses of opzioni and chiamante, both locals of main that last through
    // the preview's event loop.
    job->ogOpzSta = &opzioni;
    job->Dx = 10;
    job->Dy = 10;
    job->RichiestaStop = 0;
    frmStampaInCorso& avanzamento = frmStampaInCorso::Programma();
    // Loaded before its labels are touched, and shown after the job has opened, so a refused print
    // shows no progress window.
    avanzamento.Load();
    avanzamento.setCaption(QStringLiteral("Prova di stampa"));
    avanzamento.lblStamp->setCaption(QStringLiteral("Prova di stampa"));
    avanzamento.LblPrePag->setVisible(true);
    avanzamento.LblPag->setVisible(true);
    avanzamento.ogStampa(job);
    std::int16_t risposta = 0;
    // The answer comes back in risposta: anything but 0 means no printing, and main leaves before
    // a document is begun.
    job->ApriStampa(0, risposta);
    if (risposta != 0)
        return 1;
    avanzamento.Show();
    guardia.Attiva();
    stampa::DescrittoreFont font;
    // Both font sets are defined before the first page, since pagina picks its fonts by name.
    UtilStampe::DefinisciFontTestata(*job, font);
    UtilStampe::DefinisciFontCorpo(*job, font);
    job->IniziaDocumento();
    for (int n = 1; n <= 3; ++n) {
        // Asked before each page. A stop leaves the loop but still reaches FineStampa, so the
        // pages already drawn are closed properly.
        if (job->VerificaInterruzione() != 0)
            break;
        // Shows the page as three digits, "001" for the first.
        avanzamento.LblPag->setCaption(QString::number(n).rightJustified(3, QLatin1Char('0')));
        pagina(*job, n);
        // Called between pages, twice for three; a call after the last would begin a fourth.
        if (n < 3)
            job->NuovaPagina();
    }
    job->FineStampa();
    for (const QString& f : job->FileScritti())
        err << "scritto: " << f << "\n";
    // With a preview on screen the program stays until that window is unloaded. The other
    // destinations are finished by now and return without an event loop.
    if (opzioni.oiStaVid == 1 && FrmVStampa::Esistente()) {
        QObject::connect(FrmVStampa::Esistente(), &forms::Form::scaricata, &app, &QApplication::quit);
        return app.exec();
    }
    return 0;
}
