#pragma once

#include <QString>

struct sqlite3;

namespace db::interno {

// A file whose schema still declares SQLite's own NOCASE where the program's collation belongs
// (db::Collazione: a file made before that collation had a name of its own, whose indexes
// follow the program's order under SQLite's name, or a file of another program) is converted
// once, when a connection of the program opens it. Each such table is rebuilt as SQLite
// documents for a change of schema that ALTER TABLE cannot make (a new table declaring the
// program's collation, the rows copied with their rowids, the old table dropped, the new one
// renamed, its indexes made again), views and triggers are dropped first and made again last,
// an index that names NOCASE itself is made again; all of it in one write transaction, so the
// file is converted whole or left as it was.
//
// Before anything is written, every code that SQLite's NOCASE told apart and the program's
// collation takes for one ("ÉCOLE", "école"), in every key of every table, is named in one
// refusal; then the free space the conversion and the compaction after it need is checked
// (controllaSpazio in the .cpp says how much) and a shortfall named. After the commit the file
// is compacted (VACUUM) and its write-ahead log emptied: it ends no larger than its data.
//
// The write lock is waited for as any write waits for it (the connection's busy timeout), again
// and again while another process keeps writing, up to AtteseConversione rounds: a file stays
// locked only as long as another program writes it.
//
// The connection has the program's collation registered and no statement running.
// Raises 3260 (still locked after the rounds), 3022 (the codes that collide, in the message),
// 3026 (not enough free space: what is needed where, in the message), 3027 (a file or folder the
// program cannot write: the one-time update and how to let it happen, in the message), and what
// SollevaSqlite raises for any other failure of SQLite. The file stays as it was on each of them.
void ConvertiNocase(sqlite3* h, const QString& percorso);

inline constexpr int AtteseConversione = 12;

// A file whose catalogue the program could not read (3027, or 3024 where the folder cannot hold
// the write-ahead log's index), its connection closed: when the program cannot write the file or
// its folder and the file still declares NOCASE, raises 3027 saying that it needs the one-time
// update and how; returns otherwise, and the caller's error stands.
void RifiutaSolaLetturaDaConvertire(const QString& percorso);

} // namespace db::interno
