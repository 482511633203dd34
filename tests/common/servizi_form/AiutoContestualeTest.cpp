/*
 * Checks how a configured help path becomes a help folder, and how a folder, a command and an id
 * become the page to open. The tests build their help on disk with scrivi, in a temporary
 * directory: "guida.chm" is a directory of HTML pages with a contesti.txt that maps ids to pages.
 * FileHelpChm reads its input from the global start-up state, while PaginaAiuto takes everything
 * as arguments. The last test goes through HelpContesto and reads the message it shows.
 */
#include "common/AiutoContestuale.h"
#include "shell/StatoAvvio.h"
#include "platform/forms/runtime/Costanti.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using AiutoContestuale::FileHelpChm;
using AiutoContestuale::PaginaAiuto;

namespace {

void scrivi(const QString& percorso, const QByteArray& contenuto)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

class AiutoContestualeTest : public ::testing::Test {
protected:
    // The start-up state is global to the process, so a gsFileHelp left by one test would reach
    // the next without this reset.
    void SetUp() override { StatoAvvio::Programma() = StatoAvvio(); }
    void TearDown() override { StatoAvvio::Programma() = StatoAvvio(); }

    testkit::CartellaTemp cartella;
};

TEST_F(AiutoContestualeTest, HelpFileNameTakesTheChmBesideIt)
{
    // Here guida.chm exists as a directory and guida.hlp does not exist at all, so the change of
    // suffix cannot depend on the .hlp being there.
    QDir().mkpath(cartella.file(QStringLiteral("guida.chm")));
    scrivi(cartella.file(QStringLiteral("solo.hlp")), "x");
    struct Caso {
        QString impostato;
        QString atteso;
    };
    // The suffix counts in either case: guida.HLP gives guida.chm. A path that already ends in
    // .CHM comes back unchanged though nothing exists there, and "abc", with neither suffix, gives
    // an empty string.
    const Caso casi[] = {
        {{}, {}},
        {cartella.file(QStringLiteral("guida.hlp")), cartella.file(QStringLiteral("guida.chm"))},
        {cartella.file(QStringLiteral("guida.HLP")), cartella.file(QStringLiteral("guida.chm"))},
        {cartella.file(QStringLiteral("solo.hlp")), {}},                                 // no .chm beside it
        {cartella.file(QStringLiteral("manca.CHM")), cartella.file(QStringLiteral("manca.CHM"))},  // used as it is
        {QStringLiteral("abc"), {}},
    };
    for (const Caso& c : casi) {
        StatoAvvio::Programma().gsFileHelp = c.impostato;
        EXPECT_EQ(FileHelpChm(), c.atteso) << c.impostato.toStdString();
    }
}

TEST_F(AiutoContestualeTest, PagesOfTheHelpFolder)
{
    const QString guida = cartella.file(QStringLiteral("guida.chm"));
    scrivi(guida + QStringLiteral("/index.html"), "<html/>");
    scrivi(guida + QStringLiteral("/indice.html"), "<html/>");
    scrivi(guida + QStringLiteral("/pagine/carica.html"), "<html/>");
    scrivi(guida + QStringLiteral("/script.sh"), "echo");
    scrivi(cartella.file(QStringLiteral("fuori.html")), "<html/>");
    // The ids cover spaces around "=" (31510) and none (31511, 31512). The targets of 31511 and
    // 31512 exist on disk, so their fallback to the contents shows a refusal and not a missing
    // file.
    scrivi(guida + QStringLiteral("/contesti.txt"),
           "# id=pagina\n31510 = pagine/carica.html\n31511=../fuori.html\n31512=script.sh\n; fine\n");

    const auto pagina = [](const QUrl& u) { return QFileInfo(u.toLocalFile()).fileName(); };
    using namespace AiutoContestuale;
    EXPECT_EQ(pagina(PaginaAiuto(guida, HH_DISPLAY_TOC, 0)), QStringLiteral("index.html"));
    // A page after "::" is taken from the path itself, with no id; below, the window name after
    // ">" must be dropped before the folder is looked up.
    EXPECT_EQ(pagina(PaginaAiuto(guida + QStringLiteral("::/pagine/carica.html"), HH_DISPLAY_TOC, 0)),
              QStringLiteral("carica.html"));
    EXPECT_EQ(pagina(PaginaAiuto(guida + QStringLiteral(">principale"), HH_HELP_CONTEXT, 31510)),
              QStringLiteral("carica.html"));
    EXPECT_EQ(pagina(PaginaAiuto(guida, HH_DISPLAY_INDEX, 0)), QStringLiteral("indice.html"));
    // An id without a page, and pages outside the folder or not HTML, give the contents.
    for (long id : {31599L, 31511L, 31512L, 0L})
        EXPECT_EQ(pagina(PaginaAiuto(guida, HH_HELP_CONTEXT, id)), QStringLiteral("index.html")) << id;
    EXPECT_EQ(pagina(PaginaAiuto(guida + QStringLiteral("::/../fuori.html"), HH_DISPLAY_TOC, 0)),
              QStringLiteral("index.html"));

    // No help folder: nothing to open, a plain file (whatever it holds) no more than a missing one.
    EXPECT_TRUE(PaginaAiuto(cartella.file(QStringLiteral("manca.chm")), HH_HELP_CONTEXT, 31510).isEmpty());
    EXPECT_TRUE(PaginaAiuto({}, HH_DISPLAY_TOC, 0).isEmpty());
    scrivi(cartella.file(QStringLiteral("archivio.chm")), "ITSF");
    EXPECT_TRUE(PaginaAiuto(cartella.file(QStringLiteral("archivio.chm")), HH_HELP_CONTEXT, 31510).isEmpty());
}

// The desktop viewer hands a file that is no help folder to no one: one "not found" message
// for the two calls of F1.
TEST_F(AiutoContestualeTest, FileCheNonECartellaDellaGuidaRifiutato)
{
    const QString file = cartella.file(QStringLiteral("archivio.chm"));
    scrivi(file, "#!/bin/sh");
    AiutoContestuale::ImpostaVisore(nullptr);
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    // The message box's answer is queued before this call. Afterwards exactly one text must be
    // recorded and no answer left over, so a second message or none at all fails the test.
    AiutoContestuale::HelpContesto(nullptr, file, 31510);
    testkit::eseguiEventi();
    EXPECT_EQ(risposte.testi(), QStringList{AiutoContestuale::TestoGuidaNonTrovata(file)});
    EXPECT_EQ(risposte.inAttesa(), 0);
}

} // namespace
