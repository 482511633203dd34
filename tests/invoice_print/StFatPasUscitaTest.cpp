// What the received-invoice print reports and marks is what came out: refused printer jobs,
// files stopped halfway, names that clash, links planted at a file's name.

#include "ProvaStampa.h"

#include "platform/print/CodaStampa.h"
#include "platform/print/Stampanti.h"
#include "printing/frmStampaInCorso.h"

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
        coda = std::make_shared<stampa::CodaStampaFinta>();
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

    std::shared_ptr<stampa::CodaStampaFinta> coda;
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
    avvia(0);
    EXPECT_TRUE(premuto);
    EXPECT_EQ(tuttiIFile(), QStringList{s("20240301N1.pdf")});
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("<null>"));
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
    avvia(1, [](testkit::RisposteModali& r) { r.msgBox(forms::vbOK); });
    EXPECT_EQ(testi, QStringList{s("Errore nella chiusura del pdf")});
    QFile v(vittima);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("da non toccare"));
    EXPECT_TRUE(QFileInfo(cartellaPdf + s("/20240301N2.pdf")).isSymLink());
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("S"));
    EXPECT_EQ(tuttiIFile(), (QStringList{s("20240301N1.pdf"), s("20240301N2.pdf"), s("20240301N3.pdf")}));
}

} // namespace
