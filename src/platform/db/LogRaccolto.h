#pragma once

// The file connections' VFS: SQLite's own, except that the writes to a write-ahead log are
// gathered and handed to the system in one call when the log is synced, read, truncated or
// closed, not two calls a page. A commit writes some twenty pages: one call instead of forty.
//
// Safe only where every commit syncs the log (synchronous=FULL, as Registro sets on each file
// connection): until then the gathered pages are part of a transaction no other connection
// can see.
namespace db::interno {

// The VFS's name for sqlite3_open_v2, registered at the first call; null if it could not be
// (SQLite's own is then used).
const char* VfsLogRaccolto();

} // namespace db::interno
