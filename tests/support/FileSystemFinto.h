#pragma once

#include "platform/db/sqlite/FileSystemDiRete.h"
#include "support/TestKit.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace testkit {

// The database layer's reader of file systems replaced while it lives: every path asked answers
// `tipo` (a network file system's, a FUSE mount's), and the paths asked are kept in `chiesti`.
class FileSystemFinto {
public:
    explicit FileSystemFinto(std::optional<db::interno::TipoFileSystem> tipo)
    {
        db::interno::SostituisciLetturaFileSystem([this, tipo](const QString& percorso) {
            chiesti << percorso;
            return tipo;
        });
    }
    ~FileSystemFinto() { db::interno::SostituisciLetturaFileSystem({}); }
    FileSystemFinto(const FileSystemFinto&) = delete;
    FileSystemFinto& operator=(const FileSystemFinto&) = delete;

    QStringList chiesti;
};

// The layer's real reader on a mount list of the test's own, while it lives: statfs and stat of
// the real files, and these lines (as /proc/self/mountinfo writes them) in place of the system's.
// A path's mount id is, by default, the one the kernel would give it on these lines: that of the
// mount the path reaches on them (MontaggioDi by place), whatever device the lines write
// (AltroDispositivo: as a Btrfs subvolume's file shows another device than its mount's line).
// With Chiave::Nessuna the reader gets none, as from a kernel that gives none, and finds the mount
// by place itself; with Chiave::DelKernel it keeps the id the kernel gives (IdDelKernel), for
// lines that write it.
class MontaggiScritti {
public:
    enum class Chiave { IdMontaggio, Nessuna, DelKernel };

    explicit MontaggiScritti(const QByteArray& righe, Chiave chiave = Chiave::IdMontaggio)
    {
        const QString file = cartella_.file(QStringLiteral("mountinfo"));
        if (!scriviFile(file, righe))
            return;
        switch (chiave) {
        case Chiave::Nessuna:
            db::interno::SostituisciFileMontaggi(file, [](const QString&) { return std::optional<quint64>(); });
            return;
        case Chiave::DelKernel:
            db::interno::SostituisciFileMontaggi(file);
            return;
        case Chiave::IdMontaggio:
            break;
        }
        db::interno::SostituisciFileMontaggi(file, [righe](const QString& percorso) {
            const QString vero = QFileInfo(percorso).canonicalFilePath();
            const db::interno::Montaggio m = db::interno::MontaggioDi(righe, {}, vero.isEmpty() ? percorso : vero);
            return m.punto.isEmpty() ? std::optional<quint64>() : std::optional<quint64>(m.id);
        });
    }
    ~MontaggiScritti() { db::interno::SostituisciFileMontaggi({}); }
    MontaggiScritti(const MontaggiScritti&) = delete;
    MontaggiScritti& operator=(const MontaggiScritti&) = delete;

    // "maggiore:minore" of the device that holds `percorso`, as the mount list writes it.
    static QByteArray Dispositivo(const QString& percorso)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(percorso).constData(), &st) != 0)
            return "?";
        return QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    }

    // The mount id the kernel gives `percorso`; none where it gives none.
    static std::optional<quint64> IdDelKernel(const QString& percorso)
    {
        struct statx sx {};
        if (::statx(AT_FDCWD, QFile::encodeName(percorso).constData(), 0, STATX_MNT_ID, &sx) != 0
            || !(sx.stx_mask & STATX_MNT_ID))
            return std::nullopt;
        return sx.stx_mnt_id;
    }

    // A device that is not the one that holds `percorso`.
    static QByteArray AltroDispositivo(const QString& percorso)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(percorso).constData(), &st) != 0)
            return "?";
        return QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev) + 1);
    }

private:
    CartellaTemp cartella_;
};

} // namespace testkit
