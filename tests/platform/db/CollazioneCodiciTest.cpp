#include "platform/db/sqlite/CollazioneCodici.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Codes whose order is easy to get wrong: case, accents precomposed and combined, ß and its
// capital, the Turkish i's, ligatures, emoji, signs, figures, characters ICU ignores, and bytes
// that are no UTF-8 at all (which SQLite lets a client store).
const std::vector<std::string> Awkward = {
    "", "a", "A", "à", "À", "á", "b", "B", "z", "Z", "ß", "ss", "SS", "ẞ", "Ss", "i", "I", "İ", "ı", "iı",
    "😀", "😀a", "a😀", "😁", "1", "10", "2", "a1", "A1", "a10", "a2", "ÉCOLE", "école", "ecole", "Ecole",
    "e\xcc\x81" "cole", "E\xcc\x81" "COLE", "_c", "-c", "z0", "Z_1", "A-2", " a", "a ", "\xe2\x80\x8b",
    "a\xe2\x80\x8b" "b", "ab", "Œ", "oe", "OE", "æ", "Å", "ǅ", "ǆ", "ﬁ", "fi", "①", "٣", "Ⅻ", "xii", "ÿ",
    "perché", "PERCHE", "perche", "\xff\xfe", "a\xc3", "a\xc3" "b", "\xc0\x80"};

int segno(int v) { return (v > 0) - (v < 0); }

// The files of earlier versions keep their index entries in the order Qt's Italian collator gave
// (case-insensitive): the collation of codes, now with nothing of Qt so that SQLite's shell can
// load it, must order every pair exactly so, or an index built before would be searched in the
// wrong place.
TEST(CollazioneCodici, OrdinaComeIlCollatoreItalianoDiQt)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    ASSERT_EQ(db::interno::RegistraCollazione(h, db::interno::NomeCollazione), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT (?1 COLLATE PLIMOR_NOCASE > ?2) - (?1 COLLATE PLIMOR_NOCASE < ?2)", -1, &st,
                                 nullptr),
              SQLITE_OK);
    QCollator qt{QLocale(QLocale::Italian, QLocale::Italy)};
    qt.setCaseSensitivity(Qt::CaseInsensitive);
    int diversi = 0;
    for (const std::string& a : Awkward)
        for (const std::string& b : Awkward) {
            sqlite3_bind_text(st, 1, a.data(), int(a.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, b.data(), int(b.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            const int nostro = sqlite3_column_int(st, 0);
            sqlite3_reset(st);
            const int diQt = segno(qt.compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                                              QString::fromUtf8(b.data(), qsizetype(b.size()))));
            if (nostro != diQt && ++diversi <= 20)
                ADD_FAILURE() << "'" << a << "' vs '" << b << "': " << nostro << ", Qt " << diQt;
        }
    EXPECT_EQ(diversi, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

} // namespace
