#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

// Column types: from the declared SQL type to the DAO type code, and the value conversions
// between the engine, vb::Variant and the pending row.
namespace db::interno {

struct TipoColonna {
    int tipo = 0;          // DAO type code; 0 = no declared type (a computed column)
    long dimensione = 0;   // DAO Size; for text the declared width, 0 = no limit
    bool soloData = false; // DATE: the time of day is not kept
    int decimali = -1;     // decimals a number keeps: 0 whole numbers, NUMERIC's scale (4 at most,
                           // a Currency's), -1 floating point and whatever is no number
};

TipoColonna TipoDaDichiarazione(const QString& dichiarato);

// The value of column `i` of the current row of `st`, as a Variant of the column's type.
vb::Variant LeggiValore(sqlite3_stmt* st, int i, const TipoColonna& tipo);

// The empty value that LeggiCampo answers for Null.
vb::Variant ValoreVuoto(const TipoColonna& tipo);

// A value written into a column, converted to the column's type; raises 13 for a value the
// type cannot take, 6 out of range, 3163 (with the column's name) for a text too long.
vb::Variant ConvertiPerScrittura(const vb::Variant& valore, const TipoColonna& tipo, const QString& nomeCampo);

// An amount written into a money column of an SQLite file must be one that the file keeps as a
// number (see Lega): any other raises 3349 naming the column, before anything is written.
void ControllaImportoFile(const vb::Variant& valore, const QString& nomeCampo);

class TestiLegati;

// Binds a converted value to parameter `p` (1-based).
// An amount goes to SQLite, which has no exact decimal, as the number that holds it: a whole
// amount as an integer, another as the double nearest to it whenever that double reads back as
// the same amount (every amount under 549.755.813.888 and every one of 15 digits or fewer), so
// that sums, comparisons and orders work in SQL. An amount no double holds (from 549.755.813.888
// up with decimals no double tells apart) is no longer written (ControllaImportoFile): as a blob,
// the form files of earlier versions keep it in, no comparison, max or order of SQL would place
// it. Such a value is still bound as that blob, to find the rows that hold one.
// With `testi`, a text is bound from a copy `testi` keeps, not from one the engine makes and
// frees per value: `testi` must outlive the binding (see Istruzione).
void Lega(sqlite3_stmt* st, int p, const vb::Variant& valore, TestiLegati* testi = nullptr);

// The UTF-8 of the texts bound to one statement, in a few blocks kept until its bindings are
// cleared.
class TestiLegati {
public:
    // Room for up to `massimo` bytes, of which tieni(n) keeps the first n.
    char* spazio(std::size_t massimo);
    void tieni(std::size_t usati);

private:
    std::vector<std::unique_ptr<char[]>> blocchi_;
    char* libero_ = nullptr;
    std::size_t restano_ = 0;
};

// The amount a double stored by SQLite stands for: its shortest decimal form (the one that
// reads back as that double), rounded half to even to four places; nothing for a double out of
// a Currency's range. `arrotondata` tells whether that form had more than four decimals.
std::optional<vb::Currency> ValutaDaReale(double valore, bool* arrotondata = nullptr);
// The double nearest to an amount (computed from its decimal digits, never by double arithmetic).
double RealeDi(vb::Currency valore);
// An amount's exact decimal text as SQLite keeps it (see Lega), nothing for any other blob or text.
std::optional<vb::Currency> ValutaDaTestoEsatto(const char* testo, int lunghezza);
// True when the double nearest to the amount reads back as the amount (ValutaDaReale).
bool RealeEsatto(vb::Currency valore);

// The server backend's counterparts of LeggiValore and Lega: a value in the server's text
// form with its type oid (NUMERIC read exactly into Currency, never through double), and a
// value as the text of a parameter whose type the server infers.
vb::Variant LeggiValoreServer(const char* testo, int lunghezza, unsigned tipoServer, const TipoColonna& tipo);
QByteArray TestoParametroServer(const vb::Variant& valore);

// The stored text of a date: 'YYYY-MM-DD', with ' HH:MM:SS' when it has a time of day.
QString TestoData(const vb::Date& d);

} // namespace db::interno
