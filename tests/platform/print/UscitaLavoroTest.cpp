#include "StampaProva.h"

#include "platform/forms/Costanti.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class UscitaDelLavoro : public StampaProva {};

// A job stopped right after its document opened leaves no file at all.
TEST_F(UscitaDelLavoro, PdfFermatoSubitoNonLasciaFile)
{
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("fermato")));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    job.RichiestaStop = 1;
    EXPECT_EQ(job.VerificaInterruzione(), -1);
    job.FineStampa();
    EXPECT_FALSE(job.UscitaRiuscita());
    ASSERT_EQ(job.Esiti().size(), 1);
    EXPECT_EQ(job.Esiti()[0].stato, stampa::EsitoUscita::Stato::Scartata);
    EXPECT_EQ(QDir(cartella.percorso()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The text and fixed-length files: a link at the chosen name is refused, the file it points to kept.
TEST_F(UscitaDelLavoro, FileDiTestoMaiAttraversoUnCollegamento)
{
    for (std::int16_t dest : {2, 3}) {
        const QString nome = cartella.file(QStringLiteral("uscita%1.txt").arg(dest));
        const QString vittima = cartella.file(QStringLiteral("vittima%1").arg(dest));
        ASSERT_TRUE(testkit::scriviFile(vittima, "vittima"));
        ASSERT_TRUE(QFile::link(vittima, nome));
        opzioni.oiStaVid = dest;
        opzioni.FileName = opzioni.FisFileName = nome;
        opzioni.FisColonne = 80;
        opzioni.FisRighe = 66;
        stampa::MotoreStampa j;
        j.ogOpzSta = &opzioni;
        j.AggiungiFont(stampa::DescrittoreFont(QFont(QStringLiteral("Arial"), 10)), QStringLiteral("Corpo"));
        std::int16_t r = 0;
        j.ApriStampa(0, r);
        ASSERT_EQ(r, 0);
        j.IniziaDocumento();
        j.XFineCampo = 150;
        j.StampaTesto(0, QStringLiteral("Testo"));
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        j.FineStampa();
        ASSERT_EQ(risposte.testi().size(), 1) << dest;
        EXPECT_TRUE(risposte.testi()[0].startsWith(QStringLiteral("Impossibile scrivere il file: ") + nome)) << dest;
        EXPECT_EQ(testkit::leggiFile(vittima), QByteArray("vittima")) << dest;
        EXPECT_FALSE(j.UscitaRiuscita());
    }
}

} // namespace
