#include "platform/db/sqlite/CollazioneCodici.h"

// In the extension every call of SQLite goes through the routines the loading shell hands over.
#ifdef PLIMOR_ESTENSIONE_SQLITE
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <cstring>
#include <unicode/ucol.h>

namespace db::interno {
namespace {

// The collation of codes and keys, as the server's compares them (schema/postgresql.sql), by
// ICU's Italian collator at its second strength: case never counts, so accented capitals equal
// their small letters, while accents do; letters come in Italian dictionary order, signs before
// figures; text normalized first (a precomposed "é" equals "e" with its combining accent);
// punctuation is never ignored and figures compare one by one. These are the settings Qt's
// QCollator (Italian, case-insensitive) gave the collator in files made before this one: their
// index entries stay where this order looks. SQLite's own NOCASE folds A to Z only and orders by
// code: under its name, another client's index entries would land where this order never looks.
// One collator per connection: each connection is used by one thread at a time.
class Collazione {
public:
    ~Collazione() { ucol_close(icu_); }

    // Nothing when ICU has no collator to give.
    static Collazione* crea()
    {
        UErrorCode e = U_ZERO_ERROR;
        UCollator* icu = ucol_open("it_IT", &e);
        if (U_FAILURE(e))
            return nullptr;
        ucol_setAttribute(icu, UCOL_NORMALIZATION_MODE, UCOL_ON, &e);
        ucol_setAttribute(icu, UCOL_STRENGTH, UCOL_SECONDARY, &e);
        ucol_setAttribute(icu, UCOL_NUMERIC_COLLATION, UCOL_OFF, &e);
        ucol_setAttribute(icu, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &e);
        if (U_FAILURE(e)) {
            ucol_close(icu);
            return nullptr;
        }
        return new Collazione(icu);
    }

    int confronta(const unsigned char* a, int na, const unsigned char* b, int nb) const
    {
        // An empty code comes first and equals only another empty one, even where ICU would
        // take a text of characters it ignores (a zero-width space) for empty.
        if (na == 0 || nb == 0)
            return na == nb ? 0 : na == 0 ? -1 : 1;
        // Letters and figures alone (most codes) order as their small letters do under ICU.
        if (alfanumerico(a, na) && alfanumerico(b, nb)) {
            for (int i = 0; i < na && i < nb; ++i) {
                const int ca = minuscola(a[i]), cb = minuscola(b[i]);
                if (ca != cb)
                    return ca < cb ? -1 : 1;
            }
            return na < nb ? -1 : na > nb ? 1 : 0;
        }
        UErrorCode e = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(icu_, reinterpret_cast<const char*>(a), na,
                                                    reinterpret_cast<const char*>(b), nb, &e);
        if (U_FAILURE(e)) {  // only on arguments ICU refuses, which SQLite never hands over
            const int c = std::memcmp(a, b, size_t(na < nb ? na : nb));
            return c != 0 ? (c < 0 ? -1 : 1) : na < nb ? -1 : na > nb ? 1 : 0;
        }
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }

private:
    explicit Collazione(UCollator* icu) : icu_(icu) {}

    static bool alfanumerico(const unsigned char* p, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!((p[i] >= '0' && p[i] <= '9') || (p[i] >= 'a' && p[i] <= 'z') || (p[i] >= 'A' && p[i] <= 'Z')))
                return false;
        return true;
    }
    static int minuscola(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

    UCollator* icu_;
};

int confrontaCodici(void* collazione, int na, const void* a, int nb, const void* b)
{
    return static_cast<const Collazione*>(collazione)->confronta(static_cast<const unsigned char*>(a), na,
                                                                 static_cast<const unsigned char*>(b), nb);
}

void liberaCollazione(void* collazione) { delete static_cast<Collazione*>(collazione); }

} // namespace

int RegistraCollazione(sqlite3* h, const char* nome)
{
    Collazione* collazione = Collazione::crea();
    if (!collazione)
        return SQLITE_ERROR;
    const int rc = sqlite3_create_collation_v2(h, nome, SQLITE_UTF8, collazione, confrontaCodici, liberaCollazione);
    if (rc != SQLITE_OK)
        delete collazione;  // not taken on a failure
    return rc;
}

} // namespace db::interno
