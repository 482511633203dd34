#include "platform/db/sqlite/FunzioniSql.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/vb/Testo.h"

#include <QString>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <string_view>

namespace db::interno {

// One name for the collation: what SQL texts say after COLLATE is what the connections register.
static_assert(std::string_view(db::Collazione) == NomeCollazione);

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
// amounts with at most four decimals, and the exact amounts kept as text (TipiColonna.h), add
// as ten-thousandths, so money sums carry no binary rounding; other reals add as doubles.
struct Somma {
    bool qualcosa;
    bool reale;
    bool traboccato;
    sqlite3_int64 intero;     // integers, and amounts in ten-thousandths once `reale`
    double resto;             // reals that are not four-decimal amounts
};

constexpr sqlite3_int64 Scala = vb::Currency::Scala;
constexpr double MassimoScalato = 9.0e17;  // well inside int64 for ten-thousandths

// a += b unless it overflows; a stays as it was then.
bool aggiungi(sqlite3_int64& a, sqlite3_int64 b)
{
    sqlite3_int64 r;
    if (__builtin_add_overflow(a, b, &r))
        return false;
    a = r;
    return true;
}

void passaAReali(Somma* s)
{
    if (s->reale)
        return;
    s->reale = true;
    if (std::fabs(double(s->intero)) * double(Scala) < MassimoScalato) {
        s->intero *= Scala;
    } else {
        s->resto += double(s->intero);
        s->intero = 0;
    }
}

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
            if (std::fabs(double(i)) * double(Scala) < MassimoScalato && aggiungi(s->intero, i * Scala))
                return;
            s->resto += double(i);
            return;
        }
        if (!aggiungi(s->intero, i))
            s->traboccato = true;
        return;
    }
    passaAReali(s);
    if (genere == SQLITE_BLOB) {
        if (auto c = ValutaDaTestoEsatto(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
            c && aggiungi(s->intero, c->raw()))
            return;
    }
    // Text and other blobs count as the built-in sum counts them: by their numeric value.
    const double d = sqlite3_value_double(v);
    bool arrotondata = true;
    if (const auto c = ValutaDaReale(d, &arrotondata); c && !arrotondata && aggiungi(s->intero, c->raw()))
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
    const vb::Currency totale = vb::Currency::fromRaw(s->intero);
    // A total of amounts that no double holds comes back as an amount is kept then (Lega), and
    // is read back whole.
    if (s->resto == 0 && !RealeEsatto(totale)) {
        const QByteArray decimale = totale.toXml(4).toLatin1();
        sqlite3_result_blob(ctx, decimale.constData(), int(decimale.size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_double(ctx, RealeDi(totale) + s->resto);
}

// like(pattern, text[, escape]): LIKE without regard to case for every letter ("école%" takes in
// "ÉCOLE"), as schema/postgresql.sql has it on the server. Being no built-in, it also keeps
// SQLite from answering LIKE 'abc%' through an index as a range, which would take in "abç" as
// well.
QString testo16(sqlite3_value* v)
{
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
    return p ? QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2) : QString();
}

// Small letters, the final sigma as the other one: the server's lower() gives "ς" for a "Σ" that
// ends a word, Qt "σ" always; with both as "σ", "οδοσ" takes in "ΟΔΟΣ" and "οδος" on both engines.
QString minuscolo(sqlite3_value* v) { return testo16(v).toLower().replace(QChar(0x03C2), QChar(0x03C3)); }

void like(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    if (sqlite3_value_bytes(argv[0]) >
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    unsigned int escape = 0;
    if (argc == 3) {
        const QList<uint> punti = minuscolo(argv[2]).toUcs4();
        if (punti.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = punti.first();
    }
    const QByteArray modello = minuscolo(argv[0]).toUtf8();
    const QByteArray testo = minuscolo(argv[1]).toUtf8();
    sqlite3_result_int(ctx, sqlite3_strlike(modello.constData(), testo.constData(), escape) == 0 ? 1 : 0);
}

} // namespace

void PreparaLibreriaSqlite()
{
    static std::once_flag fatto;
    // SQLite counts every allocation under a lock by default; nothing here reads the counts. Only
    // before the library starts: a connection opened earlier (Qt's) leaves it as it was.
    std::call_once(fatto, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

int RegistraFunzioni(sqlite3* h)
{
    constexpr int deterministica = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(h, "IsNumeric", 1, deterministica, nullptr, isNumeric, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "first", 1, SQLITE_UTF8, nullptr, nullptr, primoPasso, primoFine, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "sum", 1, deterministica, nullptr, nullptr, sommaPasso, sommaFine, nullptr);
    for (const int argomenti : {2, 3})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(h, "like", argomenti, deterministica, nullptr, like, nullptr, nullptr,
                                            nullptr);
    if (rc == SQLITE_OK)
        rc = RegistraCollazione(h, db::Collazione);
    return rc;
}

} // namespace db::interno
