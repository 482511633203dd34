#include "platform/db/FunzioniSql.h"

#include "platform/vb/Testo.h"

#include <QString>
#include <cmath>
#include <limits>
#include <new>
#include <sqlite3.h>

namespace db::interno {
namespace {

void isNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, 1);
        return;
    case SQLITE_TEXT: {
        const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
        const QString s = QString::fromUtf16(p, sqlite3_value_bytes16(argv[0]) / 2);
        try {
            sqlite3_result_int(ctx, vb::IsNumeric(s) ? 1 : 0);
        } catch (...) {  // nothing may cross into the engine: a text that cannot be read is no number
            sqlite3_result_int(ctx, 0);
        }
        return;
    }
    default:
        sqlite3_result_int(ctx, 0);
    }
}

// first(x): the value of the group's first row, Null included.
struct Primo {
    bool visto;
    sqlite3_value* valore;
};

void primoPasso(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* p = static_cast<Primo*>(sqlite3_aggregate_context(ctx, sizeof(Primo)));
    if (!p) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!p->visto) {
        p->visto = true;
        p->valore = sqlite3_value_dup(argv[0]);
    }
}

void primoFine(sqlite3_context* ctx)
{
    auto* p = static_cast<Primo*>(sqlite3_aggregate_context(ctx, 0));
    if (!p || !p->valore) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, p->valore);
    sqlite3_value_free(p->valore);
    p->valore = nullptr;
}

// sum(x): integers add exactly (overflow is an error, as the built-in sum); reals that are
// amounts with at most four decimals add as ten-thousandths, so money sums carry no
// binary rounding; other reals add as doubles.
struct Somma {
    bool qualcosa;
    bool reale;
    bool traboccato;
    sqlite3_int64 intero;     // integers, and amounts in ten-thousandths once `reale`
    double resto;             // reals that are not four-decimal amounts
};

constexpr double Scala = 10000.0;
constexpr double MassimoScalato = 9.0e17;  // well inside int64 for ten-thousandths

bool aggiungi(sqlite3_int64& a, sqlite3_int64 b) { return !__builtin_add_overflow(a, b, &a); }

void sommaPasso(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<Somma*>(sqlite3_aggregate_context(ctx, sizeof(Somma)));
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_value* v = argv[0];
    int genere = sqlite3_value_numeric_type(v);
    if (genere == SQLITE_NULL)
        return;
    s->qualcosa = true;
    if (genere == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (s->reale) {
            if (std::fabs(double(i)) * Scala < MassimoScalato && aggiungi(s->intero, i * 10000))
                return;
            s->resto += double(i);
            return;
        }
        if (!aggiungi(s->intero, i))
            s->traboccato = true;
        return;
    }
    // Text and blobs count as the built-in sum counts them: by their numeric value.
    const double d = sqlite3_value_double(v);
    if (!s->reale) {
        s->reale = true;
        if (std::fabs(double(s->intero)) * Scala < MassimoScalato) {
            s->intero *= 10000;
        } else {
            s->resto += double(s->intero);
            s->intero = 0;
        }
    }
    const double scalato = std::round(d * Scala);
    if (std::isfinite(d) && std::fabs(scalato) < MassimoScalato &&
        std::fabs(scalato / Scala - d) <= std::fabs(d) * 1e-15 + 1e-12 && aggiungi(s->intero, sqlite3_int64(scalato)))
        return;
    s->resto += d;
}

void sommaFine(sqlite3_context* ctx)
{
    auto* s = static_cast<Somma*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->qualcosa) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->traboccato) {
        sqlite3_result_error(ctx, "integer overflow", -1);
        return;
    }
    if (!s->reale) {
        sqlite3_result_int64(ctx, s->intero);
        return;
    }
    sqlite3_result_double(ctx, double(s->intero) / Scala + s->resto);
}

} // namespace

int RegistraFunzioni(sqlite3* h)
{
    constexpr int deterministica = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(h, "IsNumeric", 1, deterministica, nullptr, isNumeric, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "first", 1, SQLITE_UTF8, nullptr, nullptr, primoPasso, primoFine, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "sum", 1, deterministica, nullptr, nullptr, sommaPasso, sommaFine, nullptr);
    return rc;
}

} // namespace db::interno
