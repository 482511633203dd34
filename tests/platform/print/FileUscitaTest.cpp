/*
 * Checks how output files take their place on disk, first through ScriviFileUscita and
 * NomeNumerato alone, then through whole print jobs. The rule common to them is that a link at the
 * chosen name is not written through. The job tests also check that a stopped job leaves nothing
 * behind and that a refusal reaches the user as a message when the job ends.
 */
#include "StampaProva.h"

#include "platform/forms/Costanti.h"
#include "platform/print/FileUscita.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using stampa::FileUscita;

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file is not
// mistaken for an empty one.
QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// The data reaches the disk when f goes out of scope and closes, before the caller goes on. A
// failed ASSERT leaves only this helper, not the test.
void scriviFile(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

// What stands at the name decides: nothing, a file, a link, a folder; each policy either way.
TEST(FileUscita, CioCheStaAlNomeDecide)
{
    enum class Prima { Niente, File, Collegamento, Cartella };
    struct Caso {
        Prima prima;
        FileUscita::Politica politica;
        bool scritto;
        const char* nome;  // where the new data ends
    };
    // Sostituisci replaces a plain file but refuses a link or a folder. Numera leaves what it
    // finds and moves on to x_2.pdf, so a link does not stop it.
    const Caso casi[] = {
        {Prima::Niente, FileUscita::Politica::Sostituisci, true, "x.pdf"},
        {Prima::File, FileUscita::Politica::Sostituisci, true, "x.pdf"},
        {Prima::Collegamento, FileUscita::Politica::Sostituisci, false, ""},
        {Prima::Cartella, FileUscita::Politica::Sostituisci, false, ""},
        {Prima::Niente, FileUscita::Politica::Numera, true, "x.pdf"},
        {Prima::File, FileUscita::Politica::Numera, true, "x_2.pdf"},
        {Prima::Collegamento, FileUscita::Politica::Numera, true, "x_2.pdf"},
    };
    for (const Caso& c : casi) {
        // A new folder for each case, or an x_2.pdf from one would change the number chosen in the
        // next.
        testkit::CartellaTemp cartella;
        QDir().mkpath(cartella.file(QStringLiteral("dentro")));
        const QString nome = cartella.file(QStringLiteral("dentro/x.pdf"));
        // Stands outside dentro, so the link reaches it as ../vittima and the listing of dentro
        // does not include it.
        const QString vittima = cartella.file(QStringLiteral("vittima"));
        scriviFile(vittima, "vittima");
        if (c.prima == Prima::File)
            scriviFile(nome, "vecchio");
        else if (c.prima == Prima::Collegamento)
            ASSERT_TRUE(QFile::link(QStringLiteral("../vittima"), nome));
        else if (c.prima == Prima::Cartella)
            QDir().mkpath(nome);
        const QString errore = stampa::ScriviFileUscita(nome, "nuovo", c.politica);
        // Names the failing case by its two enum values; a leading 1, for example, means a file
        // was already there.
        const std::string caso = std::to_string(int(c.prima)) + "/" + std::to_string(int(c.politica));
        EXPECT_EQ(errore.isEmpty(), c.scritto) << caso << " " << errore.toStdString();
        EXPECT_EQ(leggi(vittima), QByteArray("vittima")) << caso;
        if (c.scritto) {
            EXPECT_EQ(leggi(cartella.file(QStringLiteral("dentro/") + QString::fromLatin1(c.nome))), QByteArray("nuovo")) << caso;
        }
        // The link itself must also survive: being replaced by a regular file would spare the
        // target and still be wrong.
        if (c.prima == Prima::Collegamento) {
            EXPECT_TRUE(QFileInfo(nome).isSymLink()) << caso;
        }
        if (c.prima == Prima::File && c.politica == FileUscita::Politica::Numera) {
            EXPECT_EQ(leggi(nome), QByteArray("vecchio"));
        }
        // No temporary file is left behind, whatever happened.
        for (const QString& f : QDir(cartella.file(QStringLiteral("dentro"))).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << caso << " " << f.toStdString();
    }
}

TEST(FileUscita, NomeNumeratoPrimaDellEstensione)
{
    // The number goes before the last dot of the file name. A dot in the folder, as in /a.b/x,
    // does not count, nor does one that begins the name, as in .x.
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a/x.pdf"), 2), QStringLiteral("/a/x_2.pdf"));
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a.b/x"), 3), QStringLiteral("/a.b/x_3"));
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a/.x"), 2), QStringLiteral("/a/.x_2"));
}

class UscitaDelLavoro : public StampaProva {};

// A job stopped right after its document opened leaves no file at all.
TEST_F(UscitaDelLavoro, PdfFermatoSubitoNonLasciaFile)
{
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("fermato")));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    // Asks for the stop directly, with the document open and nothing printed yet.
    job.RichiestaStop = 1;
    // -1 is VB's True.
    EXPECT_EQ(job.VerificaInterruzione(), -1);
    // The job is still closed in the usual way after a stop; the checks on its outcome and on the
    // folder come after this.
    job.FineStampa();
    EXPECT_FALSE(job.UscitaRiuscita());
    ASSERT_EQ(job.Esiti().size(), 1);
    // A stopped output is recorded as discarded, so there is one outcome even though there is no
    // file.
    EXPECT_EQ(job.Esiti()[0].stato, stampa::EsitoUscita::Stato::Scartata);
    // Hidden files are listed too, so a leftover working file would show up.
    EXPECT_EQ(QDir(cartella.percorso()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The text and fixed-length files: a link at the chosen name is refused, the file it points to kept.
TEST_F(UscitaDelLavoro, FileDiTestoMaiAttraversoUnCollegamento)
{
    for (std::int16_t dest : {2, 3}) {
        const QString nome = cartella.file(QStringLiteral("uscita%1.txt").arg(dest));
        const QString vittima = cartella.file(QStringLiteral("vittima%1").arg(dest));
        scriviFile(vittima, "vittima");
        ASSERT_TRUE(QFile::link(vittima, nome));
        opzioni.oiStaVid = dest;
        // Both name fields get the same path, so either destination finds the link.
        opzioni.FileName = opzioni.FisFileName = nome;
        opzioni.FisColonne = 80;
        opzioni.FisRighe = 66;
        stampa::MotoreStampa j;
        j.ogOpzSta = &opzioni;
        j.AggiungiFont(stampa::DescrittoreFont(QFont(QStringLiteral("Arial"), 10)), QStringLiteral("Corpo"));
        std::int16_t r = 0;
        j.ApriStampa(0, r);
        // Opening succeeds even with the link in place; the refusal shows up only at FineStampa.
        ASSERT_EQ(r, 0);
        j.IniziaDocumento();
        j.XFineCampo = 150;
        j.StampaTesto(0, QStringLiteral("Testo"));
        // Created just before FineStampa, so the single message counted below comes from there.
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        j.FineStampa();
        ASSERT_EQ(risposte.testi().size(), 1) << dest;
        EXPECT_TRUE(risposte.testi()[0].startsWith(QStringLiteral("Impossibile scrivere il file: ") + nome)) << dest;
        EXPECT_EQ(leggi(vittima), QByteArray("vittima")) << dest;
        EXPECT_FALSE(j.UscitaRiuscita());
    }
}

} // namespace
