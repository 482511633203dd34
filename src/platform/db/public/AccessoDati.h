#pragma once

#include "platform/db/core/Field.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace db {

class ConnessioneDb;
class RecordsetModel;

// The suite's recordset object. A recordset is opened by SQL and named by a text handle;
// handles are valid through every AccessoDati object (one per routine, per grid, per job)
// until closed. The rows are read when the recordset opens (and again on RieseguiQuery),
// so walking it never loses or repeats a row that a write makes stop matching the query.
//
// Updatable recordsets (type 2) write back to the tables their columns come from: each
// row knows the primary key of every table of the FROM clause, an edit updates each table
// whose columns changed, a new row is inserted into the table(s) whose columns were
// written. An edit is written only while the database holds the row of each of those tables
// as it was read (every column the query read, compared exactly: texts to the character,
// amounts and dates by value, Null only with Null); another connection's change since, even
// to a column the edit leaves alone, raises 3197 and writes nothing. Queries with DISTINCT,
// GROUP BY or UNION, and computed columns, are read-only.
// Field names are compared without regard to case and may carry their table
// ("PianoConti.CodFisc") or be aliases of the query.
//
// Errors raised (vb::ErroreVb): 3420 closed handle or unknown id; 3001 an unknown open type
// (1 and 16 open as 2, 8 as 4); 3265 unknown field; 3021 no current row; 3167 row deleted (here or by
// another connection); 3197 row changed by another connection since it was read; 3020 write
// without ModificaRecord/NuovoRecord; 3027 read-only recordset or table; 3164 computed field;
// 3163 text longer than the column; 13 a value that the column's type cannot take; 3022
// duplicate key (3146 on the server, as through ODBC); 3260 database or row locked; plus the
// SQL errors of ConnessioneDb::EseguiSql when the query fails.
class AccessoDati {
public:
    static constexpr int Dynaset = 2;   // updatable
    static constexpr int Snapshot = 4;  // read-only

    // Opens the query on the database of the id and answers the handle (also for no rows),
    // with the first row current. A non-empty `riusa` names a handle to close and reuse once the
    // new recordset is read: when the open fails, that handle keeps its recordset.
    QString ApriRecordset(ConnessioneDb& connessione, const QString& idDb, const QString& riusa,
                          const QString& sql, bool riservato = false, int tipo = Dynaset);
    // The same, read-only, for a long list, alike on every engine: at open only the first screen
    // is read (the statement's order and a limit); further rows are read in windows from the
    // rows already read by their sort values and the primary key of the first table (keyset),
    // "the last" by the reversed order; the count only when asked for. No statement stays open
    // between reads. Rows that other connections add or delete show as the list is read; every
    // row there at opening and still there is reached walking either way, and the first and the
    // last are those the table holds when asked for.
    // DISTINCT, GROUP BY, UNION, a LIMIT of the statement or a first table without a primary
    // key open as a plain read-only recordset.
    QString ApriRecordsetElenco(ConnessioneDb& connessione, const QString& idDb, const QString& riusa, const QString& sql);
    // Rows a handle has read from the database (diagnostics).
    long RigheLette(const QString& h);
    // Closes and forgets the handle; a pending new or edited row is dropped. Does nothing
    // for an empty or already closed handle.
    void ChiudiRecordset(const QString& h);

    bool NessunRecord(const QString& h);    // no rows
    bool FineRecordset(const QString& h);   // past the last row
    void PrimoRecord(const QString& h);
    void RecordSuccessivo(const QString& h);
    long ContaRecord(const QString& h);     // every row; the current row does not move
    // The count when known without reading (a list on demand before its end is reached or its
    // count asked for answers -1).
    long ContaRecordNoto(const QString& h);
    // A list on demand whose count is not known: counted on a thread of the database's own,
    // and `quandoNoto` runs on this thread once known (or not readable there: count it here with
    // ContaRecord), never after the handle was read again or closed. False when not started (the
    // count is known, the recordset is read whole, or a transaction is open).
    bool ContaInSottofondo(const QString& h, std::function<void()> quandoNoto);
    // 1-based position of the current row (0 when there is none); VaiAPosizione returns to
    // it and raises 3021 out of range.
    long PosizioneRecord(const QString& h);
    void VaiAPosizione(const QString& h, long posizione);
    // Runs the query again (rows added since become visible), first row current.
    void RieseguiQuery(const QString& h);
    // The row last added or edited becomes current.
    void VaiUltimoModificato(const QString& h);

    Field CampoDao(const QString& h, const QString& campo);
    // The value as stored, Null kept. Null when there is no current row.
    vb::Variant ValoreCampo(const QString& h, const QString& campo);
    // Never Null: a Null (or no current row) reads as the empty value of the column's type:
    // "" for text, 0 for numbers, the no-date value 01/01/100 for dates, False for
    // booleans, an empty array for binary, Empty for a computed column.
    vb::Variant LeggiCampo(const QString& h, const QString& campo);
    // Writes into the pending row. "" (blanks only) or the no-date value into a date or
    // number column stores Null.
    void ScriviCampo(const QString& h, const QString& campo, const vb::Variant& valore);
    // Starts a new pending row in `destinazione` holding every column of the current row
    // of `origine` that the destination has (by name, without regard to case), except an
    // auto-number column. The three flags of the suite's signature are ignored.
    void CopiaRecord(const QString& origine, const QString& destinazione, bool = true, bool = false,
                     bool = true);
    // The recordset as a DAO recordset / table model for a data grid; owned by the handle.
    RecordsetModel* RecordsetDao(const QString& h);

    void ModificaRecord(const QString& h);   // the current row into edit, as it was read
    void CancellaRecord(const QString& h);   // deletes the current row
    void NuovoRecord(const QString& h);      // starts a pending new row
    // Saves the pending row. On failure (3022 ...) the pending row keeps its values, so the
    // caller can change the key and call again; after 3197 the row must be read again
    // (RieseguiQuery, a new recordset) before an edit of it can be saved. A saved new row goes to the end of the
    // recordset; the current row stays the one before NuovoRecord. Through a recordset of one
    // table with a primary key, the new row is kept by its key and read (with its defaults) when
    // it is first read; deleted meanwhile, it raises 3167 as any row deleted by another handle.
    void AggiornaRecord(const QString& h);

    // The 1-based position of the first row after (`avanti`) or before `daPosizione` whose
    // field matches `testo`, 0 when none; the current row does not move. Text fields: contains,
    // case ignored; date fields: the text read as a date, same day; number fields: the text
    // read as an Italian number, equal.
    // The 1-based position of the row whose `colonne` hold `valori` (compared as text), 0 when
    // none; the current row does not move. A list read on demand answers from its keys.
    long TrovaChiave(const QString& h, const QStringList& colonne, const QVector<vb::Variant>& valori);

    // The 1-based position of the next row (after or before `daPosizione`) whose `campo` holds
    // `testo`: a date or a number read as a box of that column reads it (vb::LeggiDigitato), equal
    // (a date: that day); a text contained, case ignored. 0 when none, or when the text does not
    // read. The current row does not move.
    long CercaTesto(const QString& h, const QString& campo, const QString& testo, long daPosizione, bool avanti);
};

// Closes the recordset of `h` when the scope ends, also on an error. It reads `h` only then,
// so a handle variable reopened meanwhile has its latest recordset closed.
struct ChiusuraRecordset {
    AccessoDati& ad;
    const QString& h;
    ~ChiusuraRecordset() { ad.ChiudiRecordset(h); }
};

} // namespace db
