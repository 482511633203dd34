#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The watch over the writes of a few tables: while it is on, every statement and recordset write
// that inserts, changes or deletes a row of one of them must run inside a write scope
// (ScritturaAmmessa) that says why it may, else it is refused with 3113 before it runs. Only the
// tests switch it on (the program never does: then a scope costs two thread-local stores and
// nothing else looks). How each engine sees a write:
// - a file: SQLite's authorizer, installed on each connection opened while the watch is on,
//   reports the tables each statement writes as it is prepared, a trigger's writes included; the
//   check is made each time the statement is taken to run (kept prepared or not);
// - the server: a recordset's write by its table; a statement by the tables its text writes
//   (TabelleScritte): no trigger runs on the program's tables there (schema/controllo-schemi.sql).
// Scopes belong to the thread that opens them; the layer writes on the window's thread only.
namespace db {

// A write of the watched tables allowed for as long as it lives, for `motivo` (a literal: what
// writes and why it may without the holder's door, or which door it is). Scopes nest.
class ScritturaAmmessa {
public:
    explicit ScritturaAmmessa(const char* motivo) noexcept;
    ~ScritturaAmmessa();
    ScritturaAmmessa(const ScritturaAmmessa&) = delete;
    ScritturaAmmessa& operator=(const ScritturaAmmessa&) = delete;

    // The innermost scope's reason, nullptr outside every scope.
    static const char* Motivo() noexcept;

private:
    const char* motivo_;
    const ScritturaAmmessa* esterna_;
};

// Switches the watch on over `tabelle` (names in any case), for the connections opened from now
// on; `rifiutata` hears the text of each refusal as it is raised (a caller that swallows the error
// cannot hide it). Once, before the first database opens.
void SorvegliaScritture(const QStringList& tabelle, std::function<void(const QString&)> rifiutata);

} // namespace db

namespace db::interno {

// The watch is on.
bool SorveglianzaAttiva() noexcept;
// `tabella` is one of the watched tables (in any case, a schema's prefix aside).
bool TabellaSorvegliata(const QString& tabella);
// Raises 3113 when a watched table of `tabelle` is written outside every scope, naming it and
// `istruzione`. Nothing when the watch is off.
void ControllaScrittura(const QStringList& tabelle, const QString& istruzione, const QString& sorgente);

} // namespace db::interno
