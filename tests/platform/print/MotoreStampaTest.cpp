/*
 * Drives print jobs from their options to their output, and checks both the operations recorded on
 * each page and what reaches a text file, a PDF or the print queue. The usual path is to set the
 * options, open the job, begin a document, place text or lines, and call FineStampa before looking
 * at the result. The job works from the options object it is pointed at, so destination, printer
 * and page range are set there before opening. Pages can be inspected afterwards only while the
 * engine is told to keep them. The last test leaves the engine and checks the headers of a
 * composed message.
 */
#include "StampaProva.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/print/Pagina.h"
#include "platform/print/TrasportoEmail.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"

#include <QFile>
#include <QImage>

using stampa::Operazione;

namespace {

// Keeps the text operations in the order they were recorded, leaving out the rest, so the tests
// can index them by the order of their print calls.
QList<Operazione> testi(const stampa::Pagina& p)
{
    QList<Operazione> t;
    for (const Operazione& op : p.operazioni)
        if (op.tipo == Operazione::Tipo::Testo)
            t << op;
    return t;
}

class MotoreStampaTest : public StampaProva {};

TEST_F(MotoreStampaTest, FontRegistratiSonoCopieMaFontRestituisceIlDescrittoreRegistrato)
{
    // The job is given a copy: raising the caller's size to 20 leaves 9 in the job. Font, by
    // contrast, hands back the registered descriptor itself, so making it bold there lasts. The
    // lookups use different capitals on purpose, since names are matched without regard to case.
    stampa::DescrittoreFont d(QFont(QStringLiteral("Arial"), 9));
    job.AggiungiFont(d, QStringLiteral("Titolo"));
    d.Font.setPointSize(20);  // the caller's descriptor is not the job's
    EXPECT_EQ(job.Font(QStringLiteral("titolo")).Font.pointSize(), 9);
    job.Font(QStringLiteral("Titolo")).Font.setBold(true);  // the registered one is
    EXPECT_TRUE(job.Font(QStringLiteral("TITOLO")).Font.bold());
    job.FontAdd(d, QStringLiteral("Titolo"));  // a name registered again is replaced, not added
    EXPECT_EQ(job.Font(QStringLiteral("Titolo")).Font.pointSize(), 20);
    // This test registers a single name, so the other was there before it. The count staying at 2
    // shows that neither registering again nor looking up an unknown name adds one.
    EXPECT_EQ(job.NomiFont().size(), 2);
    // Looking up an unknown name is harmless and gives a descriptor marked as not existing;
    // selecting one raises error 5.
    EXPECT_FALSE(job.Font(QStringLiteral("Nessuno")).Esiste);
    EXPECT_EQ(job.NomiFont().size(), 2);
    try {
        job.SelezionaFont(QStringLiteral("Nessuno"));
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
}

TEST_F(MotoreStampaTest, OpzioniNuoveEOpzioniCalcolateDelLavoro)
{
    // An option never set reads as Empty, while others answer with a default of their own; names
    // are matched without regard to case here too.
    EXPECT_TRUE(opzioni.LeggiOpzione(QStringLiteral("MostraNumPag")).IsEmpty());
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("pdfautomabil")).toBool(), false);
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("PaginaA")).toInt(), 0);
    try {
        // 40000 is past 32767, the most a 16-bit integer holds, and error 6 is Visual Basic's
        // overflow. The value is refused, not cut down.
        opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 40000);
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 6);
    }
    // The line names where a print of these options goes: never a printer it will not use.
    opzioni.FileName = QStringLiteral("/tmp/stampa.txt");
    // Differs from FileName, so the rows for destinations 2 and 3 show which of the two names each
    // one uses.
    opzioni.FisFileName = QStringLiteral("Aghi");
    const struct {
        std::int16_t destinazione;
        const char* stampante;
        const char* cartellaPdf;
        const char* riga;
    } righe[] = {
        {0, "", "", "Stampante attuale: Laser"},
        {0, "", "/pdf", "Stampante attuale: Laser"},
        {0, "PDFCreator", "", "Stampante attuale: PDFCreator"},
        {0, "pdf995", "/pdf", "Stampante attuale: pdf995, file pdf in /pdf"},
        {1, "PDFCreator", "/pdf", "Stampa su: Video"},
        {2, "PDFCreator", "/pdf", "Stampa su file: /tmp/stampa.txt"},
        {3, "", "", "Stampa a lunghezza fissa su: Aghi"},
    };
    // With no printer named, the line falls back on the default, Laser. The PDF folder is
    // mentioned only beside a PDF printer, and destinations 1 to 3 ignore the printer even when
    // one is set.
    for (const auto& r : righe) {
        opzioni.oiStaVid = r.destinazione;
        opzioni.osNomeStampante = QString::fromLatin1(r.stampante);
        EXPECT_EQ(opzioni.DescrizioneStampante({QStringLiteral("Laser"), QStringLiteral("Laser")}, QString::fromLatin1(r.cartellaPdf))
                      .toStdString(),
                  r.riga);
    }
    opzioni.oiStaVid = 0;
    opzioni.osNomeStampante.clear();
    EXPECT_EQ(stampa::OpzioniStampa::DescrizioneFormato(2), QStringLiteral("Formato Excel"));

    // Automatic PDF only on the printer destination, a PDF printer and the options' switch.
    struct Caso { std::int16_t dest; QString stampante; bool abil; int atteso; };
    // The first two rows meet all three conditions, once for each PDF printer; each of the others
    // breaks just one: the switch, the destination, the printer. True is -1, as in Visual Basic.
    const Caso casi[] = {{0, QStringLiteral("PDFCreator"), true, -1}, {0, QStringLiteral("pdf995"), true, -1},
                         {0, QStringLiteral("PDFCreator"), false, 0}, {1, QStringLiteral("PDFCreator"), true, 0},
                         {0, QStringLiteral("Laser"), true, 0}};
    for (const Caso& c : casi) {
        opzioni.oiStaVid = c.dest;
        opzioni.osNomeStampante = c.stampante;
        opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, c.abil);
        // Read from the job although only the options changed: the answer is worked out at each
        // reading, so it follows them without opening the job again.
        EXPECT_EQ(job.LeggiOpzione(QStringLiteral("AttivaPdfAutom")).toInt(), c.atteso) << c.stampante.toStdString();
    }
    job.ImpostaOpzione(QStringLiteral("UltRigaGrigia"), 12, true);
    EXPECT_TRUE(job.LeggiOpzione(QStringLiteral("ultrigagrigia")).toBool());
}

TEST_F(MotoreStampaTest, AllineamentiNelCampoConGliSpostamentiDelLavoro)
{
    job.MrSin = 15;  // margins are the callers': only Dx and Dy move the drawing
    // Both shifts are added to every expected position, while the left margin of 15 set above must
    // not show up in any of them.
    job.Dx = 1.5;
    job.Dy = 2;
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    const QString parola = QStringLiteral("Totale");
    // Measured with Arial at 10 points, so the right and centred positions agree only if the job
    // draws in that same font.
    const double w = stampa::LarghezzaTesto(QFont(QStringLiteral("Arial"), 10), parola);
    struct Caso { const char* al; double x; };
    // The field runs from 40 to 100. For a word 12 wide, right alignment starts at 1.5 + 100 - 12
    // = 89.5 and centring at 1.5 + 40 + 48 / 2 = 65.5. The last row checks that a small letter
    // works like the capital.
    const Caso casi[] = {{"S", 1.5 + 40}, {"D", 1.5 + 100 - w}, {"C", 1.5 + 40 + (60 - w) / 2}, {"s", 1.5 + 40}};
    for (const Caso& c : casi) {
        job.Allineamento = QString::fromLatin1(c.al);
        // The field and the height are set again for each case, so none depends on what the print
        // before it left behind.
        job.XInizioCampo = 40;
        job.XFineCampo = 100;
        job.PosizioneY = 5;
        job.StampaTesto(0, parola);
    }
    job.FineStampa();
    const auto t = testi(job.PagineProdotte().at(0));
    ASSERT_EQ(t.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t[i].x, casi[i].x, 1e-6) << casi[i].al;
        // The height set, 5, plus the Dy of 2.
        EXPECT_NEAR(t[i].y, 7, 1e-6);
    }
}

TEST_F(MotoreStampaTest, TestoSuPiuRigheLasciaUnResiduoPiuCorto)
{
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    // In this mode a call prints one line and leaves the text that did not fit in TestoResiduo.
    // The caller moves down and prints the residue, until nothing is left.
    job.MultiRiga = 2;
    job.ContaRighe = 0;
    const QString frase = QStringLiteral("uno due tre quattro cinque sei sette otto nove dieci undici dodici");
    job.XInizioCampo = 0;
    job.XFineCampo = 30;
    QString resto = frase;
    QStringList righe;
    // The limit of 20 rounds and the check that the residue gets shorter keep the test from
    // running forever if a call makes no progress.
    for (int giri = 0; !resto.isEmpty() && giri < 20; ++giri) {
        job.PosizioneY = float(giri * 5);
        job.StampaTesto(0, resto);
        ASSERT_LT(job.TestoResiduo.size(), resto.size());
        resto = job.TestoResiduo;
    }
    job.FineStampa();
    for (const Operazione& op : testi(job.PagineProdotte().at(0))) {
        righe << op.testo;
        EXPECT_LE(op.larghezza, 30 + 1e-6) << op.testo.toStdString();
        EXPECT_FALSE(op.testo.startsWith(QLatin1Char(' ')));
    }
    // Joining with one blank gives the phrase back only if each break drops exactly the blank it
    // falls on.
    EXPECT_EQ(righe.join(QLatin1Char(' ')), frase);  // broken at blanks, nothing lost
    // The counter, set to zero by the caller before the first line, goes up by one for each line
    // printed.
    EXPECT_EQ(job.ContaRighe, righe.size());
}

TEST_F(MotoreStampaTest, ParolaPiuLungaDelCampoEACapoNelTesto)
{
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    job.MultiRiga = 2;
    job.XInizioCampo = 0;
    // Narrower than the word, which has no blank to break at: it is cut between letters and the
    // residue is its tail, so a caller's loop still moves on.
    job.XFineCampo = 5;
    job.StampaTesto(0, QStringLiteral("Supercalifragilistico"));
    EXPECT_FALSE(job.TestoResiduo.isEmpty());
    EXPECT_TRUE(QStringLiteral("Supercalifragilistico").endsWith(job.TestoResiduo));
    job.XFineCampo = 100;
    // A line break in the text ends the line like a full field does, and is itself left out of
    // both the printed part and the residue.
    job.StampaTesto(0, QStringLiteral("prima\r\nseconda"));
    EXPECT_EQ(job.TestoResiduo, QStringLiteral("seconda"));
    job.FineStampa();
    const auto t = testi(job.PagineProdotte().at(0));
    // One operation for each call: the residues were not printed again, so they leave no trace on
    // the page.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[1].testo, QStringLiteral("prima"));
}

TEST_F(MotoreStampaTest, TabulazioniEUnaRigaSenzaACapo)
{
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    // Here the text stays on one line: the CR LF further down turns into a single blank and
    // nothing is left over.
    job.MultiRiga = 0;
    // Each piece between tabs becomes an operation of its own, so this call gives three. "a"
    // starts at 0, "b" at the stop of 10, and "c" passes 20 to land on 30.
    scrivi(0, QStringLiteral("a\tb\t\tc"));
    scrivi(10, QStringLiteral("una riga\r\nsola"));
    job.FineStampa();
    const auto t = testi(job.PagineProdotte().at(0));
    ASSERT_EQ(t.size(), 4);
    EXPECT_NEAR(t[1].x - t[0].x, 10, 1e-6);  // stops every 10 mm from the box
    EXPECT_NEAR(t[2].x - t[0].x, 30, 1e-6);  // two tabs skip a stop
    EXPECT_EQ(t[3].testo, QStringLiteral("una riga sola"));
}

TEST_F(MotoreStampaTest, PdfAutomaticoUnoPerDocumentoConEstensioneSoloSeManca)
{
    // A PDF printer and the switch are both needed; on the printer destination they send each
    // document to a file of its own.
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    ASSERT_EQ(apri(), 0);
    // The first name has no extension and gets ".pdf"; the second already has one, in capitals,
    // and is kept as it is.
    const QStringList nomi{cartella.file(QStringLiteral("fattura1")), cartella.file(QStringLiteral("fattura2.PDF"))};
    for (int d = 0; d < 2; ++d) {
        // The name is set before the document begins, so that each one goes to its own file.
        opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, nomi[d]);
        job.IniziaDocumento();
        // Zero while the document is open and -1 once it has ended, so a caller can tell when its
        // file is finished.
        EXPECT_EQ(job.LeggiOpzione(QStringLiteral("FinePdfAutom")).toInt(), 0);
        scrivi(10, QStringLiteral("Documento numero %1").arg(d + 1));
        job.NuovaPagina();
        scrivi(10, QStringLiteral("Seconda pagina %1").arg(d + 1));
        job.FineDocumento();
        EXPECT_EQ(job.LeggiOpzione(QStringLiteral("FinePdfAutom")).toInt(), -1);
        EXPECT_EQ(chiamante.flag, 1);  // a document's end is not the job's
    }
    job.FineStampa();
    // The caller's flag stays at 1 across both documents and is cleared only when the whole job
    // ends.
    EXPECT_EQ(chiamante.flag, 0);
    EXPECT_EQ(job.FileScritti(), (QStringList{nomi[0] + QStringLiteral(".pdf"), nomi[1]}));
    const QString uno = testoPdf(nomi[0] + QStringLiteral(".pdf"));
    EXPECT_TRUE(uno.contains(QStringLiteral("Documento numero 1")));
    EXPECT_TRUE(uno.contains(QStringLiteral("Seconda pagina 1")));
    // The first file has to hold both of its own pages and nothing of the second document.
    EXPECT_FALSE(uno.contains(QStringLiteral("Documento numero 2")));
    EXPECT_TRUE(testoPdf(nomi[1]).contains(QStringLiteral("Seconda pagina 2")));
    // An automatic PDF is written straight to its file and never goes through the print queue.
    EXPECT_TRUE(coda->Inviati.isEmpty());
}

// A long run holds no page once drawn: only the tests' seam keeps them.
TEST_F(MotoreStampaTest, PagineDisegnateNonRestanoInMemoria)
{
    // A switch on the class, not on this job. With it off, the list of pages is empty at the end
    // and the PDF is the only place left to check what was drawn.
    stampa::MotoreStampa::ConservaPagine(false);
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("lunga")));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    for (int n = 1; n <= 3; ++n) {
        if (n > 1)
            job.NuovaPagina();
        scrivi(10, QStringLiteral("Pagina %1").arg(n));
    }
    // The document was not ended on its own; closing the job ends it and completes the file.
    job.FineStampa();
    EXPECT_TRUE(job.PagineProdotte().isEmpty());
    const QString testo = testoPdf(cartella.file(QStringLiteral("lunga.pdf")));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(testo.contains(QStringLiteral("Pagina %1").arg(n))) << testo.toStdString();
}

TEST_F(MotoreStampaTest, StampanteRiceveUnPdfConCartaECassettoScelti)
{
    opzioni.osNomeStampante = QStringLiteral("laser");
    // Number 2 reaches the queue as Tray2, while the paper number 0 is sent as an empty name.
    opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 2);
    opzioni.ImpostaOpzione(QStringLiteral("NumTipoCarta"), 2, 0);
    opzioni.ImpostaOpzione(QStringLiteral("StampaCaption"), 12, QStringLiteral("Stampa Fattura Passiva"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    scrivi(10, QStringLiteral("Alla stampante"));
    job.FineDocumento();
    // The second document is ended by FineStampa alone, and still makes a submission of its own,
    // so the queue receives two.
    job.IniziaDocumento();
    scrivi(10, QStringLiteral("Secondo documento"));
    job.FineStampa();
    ASSERT_EQ(coda->Inviati.size(), 2);
    const stampa::LavoroCoda& l = coda->Inviati[0];
    EXPECT_EQ(l.Coda, QStringLiteral("laser"));
    EXPECT_EQ(l.Cassetto, QStringLiteral("Tray2"));
    EXPECT_EQ(l.Carta, QString());  // 0 = the queue's default
    EXPECT_EQ(l.Titolo, QStringLiteral("Stampa Fattura Passiva"));
    EXPECT_FALSE(QFile::exists(l.File));  // the private PDF is gone after the submission
    const QString copia = cartella.file(QStringLiteral("copia.pdf"));
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The job's own PDF no longer exists here, so the bytes the test queue kept are written to a
    // new file for the text reader.
    f.write(coda->Contenuti[1]);
    f.close();
    EXPECT_TRUE(testoPdf(copia).contains(QStringLiteral("Secondo documento")));
    const QStringList arg = stampa::CodaStampaLp::Argomenti(l);
    // The two dashes end the options of the command, so a file name can never be taken for one.
    // The name has to stay last, right after them.
    EXPECT_EQ(arg.mid(arg.size() - 2), (QStringList{QStringLiteral("--"), l.File}));
    EXPECT_TRUE(arg.contains(QStringLiteral("InputSlot=Tray2")));
}

TEST_F(MotoreStampaTest, DestinazioniCheNonSiAprono)
{
    struct Caso { std::int16_t dest; QString stampante, file; bool fisStampante; };
    // Each row fails for its own reason: an unknown printer, no preview window, a folder that does
    // not exist, no file name, and a fixed-length print sent to a PDF printer.
    const Caso casi[] = {{0, QStringLiteral("Sconosciuta"), {}, false},
                         {1, {}, {}, false},  // video without the preview window
                         {2, {}, QStringLiteral("/cartella/che/non/esiste/x.txt"), false},
                         {2, {}, {}, false},
                         {3, {}, QStringLiteral("/cartella/che/non/esiste/x.txt"), false},
                         {3, QStringLiteral("PDFCreator"), {}, true}};
    for (const Caso& c : casi) {
        // Made anew for each case, with a single OK ready for the message box, so the count below
        // means exactly one message for each refusal.
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        // Declared before the job that points to it: locals are destroyed in reverse order, so the
        // options outlive the job.
        stampa::OpzioniStampa o;
        o.oiStaVid = c.dest;
        o.osNomeStampante = c.stampante;
        o.FileName = o.FisFileName = c.file;
        o.FisStampante = c.fisStampante;
        stampa::MotoreStampa j;
        j.ogOpzSta = &o;
        // Starts at 0, the value that means opened, so the -1 can come only from ApriStampa.
        std::int16_t r = 0;
        j.ApriStampa(0, r);
        EXPECT_EQ(r, -1) << c.dest;
        EXPECT_EQ(risposte.testi().size(), 1);
    }
}

TEST_F(MotoreStampaTest, IntervalloDiPagine)
{
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    // Pages outside 2 to 3 are still laid out by the caller, so the numbering stays right, but
    // they are not produced.
    opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 2);
    opzioni.ImpostaOpzione(QStringLiteral("PaginaA"), 2, 3);
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    int pagine = 0;
    // The check comes before each page. Pages 1, 2 and 3 are written; moving on from the third
    // passes the end of the range, the check turns non-zero and the fourth is never started.
    for (int n = 1; n <= 5 && job.VerificaInterruzione() == 0; ++n) {
        scrivi(0, QStringLiteral("Pagina %1").arg(n));
        job.NuovaPagina();
        ++pagine;
    }
    job.FineStampa();
    EXPECT_EQ(pagine, 3);  // the job asked to stop after page 3
    ASSERT_EQ(job.PagineProdotte().size(), 2);
    // Pages keep their number in the whole document: the first one produced is 2, not 1.
    EXPECT_EQ(job.PagineProdotte()[0].numero, 2);
    EXPECT_EQ(job.PagineProdotte()[1].numero, 3);
    QFile f(opzioni.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString testo = QString::fromLatin1(f.readAll());
    EXPECT_FALSE(testo.contains(QStringLiteral("Pagina 1")));
    EXPECT_TRUE(testo.contains(QStringLiteral("Pagina 3")));
}

TEST_F(MotoreStampaTest, FileDelimitatoEFileALunghezzaFissa)
{
    opzioni.oiStaVid = 2;
    opzioni.FileForm = 0;
    opzioni.FileName = cartella.file(QStringLiteral("x.csv"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    job.XInizioCampo = 0;
    job.XFineCampo = 50;
    job.StampaTesto(0, QStringLiteral("Descrizione \"A\""));
    // Same height, another field: the two texts become two columns of one row.
    job.XInizioCampo = 100;
    job.XFineCampo = 150;
    job.StampaTesto(0, QStringLiteral("1.234,50"));
    job.FineStampa();
    QFile f(opzioni.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Text is put in quotes and a quote inside it is doubled. The amount stays bare although it
    // holds a point and a comma, which is no trouble as the separator is a semicolon.
    EXPECT_EQ(f.readAll(), QByteArray("\"Descrizione \"\"A\"\"\";1.234,50\r\n"));  // numbers unqualified

    stampa::OpzioniStampa fissa;
    fissa.oiStaVid = 3;
    fissa.FisFileName = cartella.file(QStringLiteral("fissa.txt"));
    fissa.FisColonne = 40;
    // Ten lines to a page, of which two are the top margin and one the bottom, leaving seven for
    // text.
    fissa.FisRighe = 10;
    fissa.FisMrAlt = 2;
    fissa.FisMrBas = 1;
    fissa.FisUtilComp = true;
    // The two codes enclose the whole output, one byte at the start and one at the end, not each
    // page.
    fissa.FisCodIniComp = QStringLiteral("\x0f");
    fissa.FisCodFinComp = QStringLiteral("\x12");
    stampa::MotoreStampa j;
    j.ogOpzSta = &fissa;
    j.AggiungiFont(stampa::DescrittoreFont(QFont(QStringLiteral("Courier New"), 8)), QStringLiteral("F"));
    std::int16_t r = 0;
    j.ApriStampa(0, r);
    ASSERT_EQ(r, 0);
    j.IniziaDocumento();
    j.XInizioCampo = 0;
    j.XFineCampo = 200;
    j.StampaTesto(0, QStringLiteral("Prima pagina"));
    j.NuovaPagina();
    // Far down the page, yet the text has to land on the last line before the bottom margin and
    // not spill into it.
    j.PosizioneY = 290;
    j.StampaTesto(0, QStringLiteral("In fondo alla seconda pagina, un testo che va oltre le quaranta colonne"));
    j.FineStampa();
    QFile g(fissa.FisFileName);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    QByteArray byte = g.readAll();
    ASSERT_TRUE(byte.startsWith('\x0f'));
    ASSERT_TRUE(byte.endsWith('\x12'));
    // The code byte at each end is taken off first, or it would stick to the first and last lines.
    const QStringList righe = QString::fromLatin1(byte.mid(1, byte.size() - 2)).split(QStringLiteral("\r\n"));
    // Twenty lines each ended by a line break split into 21 pieces, the last one empty.
    ASSERT_EQ(righe.size(), 21);  // two pages of ten lines and the final line break
    EXPECT_EQ(righe[2], QStringLiteral("Prima pagina"));
    // The form feed sits on the tenth line, in the bottom margin, so it takes no line away from
    // the text.
    EXPECT_EQ(righe[9], QStringLiteral("\f"));  // a form feed between pages
    // Page two starts at 10 and its last text line is 10 + 8 = 18. The longer text is cut at 40
    // columns and does not run on to the next line.
    EXPECT_EQ(righe[18].size(), 40);
    EXPECT_TRUE(righe[18].startsWith(QStringLiteral("In fondo")));
    // The bottom margin of the last page is empty: no form feed follows when there is no further
    // page.
    EXPECT_EQ(righe[19], QString());
}

TEST_F(MotoreStampaTest, IlFlagDelChiamanteSiAzzeraAncheSeIlLavoroNonEChiuso)
{
    {
        // The inner block is what is tested: the job is destroyed at its end without FineStampa,
        // and that alone has to clear the caller's flag. The options come first so that they are
        // still there when the job goes.
        stampa::OpzioniStampa o;
        o.oiStaVid = 2;
        o.FileName = cartella.file(QStringLiteral("y.txt"));
        stampa::MotoreStampa j;
        j.ogOpzSta = &o;
        j.Chiamante = &chiamante;
        std::int16_t r = 0;
        j.ApriStampa(0, r);
        ASSERT_EQ(r, 0);
        j.IniziaDocumento();
        j.StampaTesto(0, QStringLiteral("interrotta"));
        // Without this check the zero after the block would prove nothing, as the flag might never
        // have been raised.
        EXPECT_EQ(chiamante.flag, 1);
    }
    EXPECT_EQ(chiamante.flag, 0);
}

TEST_F(MotoreStampaTest, IlRiempimentoGrigioNonCopreIlTesto)
{
    stampa::Pagina p;
    job.ModoDisegno = 13;
    opzioni.oiStaVid = 2;
    opzioni.FileName = cartella.file(QStringLiteral("x.txt"));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    // Heavy letters at 30 points give enough dark pixels for a count to tell text from the edges
    // of smoothed letters.
    job.AggiungiFont(stampa::DescrittoreFont(QFont(QStringLiteral("Arial"), 30, QFont::Black)), QStringLiteral("Grande"));
    job.SelezionaFont(QStringLiteral("Grande"));
    scrivi(10, QStringLiteral("IIIIIIII"));
    job.ModoDisegno = 10;
    // The filled box is drawn after the text and over the same area, so painting it plainly would
    // hide the letters.
    job.Linea(0, 5, 150, 30, 0xC0C0C0L, QStringLiteral("BF"));
    job.ModoDisegno = 13;
    job.SpessoreLinea = 4;
    job.Linea(0, 40, 150, 40);
    job.FineStampa();
    const QImage img = job.ImmaginePagina(job.PagineProdotte().at(0));
    int scuri = 0, grigi = 0;
    // Millimetres become pixels at 96 to the inch: 5 to 30 mm are rows 18 to 112, and 150 mm is
    // 566 columns.
    for (int y = int(5 * 96 / 25.4); y < int(30 * 96 / 25.4); ++y)
        for (int x = 0; x < int(150 * 96 / 25.4); ++x) {
            const int g = qGray(img.pixel(x, y));
            // The fill's grey is 192, inside the band from 150 to 220. Values between 60 and 150,
            // as on smoothed edges, count for neither.
            scuri += g < 60;
            grigi += g > 150 && g < 220;
        }
    EXPECT_GT(scuri, 200);  // the text stays black under the fill
    EXPECT_GT(grigi, 1000);
    // A point in the middle of the thick line, at 75 and 40 mm, which is pixel 283, 151. Its
    // thickness leaves room for rounding.
    EXPECT_LT(qGray(img.pixel(int(75 * 96 / 25.4), int(40 * 96 / 25.4))), 60);
}

TEST(TrasportoEmail, IntestazioniSenzaACapoEIndirizziPuliti)
{
    stampa::MessaggioEmail m;
    m.Mittente = QStringLiteral("\"Studio Rossi\" <studio@esempio.it>");
    m.Destinatari = {QStringLiteral("cliente@esempio.it")};
    // The line break would start a header of its own if it were copied as it is; it has to be
    // flattened so that the rest stays within the subject.
    m.Oggetto = QStringLiteral("Fattura\r\nBcc: altri@esempio.it");
    m.Testo = QStringLiteral("Testo");
    const QByteArray s = stampa::TrasportoCurl::Componi(m, "CONFINE");
    EXPECT_FALSE(s.contains("\r\nBcc:"));
    // The name needs no quotes, having no comma, so those of the input are not written back.
    EXPECT_TRUE(s.contains("From: Studio Rossi <studio@esempio.it>\r\n"));
    // An address smuggling a command is no address: nothing is composed.
    m.Destinatari = {QStringLiteral("a@b.it>\r\nRCPT TO:<x@y.it")};
    QString errore;
    EXPECT_EQ(stampa::TrasportoCurl::Componi(m, "CONFINE", &errore), QByteArray());
    // The CR and the LF of the refused address are each shown as a blank, hence the two in a row,
    // so the error stays on one line.
    EXPECT_EQ(errore, QStringLiteral("indirizzo non valido: a@b.it>  RCPT TO:<x@y.it"));
}

} // namespace
