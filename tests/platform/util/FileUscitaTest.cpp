#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/FileUscita.h"
#include "support/AltroProcesso.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

using util::FileUscita;

// A file system without the no-replace rename: what link() answers on FAT and SMB shares
// (EPERM), what renameat2 answers where the flag is unknown (EINVAL).
int senzaRinominaEsclusivaEperm(const char*, const char*) { return EPERM; }
int senzaRinominaEsclusivaEinval(const char*, const char*) { return EINVAL; }

struct FileSystem {
    const char* nome;
    FileUscita::RinominaEsclusiva rinomina;
};

class FileUscitaTest : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override { FileUscita::ImpostaRinominaEsclusiva(GetParam().rinomina); }
    void TearDown() override { FileUscita::ImpostaRinominaEsclusiva(nullptr); }
};

// What stands at the name decides, for each policy; a link is never followed, nothing the run
// did not write is replaced unless the policy says so, no temporary file is left.
TEST_P(FileUscitaTest, CioCheStaAlNomeDecide)
{
    enum class Prima { Niente, File, Collegamento, Cartella };
    using P = FileUscita::Politica;
    struct Caso {
        Prima prima;
        P politica;
        bool scritto;
        const char* nome;  // where the new data ends
    };
    const Caso casi[] = {
        {Prima::Niente, P::SostituisciFile, true, "x.pdf"},  {Prima::File, P::SostituisciFile, true, "x.pdf"},
        {Prima::Collegamento, P::SostituisciFile, false, ""}, {Prima::Cartella, P::SostituisciFile, false, ""},
        {Prima::Collegamento, P::Sostituisci, true, "x.pdf"}, {Prima::Cartella, P::Sostituisci, false, ""},
        {Prima::Niente, P::Numera, true, "x.pdf"},           {Prima::File, P::Numera, true, "x_1.pdf"},
        {Prima::Collegamento, P::Numera, true, "x_1.pdf"},   {Prima::Cartella, P::Numera, true, "x_1.pdf"},
    };
    for (const Caso& c : casi) {
        const std::string caso = std::to_string(int(c.prima)) + "/" + std::to_string(int(c.politica));
        SCOPED_TRACE(caso);
        testkit::CartellaTemp cartella;
        QDir().mkpath(cartella.file(QStringLiteral("dentro")));
        const QString nome = cartella.file(QStringLiteral("dentro/x.pdf"));
        const QString vittima = cartella.file(QStringLiteral("vittima"));
        ASSERT_TRUE(testkit::scriviFile(vittima, "vittima"));
        if (c.prima == Prima::File)
            ASSERT_TRUE(testkit::scriviFile(nome, "vecchio"));
        else if (c.prima == Prima::Collegamento)
            ASSERT_TRUE(QFile::link(QStringLiteral("../vittima"), nome));
        else if (c.prima == Prima::Cartella)
            QDir().mkpath(nome);
        FileUscita f(nome, c.politica);
        ASSERT_TRUE(f.Apri()) << f.Errore().toStdString();
        f.Dispositivo().write("nuovo");
        EXPECT_EQ(f.Concludi(), c.scritto) << f.Errore().toStdString();
        EXPECT_EQ(testkit::leggiFile(vittima), QByteArray("vittima"));
        if (c.scritto) {
            EXPECT_EQ(testkit::leggiFile(cartella.file(QStringLiteral("dentro/") + QString::fromLatin1(c.nome))), QByteArray("nuovo"));
        }
        if (c.prima == Prima::Collegamento && c.politica != P::Sostituisci) {
            EXPECT_TRUE(QFileInfo(nome).isSymLink());
        }
        if (c.prima == Prima::File && c.politica == P::Numera) {
            EXPECT_EQ(testkit::leggiFile(nome), QByteArray("vecchio"));
        }
        for (const QString& f : QDir(cartella.file(QStringLiteral("dentro"))).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << f.toStdString();
    }
}

// Numbered on past every taken name; a file the caller accepts (the same document) is replaced.
TEST_P(FileUscitaTest, NumeraOltreINomiPresiOSostituisceCioCheIlChiamanteAccetta)
{
    testkit::CartellaTemp cartella;
    const QString nome = cartella.file(QStringLiteral("x.xml.p7m"));
    ASSERT_TRUE(testkit::scriviFile(nome, "primo"));
    ASSERT_TRUE(testkit::scriviFile(cartella.file(QStringLiteral("x_1.xml.p7m")), "secondo"));
    for (const char* atteso : {"x_2.xml.p7m", "x_3.xml.p7m"}) {
        FileUscita f(nome, FileUscita::Politica::Numera);
        ASSERT_TRUE(f.Apri());
        f.Dispositivo().write("nuovo");
        ASSERT_TRUE(f.Concludi()) << f.Errore().toStdString();
        EXPECT_EQ(QFileInfo(f.Percorso()).fileName(), QString::fromLatin1(atteso));
    }
    FileUscita f(nome, FileUscita::Politica::Numera, [](const QString& p) { return p.endsWith(QLatin1String("x_1.xml.p7m")); });
    ASSERT_TRUE(f.Apri());
    f.Dispositivo().write("stesso");
    ASSERT_TRUE(f.Concludi());
    EXPECT_EQ(QFileInfo(f.Percorso()).fileName(), QStringLiteral("x_1.xml.p7m"));
    EXPECT_EQ(testkit::leggiFile(cartella.file(QStringLiteral("x_1.xml.p7m"))), QByteArray("stesso"));
    EXPECT_EQ(testkit::leggiFile(nome), QByteArray("primo"));
}

// A file the caller finds equal is taken as it is, asked before any replacement: the same inode,
// mode and time, its bytes its own, and no temporary file left.
TEST_P(FileUscitaTest, UnFileUgualePresoComE)
{
    testkit::CartellaTemp cartella;
    const QString nome = cartella.file(QStringLiteral("x.pdf"));
    const QString uguale = cartella.file(QStringLiteral("x_1.pdf"));
    ASSERT_TRUE(testkit::scriviFile(nome, "altro"));
    ASSERT_TRUE(testkit::scriviFile(uguale, "stesso"));
    ASSERT_EQ(::chmod(QFile::encodeName(uguale).constData(), 0640), 0);
    struct stat prima {};
    ASSERT_EQ(::stat(QFile::encodeName(uguale).constData(), &prima), 0);
    FileUscita f(nome, FileUscita::Politica::Numera, [&](const QString& p) { return p == uguale; });
    f.TieniUguale([&](const QString& p) { return p == uguale; });
    ASSERT_TRUE(f.Apri());
    f.Dispositivo().write("stesso");
    ASSERT_TRUE(f.Concludi()) << f.Errore().toStdString();
    EXPECT_EQ(f.Percorso(), uguale);
    struct stat dopo {};
    ASSERT_EQ(::stat(QFile::encodeName(uguale).constData(), &dopo), 0);
    EXPECT_EQ(dopo.st_ino, prima.st_ino);
    EXPECT_EQ(dopo.st_mode, prima.st_mode);
    EXPECT_EQ(dopo.st_mtim.tv_sec, prima.st_mtim.tv_sec);
    EXPECT_EQ(dopo.st_mtim.tv_nsec, prima.st_mtim.tv_nsec);
    EXPECT_EQ(testkit::leggiFile(nome), QByteArray("altro"));
    EXPECT_EQ(QFileInfo(nome).dir().entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("x.pdf"), QStringLiteral("x_1.pdf")}));
}

// The print numbers from 2, as its automatic PDF names do: a taken x.pdf gives x_2.pdf, then x_3.pdf.
TEST_P(FileUscitaTest, LaStampaNumeraDaDue)
{
    testkit::CartellaTemp cartella;
    const QString nome = cartella.file(QStringLiteral("x.pdf"));
    ASSERT_TRUE(testkit::scriviFile(nome, "primo"));
    for (const char* atteso : {"x_2.pdf", "x_3.pdf"}) {
        FileUscita f(nome, FileUscita::Politica::Numera, FileUscita::Sostituibile{}, 2);
        ASSERT_TRUE(f.Apri());
        f.Dispositivo().write("nuovo");
        ASSERT_TRUE(f.Concludi()) << f.Errore().toStdString();
        EXPECT_EQ(QFileInfo(f.Percorso()).fileName(), QString::fromLatin1(atteso));
    }
    EXPECT_FALSE(QFileInfo::exists(cartella.file(QStringLiteral("x_1.pdf"))));
    EXPECT_EQ(testkit::leggiFile(nome), QByteArray("primo"));
}

INSTANTIATE_TEST_SUITE_P(FileSystem, FileUscitaTest,
                         ::testing::Values(FileSystem{"locale", nullptr}, FileSystem{"senzaRinominaEperm", senzaRinominaEsclusivaEperm},
                                           FileSystem{"senzaRinominaEinval", senzaRinominaEsclusivaEinval}),
                         [](const ::testing::TestParamInfo<FileSystem>& i) { return std::string(i.param.nome); });

// The reason of a failed open is the open's own, not that of a later look at the name (which
// finds nothing there: ENOENT). The tests run as root, so permissions cannot refuse: the kernel's
// sysfs, where not even root creates a file (EACCES), and a folder that is a file (ENOTDIR) do.
TEST(FileUscita, IlMotivoEQuelloDellApertura)
{
    testkit::CartellaTemp cartella;
    ASSERT_TRUE(testkit::scriviFile(cartella.file(QStringLiteral("file")), "x"));
    ASSERT_TRUE(QFileInfo(QStringLiteral("/sys/kernel")).isDir()) << "sysfs non montato in /sys";
    const struct {
        QString percorso;
        int motivo;
    } casi[] = {{QStringLiteral("/sys/x.pdf"), EACCES}, {cartella.file(QStringLiteral("file/x.pdf")), ENOTDIR}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.percorso.toStdString());
        FileUscita f(c.percorso, FileUscita::Politica::Numera);
        EXPECT_FALSE(f.Apri());
        EXPECT_EQ(f.Motivo(), c.motivo) << std::strerror(f.Motivo());
        EXPECT_EQ(f.Errore(), QStringLiteral("Impossibile creare il file: ") + c.percorso);
    }
}

// Nothing is written at the name of an open database's files, under any policy: written over, the
// database would be gone for every other program; a new file at the name of its log would be taken
// for one. The refusal comes before any file is made, and the database goes on as it was.
TEST(FileUscita, IFileDelDatabaseApertoRestanoAlDatabase)
{
    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(QStringLiteral("azienda.db"));
    ASSERT_TRUE(testkit::scriviFile(ditta, {}));
    ASSERT_TRUE(QDir().mkpath(cartella.file(QStringLiteral("sotto"))));
    db::ConnessioneDb connessione;
    const QString id = connessione.ApriDatabase(ditta);
    connessione.EseguiSql(id, QStringLiteral("CREATE TABLE Prova (N INTEGER)"));
    struct stat prima {};
    ASSERT_EQ(::stat(QFile::encodeName(ditta).constData(), &prima), 0);
    for (const QString& nome : {ditta, ditta + QStringLiteral("-wal"), ditta + QStringLiteral("-shm"),
                                ditta + QStringLiteral("-journal"), cartella.file(QStringLiteral("sotto/../azienda.db"))}) {
        for (auto politica : {FileUscita::Politica::Numera, FileUscita::Politica::Sostituisci, FileUscita::Politica::SostituisciFile}) {
            SCOPED_TRACE(nome.toStdString() + " " + std::to_string(int(politica)));
            FileUscita f(nome, politica);
            EXPECT_FALSE(f.Apri());
            EXPECT_EQ(f.Errore(), QStringLiteral("Impossibile scrivere il file: ") + nome + QStringLiteral(" (è un file del database aperto)"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(ditta + QStringLiteral("-journal")));
    EXPECT_TRUE(QDir(cartella.percorso()).entryList({QStringLiteral(".plimor-*")}, QDir::Files | QDir::Hidden).isEmpty());
    struct stat dopo {};
    ASSERT_EQ(::stat(QFile::encodeName(ditta).constData(), &dopo), 0);
    EXPECT_EQ(dopo.st_ino, prima.st_ino) << "the database's file was replaced";
    const testkit::VistaDaAltroProcesso fuori = testkit::vistaDaAltroProcesso(ditta);
    EXPECT_TRUE(fuori.esclusivoNegato && fuori.logRimasto) << fuori.resoconto.toStdString();
    EXPECT_NO_THROW(connessione.EseguiSql(id, QStringLiteral("INSERT INTO Prova VALUES (1)")));
    connessione.ChiudiDatabase(id);

    // Closed, the database is an ordinary file again.
    FileUscita f(ditta, FileUscita::Politica::Sostituisci);
    EXPECT_TRUE(f.Apri()) << f.Errore().toStdString();
}

// A file the file system takes only in part (a full disk; here a file-size limit) is never a
// success: it does not take its name, no temporary file stays, and the reason says why. Whether
// the data came in one write past Qt's own 16 KiB buffer or in many small ones, and also when the
// limit falls on the last byte of a buffer.
TEST(FileUscita, UnaScritturaInParteNonEMaiRiuscita)
{
    constexpr qint64 limite = 40 * 1024;
    struct Caso {
        const char* nome;
        qint64 pezzo;   // bytes per write
        qint64 totale;  // bytes written in all
    };
    const Caso casi[] = {{"una scrittura grande", 100 * 1024, 100 * 1024},
                         {"molte piccole", 1000, 100 * 1024},
                         {"appena oltre il limite", 4096, limite + 1}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::CartellaTemp cartella;
        const QString nome = cartella.file(QStringLiteral("x.pdf"));
        const QString esito = testkit::inProcessoConLimiteFile(limite, [&] {
            FileUscita f(nome, FileUscita::Politica::SostituisciFile);
            if (!f.Apri())
                return QStringLiteral("apertura: ") + f.Errore();
            const QByteArray pezzo(c.pezzo, 'x');
            for (qint64 scritti = 0; scritti < c.totale; scritti += c.pezzo)
                f.Dispositivo().write(pezzo.constData(), std::min(c.pezzo, c.totale - scritti));
            const bool concluso = f.Concludi();
            return QStringLiteral("%1|%2|%3").arg(concluso ? "concluso" : "rifiutato").arg(f.Motivo()).arg(f.Errore());
        });
        EXPECT_EQ(esito.toStdString(), QStringLiteral("rifiutato|%1|Impossibile scrivere il file: %2 (il file supera la dimensione "
                                                      "massima consentita)")
                                           .arg(EFBIG)
                                           .arg(nome)
                                           .toStdString());
        EXPECT_EQ(QDir(cartella.percorso()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString(), "");
    }
    // Under the limit the same writes make the file.
    testkit::CartellaTemp cartella;
    const QString nome = cartella.file(QStringLiteral("x.pdf"));
    const QString esito = testkit::inProcessoConLimiteFile(limite, [&] {
        FileUscita f(nome, FileUscita::Politica::SostituisciFile);
        const QByteArray dati(limite, 'x');
        return f.Apri() && f.Dispositivo().write(dati) == limite && f.Concludi() ? QStringLiteral("concluso") : f.Errore();
    });
    EXPECT_EQ(esito.toStdString(), "concluso");
    EXPECT_EQ(testkit::leggiFile(nome).size(), limite);
}

int tentativiDiNome = 0;
int rinominaContata(const char* da, const char* a)
{
    ++tentativiDiNome;
    return ::renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Thousands of files of one name: a new one passes them with one try at a name, not one per
// name taken, also when written ahead (Prepara) and named later.
TEST(FileUscita, MoltiNomiPresiSuperatiConUnSoloTentativo)
{
    testkit::CartellaTemp cartella;
    const QString nome = cartella.file(QStringLiteral("x.pdf"));
    ASSERT_TRUE(testkit::scriviFile(nome, "0"));
    for (int i = 1; i < 3000; ++i)
        ASSERT_TRUE(testkit::scriviFile(FileUscita::NomeNumerato(nome, i), "vecchio"));

    FileUscita f(nome, FileUscita::Politica::Numera);
    ASSERT_TRUE(f.Apri());
    f.Dispositivo().write("nuovo");
    ASSERT_TRUE(f.Prepara()) << f.Errore().toStdString();
    EXPECT_FALSE(f.Dispositivo().isOpen());
    tentativiDiNome = 0;
    FileUscita::ImpostaRinominaEsclusiva(rinominaContata);
    const bool concluso = f.Concludi();
    FileUscita::ImpostaRinominaEsclusiva(nullptr);
    ASSERT_TRUE(concluso) << f.Errore().toStdString();
    EXPECT_EQ(tentativiDiNome, 1);
    EXPECT_EQ(QFileInfo(f.Percorso()).fileName(), QStringLiteral("x_3000.pdf"));
    EXPECT_EQ(testkit::leggiFile(f.Percorso()), QByteArray("nuovo"));
    EXPECT_EQ(testkit::leggiFile(FileUscita::NomeNumerato(nome, 2999)), QByteArray("vecchio"));
}

TEST(FileUscita, NomeNumeratoPrimaDellEstensione)
{
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a/x.pdf"), 2), QStringLiteral("/a/x_2.pdf"));
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a.b/x"), 3), QStringLiteral("/a.b/x_3"));
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("/a/.x"), 1), QStringLiteral("/a/.x_1"));
    EXPECT_EQ(FileUscita::NomeNumerato(QStringLiteral("x.XML.p7m"), 1), QStringLiteral("x_1.XML.p7m"));
}

} // namespace
