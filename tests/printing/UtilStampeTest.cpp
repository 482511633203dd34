/*
 * Checks how a print job gets its fonts: built-in header and body fonts, changes read from an ini
 * file, and stored fonts copied in by number. A test first writes the ini text or adds stored
 * fonts if it needs them, then calls fontStandard(), which runs the header and the body definition
 * on one shared job, and reads the fonts back by name. The ini text must be in place before that
 * call, because the definitions read it. A separate test covers the guard of the active-print
 * flag.
 */
#include "printing/UtilStampe.h"

#include "platform/menu/MenuClientFinto.h"
#include "printing/GuardiaStampaAttiva.h"
#include "shell/Parametri.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class UtilStampeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both paths are declared outside the fixture, so they are pointed at this test's own
        // folder; a test that never calls scrivi() gets the built-in fonts.
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        gsFileIniDBase = cartella.file(QStringLiteral("comune.ini"));
        // The job's code is also the ini section name: keys under [StampaProva] apply to this job.
        job.CodSta = QStringLiteral("StampaProva");
    }
    void scrivi(const QString& file, const QByteArray& testo)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    void fontStandard()
    {
        // The same italic font goes to both definitions, which shows who inherits it: CorpoLab2
        // comes out italic, CorpoCampo does not.
        stampa::DescrittoreFont font;
        font.Font.setItalic(true);
        UtilStampe::DefinisciFontTestata(job, font);
        UtilStampe::DefinisciFontCorpo(job, font);
    }

    testkit::CartellaTemp cartella;
    stampa::MotoreStampa job;
};

TEST_F(UtilStampeTest, DieciFontStandardInOrdine)
{
    // Starts at -1 so that the 0 read at the end must come from the font definitions.
    job.ImpostaOpzione(QStringLiteral("AttendiPdfNoStampa"), 12, std::int16_t(-1));
    fontStandard();
    EXPECT_EQ(job.NomiFont(), (QStringList{QStringLiteral("TestaAzienda"), QStringLiteral("Titolo"), QStringLiteral("TestaData"),
                                          QStringLiteral("TestaTitolo"), QStringLiteral("CorpoLab"), QStringLiteral("CorpoLab2"),
                                          QStringLiteral("CorpoCampo"), QStringLiteral("CorpoLabComp"),
                                          QStringLiteral("CorpoCampoComp"), QStringLiteral("LarghezzaFissa")}));
    struct Caso { const char* nome; const char* faccia; double punti; bool grassetto; bool corsivo; };
    const Caso casi[] = {{"TestaAzienda", "arial", 9, false, true},  {"TestaTitolo", "arial", 12, true, true},
                         {"CorpoLab2", "arial", 10, false, true},    {"CorpoCampo", "arial", 8, false, false},
                         {"CorpoLabComp", "arial", 7, true, false},  {"LarghezzaFissa", "Courier New", 8, false, false}};
    for (const Caso& c : casi) {
        const QFont f = job.Font(QString::fromLatin1(c.nome)).Font;
        EXPECT_EQ(f.family(), QString::fromLatin1(c.faccia)) << c.nome;
        EXPECT_EQ(f.pointSizeF(), c.punti) << c.nome;
        EXPECT_EQ(f.bold(), c.grassetto) << c.nome;
        EXPECT_EQ(f.italic(), c.corsivo) << c.nome;  // the body fonts from CorpoCampo on are fresh
    }
    EXPECT_EQ(job.LeggiOpzione(QStringLiteral("AttendiPdfNoStampa")).toInt(), 0);
}

TEST_F(UtilStampeTest, FontPersonalizzatiDallaSezioneDellaStampa)
{
    // Of the three body entries the last names an unknown font, which must not be created.
    // [StampaProva] has no FontPersTes, so the header pass falls back to [Opzioni Stampa].
    scrivi(gsFileIni, "[StampaProva]\r\nFontPersCor=3\r\nCodiceFontCor1=CorpoCampo\r\nCorpoCampo_Size=10\r\n"
                      "CorpoCampo_Bold=Vero\r\nCodiceFontCor2=Titolo\r\nTitolo_Name=Courier New\r\nTitolo_Bold=no\r\n"
                      "CodiceFontCor3=Inesistente\r\nInesistente_Size=20\r\n"
                      "[Opzioni Stampa]\r\nFontPersTes=1\r\nCodiceFontCor1=TestaData\r\nTestaData_Size=x\r\nTestaData_Bold=S\r\n");
    fontStandard();
    const QFont campo = job.Font(QStringLiteral("CorpoCampo")).Font;
    EXPECT_EQ(campo.pointSizeF(), 10);
    EXPECT_TRUE(campo.bold());
    // The body pass reaches a header font too; "no" clears bold.
    EXPECT_EQ(job.Font(QStringLiteral("Titolo")).Font.family(), QStringLiteral("Courier New"));
    EXPECT_FALSE(job.Font(QStringLiteral("Titolo")).Font.bold());
    // The header count came from "Opzioni Stampa": its keys are read there; a bad size is skipped.
    EXPECT_EQ(job.Font(QStringLiteral("TestaData")).Font.pointSizeF(), 10);
    EXPECT_TRUE(job.Font(QStringLiteral("TestaData")).Font.bold());
    EXPECT_FALSE(job.Font(QStringLiteral("Inesistente")).Esiste);
}

TEST_F(UtilStampeTest, FontMemorizzatoCopiatoPerProgressivo)
{
    // The _Progr value selects a stored font by its padded name: 120 looks for "FFPers-§-0120",
    // added below, and 7 for a "07" that is not there.
    scrivi(gsFileIni, "[StampaProva]\r\nFontPersCor=2\r\nCodiceFontCor1=CorpoLab\r\nCorpoLab_Progr=120\r\nCorpoLab_Size=20\r\n"
                      "CodiceFontCor2=CorpoLab2\r\nCorpoLab2_Progr=7\r\nCorpoLab2_Size=14\r\n");
    QFont memorizzato(QStringLiteral("DejaVu Serif"));
    memorizzato.setPointSizeF(11);
    memorizzato.setItalic(true);
    memorizzato.setUnderline(true);
    job.FontAdd(stampa::DescrittoreFont(memorizzato), QStringLiteral("FFPers-§-0120"));
    fontStandard();
    const QFont lab = job.Font(QStringLiteral("CorpoLab")).Font;
    EXPECT_EQ(lab.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(lab.pointSizeF(), 11);  // its own _Size is ignored
    EXPECT_TRUE(lab.italic() && lab.underline());
    EXPECT_FALSE(lab.bold());
    // No stored font 07: the code's own keys apply.
    EXPECT_EQ(job.Font(QStringLiteral("CorpoLab2")).Font.pointSizeF(), 14);
}

TEST(GuardiaStampaAttiva, AzzeraIlFlagComunqueFiniscaLoScope)
{
    // The throw leaves the block with the flag at 1, so the 0 checked afterwards can come only
    // from the guard's destructor during unwinding.
    try {
        GuardiaStampaAttiva g;
        g.Attiva();
        EXPECT_EQ(StampaAttiva, 1);
        throw std::runtime_error("errore nella stampa");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(StampaAttiva, 0);
}

} // namespace
