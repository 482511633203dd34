/*
 * Runs a count on a file database over a read-only SQLite handle of its own, apart from the
 * connection that writes. The factory opens and prepares the handle and gives it to the returned
 * object, which closes it when destroyed. Failures are raised through SollevaSqlite.
 */
#include "platform/db/sqlite/ConteggioFile.h"

#include "platform/db/sqlite/ValoriSqlite.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/db/sqlite/FunzioniSql.h"

#include <sqlite3.h>

namespace db::interno {

namespace {

class ConteggioFile : public ConnessioneConteggio {
public:
    explicit ConteggioFile(sqlite3* h) : h_(h) {}
    ~ConteggioFile() override { sqlite3_close_v2(h_); }
    long conta(const QString& sql, const QVector<vb::Variant>& valori) override
    {
        sqlite3_stmt* st = nullptr;
        const PrimaDellaChiamata preparazione(h_);
        int rc = sqlite3_prepare16_v2(h_, sql.utf16(), int(sql.size() * 2), &st, nullptr);
        if (rc != SQLITE_OK)
            SollevaSqlite(h_, rc, preparazione, QStringLiteral("AccessoDati"));
        // Finalizes the statement on every way out, a throw from binding or stepping included.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guardia(st, sqlite3_finalize);
        // SQLite numbers parameters from 1, so valori[0] binds to the first.
        for (int p = 0; p < valori.size(); ++p)
            Lega(st, p + 1, valori[p]);
        const PrimaDellaChiamata passo(h_);
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            SollevaSqlite(h_, rc, passo, QStringLiteral("AccessoDati"));
        return long(sqlite3_column_int64(st, 0));
    }
    // Meant for another thread while conta runs: the step then ends with SQLITE_INTERRUPT, which
    // conta raises as an error. The object must outlive this call.
    void interrompi() override { sqlite3_interrupt(h_); }

private:
    sqlite3* h_;
};

} // namespace

std::unique_ptr<ConnessioneConteggio> ConnessioneConteggioFile(const QString& percorso, int attesaBlocco)
{
    sqlite3* h = nullptr;
    const PrimaDellaChiamata apertura(nullptr);
    // NOMUTEX leaves out the handle's own lock, so only one thread at a time may run statements on
    // it.
    const int rc = sqlite3_open_v2(percorso.toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    auto c = std::make_unique<ConteggioFile>(h);  // closes the handle on any failure below
    if (rc != SQLITE_OK)
        SollevaSqlite(h, rc, apertura, QStringLiteral("ConnessioneDb"));
    sqlite3_busy_timeout(h, attesaBlocco);
    sqlite3_extended_result_codes(h, 1);
    // The list's statement may call the functions every connection of the program has.
    const PrimaDellaChiamata funzioni(h);
    if (const int r = RegistraFunzioni(h); r != SQLITE_OK)
        SollevaSqlite(h, r, funzioni, QStringLiteral("ConnessioneDb"));
    return c;
}

} // namespace db::interno
