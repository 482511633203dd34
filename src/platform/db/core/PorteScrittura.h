#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <initializer_list>

// The watch over the writes of a few tables: while it is on, every statement and recordset write
// that inserts, changes or deletes a row of one of them must run inside a write scope
// (ScritturaAmmessa) that names that table and that kind of write, opened at the depth of waits the
// write runs at; else it is refused with 3113 before it runs. Only the tests switch it on (the
// program never does: then a scope costs a load and two thread-local stores, and nothing else
// looks). How each engine sees a write:
// - a file: SQLite's authorizer, installed on each connection opened while the watch is on,
//   reports the tables each statement writes as it is prepared, and how, a trigger's writes
//   included; the check is made each time the statement is taken to run (kept prepared or not);
// - the server: a recordset's write by its table; a statement by the tables its text writes
//   (TabelleScritte): no trigger runs on the program's tables there (schema/controllo-schemi.sql).
//   What the text cannot show is refused rather than passed: a read (a recordset, a list, a count)
//   that is not a SELECT; CALL, COPY, DO and EXECUTE; a call of a function that may write (any
//   outside pg_catalog but the program's own in its functions' schema that are not volatile); a
//   write of a relation that is not a plain table (a view, a table with rules), whose rows land
//   where the text does not say.
// Scopes belong to the thread that opens them; the layer writes on the window's thread only.
namespace db {

// The kinds of row write a scope lets through.
class Scritture {
public:
    constexpr Scritture() = default;
    constexpr explicit Scritture(unsigned char bit) : bit_(bit) {}
    constexpr Scritture operator|(Scritture altre) const { return Scritture(bit_ | altre.bit_); }
    // Every kind of `altre` is one of these.
    constexpr bool Comprende(Scritture altre) const { return (bit_ & altre.bit_) == altre.bit_; }
    constexpr bool Vuote() const { return bit_ == 0; }
    constexpr unsigned char Bit() const { return bit_; }
    constexpr bool operator==(const Scritture&) const = default;

private:
    unsigned char bit_ = 0;
};
inline constexpr Scritture Inserimenti{1};    // INSERT, a recordset's new row
inline constexpr Scritture Modifiche{2};      // UPDATE, a recordset's edit
inline constexpr Scritture Cancellazioni{4};  // DELETE, TRUNCATE, a recordset's delete

// Why a scope may write: a string literal, never empty (a scope says why it may, or does not build).
class Motivo {
public:
    template <std::size_t N>
        requires(N > 1)
    consteval Motivo(const char (&testo)[N]) : testo_(testo)
    {
        bool parole = false;
        for (std::size_t i = 0; i + 1 < N; ++i)
            parole = parole || (testo[i] != ' ' && testo[i] != '\t' && testo[i] != '\n');
        if (!parole)
            throw "a write scope says why it may write";  // not a constant expression: no build
    }
    const char* Testo() const { return testo_; }

private:
    const char* testo_;
};

// The writes of `tabelle` (names in any case, a schema's prefix aside) of the kinds `scritture`
// allowed for as long as it lives, for `motivo` (what writes and why it may without the holder's
// door, or which door it is), to the code that runs at the depth of waits it was made at: what an
// event runs inside a wait of its lifetime (a message box, a modal form, DoEvents, a timer's tick
// meanwhile) is not let through by it. Scopes nest; a write passes when a scope of its depth
// names its table and its kind. New sites: `const db::ScritturaAmmessa ammessa(db::Modifiche,
// {"FatXmlTest"}, "the print's own mark ...");` around the write alone.
class ScritturaAmmessa {
public:
    ScritturaAmmessa(Scritture scritture, std::initializer_list<const char*> tabelle, Motivo motivo);
    ScritturaAmmessa(Scritture scritture, const QStringList& tabelle, Motivo motivo);
    ~ScritturaAmmessa();
    ScritturaAmmessa(const ScritturaAmmessa&) = delete;
    ScritturaAmmessa& operator=(const ScritturaAmmessa&) = delete;

private:
    friend struct ScopiAperti;  // the check, in PorteScrittura.cpp

    Scritture scritture_;
    QStringList tabelle_;  // lower-case; kept only while the watch is on
    int profondita_ = 0;
    const char* motivo_;
    const ScritturaAmmessa* esterna_;
};

// Switches the watch on over `tabelle` (names in any case), for the connections opened from now
// on; `rifiutata` hears the text of each refusal as it is raised (a caller that swallows the error
// cannot hide it); `profondita` answers the depth of waits code runs at now (the forms runtime's:
// nested event loops and turns of DoEvents), nothing for a program without waits. Once, before the
// first database opens.
void SorvegliaScritture(const QStringList& tabelle, std::function<void(const QString&)> rifiutata,
                        std::function<int()> profondita = {});

} // namespace db

namespace db::interno {

// A table a statement writes and how (a statement may insert and delete the same table).
struct TabellaScritta {
    QString tabella;  // as the statement names it (unquoted, a schema's prefix dropped)
    Scritture scritture;
    bool operator==(const TabellaScritta&) const = default;
};

// The watch is on.
bool SorveglianzaAttiva() noexcept;
// `tabella` is one of the watched tables (in any case, a schema's prefix aside).
bool TabellaSorvegliata(const QString& tabella);
// Raises 3113 when a write of `tabelle` of a watched table is let through by no scope of the
// depth it runs at, naming it, the kind of write and `istruzione`. Nothing when the watch is off.
void ControllaScrittura(const QList<TabellaScritta>& tabelle, const QString& istruzione, const QString& sorgente);
// Raises 3113 for a statement whose writes the watch cannot read (`perche`: what it cannot
// read), naming it. Nothing when the watch is off.
void RifiutaIlleggibile(const QString& perche, const QString& istruzione, const QString& sorgente);

} // namespace db::interno
