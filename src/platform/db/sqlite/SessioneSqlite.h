#pragma once

#include "platform/db/core/SessioneMotore.h"

#include <QString>
#include <memory>

// The file engine's session: one SQLite connection of an open company file.
namespace db::interno {

// Opens the file `percorso` (it must exist) as the program opens every file: SQLite's own VFS, a
// write-ahead log with full synchronous commit, the program's functions and collation, a file
// still declaring NOCASE converted once; a file where its locks would not hold is refused before
// it is opened (FileSystemDiRete.h). Raises 3024, 3050, 3343, 3051, 3027 ... in Italian.
std::unique_ptr<SessioneMotore> ApriFileSqlite(const QString& percorso, int attesaBlocco);

} // namespace db::interno
