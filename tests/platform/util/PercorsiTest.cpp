/*
 * Checks how paths are joined and split, where the temporary folder lies, what counts as an
 * existing file, and how INI values are looked up in one file or in two. The helpers run on the
 * one shared UtilGenerali instance, while the files they look at are made in temporary folders.
 * The INI readers hand back the text through a reference and its length as the result, so the
 * tests check both.
 */
#include "platform/util/UtilGenerali.h"
#include "platform/vb/CartellaPrivata.h"
#include "support/TestKit.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using util::UtilGenerali;

namespace {

UtilGenerali& u()
{
    return UtilGenerali::Globale();
}

} // namespace

TEST(Percorsi, CompletaCartellaENomeFile)
{
    struct Caso {
        const char* base;
        const char* cartella;
        const char* atteso;
    } casi[] = {
        {"/srv/zubarno", "fe", "/srv/zubarno/fe"},
        {"/srv/zubarno/", "fe\\in", "/srv/zubarno/fe/in"},
        {"/srv/zubarno", "", "/srv/zubarno"},
        {"/srv/zubarno", "X:\\fe", "/srv/zubarno/fe"},  // a Windows drive goes under the Linux base
        {"/srv/zubarno", "/home/u/fe", "/home/u/fe"},   // an absolute Linux folder is kept
        {"X:", "fe\\in", "/fe/in"},                      // a Windows drive as base is dropped
        {"", "fe", "fe"},
    };
    // Backslashes become slashes and a drive is dropped. "X:\fe" without its drive reads "/fe",
    // just like an absolute Linux folder, so the drive must be noticed before it is removed: the
    // first goes under the base, the second replaces it.
    for (const Caso& c : casi) {
        EXPECT_EQ(u().CompletaPercorso("", QString::fromUtf8(c.base), QString::fromUtf8(c.cartella)),
                  QString::fromUtf8(c.atteso))
            << c.base << " | " << c.cartella;
    }

    EXPECT_EQ(u().CartellaDi("C:\\dati\\fe\\a.xml"), QStringLiteral("/dati/fe"));
    EXPECT_EQ(u().CartellaDi("/srv/fe/a.xml"), QStringLiteral("/srv/fe"));
    // A bare name has no folder, so the answer is empty; a file in the root keeps "/", which must
    // not be trimmed away to nothing.
    EXPECT_EQ(u().CartellaDi("a.xml"), QString());
    EXPECT_EQ(u().CartellaDi("/a.xml"), QStringLiteral("/"));
    EXPECT_EQ(u().NomeFileDi("C:\\dati\\fe\\a.xml"), QStringLiteral("a.xml"));
    EXPECT_EQ(u().NomeFileDi("a.xml"), QStringLiteral("a.xml"));
    EXPECT_EQ(u().PercorsoFiltro("/opt/stunnel/", "*.*"), QStringLiteral("/opt/stunnel/*.*"));
    // With no folder the filter stands alone: a slash put in front would make it point at the
    // root.
    EXPECT_EQ(u().PercorsoFiltro("", "*.*"), QStringLiteral("*.*"));
    EXPECT_EQ(u().SeparatoreDecimali(), QStringLiteral(","));
    EXPECT_EQ(u().SeparatoreMigliaia(), QStringLiteral("."));
}

TEST(Percorsi, CartellaTempPrivataEFileEsistenti)
{
    // Where another user made <temporary folder>/plimor-<uid> first, the temporary folder is
    // the user's private one all the same: the menu socket's own.
    testkit::CartellaTemp altrui;
    ASSERT_TRUE(QFile::link(altrui.percorso(), altrui.file(QStringLiteral("plimor-%1").arg(::getuid()))));
    testkit::Ambiente ambiente;
    // Set only after the link is in place, so the first call already meets the occupied name.
    ambiente.imposta("TMPDIR", altrui.percorso());
    const QString temp = u().CartellaTemp();
    EXPECT_EQ(temp, vb::CartellaPrivata() + QLatin1Char('/'));
    ASSERT_TRUE(temp.endsWith(QLatin1Char('/')));
    struct stat st {};
    // The final slash is cut off because lstat would follow a link through it; without it a link
    // is seen as a link and fails the folder check.
    ASSERT_EQ(::lstat(QFile::encodeName(temp.chopped(1)).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(u().CartellaTemp(), temp);

    testkit::CartellaTemp cartella;
    const QString file = cartella.file(QStringLiteral("zubarno.ini"));
    EXPECT_EQ(u().EsisteFile(file), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Found is -1, the VB value of True, not 1.
    EXPECT_EQ(u().EsisteFile(file), -1);
    EXPECT_EQ(u().EsisteFile(cartella.percorso()), 0);  // a folder is not a file
    EXPECT_EQ(u().EsisteFile(""), 0);
}

TEST(LetturaIni, UnFileOppurePrincipaleESecondo)
{
    testkit::CartellaTemp cartella;
    const QString principale = cartella.file(QStringLiteral("zubarno.ini"));
    const QString secondo = cartella.file(QStringLiteral("comune.ini"));
    QFile a(principale);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("[Menu]\r\nNomeDB=ditta.db\r\nVuota=\r\n");
    a.close();
    QFile b(secondo);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Section and key are in lower case here, yet are asked for as "Menu" and "DriveDB" below: the
    // lookup ignores case.
    b.write("[menu]\r\nnomedb=comune.db\r\nVuota=piena\r\nDriveDB=/srv/z\r\n");
    b.close();

    QString valore;
    EXPECT_EQ(u().LeggiValoreIni("Menu", "NomeDB", "", valore, principale), 8);
    EXPECT_EQ(valore, QStringLiteral("ditta.db"));
    // An empty value that is present counts as found, so the default "pred" is not used; a missing
    // key gives the default and its length, 4.
    EXPECT_EQ(u().LeggiValoreIni("Menu", "Vuota", "pred", valore, principale), 0);  // present, empty
    EXPECT_EQ(u().LeggiValoreIni("Menu", "Manca", "pred", valore, principale), 4);
    EXPECT_EQ(u().LeggiValoreIni("Menu", "NomeDB", "pred", valore, ""), 4);

    EXPECT_EQ(u().LeggiValoreIniPers("Menu", "NomeDB", "", valore, principale, secondo), 8);
    EXPECT_EQ(valore, QStringLiteral("ditta.db"));  // the main INI wins
    // With two files an empty value in the main one counts as missing, and the second file's
    // "piena" is taken, length 5.
    EXPECT_EQ(u().LeggiValoreIniPers("Menu", "Vuota", "", valore, principale, secondo), 5);
    EXPECT_EQ(valore, QStringLiteral("piena"));
    EXPECT_EQ(u().LeggiValoreIniPers("Menu", "DriveDB", "", valore, principale, secondo), 6);
    // In neither file: the empty default also overwrites what the previous call left in valore.
    EXPECT_EQ(u().LeggiValoreIniPers("Menu", "Connect", "", valore, principale, secondo), 0);
    EXPECT_EQ(valore, QString());
    EXPECT_EQ(u().LeggiValoreIniPers("Menu", "Connect", "def", valore, principale, ""), 3);
}
