#include "StampaProva.h"

#include "platform/forms/runtime/Costanti.h"
#include "support/AltroProcesso.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iostream>

namespace {

class UscitaDelLavoro : public StampaProva {};

// A PDF the disk takes only in part never takes its name, and the print says why: on a full
// disk (a small file system of the test's own) and past a file-size limit, which cuts the write
// short the same way. Its font object alone is well past Qt's 16 KiB write buffer (hundreds of
// glyphs).
TEST_F(UscitaDelLavoro, PdfTroncatoDalDiscoNonPrendeIlNome)
{
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("glifi")));
    QString glifi;
    for (char32_t c = 0x21; c < 0x530; ++c)
        if (QChar::isPrint(c))
            glifi += QString::fromUcs4(&c, 1);
    // The outcome, the messages, and the files left in the folder (seen by the child, whose
    // small file system goes with it).
    auto stampa = [&](bool messaggio) {
        testkit::RisposteModali risposte;
        if (messaggio)
            risposte.msgBox(forms::vbOK);
        if (apri() != 0)
            return QStringLiteral("stampa non aperta");
        job.IniziaDocumento();
        for (qsizetype i = 0; i < glifi.size(); i += 60)
            scrivi(10 + double(i) / 10, glifi.mid(i, 60));
        job.FineStampa();
        return QStringLiteral("%1|%2|%3").arg(job.UscitaRiuscita() ? "riuscita" : "non riuscita", risposte.testi().join(QLatin1Char('|')),
                                              QDir(cartella.percorso()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')));
    };
    const QString pdf = cartella.file(QStringLiteral("glifi.pdf"));
    const QString discoPieno = testkit::inProcessoSuDiscoPieno(cartella.percorso(), 40 * 1024, [&] { return stampa(true); });
    if (discoPieno.startsWith(QLatin1String(testkit::DiscoPienoNonDisponibile)) && qEnvironmentVariable("CI") != QLatin1String("true"))
        std::cerr << discoPieno.toStdString() << " (solo il limite di dimensione provato)" << std::endl;
    else
        EXPECT_EQ(discoPieno.toStdString(),
                  (QStringLiteral("non riuscita|Impossibile scrivere il file: ") + pdf + QStringLiteral(" (spazio su disco esaurito)|")).toStdString());
    EXPECT_EQ(testkit::inProcessoConLimiteFile(40 * 1024, [&] { return stampa(true); }).toStdString(),
              (QStringLiteral("non riuscita|Impossibile scrivere il file: ") + pdf +
               QStringLiteral(" (il file supera la dimensione massima consentita)|"))
                  .toStdString());

    // Without either the same print is a file well over the limit, whole.
    EXPECT_EQ(stampa(false).toStdString(), "riuscita||glifi.pdf");
    const QByteArray scritto = testkit::leggiFile(pdf);
    EXPECT_GT(scritto.size(), 60 * 1024);
    EXPECT_TRUE(scritto.trimmed().endsWith("%%EOF"));
}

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
