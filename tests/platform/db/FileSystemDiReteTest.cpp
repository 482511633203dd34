// A company file only where its locks hold: on a network file system, a kernel file system not
// known as a local disk, or a FUSE mount that cannot be told local, it is neither opened nor made,
// and the refusal says what was found and points to the server database; on a local disk it opens
// as before. The file system's type is given through the layer's one reader of it.
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/sqlite/FileSystemDiRete.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "support/FileSystemFinto.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <linux/magic.h>

namespace {

using db::interno::CosaOrigine;
using db::interno::TipoFileSystem;
using testkit::FileSystemFinto;
using testkit::s;

constexpr qint64 Ext4 = 0xEF53;
constexpr qint64 PrlFs = 0x7C7C6673;  // Parallels' shared folders

class FileSystemDiRete : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
        contenuto = testkit::leggiFile(ditta);
    }

    // The files beside the company file that SQLite makes when it opens it.
    QStringList fileAccanto() const
    {
        return QDir(cartella.percorso()).entryList({QFileInfo(ditta).fileName() + u'*'}, QDir::Files | QDir::Hidden);
    }

    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(s("ditta.db"));
    QByteArray contenuto;
};

struct Caso {
    const char* cosa;
    std::optional<TipoFileSystem> tipo;
    const char* trovato;  // what the refusal says was found, after "si trova"; nullptr: it opens
};

TEST_F(FileSystemDiRete, SuUnDiscoDiReteLArchivioNonSiApreENonSiTocca)
{
    const char* ignoto = " su un file system FUSE di cui non si può sapere se è locale, perché è di un tipo che il "
                         "programma non conosce. Se non lo è, ";
    const Caso casi[] = {
        {"NFS", TipoFileSystem{NFS_SUPER_MAGIC, {}}, " su un disco di rete (NFS). Lì "},
        {"smbfs", TipoFileSystem{SMB_SUPER_MAGIC, {}}, " su un disco di rete (SMB/CIFS). Lì "},
        {"cifs", TipoFileSystem{CIFS_SUPER_MAGIC, {}}, " su un disco di rete (SMB/CIFS). Lì "},
        {"smb3", TipoFileSystem{SMB2_SUPER_MAGIC, {}}, " su un disco di rete (SMB/CIFS). Lì "},
        {"ncp", TipoFileSystem{NCP_SUPER_MAGIC, {}}, " su un disco di rete (NCP). Lì "},
        {"coda", TipoFileSystem{CODA_SUPER_MAGIC, {}}, " su un disco di rete (Coda). Lì "},
        {"openafs", TipoFileSystem{AFS_SUPER_MAGIC, {}}, " su un disco di rete (AFS). Lì "},
        {"kafs", TipoFileSystem{AFS_FS_MAGIC, {}}, " su un disco di rete (AFS). Lì "},
        {"ceph", TipoFileSystem{CEPH_SUPER_MAGIC, {}}, " su un disco di rete (CephFS). Lì "},
        {"lustre", TipoFileSystem{0x0BD00BD0, {}}, " su un disco di rete (Lustre). Lì "},
        {"9p", TipoFileSystem{V9FS_MAGIC, {}}, " su un disco di rete (9P). Lì "},
        {"gfs2", TipoFileSystem{0x01161970, {}}, " su un disco di rete (GFS2). Lì "},
        {"ocfs2", TipoFileSystem{OCFS2_SUPER_MAGIC, {}}, " su un disco di rete (OCFS2). Lì "},
        {"gpfs", TipoFileSystem{0x47504653, {}}, " su un disco di rete (GPFS). Lì "},
        {"vboxsf", TipoFileSystem{0x786F4256, {}}, " su un disco di rete (vboxsf). Lì "},
        // A kernel file system not known as a local disk: named as its mount declares it, else by
        // its number, with how to tell where it is.
        {"prl_fs", TipoFileSystem{PrlFs, s("prl_fs"), s("none"), s("rw")},
         " su un file system di tipo prl_fs, che il programma non conosce come disco locale. Se è una cartella "
         "condivisa con un altro computer, o con il sistema che ospita questa macchina virtuale, "},
        {"OrangeFS", TipoFileSystem{0x20030528, s("pvfs2"), s("tcp://srv:3334/orangefs"), s("rw")},
         " su un file system di tipo pvfs2, che il programma non conosce come disco locale. "},
        {"BeeGFS", TipoFileSystem{0x19830326, s("beegfs"), s("beegfs_nodev"), s("rw")},
         " su un file system di tipo beegfs, che il programma non conosce come disco locale. "},
        {"a type of no list, no mount line", TipoFileSystem{0x12345678, {}},
         " su un file system di tipo 0x12345678, che il programma non conosce come disco locale. "},
        {"sshfs", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse.sshfs")}, " su un disco di rete (sshfs). Lì "},
        {"the desktop's network places", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse.gvfsd-fuse")},
         " su un disco di rete (gvfsd-fuse). Lì "},
        // A FUSE mount with no type of its own, judged by its source and options.
        {"davfs2 by its URL", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("https://dav.esempio.it/dati"), s("rw")},
         " su un disco di rete (davfs). Lì "},
        {"davfs2 by its options", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("dati"), s("rw,helper=davfs")},
         " su un disco di rete (davfs). Lì "},
        {"FUSE that cannot be told local", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("srv:/dati"), s("rw")}, ignoto},
        {"FUSE with no source", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), {}, {}}, ignoto},
        // A path under /dev that is neither a disk nor a folder names nothing beneath.
        {"FUSE over /dev/fuse", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("/dev/fuse"), s("rw")}, ignoto},
        {"FUSE whose mount is not listed", TipoFileSystem{FUSE_SUPER_MAGIC, {}},
         " su un file system FUSE di cui non si può sapere se è locale, perché il sistema non ne elenca il montaggio. "},
        // The kernel's encrypted folder with no line: nothing tells what lies beneath, nor is it FUSE.
        {"ecryptfs whose mount is not listed", TipoFileSystem{ECRYPTFS_SUPER_MAGIC, {}},
         " su un file system (ecryptfs) di cui non si può sapere se è locale, perché il sistema non ne elenca il "
         "montaggio. "},
        // encfs names no folder, over a local one as over a share.
        {"encfs as plain fuse's source", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("encfs"), s("rw")},
         " su un file system FUSE (encfs) di cui non si può sapere se è locale, perché il suo montaggio non dice quale "
         "cartella c'è sotto (come origine vi si legge solo \"encfs\"). "},
        // The openings come last: an opening makes the file a write-ahead log's.
        {"ext4", TipoFileSystem{Ext4, {}}, nullptr},
        {"xfs", TipoFileSystem{XFS_SUPER_MAGIC, s("xfs")}, nullptr},
        {"btrfs", TipoFileSystem{BTRFS_SUPER_MAGIC, s("btrfs")}, nullptr},
        {"zfs", TipoFileSystem{0x2FC12FC1, s("zfs")}, nullptr},
        {"f2fs", TipoFileSystem{F2FS_SUPER_MAGIC, s("f2fs")}, nullptr},
        {"vfat", TipoFileSystem{MSDOS_SUPER_MAGIC, s("vfat")}, nullptr},
        {"exfat", TipoFileSystem{EXFAT_SUPER_MAGIC, s("exfat")}, nullptr},
        {"tmpfs", TipoFileSystem{TMPFS_MAGIC, s("tmpfs")}, nullptr},
        {"ramfs", TipoFileSystem{RAMFS_MAGIC, s("ramfs")}, nullptr},
        {"a container's overlay", TipoFileSystem{OVERLAYFS_SUPER_MAGIC, s("overlay"), s("overlay")}, nullptr},
        {"FUSE over a local disk", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuseblk")}, nullptr},
        {"FUSE over a block device",
         TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("/dev/sdb1"), s("rw"), {}, CosaOrigine::Blocco}, nullptr},
        {"a view of a block device",
         TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse.bindfs"), s("/dev/sdb1"), s("rw"), {}, CosaOrigine::Blocco}, nullptr},
        {"not examined", std::nullopt, nullptr},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        FileSystemFinto finto(caso.tipo);
        db::ConnessioneDb conn;
        if (!caso.trovato) {
            const QString id = conn.ApriDatabase(ditta);
            EXPECT_FALSE(db::Database(id).TableDefs().isEmpty());
            conn.ChiudiDatabase(id);
        } else {
            try {
                conn.ApriDatabase(ditta);
                ADD_FAILURE() << "opened";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), db::errore::FileSystemDiRete);
                EXPECT_TRUE(e.descrizione().startsWith(s("Impossibile aprire l'archivio della ditta '") + ditta
                                                       + s("': si trova") + s(caso.trovato)))
                    << e.descrizione().toStdString();
                EXPECT_TRUE(e.descrizione().contains(s("database sul server (PostgreSQL).")));
            }
            EXPECT_EQ(fileAccanto(), QStringList{s("ditta.db")}) << "no log or shared memory made";
            EXPECT_EQ(testkit::leggiFile(ditta), contenuto);
        }
        // The file, not its folder; and the home folder, offered where it is local.
        finto.chiesti.removeAll(QFileInfo(QDir::homePath()).canonicalFilePath());
        EXPECT_EQ(finto.chiesti, QStringList{QFileInfo(ditta).absoluteFilePath()});
    }
}

TEST_F(FileSystemDiRete, UnArchivioNuovoSuUnDiscoDiReteNonSiCrea)
{
    const QString nuova = cartella.file(s("nuova.db"));
    FileSystemFinto finto(TipoFileSystem{NFS_SUPER_MAGIC, {}});
    QString errore;
    EXPECT_FALSE(schema::CreaDatabaseDitta(nuova, schema::Contenuto::ConDemo, &errore));
    EXPECT_TRUE(errore.startsWith(s("Impossibile creare l'archivio della ditta '") + nuova
                                  + s("': la sua cartella si trova su un disco di rete (NFS)")))
        << errore.toStdString();
    EXPECT_EQ(finto.chiesti, QStringList{cartella.percorso()}) << "the folder, the file being not there yet";
    EXPECT_FALSE(QFileInfo::exists(nuova));

    // Nor does the layer open a file there that is missing: the folder is refused first, and the
    // user, who opened, reads of an opening.
    db::ConnessioneDb conn;
    try {
        conn.ApriDatabase(nuova);
        ADD_FAILURE() << "opened";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), db::errore::FileSystemDiRete);
        EXPECT_TRUE(e.descrizione().startsWith(s("Impossibile aprire l'archivio della ditta '") + nuova
                                               + s("': il file non c'è e la sua cartella si trova su un disco di rete (NFS)")))
            << e.descrizione().toStdString();
    }
    EXPECT_EQ(QDir(cartella.percorso()).entryList(QDir::Files | QDir::Hidden), QStringList{s("ditta.db")});
}

// The real reader on the test's own folder: examined, its mount found in the system's list, and
// local.
TEST_F(FileSystemDiRete, LaCartellaDeiTestELocale)
{
    const std::optional<TipoFileSystem> tipo = db::interno::LeggiFileSystem(cartella.percorso());
    ASSERT_TRUE(tipo);
    EXPECT_NE(tipo->magico, 0);
    EXPECT_FALSE(tipo->montaggio.isEmpty()) << "the mount list read";
    EXPECT_TRUE(QFileInfo(cartella.percorso()).canonicalFilePath().startsWith(tipo->punto)) << tipo->punto.toStdString();
    EXPECT_EQ(db::interno::GiudicaFileSystem(ditta).esito, db::interno::EsitoFileSystem::Locale);
    EXPECT_FALSE(db::interno::LeggiFileSystem(cartella.file(s("manca/ancora"))));
}

// The kernel's own mount id of the test's folder decides its mount, on any file system: a written
// list puts that id on an sshfs share's line, and a local disk with the folder's device over the
// folder itself; the file is refused as on the share. A reader that takes the device, or the place,
// instead of the id opens it.
TEST_F(FileSystemDiRete, IlMontaggioEQuelloDellIdCheDaIlKernel)
{
    const QString base = QFileInfo(cartella.percorso()).canonicalFilePath();
    const std::optional<quint64> id = testkit::MontaggiScritti::IdDelKernel(base);
    if (!id) {
        if (qEnvironmentVariable("CI") == s("true"))
            FAIL() << "the kernel gives no mount id (statx, STATX_MNT_ID): Linux 5.8 or later is needed";
        GTEST_SKIP() << "the kernel gives no mount id";
    }
    testkit::MontaggiScritti montaggi(QByteArray::number(*id) + " 1 0:99 / /mnt/rete rw - fuse.sshfs srv:/dati rw\n"
                                          + QByteArray::number(*id + 1) + " 1 "
                                          + testkit::MontaggiScritti::Dispositivo(base) + " / " + base.toUtf8()
                                          + " rw - ext4 /dev/vda rw\n",
                                      testkit::MontaggiScritti::Chiave::DelKernel);
    const db::interno::GiudizioFileSystem g = db::interno::GiudicaFileSystem(ditta);
    EXPECT_EQ(g.esito, db::interno::EsitoFileSystem::Rete);
    EXPECT_EQ(g.nome, s("sshfs"));
    db::ConnessioneDb conn;
    EXPECT_THROW(conn.ApriDatabase(ditta), vb::ErroreVb);
    EXPECT_EQ(fileAccanto(), QStringList{s("ditta.db")});
}

// The mount that holds a path: the line of its mount id, whatever device the line writes (a Btrfs
// file's stat names its subvolume's, the list its file system's); where the kernel gives no id,
// the one the path reaches by place: the deepest mount point over it, the later of two at one
// point, but not one that a later mount over a folder above it hides; none when no point is over
// it. Fields escape their blanks, and a line cut short is none.
TEST(MontaggioDi, LaRigaDelSuoIdOQuellaCheIlPercorsoRaggiunge)
{
    const QByteArray mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:52 / /dati/a/rete\\040condivisa rw,nosuid,nodev shared:30 master:2 - fuse.sshfs srv:/dati rw,user_id=1000\n"
        "41 22 0:53 / /mnt/nfs rw,relatime - nfs4 srv:/esporta rw,vers=4.2\n"
        "42 22 0:54 / /mnt/b rw - fuse.sshfs\n"
        "43 22 0:55 / /mnt/dav rw,nosuid,nodev,relatime shared:40 - fuse https://dav.esempio.it/dati "
        "rw,user_id=0,group_id=0,allow_other,max_read=16384\n"
        "50 22 0:60 / /mnt/x rw - fuse.bindfs /a rw\n"
        "51 50 0:60 / /mnt/x rw - fuse.bindfs /dati/a/dati\\040locali rw\n"
        "52 51 0:60 / /mnt/x/y rw - fuse.bindfs /b rw\n"
        "53 22 0:60 / /mnt/z rw - fuse.bindfs /d rw\n"
        "60 22 0:50 /@vol /vol rw,relatime - btrfs /dev/sdb1 rw,subvol=/@vol\n"
        "61 60 0:50 /@vol/u/dati/azienda.db /vol/u/altrove/azienda.db rw,relatime - btrfs /dev/sdb1 rw\n"
        // A share mounted at /srv/a/b, then a disk over /srv/a, which hides it.
        "70 22 0:70 / /srv/a/b rw - nfs4 srv:/b rw\n"
        "71 22 8:3 / /srv/a rw - ext4 /dev/sdc1 rw\n";
    const struct {
        std::optional<quint64> id;
        const char* percorso;
        const char* atteso;  // type|source|options|mount point|root
    } casi[] = {
        {{}, "/dati/a", "ext4|/dev/sda1|rw|/|/"},
        {{}, "/dati/a/rete condivisa/x.db", "fuse.sshfs|srv:/dati|rw,user_id=1000|/dati/a/rete condivisa|/"},
        {{}, "/mnt/nfs", "nfs4|srv:/esporta|rw,vers=4.2|/mnt/nfs|/"},
        {{}, "/mnt/dav/a", "fuse|https://dav.esempio.it/dati|rw,user_id=0,group_id=0,allow_other,max_read=16384|/mnt/dav|/"},
        {{}, "/mnt/x/y/z", "fuse.bindfs|/b|rw|/mnt/x/y|/"},
        {{}, "/mnt/x/w", "fuse.bindfs|/dati/a/dati locali|rw|/mnt/x|/"},
        {{}, "/mnt/x", "fuse.bindfs|/dati/a/dati locali|rw|/mnt/x|/"},
        {{}, "/mnt/xy", "ext4|/dev/sda1|rw|/|/"},
        {{}, "/mnt/b", "ext4|/dev/sda1|rw|/|/"},
        // By place, whatever device stat gives (0:51, a subvolume's): the bind of the file alone
        // through its own name, the subvolume through the file's first name.
        {{}, "/vol/u/altrove/azienda.db", "btrfs|/dev/sdb1|rw|/vol/u/altrove/azienda.db|/@vol/u/dati/azienda.db"},
        {{}, "/vol/u/dati/azienda.db", "btrfs|/dev/sdb1|rw,subvol=/@vol|/vol|/@vol"},
        // The deepest point is hidden: the path reaches the disk over its folder.
        {{}, "/srv/a/b/x.db", "ext4|/dev/sdc1|rw|/srv/a|/"},
        {{}, "relativo/x.db", "||||"},
        // The id decides alone: a line of another device, of a point not over the path, or none.
        {61, "/vol/u/altrove/azienda.db", "btrfs|/dev/sdb1|rw|/vol/u/altrove/azienda.db|/@vol/u/dati/azienda.db"},
        {41, "/dati/a", "nfs4|srv:/esporta|rw,vers=4.2|/mnt/nfs|/"},
        {99, "/dati/a", "||||"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        const db::interno::Montaggio m = db::interno::MontaggioDi(mountinfo, caso.id, s(caso.percorso));
        EXPECT_EQ(QStringList({m.tipo, m.origine, m.opzioni, m.punto, m.radice}).join(u'|'), s(caso.atteso));
    }
}

// A file system not known as a local disk: the words say where to look (df -T on the folder of
// that file system, beneath an encrypted folder when the refused one lies there) and what its
// source, as the program read it, says; the home folder is offered only when it is local itself.
TEST_F(FileSystemDiRete, UnTipoNonLocaleDiceDoveGuardare)
{
    const QString casa = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString cifrata = cartella.file(s("cifrata"));
    ASSERT_TRUE(QDir().mkpath(cifrata));
    const auto tipo = [](qint64 magico, const char* montaggio, const QString& origine, CosaOrigine cosa) {
        TipoFileSystem t{magico, s(montaggio), origine, s("rw")};
        t.punto = s("/media/x");
        t.cosaOrigine = cosa;
        return t;
    };
    const struct {
        const char* cosa;
        TipoFileSystem dove;    // the company's folder
        bool cifrataSotto;      // the company's folder an encrypted folder over `cifrata`, which is `dove`
        bool casaLocale;
        QString parole;         // from "Il comando"
    } casi[] = {
        {"prl_fs", tipo(PrlFs, "prl_fs", s("none"), CosaOrigine::Altro), false, true,
         s("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza (qui 'none', che non dice dove sono i file): un "
           "nome di computer (server:/cartella, //server/cartella) è un disco di rete, un dispositivo (/dev/...) un disco "
           "di questo computer. Copiare la ditta su un disco locale del computer che la usa (come la cartella "
           "personale); per lavorare da più postazioni usare il database sul server (PostgreSQL).")
             .arg(cartella.percorso())},
        {"OrangeFS", tipo(0x20030528, "pvfs2", s("tcp://srv:3334/orangefs"), CosaOrigine::Altro), false, false,
         s("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza: qui 'tcp://srv:3334/orangefs', il nome di un "
           "altro computer, cioè un disco di rete. Copiare la ditta su un disco locale del computer che la usa; per "
           "lavorare da più postazioni usare il database sul server (PostgreSQL).")
             .arg(cartella.percorso())},
        {"a disk of no list", tipo(0x12345678, "nuovofs", s("/dev/sdc1"), CosaOrigine::Blocco), false, true,
         s("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza: qui il dispositivo '/dev/sdc1', un disco di "
           "questo computer di un tipo che il programma non conosce. Copiare la ditta")
             .arg(cartella.percorso())},
        {"a folder shown again", tipo(0x12345678, "shiftfs", s("/srv/dati"), CosaOrigine::Cartella), false, true,
         s("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza: qui la cartella '/srv/dati', che quel file "
           "system mostra per un'altra strada. ")
             .arg(cartella.percorso())},
        // Beneath an encrypted folder: df -T on the company's folder would show the encrypted
        // folder; the refused file system is the one of the folder beneath.
        {"gocryptfs over prl_fs", tipo(PrlFs, "prl_fs", s("none"), CosaOrigine::Altro), true, true,
         s("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza (qui 'none'").arg(cifrata)},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        db::interno::SostituisciLetturaFileSystem([&](const QString& percorso) -> std::optional<TipoFileSystem> {
            if (percorso == casa)
                return caso.casaLocale ? TipoFileSystem{Ext4, s("ext4"), s("/dev/vda"), s("rw")} : caso.dove;
            if (caso.cifrataSotto && percorso != cifrata)
                return TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse.gocryptfs"), cifrata, s("rw"), s("/media/chiaro"),
                                      CosaOrigine::Cartella};
            return caso.dove;
        });
        try {
            db::interno::RifiutaFileSystemDiRete(ditta, s("prova"));
            ADD_FAILURE() << "not refused";
        } catch (const vb::ErroreVb& e) {
            EXPECT_TRUE(e.descrizione().contains(caso.parole)) << e.descrizione().toStdString();
            EXPECT_EQ(e.descrizione().contains(s("come la cartella personale")), caso.casaLocale)
                << e.descrizione().toStdString();
        }
        db::interno::SostituisciLetturaFileSystem({});
    }
}

} // namespace
