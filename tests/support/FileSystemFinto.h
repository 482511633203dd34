#pragma once

#include "platform/db/sqlite/FileSystemDiRete.h"
#include "support/TestKit.h"

#include <QFile>
#include <QFileInfo>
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
// A path's mount is the one the kernel would give it on these lines: by default by its mount id,
// that of the deepest written mount point over the path (the later of two at one point), whatever
// device the lines write (AltroDispositivo: as a Btrfs subvolume's file shows another device than
// its mount's line); with Chiave::Dispositivo, as a kernel that gives no mount id, by the device,
// which the lines then write as the real one of their folders (`Dispositivo`).
class MontaggiScritti {
public:
    enum class Chiave { IdMontaggio, Dispositivo };

    explicit MontaggiScritti(const QByteArray& righe, Chiave chiave = Chiave::IdMontaggio)
    {
        const QString file = cartella_.file(QStringLiteral("mountinfo"));
        if (!scriviFile(file, righe))
            return;
        if (chiave == Chiave::Dispositivo) {
            db::interno::SostituisciFileMontaggi(file, [](const QString&) { return std::optional<quint64>(); });
            return;
        }
        db::interno::SostituisciFileMontaggi(file, [righe](const QString& percorso) {
            const QString vero = QFileInfo(percorso).canonicalFilePath();
            const QString pieno = vero.isEmpty() ? percorso : vero;
            const db::interno::Montaggio m = db::interno::MontaggioDi(righe, {}, pieno);
            const bool sopra = m.punto == QLatin1String("/") || pieno == m.punto || pieno.startsWith(m.punto + u'/');
            return !m.punto.isEmpty() && sopra ? std::optional<quint64>(m.id) : std::optional<quint64>();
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
