// A company file only where its locks hold: on a network file system it is neither opened nor
// made, and the refusal points to the server database; on a local disk it opens as before. The
// file system's type is given through the layer's one reader of it.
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

using db::interno::TipoFileSystem;
using testkit::FileSystemFinto;
using testkit::s;

constexpr qint64 Ext4 = 0xEF53;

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
    const char* rifiutoCon;  // the file system as the message names it; nullptr: it opens
};

TEST_F(FileSystemDiRete, SuUnDiscoDiReteLArchivioNonSiApreENonSiTocca)
{
    const Caso casi[] = {
        {"NFS", TipoFileSystem{NFS_SUPER_MAGIC, {}}, "NFS"},
        {"cifs", TipoFileSystem{CIFS_SUPER_MAGIC, {}}, "SMB/CIFS"},
        {"smb3", TipoFileSystem{SMB2_SUPER_MAGIC, {}}, "SMB/CIFS"},
        {"9p", TipoFileSystem{V9FS_MAGIC, {}}, "9P"},
        {"sshfs", TipoFileSystem{FUSE_SUPER_MAGIC, s("sshfs")}, "sshfs"},
        {"the desktop's network places", TipoFileSystem{FUSE_SUPER_MAGIC, s("gvfsd-fuse")}, "gvfsd-fuse"},
        // A FUSE mount with no type of its own, judged by its source and options.
        {"davfs2 by its URL", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("https://dav.esempio.it/dati"), s("rw")},
         "davfs"},
        {"davfs2 by its options", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("dati"), s("rw,helper=davfs")}, "davfs"},
        {"FUSE that cannot be told local", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("srv:/dati"), s("rw")}, "FUSE"},
        {"FUSE with no source", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), {}, {}}, "FUSE"},
        // The openings come last: an opening makes the file a write-ahead log's.
        {"ext4", TipoFileSystem{Ext4, {}}, nullptr},
        {"FUSE over a local disk", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuseblk")}, nullptr},
        {"FUSE over a block device", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("/dev/sdb1"), s("rw")}, nullptr},
        {"a local FUSE file system", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("encfs"), s("rw")}, nullptr},
        {"FUSE with no type read", TipoFileSystem{FUSE_SUPER_MAGIC, {}}, nullptr},
        {"not examined", std::nullopt, nullptr},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        FileSystemFinto finto(caso.tipo);
        db::ConnessioneDb conn;
        if (!caso.rifiutoCon) {
            const QString id = conn.ApriDatabase(ditta);
            EXPECT_FALSE(db::Database(id).TableDefs().isEmpty());
            conn.ChiudiDatabase(id);
        } else {
            try {
                conn.ApriDatabase(ditta);
                ADD_FAILURE() << "opened";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), db::errore::FileSystemDiRete);
                EXPECT_TRUE(e.descrizione().startsWith(s("Impossibile aprire l'archivio della ditta '") + ditta + u'\''))
                    << e.descrizione().toStdString();
                EXPECT_TRUE(e.descrizione().contains(s("su un disco di rete (%1)").arg(s(caso.rifiutoCon))))
                    << e.descrizione().toStdString();
                EXPECT_TRUE(e.descrizione().contains(s("database sul server (PostgreSQL)")));
            }
            EXPECT_EQ(fileAccanto(), QStringList{s("ditta.db")}) << "no log or shared memory made";
            EXPECT_EQ(testkit::leggiFile(ditta), contenuto);
        }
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

// The real reader on the test's own folder: examined, and local.
TEST_F(FileSystemDiRete, LaCartellaDeiTestELocale)
{
    const std::optional<TipoFileSystem> tipo = db::interno::LeggiFileSystem(cartella.percorso());
    ASSERT_TRUE(tipo);
    EXPECT_NE(tipo->magico, 0);
    EXPECT_EQ(db::interno::NomeFileSystemDiRete(*tipo), QString());
    EXPECT_FALSE(db::interno::LeggiFileSystem(cartella.file(s("manca/ancora"))));
}

// davfs2 mounts its URL as plain "fuse": the source and the options come with the type.
TEST(MontaggioDi, TipoOrigineEOpzioniDelDispositivoDopoICampiFacoltativi)
{
    const QByteArray mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:52 / /home/a/rete\\040condivisa rw,nosuid,nodev shared:30 master:2 - fuse.sshfs srv:/dati rw,user_id=1000\n"
        "41 22 0:53 / /mnt/nfs rw,relatime - nfs4 srv:/esporta rw,vers=4.2\n"
        "42 22 0:54 / /mnt/b rw - fuse.sshfs\n"
        "43 22 0:55 / /mnt/dav rw,nosuid,nodev,relatime shared:40 - fuse https://dav.esempio.it/dati "
        "rw,user_id=0,group_id=0,allow_other,max_read=16384\n";
    const auto montaggio = [&](quint32 maggiore, quint32 minore) {
        const db::interno::Montaggio m = db::interno::MontaggioDi(mountinfo, maggiore, minore);
        return QStringList{m.tipo, m.origine, m.opzioni}.join(u'|');
    };
    EXPECT_EQ(montaggio(8, 1), s("ext4|/dev/sda1|rw"));
    EXPECT_EQ(montaggio(0, 52), s("fuse.sshfs|srv:/dati|rw,user_id=1000"));
    EXPECT_EQ(montaggio(0, 53), s("nfs4|srv:/esporta|rw,vers=4.2"));
    EXPECT_EQ(montaggio(0, 55), s("fuse|https://dav.esempio.it/dati|rw,user_id=0,group_id=0,allow_other,max_read=16384"));
    EXPECT_EQ(montaggio(0, 5), s("||"));
    EXPECT_EQ(montaggio(0, 54), s("||")) << "a line cut short";
}

} // namespace
