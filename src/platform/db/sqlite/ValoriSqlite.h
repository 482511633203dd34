#pragma once

#include "platform/db/core/TipiColonna.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <sqlite3.h>
#include <vector>

// The file engine's values and errors: a column read as a Variant of its type, a value bound to
// a parameter, the engine's failures raised as the DAO numbers callers test.
namespace db::interno {

// What a call of SQLite on a connection leaves behind to tell its own failure by, taken just
// before the call. SQLite notes the errno of a failed system call on the connection
// (sqlite3_system_errno) on some paths only (an open, a read inside a statement; not a commit's
// write, an autocommit statement's included) and never clears it: read after a later failure it
// may be an earlier one's (the ENOENT of an ATTACH that found no file, under a full disk). errno
// is cleared here, so that after the call it holds one of the call's own failed system calls, or
// 0 (a short read fails none). Nothing that could fail a system call runs between the call and
// SollevaSqlite.
class PrimaDellaChiamata {
public:
    // `h` nullptr: a connection the call itself opens. Inline: it comes before every step.
    explicit PrimaDellaChiamata(sqlite3* h) noexcept : sistema_(h ? sqlite3_system_errno(h) : 0) { errno = 0; }
    // The errno of the system call behind the failure of the call made since, as the call left it.
    int sistemaDopo(sqlite3* h, int errnoDopo) const noexcept;

private:
    int sistema_;
};

// [[noreturn]] raise of the call's failure `rc` on `h` (the engine's last error) as the DAO number
// callers test.
[[noreturn]] void SollevaSqlite(sqlite3* h, int rc, const PrimaDellaChiamata& prima, const QString& sorgente);

// The text of column `i` of the current row of `st` (empty for Null).
QString TestoColonna(sqlite3_stmt* st, int i);

// The value of column `i` of the current row of `st`, as a Variant of the column's type.
vb::Variant LeggiValore(sqlite3_stmt* st, int i, const TipoColonna& tipo);

// The UTF-8 of the texts bound to a session's statements, in a few blocks kept until the
// bindings are cleared: each statement that binds from them holds them (prendi) until its
// bindings are cleared (lascia); once none does, the first block serves again, so that a row's
// texts cost no allocation.
class TestiLegati {
public:
    // Room for up to `massimo` bytes, of which tieni(n) keeps the first n.
    char* spazio(std::size_t massimo);
    void tieni(std::size_t usati);
    void prendi() { ++utenti_; }
    void lascia();

private:
    std::vector<std::unique_ptr<char[]>> blocchi_;
    std::size_t primo_ = 0;  // the first block's size
    char* libero_ = nullptr;
    std::size_t restano_ = 0;
    int utenti_ = 0;
};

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

// A prepared statement borrowed from a session's cache: reset and unbound on release.
class Istruzione {
public:
    // `testi`, the session's, must outlive it.
    Istruzione(sqlite3_stmt* st, bool inCache, TestiLegati& testi) : st_(st), inCache_(inCache), testi_(&testi)
    {
        testi.prendi();
    }
    Istruzione(Istruzione&& o) noexcept : st_(o.st_), inCache_(o.inCache_), testi_(o.testi_)
    {
        o.st_ = nullptr;
        o.testi_ = nullptr;
    }
    Istruzione(const Istruzione&) = delete;
    Istruzione& operator=(const Istruzione&) = delete;
    Istruzione& operator=(Istruzione&&) = delete;
    ~Istruzione();
    sqlite3_stmt* get() const { return st_; }
    // The texts bound through Lega(Istruzione&...): they live until the bindings are cleared.
    TestiLegati* testi() { return testi_; }

private:
    sqlite3_stmt* st_;
    bool inCache_;
    TestiLegati* testi_;  // let go after the destructor has cleared the bindings
};

inline void Lega(Istruzione& st, int p, const vb::Variant& valore) { Lega(st.get(), p, valore, st.testi()); }

} // namespace db::interno
