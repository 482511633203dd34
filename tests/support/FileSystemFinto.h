#pragma once

#include "platform/db/sqlite/FileSystemDiRete.h"
#include "support/TestKit.h"

#include <QFile>
#include <QStringList>
#include <optional>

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
// The mounts' device is the real one of their folders (`Dispositivo`), so a folder of the test
// becomes a FUSE mount over another.
class MontaggiScritti {
public:
    explicit MontaggiScritti(const QByteArray& righe)
    {
        const QString file = cartella_.file(QStringLiteral("mountinfo"));
        if (scriviFile(file, righe))
            db::interno::SostituisciFileMontaggi(file);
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

private:
    CartellaTemp cartella_;
};

} // namespace testkit
