#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Column types: from the declared SQL type to the DAO type code, and the value conversions
// between vb::Variant and the pending row that both engines share. Each engine reads and binds
// its own values (sqlite/ValoriSqlite.h, server/ValoriServer.h).
namespace db::interno {

struct TipoColonna {
    int tipo = 0;          // DAO type code; 0 = no declared type (a computed column)
    long dimensione = 0;   // DAO Size; for text the declared width, 0 = no limit
    bool soloData = false; // DATE: the time of day is not kept
    int decimali = -1;     // decimals a number keeps: 0 whole numbers, NUMERIC's scale (4 at most,
                           // a Currency's), -1 floating point and whatever is no number
};

TipoColonna TipoDaDichiarazione(const QString& dichiarato);

// The empty value that LeggiCampo answers for Null.
vb::Variant ValoreVuoto(const TipoColonna& tipo);

// A value written into a column, converted to the column's type; raises 13 for a value the
// type cannot take, 6 out of range, 3163 for a text too long (errore::TestoTroppoLungo, carrying the column).
vb::Variant ConvertiPerScrittura(const vb::Variant& valore, const TipoColonna& tipo, const QString& nomeCampo);

// An amount written into a money column of an SQLite file must be one that the file keeps as a
// number (see Lega in sqlite/ValoriSqlite.h): any other raises 3349 (errore::ImportoNonConservabile,
// carrying the column), before anything is written.
void ControllaImportoFile(const vb::Variant& valore, const QString& nomeCampo);

// The amount a double stored by SQLite stands for: its shortest decimal form (the one that
// reads back as that double), rounded half to even to four places; nothing for a double out of
// a Currency's range. `arrotondata` tells whether that form had more than four decimals.
std::optional<vb::Currency> ValutaDaReale(double valore, bool* arrotondata = nullptr);
// The double nearest to an amount (computed from its decimal digits, never by double arithmetic).
double RealeDi(vb::Currency valore);
// An amount's exact decimal text as SQLite keeps it (see Lega in sqlite/ValoriSqlite.h), nothing for any other blob or text.
std::optional<vb::Currency> ValutaDaTestoEsatto(const char* testo, int lunghezza);
// True when the double nearest to the amount reads back as the amount (ValutaDaReale).
bool RealeEsatto(vb::Currency valore);

// The stored text of a date: 'YYYY-MM-DD', with ' HH:MM:SS' when it has a time of day.
QString TestoData(const vb::Date& d);
// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM[:SS]' (also with 'T' and fractions of a second); nothing
// for any other text. SembraDataIso: the text has that shape.
std::optional<vb::Date> DataIso(const QString& s);
bool SembraDataIso(const QString& s);

// A whole number read from an engine: a Long when it fits, a Double otherwise.
inline vb::Variant Intero(qint64 v)
{
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(int(v));
    return vb::Variant(double(v));
}

} // namespace db::interno
