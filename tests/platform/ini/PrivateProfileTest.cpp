/*
 * Exercises reading and writing ini files by comparing both the values returned and the exact
 * bytes left on disk. Most tests write a small file in the fixture's folder, call the static
 * PrivateProfile functions on its path, then read the bytes back with a plain QFile, so that a
 * mistake shared by reader and writer still shows. Beyond lookups they cover encodings, refused
 * writes, a process that ends in the middle of a write, and the user-wide WinIni file with its
 * change signal.
 */
#include "platform/ini/Cp1252.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/ini/ScritturaAtomica.h"
#include "platform/ini/WinIni.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using ini::PrivateProfile;

namespace {

// A file that cannot be opened gives an empty array, so a comparison with expected text fails in
// the test itself.
QByteArray leggiByte(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
// failed open does not stop the calling test. WriteOnly empties an existing file, and the bytes
// are on disk on return because QFile closes when it is destroyed.
void scriviByte(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

class PrivateProfileTest : public ::testing::Test {
protected:
    testkit::CartellaTemp cartella;
    // Built from cartella, so it must stay declared after it: members are initialised in order of
    // declaration. Only the path is made here; a test that needs content writes it first.
    QString file = cartella.file(QStringLiteral("zubarno.ini"));
};

} // namespace

TEST_F(PrivateProfileTest, LetturaConLeRegoleDiWindows)
{
    // The text mixes CRLF and LF endings, a key before the first section, spaces around names and
    // values, a key without "=", and a section repeated in another case.
    scriviByte(file,
               "; commento iniziale\r\n"
               "fuori=nessuna sezione\r\n"
               "[Base]\r\n"
               "  DriveDb = X:  \r\n"
               "DirFe=\"C:\\fe dati\\\"\r\n"
               ";DirPdf=commentata\r\n"
               "Vuota=\r\n"
               "SoloChiave\n"
               "[ Configurazioni ]\n"
               "FormatData=dd/mm/yyyy\n"
               "[base]\n"
               "DriveDb=seconda sezione ignorata\n");

    struct Caso {
        const char* sezione;
        const char* chiave;
        const char* atteso;
        // Tells an empty value from a missing key: Vuota gives "" and true, while Manca gives the
        // default and false.
        bool trovata;
    } casi[] = {
        {"Base", "DriveDb", "X:", true},
        {"BASE", "drivedb", "X:", true},  // names are case-blind, the first section wins
        {"Base", "DirFe", "C:\\fe dati\\", true},  // one pair of quotes dropped
        {"Base", "DirPdf", "pred", false},  // commented out
        {"Base", "Vuota", "", true},  // present but empty: "" and not the default
        {"Base", "SoloChiave", "", true},
        {"Configurazioni", "FormatData", "dd/mm/yyyy", true},
        {"Base", "fuori", "pred", false},
        {"Manca", "DriveDb", "pred", false},
    };
    for (const Caso& c : casi) {
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails the check.
        bool trovata = !c.trovata;
        EXPECT_EQ(PrivateProfile::GetString(QString::fromUtf8(c.sezione), QString::fromUtf8(c.chiave),
                                            QStringLiteral("pred"), file, &trovata),
                  QString::fromUtf8(c.atteso))
            << c.sezione << "/" << c.chiave;
        EXPECT_EQ(trovata, c.trovata) << c.sezione << "/" << c.chiave;
    }
    // Names come in file order and as spelled there. The commented DirPdf is left out, SoloChiave
    // counts without its "=", and the second [base] adds nothing.
    EXPECT_EQ(PrivateProfile::GetKeyNames(QStringLiteral("base"), file),
              (QStringList{"DriveDb", "DirFe", "Vuota", "SoloChiave"}));
    // Unlike a lookup, this list keeps the repeated section, and "[ Configurazioni ]" loses its
    // inner spaces.
    EXPECT_EQ(PrivateProfile::GetSectionNames(file), (QStringList{"Base", "Configurazioni", "base"}));
}

TEST_F(PrivateProfileTest, FileMancanteSiLeggeVuotoESiCreaAllaPrimaScrittura)
{
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "pred", file), QStringLiteral("pred"));
    // Deleting what is not there reports success, even when the file itself is missing.
    EXPECT_TRUE(PrivateProfile::DeleteKey(file, "Base", "DirFe"));
    EXPECT_TRUE(PrivateProfile::DeleteSection(file, "Base"));
    EXPECT_FALSE(QFile::exists(file));  // deleting nothing creates nothing

    ASSERT_TRUE(PrivateProfile::WriteString(file, "Base", "DirFe", "/srv/fe"));
    EXPECT_EQ(leggiByte(file), QByteArray("[Base]\r\nDirFe=/srv/fe\r\n"));
}

TEST_F(PrivateProfileTest, ScritturaConservaLeAltreRighe)
{
    scriviByte(file,
               "; intestazione\n"
               "[Base]\n"
               "DIRFE=vecchia\n"
               "; nota\n"
               "DirPdf=pdf\n"
               "\n"
               "[Config]\n"
               "LisSpostaCurs=S\n");

    ASSERT_TRUE(PrivateProfile::WriteString(file, "base", "DirFe", "nuova"));      // spelling kept
    ASSERT_TRUE(PrivateProfile::WriteString(file, "Base", "DirCarica", "carica"));  // before the blank line
    ASSERT_TRUE(PrivateProfile::WriteString(file, "Opzioni Stampa", "StaVid", "-1"));
    // The whole file is compared to show what a write may touch: comments and order stay, LF
    // endings become CRLF, and a new section goes at the end after a blank line.
    EXPECT_EQ(leggiByte(file), QByteArray("; intestazione\r\n"
                                          "[Base]\r\n"
                                          "DIRFE=nuova\r\n"
                                          "; nota\r\n"
                                          "DirPdf=pdf\r\n"
                                          "DirCarica=carica\r\n"
                                          "\r\n"
                                          "[Config]\r\n"
                                          "LisSpostaCurs=S\r\n"
                                          "\r\n"
                                          "[Opzioni Stampa]\r\n"
                                          "StaVid=-1\r\n"));

    ASSERT_TRUE(PrivateProfile::DeleteKey(file, "BASE", "dirpdf"));
    // The heading goes together with its lines, and a single blank line is left between Base and
    // Opzioni Stampa.
    ASSERT_TRUE(PrivateProfile::DeleteSection(file, "config"));
    EXPECT_EQ(leggiByte(file), QByteArray("; intestazione\r\n"
                                          "[Base]\r\n"
                                          "DIRFE=nuova\r\n"
                                          "; nota\r\n"
                                          "DirCarica=carica\r\n"
                                          "\r\n"
                                          "[Opzioni Stampa]\r\n"
                                          "StaVid=-1\r\n"));
}

TEST_F(PrivateProfileTest, Windows1252AndataERitorno)
{
    ASSERT_TRUE(PrivateProfile::WriteString(file, "Base", "Nota", QStringLiteral("perché 5€")));
    // In Windows-1252 é is the single byte E9 and € the byte 80; no mark is put at the start of
    // the file.
    EXPECT_EQ(leggiByte(file), QByteArray("[Base]\r\nNota=perch\xE9 5\x80\r\n"));
    EXPECT_EQ(PrivateProfile::GetString("Base", "Nota", "", file), QStringLiteral("perché 5€"));

    // Every byte decodes and encodes back unchanged, the undefined ones included.
    QByteArray tutti;
    // An int counter can reach 256 and end the loop, where an 8-bit one would wrap. The zero byte
    // is left out.
    for (int b = 1; b < 256; ++b)
        tutti.append(char(b));
    EXPECT_EQ(ini::ACp1252(ini::DaCp1252(tutti)), tutti);
    // The emoji takes two UTF-16 units but gives one question mark, so two characters become two
    // bytes.
    EXPECT_EQ(ini::ACp1252(QStringLiteral("ł😀")), QByteArray("??"));
}

TEST_F(PrivateProfileTest, FileConBomRestaNellaSuaCodifica)
{
    scriviByte(file, QByteArray("\xEF\xBB\xBF[Base]\nNota=") + QStringLiteral("città ł").toUtf8() + "\n");
    // The mark must be taken off before parsing, or the first line would not be recognised as the
    // [Base] heading.
    EXPECT_EQ(PrivateProfile::GetString("Base", "Nota", "", file), QStringLiteral("città ł"));
    ASSERT_TRUE(PrivateProfile::WriteString(file, "Base", "Altra", QStringLiteral("è")));
    EXPECT_EQ(leggiByte(file),
              QByteArray("\xEF\xBB\xBF[Base]\r\nNota=") + QStringLiteral("città ł").toUtf8() + "\r\nAltra="
                  + QStringLiteral("è").toUtf8() + "\r\n");
}

// A value the code page cannot hold is kept: the Windows-1252 file turns UTF-8 (with its mark,
// which every reader of the suite's files knows) only then, its other lines unchanged.
TEST_F(PrivateProfileTest, ValoreFuoriDalCodePageConservato)
{
    // The starting bytes are Windows-1252: E0 is à, EC is ì and 80 is €. None of these would be
    // valid UTF-8 here, so the later reads depend on the right decoding.
    scriviByte(file, QByteArray("; nota\r\n[StFatPas]\r\nCitt\xE0=Forl\xEC 5\x80\r\n"));
    struct Caso {
        const char* chiave;
        const char* valore;
        bool utf8;  // the file after the write
    };
    // The rows run in this order on the same file, and each builds on the one before. The è of the
    // first fits the code page, the ł of the second forces the change, and the last shows that
    // plain text does not undo it.
    const Caso casi[] = {
        {"Cartella", "luca/Fatture è", false},
        {"FileName", "łukasz/Fatture ő/fissa.txt", true},
        {"PdfNome", "Café ☕ 😀.pdf", true},
        {"Cartella", "luca", true},  // once UTF-8, it stays so
    };
    for (const Caso& c : casi) {
        const QString valore = QString::fromUtf8(c.valore);
        ASSERT_TRUE(PrivateProfile::WriteString(file, "StFatPas", c.chiave, valore)) << c.valore;
        EXPECT_EQ(PrivateProfile::GetString("StFatPas", c.chiave, "?", file), valore) << c.valore;
        EXPECT_EQ(leggiByte(file).startsWith("\xEF\xBB\xBF"), c.utf8) << c.valore;
        // Read after every write, because the change of encoding must convert both the accented
        // key and the value of a line nobody wrote to.
        EXPECT_EQ(PrivateProfile::GetString("StFatPas", QStringLiteral("Città"), "?", file), QStringLiteral("Forlì 5€"));
    }
    EXPECT_TRUE(leggiByte(file).startsWith(QByteArray("\xEF\xBB\xBF; nota\r\n[StFatPas]\r\n")
                                           + QStringLiteral("Città=Forlì 5€\r\n").toUtf8()));
}

TEST_F(PrivateProfileTest, TestiCheCambierebberoAltreChiaviSonoRifiutati)
{
    scriviByte(file, "[Base]\r\nDirFe=fe\r\n");
    const QByteArray prima = leggiByte(file);
    // Written as it stands, this value would end its line and add a [Menu] section with a key of
    // its own. The calls below refuse a bracket in the section, "=" in the key, and an empty key
    // or section.
    EXPECT_FALSE(PrivateProfile::WriteString(file, "Base", "DirFe", "x\r\n[Menu]\r\nNomeDB=altro"));
    EXPECT_FALSE(PrivateProfile::WriteString(file, "Base]", "DirFe", "x"));
    EXPECT_FALSE(PrivateProfile::WriteString(file, "Base", "Dir=Fe", "x"));
    EXPECT_FALSE(PrivateProfile::WriteString(file, "Base", "", "x"));
    EXPECT_FALSE(PrivateProfile::WriteString(file, "", "DirFe", "x"));
    // Five refusals later the bytes are the same, so a refused write leaves nothing behind.
    EXPECT_EQ(leggiByte(file), prima);
}

TEST_F(PrivateProfileTest, NumeroInteroComeGetPrivateProfileInt)
{
    scriviByte(file, "[Parametri Generali]\nNumIni=3\nNeg=-12\nMisto=12abc\nTesto=abc\nVuoto=\n");
    const QString s = QStringLiteral("Parametri Generali");
    EXPECT_EQ(PrivateProfile::GetInt(s, "NumIni", 0, file), 3);
    EXPECT_EQ(PrivateProfile::GetInt(s, "Neg", 0, file), -12);
    // Digits are read up to the first other character, so 12abc gives 12.
    EXPECT_EQ(PrivateProfile::GetInt(s, "Misto", 0, file), 12);
    // The default stands in only for a missing key. A key that is present without a leading number
    // gives 0, even when its value is empty.
    EXPECT_EQ(PrivateProfile::GetInt(s, "Testo", 7, file), 0);
    EXPECT_EQ(PrivateProfile::GetInt(s, "Vuoto", 7, file), 0);
    EXPECT_EQ(PrivateProfile::GetInt(s, "Manca", 7, file), 7);
}

TEST_F(PrivateProfileTest, UnCrolloPrimaDellaRinominaLasciaIlVecchioFile)
{
    scriviByte(file, "[Base]\r\nDirFe=vecchia\r\n");
    const QByteArray prima = leggiByte(file);

    // The write runs in a child process so that it can end abruptly while the test lives on to
    // look at the file.
    const pid_t figlio = fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        // The process dies between writing the temporary file and renaming it.
        ini::ScriviFileAtomico(file, QByteArray("[Base]\r\nDirFe=nuo"), [] { _exit(0); });
        // Reached only if the hook did not end the process; the status 1 then fails the check in
        // the parent. With _exit the child runs no destructors, so it cannot clean up the folder
        // the parent still uses.
        _exit(1);
    }
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(WIFEXITED(stato));
    ASSERT_EQ(WEXITSTATUS(stato), 0);  // it did stop at the hook

    // The cut text ending in "nuo" never took the place of the file, which still has its old
    // bytes.
    EXPECT_EQ(leggiByte(file), prima);
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "", file), QStringLiteral("vecchia"));
    // The next write goes through normally.
    ASSERT_TRUE(PrivateProfile::WriteString(file, "Base", "DirFe", "nuova"));
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "", file), QStringLiteral("nuova"));
}

TEST_F(PrivateProfileTest, WinIniDellUtente)
{
    // The path is set for the whole process, not for one object, which is why the test clears it
    // at the end.
    ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("conf/win.ini")));
    QStringList avvisi;
    // The lambda holds a reference to the local avvisi while the sender is shared, so the
    // connection has to be cut before the test returns.
    const auto connessione = QObject::connect(&ini::WinIni::Istanza(), &ini::WinIni::ImpostazioniCambiate,
                                              [&](const QString& sezione) { avvisi << sezione; });

    // Nothing has been written yet, so the default comes back.
    EXPECT_EQ(ini::WinIni::GetProfileString("windows", "device", ",,,"), QStringLiteral(",,,"));
    ASSERT_TRUE(ini::WinIni::WriteProfileString("PrinterPorts", "Ufficio", "winspool,lp0,15,45"));
    ASSERT_TRUE(ini::WinIni::WriteProfileString("PrinterPorts", "Magazzino", "winspool,lp1"));
    ASSERT_TRUE(ini::WinIni::WriteProfileString("windows", "Device", "Ufficio,winspool,lp0"));
    ini::WinIni::BroadcastSettingChange("windows");

    EXPECT_EQ(ini::WinIni::GetProfileString("Windows", "device", ",,,"), QStringLiteral("Ufficio,winspool,lp0"));
    EXPECT_EQ(ini::WinIni::GetProfileKeys("PrinterPorts"), (QStringList{"Ufficio", "Magazzino"}));
    // Three writes raised no signal; the one entry comes from the explicit broadcast.
    EXPECT_EQ(avvisi, QStringList{"windows"});

    QObject::disconnect(connessione);
    ini::WinIni::ImpostaFile({});
}
