#pragma once

#include "platform/db/sqlite/FileSystemDiRete.h"

#include <QStringList>
#include <optional>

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

} // namespace testkit
