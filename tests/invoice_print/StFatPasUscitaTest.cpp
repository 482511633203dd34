// What the received-invoice print reports and marks is what came out: refused printer jobs,
// files stopped halfway, names that clash, links planted at a file's name.

#include "ProvaStampa.h"

#include "platform/print/CodaStampa.h"
#include "platform/print/Stampanti.h"
#include "printing/frmStampaInCorso.h"
#include "support/CodaStampaFinta.h"

#include <QFileInfo>
#include <QTimer>

using namespace provastampa;

namespace {

class StampaUscita : public ProvaStampa {
protected:
    void SetUp() override
    {
        ProvaStampa::SetUp();
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
            QList<stampa::CodaCups>{{s("Laser"), true, {}, {s("A4/A4")}, 1}}));
        coda = std::make_shared<testkit::CodaStampaFinta>();
        stampa::ImpostaCoda(coda);
    }
    void TearDown() override
    {
        stampa::ImpostaCoda(nullptr);
        stampa::ImpostaRegistro(nullptr);
        ProvaStampa::TearDown();
    }

    // Automatic names off: the printer (or the PDF printer) gets one job per invoice.
    void senzaNomiAutomatici(const QString& stampante)
    {
        st.obPdfAutom = false;
        opzioni.osNomeStampante = stampante;
        opzioni.ImpostaOpzione(s("PdfAutomAbil"), 12, false);
    }

    // Presses "Interrompi la stampa" once `quando` holds, checked at every turn of the event loop.
    void interrompiQuando(std::function<bool()> quando)
    {
        auto* utente = new QTimer(&timerPadre_);
        QObject::connect(utente, &QTimer::timeout, [this, utente, quando] {
            frmStampaInCorso* f = frmStampaInCorso::Esistente();
            if (f && f->ogStampa_ && quando()) {
                premuto = true;
                f->ComSTampa_Click();
                utente->stop();
            }
        });
        utente->start(0);
    }

    QStringList tuttiIFile() const { return QDir(cartellaPdf).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    std::shared_ptr<testkit::CodaStampaFinta> coda;
    bool premuto = false;

private:
    QObject timerPadre_;
};

TEST_F(StampaUscita, StampanteCheRifiutaOgniLavoroNonSegnaNulla)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2);
    senzaNomiAutomatici(s("Laser"));
    coda->Errore = s("lp: la stampante Laser è ferma");
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    risposte.msgBox(forms::vbOK);
    avvia(0);
    EXPECT_EQ(risposte.testi(), QStringList(2, s("Errore nell'invio alla stampante Laser: lp: la stampante Laser è ferma")));
    EXPECT_TRUE(coda->Inviati.isEmpty());
    EXPECT_EQ(stampato(2024, 1), s("<null>"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));

    // The same queue taking the jobs: both go out and both are marked.
    coda->Errore.clear();
    avvia(0);
    EXPECT_EQ(coda->Inviati.size(), 2);
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("S"));
}

TEST_F(StampaUscita, StampantePdfSenzaNomiAutomaticiUnFilePerFatturaSenzaSovrascrivere)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    senzaNomiAutomatici(s("PDFCreator"));
    opzioni.CodSta = s("StFatPas");
    scriviIni(s("[Base]\r\nDirPdf=") + cartellaPdf + s("\r\n"));
    opzioni.ImpostaOpzione(s("PdfAutomImpPar"), 12, vb::Variant::Array{gsFileIni, QString()});
    avvia(0);
    const QStringList file = filePdf();
    ASSERT_EQ(file.size(), 3) << file.join(s(" ")).toStdString();
    QStringList contenuti;
    for (const QString& f : file) {
        EXPECT_TRUE(f.startsWith(s("StFatPas-"))) << f.toStdString();
        const QString testo = testoPdf(cartellaPdf + QLatin1Char('/') + f);
        int fatture = 0;
        for (int n : {1, 2, 3})
            if (testo.contains(s("Articolo della fattura %1").arg(n))) {
                ++fatture;
                contenuti << QString::number(n);
            }
        EXPECT_EQ(fatture, 1) << f.toStdString();
    }
    contenuti.sort();
    EXPECT_EQ(contenuti, (QStringList{s("1"), s("2"), s("3")}));
    for (int n : {1, 2, 3})
        EXPECT_EQ(stampato(2024, n), s("S"));
}

// The PDF printer without automatic names, on a print of two invoices: a bare name goes to
// "DirPdf"; without it to the user's documents folder, made when missing; a "DirPdf" that does
// not exist is refused, and nothing is written anywhere.
TEST_F(StampaUscita, StampantePdfSenzaNomiAutomaticiScriveNellaCartellaDeiPdf)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2);
    senzaNomiAutomatici(s("PDFCreator"));
    opzioni.CodSta = s("StFatPas");
    const QByteArray casaPrima = qgetenv("HOME"), configPrima = qgetenv("XDG_CONFIG_HOME");
    const QString casa = cartella.file(s("casa"));
    qputenv("HOME", QFile::encodeName(casa));
    qunsetenv("XDG_CONFIG_HOME");
    struct Caso {
        const char* nome;
        QString dirPdf;    // "" not set
        QString cartella;  // where the two PDFs go; "" none
    };
    const QString mancante = cartella.file(s("manca"));
    const Caso casi[] = {{"DirPdf", cartellaPdf, cartellaPdf},
                         {"DirPdf mancante", mancante, QString()},
                         {"documenti", QString(), casa + s("/Documents")}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scriviIni(c.dirPdf.isEmpty() ? s("[Base]\r\n") : s("[Base]\r\nDirPdf=") + c.dirPdf + s("\r\n"));
        testkit::RisposteModali risposte;
        if (c.cartella.isEmpty()) {
            risposte.msgBox(forms::vbOK);
            risposte.msgBox(forms::vbOK);
        }
        st.AvviaStampa();
        EXPECT_EQ(StampaAttiva, 0);
        if (c.cartella.isEmpty()) {
            ASSERT_EQ(risposte.testi().size(), 2);
            for (const QString& t : risposte.testi())
                EXPECT_TRUE(t.startsWith(s("Impossibile creare il file pdf: ") + mancante + s("/StFatPas-"))) << t.toStdString();
            EXPECT_FALSE(QFileInfo::exists(mancante));
            EXPECT_FALSE(QFileInfo::exists(casa));
            EXPECT_EQ(stampato(2024, 1), s("<null>"));
            continue;
        }
        const QStringList file = QDir(c.cartella).entryList({s("*.pdf")}, QDir::Files, QDir::Name);
        ASSERT_EQ(file.size(), 2) << file.join(s(" ")).toStdString();
        for (int n : {1, 2}) {
            const QString testo = testoPdf(c.cartella + QLatin1Char('/') + file[n - 1]);
            EXPECT_TRUE(file[n - 1].startsWith(s("StFatPas-"))) << file[n - 1].toStdString();
            EXPECT_TRUE(testo.contains(s("Articolo della fattura %1").arg(n))) << testo.toStdString();
        }
        EXPECT_EQ(stampato(2024, 2), s("S"));
        for (const QString& f : file)
            QFile::remove(c.cartella + QLatin1Char('/') + f);
        esegui(s("Update FatXmlTest set Stampato = Null"));
    }
    qputenv("HOME", casaPrima);
    if (!configPrima.isNull())
        qputenv("XDG_CONFIG_HOME", configPrima);
}

TEST_F(StampaUscita, FatturaInterrottaNonLasciaIlSuoPdf)
{
    fatturaConRiga(2024, 1);
    fattura(2024, 2);
    for (int r = 1; r <= 80; ++r)
        riga(2024, 2, r, s("Riga %1 della fattura 2").arg(r));
    fatturaConRiga(2024, 3);
    // Stopped while invoice 2 is being drawn: its file is open under a temporary name.
    interrompiQuando([this] {
        return QFileInfo::exists(cartellaPdf + s("/20240301N1.pdf")) && tuttiIFile().size() > 1;
    });
    avvia(1);
    EXPECT_TRUE(premuto);
    EXPECT_EQ(testi, QStringList{s("Stampa interrotta: 1 fattura su 3 stampata e segnata come stampata")});
    EXPECT_EQ(tuttiIFile(), QStringList{s("20240301N1.pdf")});
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("<null>"));
}

// A text print stopped during the second invoice leaves nothing under the chosen name, and no
// temporary file; whole, the same print takes the name.
TEST_F(StampaUscita, StampaSuFileInterrottaNonLasciaIlFile)
{
    fatturaConRiga(2024, 1);
    fattura(2024, 2);
    for (int r = 1; r <= 80; ++r)
        riga(2024, 2, r, s("Riga %1 della fattura 2").arg(r));
    st.obPdfAutom = false;
    opzioni.oiStaVid = 2;
    opzioni.FileForm = 1;
    opzioni.FileName = cartellaPdf + s("/fatture.txt");
    // Stopped on the third page of the run: the second invoice is being drawn.
    interrompiQuando([] { return frmStampaInCorso::Esistente()->LblPag->Caption() == s("003"); });
    avvia(1);
    EXPECT_TRUE(premuto);
    EXPECT_EQ(tuttiIFile(), QStringList());
    // The first invoice was drawn whole, but the file it was in never took its name.
    EXPECT_EQ(testi, QStringList{s("Stampa interrotta: nessuna fattura su 2 stampata e segnata come stampata")});
    EXPECT_EQ(stampato(2024, 1), s("<null>"));

    avvia(0);
    ASSERT_EQ(tuttiIFile(), QStringList{s("fatture.txt")});
    QFile f(opzioni.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    EXPECT_TRUE(testo.contains("Articolo della fattura 1"));
    EXPECT_TRUE(testo.contains("Riga 80 della fattura 2"));
}

TEST_F(StampaUscita, CollegamentoAlPostoDelPdfNonVieneSeguito)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    const QString vittima = cartella.file(s("vittima"));
    {
        QFile v(vittima);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("da non toccare");
    }
    ASSERT_TRUE(QFile::link(s("../vittima"), cartellaPdf + s("/20240301N2.pdf")));
    // The name is taken by what is not this invoice's file: the PDF gets the next free one.
    avvia(0);
    QFile v(vittima);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("da non toccare"));
    EXPECT_TRUE(QFileInfo(cartellaPdf + s("/20240301N2.pdf")).isSymLink());
    for (int n : {1, 2, 3})
        EXPECT_EQ(stampato(2024, n), s("S"));
    EXPECT_EQ(tuttiIFile(), (QStringList{s("20240301N1.pdf"), s("20240301N2.pdf"), s("20240301N2_2.pdf"), s("20240301N3.pdf")}));
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N2_2.pdf")).contains(s("Articolo della fattura 2")));
}

// A later print never replaces another invoice's PDF: six numbers that give one name, and two
// suppliers' invoice "1" of the same day. Reprinted, an invoice replaces its own file (whatever
// else was printed with it); a new invoice whose name is taken gets the next free one.
TEST_F(StampaUscita, UnaStampaSuccessivaNonSostituisceIlPdfDiUnAltraFattura)
{
    const char* numeri[] = {"1/A", "1:A", "1\\A", "1_A", "1?A", "1*A"};
    for (int n = 1; n <= 6; ++n)
        fatturaConRiga(2024, n, s(", DGD_Numero = '%1', CP_DA_IdFiscaleIVA_IdCodice = '01234567890'").arg(s(numeri[n - 1])));
    fatturaConRiga(2024, 7, s(", DGD_Numero = '1', CP_DA_IdFiscaleIVA_IdCodice = '01111111111'"));
    fatturaConRiga(2024, 8, s(", DGD_Numero = '1', CP_DA_IdFiscaleIVA_IdCodice = '02222222222'"));
    // Which invoice each file holds, and whether it shows the line added later.
    auto fileEFatture = [this] {
        QStringList fuori;
        for (const QString& f : tuttiIFile()) {
            const QString testo = testoPdf(cartellaPdf + QLatin1Char('/') + f);
            QStringList dentro;
            for (int n = 1; n <= 9; ++n)
                if (testo.contains(s("Articolo della fattura %1").arg(n)))
                    dentro << QString::number(n);
            fuori << f + s("=") + dentro.join(s(",")) + (testo.contains(s("Riga aggiunta")) ? s("+") : QString());
        }
        return fuori;
    };
    const QStringList prima{s("202403011.pdf=7"),     s("202403011_2.pdf=8"),   s("202403011_A.pdf=1"), s("202403011_A_2.pdf=2"),
                            s("202403011_A_3.pdf=3"), s("202403011_A_4.pdf=4"), s("202403011_A_5.pdf=5"), s("202403011_A_6.pdf=6")};
    avvia(0);
    EXPECT_EQ(fileEFatture(), prima);

    // The whole selection again: each file is its own invoice's.
    avvia(0);
    EXPECT_EQ(fileEFatture(), prima);

    // One invoice alone: its name is taken by another invoice's file, kept; its own is replaced.
    riga(2024, 4, 2, s("Riga aggiunta"));
    riga(2024, 8, 2, s("Riga aggiunta"));
    for (int n : {4, 8}) {
        st.olNumRifDa = st.olNumRifA = n;
        avvia(0);
    }
    QStringList dopo = prima;
    dopo.replaceInStrings(s("_A_4.pdf=4"), s("_A_4.pdf=4+")).replaceInStrings(s("_2.pdf=8"), s("_2.pdf=8+"));
    EXPECT_EQ(fileEFatture(), dopo);

    // A new invoice under a taken name: the next free one.
    fatturaConRiga(2024, 9, s(", DGD_Numero = '1|A', CP_DA_IdFiscaleIVA_IdCodice = '01234567890'"));
    st.olNumRifDa = st.olNumRifA = 9;
    avvia(0);
    dopo << s("202403011_A_7.pdf=9");
    EXPECT_EQ(fileEFatture(), dopo);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(stampato(2024, n), s("S"));
}

} // namespace

