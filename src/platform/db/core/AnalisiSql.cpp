/*
 * Reads SQL text without a full parser: `tokenizza` cuts it into tokens that remember their offset
 * and their spelling as written, and most other functions walk that list. Some answer questions
 * (tables read or written, names called, where ORDER BY lies). Others cut and paste the original
 * text at token offsets, so that whatever they do not replace keeps its spelling. `FormaDi` lifts
 * literals out as parameters, and `TestoPerServer` turns LIKE, the collation and two function
 * names into the server schema's. These two keep a cache per thread, so they take no lock.
 * `PrimaParola` and `IstruzioniSql` scan the characters themselves.
 */
#include "platform/db/core/AnalisiSql.h"

#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <limits>
#include <optional>

namespace db::interno {
namespace {

// Parola is an unquoted word, keyword or not; Nome is a quoted one. The distinction keeps a column
// written "order" from being taken for the keyword.
enum class Genere { Parola, Nome, Stringa, Numero, Simbolo };

// `inizio` plus the length of `grezzo` gives the token's end in the SQL text, and every rewrite
// relies on it. For 'it''s' `testo` holds the 4 characters it's, while `grezzo` keeps all 7.
struct Token {
    Genere genere;
    QString testo;  // words upper-cased are compared through `parola`; names unquoted
    QString grezzo; // as written
    int inizio;
};

bool inizioParola(QChar c) { return c.isLetter() || c == u'_'; }
bool dentroParola(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Blanks and comments leave no token, though offsets still count them. Symbols come one character
// at a time: <= gives two tokens and :: gives two, so readers of longer operators must check that
// the pieces touch. A sign is a symbol apart from its number. A quote or block comment left open
// runs to the end of the text.
QVector<Token> tokenizza(const QString& s)
{
    QVector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int fine = s.indexOf(QStringLiteral("*/"), i + 2);
            i = fine < 0 ? n : fine + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // The opening and closing characters differ only for a bracketed name.
            const QChar chiusa = c == u'[' ? QChar(u']') : c;
            // The server's escape string (E'it\'s'): a backslash takes the next character.
            const bool conEscape = c == u'\'' && !out.isEmpty() && out.back().genere == Genere::Parola &&
                                   out.back().testo.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 &&
                                   out.back().inizio + 1 == i;
            const int inizio = i++;
            QString testo;
            while (i < n) {
                // The escaped character is copied without being looked at, so that the quote in \'
                // does not close the string.
                if (conEscape && s[i] == u'\\' && i + 1 < n) {
                    testo += s[i + 1];
                    i += 2;
                    continue;
                }
                if (s[i] == chiusa) {
                    // A bracketed name has no doubled form: its first ] ends it.
                    if (chiusa != u']' && i + 1 < n && s[i + 1] == chiusa) {  // doubled quote
                        testo += chiusa;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                testo += s[i++];
            }
            // Only the single quote makes a string; the double quote, the backquote and the
            // bracket make names. `grezzo` takes in both delimiters.
            out.push_back({c == u'\'' ? Genere::Stringa : Genere::Nome, testo, s.mid(inizio, i - inizio), inizio});
        } else if (inizioParola(c)) {
            const int inizio = i;
            while (i < n && dentroParola(s[i]))
                ++i;
            const QString w = s.mid(inizio, i - inizio);
            out.push_back({Genere::Parola, w, w, inizio});
        } else if (c.isDigit()) {
            // Letters and dots stay with the digits, so 1.5, 0x10 and 1e3 are one token each;
            // `valoreLetterale` then refuses them, as they are not all digits.
            const int inizio = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            out.push_back({Genere::Numero, s.mid(inizio, i - inizio), s.mid(inizio, i - inizio), inizio});
        } else {
            out.push_back({Genere::Simbolo, QString(c), QString(c), i});
            ++i;
        }
    }
    return out;
}

// `w` matches whatever its case, but a quoted name or a string with the same letters does not.
bool parola(const Token& t, const char* w)
{
    return t.genere == Genere::Parola && t.testo.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool simbolo(const Token& t, char c) { return t.genere == Genere::Simbolo && t.testo[0] == QLatin1Char(c); }

// Words that end a table reference instead of naming its alias.
bool riservata(const Token& t)
{
    // AS is listed so that it is not taken for an alias itself: readers step over it first, then
    // ask for a name.
    static const QSet<QString> parole = {
        QStringLiteral("ON"),    QStringLiteral("USING"),  QStringLiteral("WHERE"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("INNER"),  QStringLiteral("OUTER"),     QStringLiteral("CROSS"),
        QStringLiteral("FULL"),  QStringLiteral("JOIN"),   QStringLiteral("NATURAL"),   QStringLiteral("GROUP"),
        QStringLiteral("ORDER"), QStringLiteral("LIMIT"),  QStringLiteral("HAVING"),    QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"), QStringLiteral("AS"),
        QStringLiteral("OFFSET"), QStringLiteral("INDEXED"), QStringLiteral("NOT"),     QStringLiteral("FOR"),
    };
    return t.genere == Genere::Parola && parole.contains(t.testo.toUpper());
}

// Asked by `leggiFrom` only outside its open parentheses; a word such as ORDER inside a call in an
// ON expression does not end the clause.
bool fineClausolaFrom(const Token& t)
{
    return parola(t, "WHERE") || parola(t, "GROUP") || parola(t, "ORDER") || parola(t, "HAVING") ||
           parola(t, "LIMIT") || parola(t, "UNION") || parola(t, "INTERSECT") || parola(t, "EXCEPT") ||
           parola(t, "WINDOW") || parola(t, "OFFSET") || parola(t, "FOR") || simbolo(t, ';');
}

// A quoted name passes even when it spells a reserved word.
bool nome(const Token& t) { return t.genere == Genere::Nome || (t.genere == Genere::Parola && !riservata(t)); }

bool parentesiAperta(const Token& k) { return simbolo(k, '('); }
bool parentesiChiusa(const Token& k) { return simbolo(k, ')'); }
bool parolaCase(const Token& k) { return parola(k, "CASE"); }
bool parolaEnd(const Token& k) { return parola(k, "END"); }

// The other end of the pair that the `qui` at `i` starts, walking by `passo` (1 on, -1 back) to
// the `la` that matches it, nested pairs skipped; -1 when none.
int altroCapo(const QVector<Token>& t, int i, int passo, bool (*qui)(const Token&), bool (*la)(const Token&))
{
    // The token at `i` must itself be a `qui`: it brings the level from 0 to 1, and the first `la`
    // that brings it back to 0 is the match. In "( a ( b ) )", starting at token 0, the level goes
    // 1, 2, 1, 0 and the answer is token 5.
    for (int livello = 0; i >= 0 && i < t.size(); i += passo) {
        if (qui(t[i]))
            ++livello;
        else if (la(t[i]) && --livello == 0)
            return i;
    }
    return -1;
}

// Index of the ")" that closes the "(" at `i`, t.size() when none.
int chiusura(const QVector<Token>& t, int i)
{
    // The size, not -1, is what a missing bracket gives, so a caller that steps past the result
    // just finds the end of the list; it must still test the index before using it.
    const int j = altroCapo(t, i, 1, parentesiAperta, parentesiChiusa);
    return j < 0 ? int(t.size()) : j;
}

// Tells a query in parentheses from a grouping or a list by the word right after the bracket.
bool sottoquery(const QVector<Token>& t, int aperta)
{
    return aperta + 1 < t.size() &&
           (parola(t[aperta + 1], "SELECT") || parola(t[aperta + 1], "WITH") || parola(t[aperta + 1], "VALUES"));
}

// Collects the base tables from token `i`, the one after FROM, to the clause's end.
// `attesaTabella` says that the next name is a table, not part of an expression. In "FROM (a JOIN
// b ON (a.x = b.x)) LEFT JOIN c" the first bracket is opened while a table is awaited and the
// second is not, so the names in the second are passed over and the result is a, b, c.
void leggiFrom(const QVector<Token>& t, int i, AnalisiSelect& a)
{
    // Parentheses are either join groupings (a table may follow) or parts of an ON expression.
    QVector<bool> raggruppamenti;
    bool attesaTabella = true;
    while (i < t.size()) {
        const Token& k = t[i];
        if (raggruppamenti.isEmpty() && fineClausolaFrom(k))
            return;
        if (simbolo(k, '(')) {
            // The whole subquery is jumped, in an ON expression as in a table's place, so its own
            // tables are not reported.
            if (sottoquery(t, i)) {
                i = chiusura(t, i) + 1;
                // A derived table is not a base table: skip its alias.
                if (attesaTabella) {
                    if (i < t.size() && parola(t[i], "AS"))
                        ++i;
                    if (i < t.size() && nome(t[i]))
                        ++i;
                    attesaTabella = false;
                }
                continue;
            }
            // Remembers what kind of bracket this is, for the commas inside it.
            raggruppamenti.push_back(attesaTabella);
            ++i;
            continue;
        }
        if (simbolo(k, ')')) {
            if (raggruppamenti.isEmpty())
                return;
            raggruppamenti.pop_back();
            ++i;
            continue;
        }
        if (parola(k, "JOIN")) {
            attesaTabella = true;
            ++i;
            continue;
        }
        // A comma announces another table at the top level or in a join grouping. In "ON
        // coalesce(a.x, b.x) = 1" the bracket was pushed as false, so b is not taken for a table.
        if (simbolo(k, ',') && (raggruppamenti.isEmpty() || raggruppamenti.last())) {
            attesaTabella = true;
            ++i;
            continue;
        }
        if (attesaTabella && nome(k)) {
            // The reference starts as the name in its written form, quotes included, so that it
            // can go back into SQL. For "main.Clienti c" the table is Clienti and the reference
            // passes from main.Clienti to c.
            RiferimentoTabella r{k.testo, k.grezzo};
            ++i;
            if (i + 1 < t.size() && simbolo(t[i], '.') && nome(t[i + 1])) {  // schema.table
                r = {t[i + 1].testo, k.grezzo + u'.' + t[i + 1].grezzo};
                i += 2;
            }
            if (i < t.size() && parola(t[i], "AS"))
                ++i;
            if (i < t.size() && nome(t[i])) {
                r.riferimento = t[i].grezzo;
                ++i;
            }
            a.tabelle.push_back(r);
            attesaTabella = false;
            continue;
        }
        ++i;
    }
}

} // namespace

// Text that begins with neither SELECT nor WITH comes back with `select` not set here. A WITH is
// marked as a select and no more: its tables and positions are not worked out. The positions are
// character offsets into `sql`, not token indexes.
AnalisiSelect AnalizzaSelect(const QString& sql)
{
    AnalisiSelect a;
    const QVector<Token> t = tokenizza(sql);
    if (t.isEmpty())
        return a;
    if (parola(t[0], "WITH")) {
        a.select = true;
        return a;
    }
    if (!parola(t[0], "SELECT"))
        return a;
    a.select = true;
    // DISTINCT is looked for just after SELECT; the grouping words and the set operators, wherever
    // they stand outside brackets, withdraw the mark in the loop below.
    a.semplice = !(t.size() > 1 && parola(t[1], "DISTINCT"));
    int livello = 0;
    // The first FROM outside brackets is the statement's. In "SELECT EXTRACT(year FROM d) FROM t"
    // the first one lies at level 1 and is passed over. A WHERE counts only once that FROM is
    // found, and the first one is kept.
    int indiceFrom = -1;
    for (int i = 0; i < t.size(); ++i) {
        if (simbolo(t[i], '('))
            ++livello;
        else if (simbolo(t[i], ')'))
            --livello;
        else if (livello == 0) {
            if (parola(t[i], "GROUP") || parola(t[i], "HAVING") || parola(t[i], "UNION") ||
                parola(t[i], "INTERSECT") || parola(t[i], "EXCEPT"))
                a.semplice = false;
            else if (indiceFrom < 0 && parola(t[i], "FROM"))
                indiceFrom = i;
            else if (indiceFrom >= 0 && a.posizioneWhere < 0 && parola(t[i], "WHERE"))
                a.posizioneWhere = t[i].inizio;
        }
    }
    if (indiceFrom >= 0) {
        a.posizioneFrom = t[indiceFrom].inizio;
        leggiFrom(t, indiceFrom + 1, a);
    }
    return a;
}

namespace {

// The comparison that ends at token `i` (adjacent symbols), as a liftable one.
bool confronto(const QVector<Token>& t, int i)
{
    if (t[i].genere != Genere::Simbolo)
        return false;
    // Gathers the whole operator from its touching symbols. The minus belongs to the set so that
    // a->'k' reads as "->" and not as ">", which would be lifted; likewise "x=-5" reads as "=-",
    // and a negative number stays in the text.
    int inizio = i;
    while (inizio > 0 && t[inizio - 1].genere == Genere::Simbolo && t[inizio - 1].inizio + 1 == t[inizio].inizio &&
           QStringLiteral("=<>!-").contains(t[inizio - 1].testo[0]))
        --inizio;
    QString op;
    for (int k = inizio; k <= i; ++k)
        op += t[k].testo;
    // <> and != are not among them: a literal compared through those stays where it is.
    static const QStringList ammessi = {QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<"),
                                        QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    // A literal on the left ("1=0", "'a' = 'a'") leaves the comparison as written.
    return ammessi.contains(op) && inizio > 0 && t[inizio - 1].genere != Genere::Numero &&
           t[inizio - 1].genere != Genere::Stringa;
}

// What may follow a lifted value of a comparison.
bool dopoConfronto(const QVector<Token>& t, int i)
{
    // The value must be the whole right side. In "x = 5 + y" or "d = '1'::date" an operator or a
    // cast follows, which would then apply to a parameter instead of a literal, so the literal
    // stays.
    if (i >= t.size())
        return true;
    const Token& k = t[i];
    if (k.genere == Genere::Simbolo)
        return simbolo(k, ')') || simbolo(k, ',') || simbolo(k, ';');
    for (const char* w : {"AND", "OR", "ORDER", "GROUP", "LIMIT", "OFFSET", "THEN", "HAVING", "UNION", "EXCEPT", "INTERSECT"})
        if (parola(k, w))
            return true;
    return false;
}

// The value of a literal worth lifting, nothing otherwise.
std::optional<vb::Variant> valoreLetterale(const Token& k)
{
    // An empty string literal is not lifted.
    if (k.genere == Genere::Stringa && k.grezzo.startsWith(u'\'') && !k.testo.isEmpty())
        return vb::Variant(k.testo);
    // Whole numbers up to 2147483647 are lifted as 32-bit integers. 2147483648, or digits too many
    // for 64 bits, stay in the text, as do decimals.
    if (k.genere == Genere::Numero) {
        for (QChar c : k.testo)
            if (!c.isDigit())
                return std::nullopt;
        bool ok = false;
        const qint64 n = k.testo.toLongLong(&ok);
        if (ok && n <= std::numeric_limits<std::int32_t>::max())
            return vb::Variant(std::int32_t(n));
    }
    return std::nullopt;
}

// Replaces literals by numbered parameters, so that statements differing only in their values
// share one text. "a = 5 AND b = 'x'" in a WHERE becomes "a = ?1 AND b = ?2", or "a = $1::integer
// AND b = $2" for the server, with 5 and x in `valori` in that order. When nothing is lifted the
// text is `sql` itself and `valori` is empty.
FormaIstruzione calcolaForma(const QString& sql, bool server)
{
    FormaIstruzione forma{sql, {}};
    const QVector<Token> t = tokenizza(sql);
    // Parameters written into the text already: their numbering is the caller's.
    for (const Token& k : t) {
        // Both colons of a :: must be recognised, the first by what follows it and the second by
        // what precedes it; a single colon starts a named parameter. Any $ stops the work too, so
        // a text with the server's $$ quoting is returned as it came.
        const bool cast = simbolo(k, ':') && (sql.mid(k.inizio, 2) == QLatin1String("::") ||
                                              (k.inizio > 0 && sql[k.inizio - 1] == u':'));
        if (simbolo(k, '?') || simbolo(k, '$') || simbolo(k, '@') || (simbolo(k, ':') && !cast))
            return forma;
    }
    QString testo;
    int copiato = 0;
    QVector<int> elenchi;  // nesting of the IN lists open
    int livello = 0;
    for (int i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (simbolo(k, '(')) {
            ++livello;
            // Only the depth of the list is kept: brackets nested inside it have another depth,
            // and their contents do not count as items.
            if (i > 0 && parola(t[i - 1], "IN") && !sottoquery(t, i))
                elenchi << livello;
            continue;
        }
        if (simbolo(k, ')')) {
            if (!elenchi.isEmpty() && elenchi.last() == livello)
                elenchi.removeLast();
            --livello;
            continue;
        }
        const std::optional<vb::Variant> valore = valoreLetterale(k);
        // The first token is excluded because the tests below look at the one before it.
        if (!valore || i == 0)
            continue;
        // An item of an IN list must stand alone between its separators. In "IN (1, 2+3, 4)" the 1
        // and the 4 are lifted while 2 and 3 stay, having a + on one side.
        const bool inElenco = !elenchi.isEmpty() && elenchi.last() == livello && (simbolo(t[i - 1], '(') || simbolo(t[i - 1], ',')) &&
                              i + 1 < t.size() && (simbolo(t[i + 1], ',') || simbolo(t[i + 1], ')'));
        // A literal after any other word or symbol stays: that covers LIMIT 10, the select list,
        // and E'a' after an equals sign, whose preceding token is the word E.
        if (!inElenco && !(confronto(t, i - 1) && dopoConfronto(t, i + 1)))
            continue;
        forma.valori << *valore;
        const int n = int(forma.valori.size());
        // Copies the text between the last replaced literal and this one unchanged; `copiato`
        // marks how far `sql` has been taken over.
        testo += QStringView(sql).mid(copiato, k.inizio - copiato);
        // The cast pins the server's type for a number to integer. A string gets no cast in the
        // text.
        if (!server)
            testo += u'?' + QString::number(n);
        else
            testo += u'$' + QString::number(n) + (valore->tipo() == vb::TipoVar::String ? QString() : QStringLiteral("::integer"));
        copiato = k.inizio + int(k.grezzo.size());
    }
    if (!forma.valori.isEmpty()) {
        testo += QStringView(sql).mid(copiato);
        forma.testo = testo;
    }
    return forma;
}

} // namespace

FormaIstruzione FormaDi(const QString& sql, bool server)
{
    // The same texts come back at every document of a load: each is worked out once. Per
    // thread, as the counting threads run statements too; emptied when full, as texts that
    // paste values in are many.
    constexpr qsizetype Massimo = 512;
    // One cache for each of the two parameter styles, since the same statement has a different
    // text in each.
    thread_local QHash<QString, FormaIstruzione> cache[2];
    QHash<QString, FormaIstruzione>& formeNote = cache[server ? 1 : 0];
    if (auto it = formeNote.constFind(sql); it != formeNote.cend())
        return it.value();
    FormaIstruzione forma = calcolaForma(sql, server);
    // Emptied before the insertion, so a cache does not pass 512 entries. The result is returned
    // from the local copy, not from a reference into the table.
    if (formeNote.size() >= Massimo)
        formeNote.clear();
    formeNote.insert(sql, forma);
    return forma;
}

namespace {

// Measured on the spelling as written, since `testo` has lost its quotes.
int fineToken(const Token& k) { return k.inizio + int(k.grezzo.size()); }

// Used for the names of types and collations. Unlike `nomeOperando` it goes by `riservata`, so the
// two accept different words.
bool nominale(const Token& k) { return k.genere == Genere::Nome || (k.genere == Genere::Parola && !riservata(k)); }

// The tokens that name the collation `nome` after a COLLATE.
QVector<int> collazioni(const QVector<Token>& t, QLatin1String nome)
{
    // The index is that of the collation's name, not of COLLATE. A name with its schema before it
    // does not match, as the token after COLLATE is then the schema: a text already qualified is
    // not qualified twice.
    QVector<int> indici;
    for (int i = 0; i + 1 < t.size(); ++i)
        if (parola(t[i], "COLLATE") && t[i + 1].genere != Genere::Simbolo && t[i + 1].genere != Genere::Numero &&
            t[i + 1].testo.compare(nome, Qt::CaseInsensitive) == 0)
            indici << i + 1;
    return indici;
}

// Replaces the characters from `inizio` up to, not including, `fine`; with the two equal it is a
// plain insertion.
struct Sostituzione {
    int inizio;
    int fine;
    QString testo;
};

// All offsets refer to the original `sql`, so the caller may list the changes in any order, but
// their ranges must not overlap. The list is taken by value because it is sorted here.
QString sostituisci(const QString& sql, QVector<Sostituzione> s)
{
    std::sort(s.begin(), s.end(), [](const Sostituzione& a, const Sostituzione& b) { return a.inizio < b.inizio; });
    QString r;
    int copiato = 0;
    for (const Sostituzione& x : s) {
        r += QStringView(sql).mid(copiato, x.inizio - copiato);
        r += x.testo;
        copiato = x.fine;
    }
    r += QStringView(sql).mid(copiato);
    return r;
}

// Words that end an operand of LIKE, or begin none.
bool chiave(const Token& k)
{
    static const QSet<QString> parole = {
        QStringLiteral("AND"),    QStringLiteral("OR"),     QStringLiteral("NOT"),      QStringLiteral("WHERE"),
        QStringLiteral("ON"),     QStringLiteral("WHEN"),   QStringLiteral("THEN"),     QStringLiteral("ELSE"),
        QStringLiteral("END"),    QStringLiteral("CASE"),   QStringLiteral("SELECT"),   QStringLiteral("FROM"),
        QStringLiteral("HAVING"), QStringLiteral("SET"),    QStringLiteral("BY"),       QStringLiteral("BETWEEN"),
        QStringLiteral("IN"),     QStringLiteral("LIKE"),   QStringLiteral("ILIKE"),    QStringLiteral("IS"),
        QStringLiteral("ESCAPE"), QStringLiteral("AS"),     QStringLiteral("DISTINCT"), QStringLiteral("ALL"),
        QStringLiteral("ANY"),    QStringLiteral("SOME"),   QStringLiteral("EXISTS"),   QStringLiteral("VALUES"),
        QStringLiteral("COLLATE"), QStringLiteral("SIMILAR"), QStringLiteral("RETURNING"), QStringLiteral("CHECK"),
        QStringLiteral("DEFAULT"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),   QStringLiteral("ORDER"),
        QStringLiteral("GROUP"),  QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),   QStringLiteral("INTERSECT"),
    };
    return k.genere == Genere::Parola && parole.contains(k.testo.toUpper());
}

// LEFT and RIGHT pass here though `riservata` holds them, which lets LEFT(a, 2) be an operand of
// LIKE.
bool nomeOperando(const Token& k) { return k.genere == Genere::Nome || (k.genere == Genere::Parola && !chiave(k)); }

// Operators that bind tighter than LIKE and join the terms of its operands.
bool operatoreStretto(const Token& k)
{
    // The comparison symbols are left out: in "a = b LIKE 'x'" the walk back stops at the = and
    // the operand is b alone. A || arrives as two tokens.
    return k.genere == Genere::Simbolo && QStringLiteral("|+-*/%^").contains(k.testo[0]);
}

bool attaccati(const Token& a, const Token& b) { return fineToken(a) == b.inizio; }

// The "(" that the ")" at `i` closes, -1 when none.
int apertura(const QVector<Token>& t, int i) { return altroCapo(t, i, -1, parentesiChiusa, parentesiAperta); }

// The CASE that the END at `i` closes (going back), or the END of the CASE at `i` (going on).
int casoIndietro(const QVector<Token>& t, int i) { return altroCapo(t, i, -1, parolaEnd, parolaCase); }
int casoAvanti(const QVector<Token>& t, int i) { return altroCapo(t, i, 1, parolaCase, parolaEnd); }

// The first token of the term of an operand that ends at token `i` (a name, a literal, a
// parameter, a group or call, CASE ... END, with its casts and COLLATE), -1 when none ends there.
int termineIndietro(const QVector<Token>& t, int i)
{
    // Suffixes are peeled first, by recursion, then the body is read. In "a.nome::text COLLATE x"
    // the walk from x drops the COLLATE, then the cast, reaches nome and steps back over the dot
    // to a.
    if (i < 0)
        return -1;
    // A COLLATE name or a ::type closes the term: what comes before is the term itself.
    if (i >= 2 && parola(t[i - 1], "COLLATE") && !chiave(t[i]))
        return termineIndietro(t, i - 2);
    // The same with a schema before the collation's name: COLLATE, schema, dot and name are four
    // tokens to drop.
    if (i >= 2 && simbolo(t[i - 1], '.') && nominale(t[i]) && i >= 3 && parola(t[i - 3], "COLLATE"))
        return termineIndietro(t, i - 4);
    if (i >= 3 && nominale(t[i]) && simbolo(t[i - 1], ':') && simbolo(t[i - 2], ':') && attaccati(t[i - 2], t[i - 1]))
        return termineIndietro(t, i - 3);
    if (simbolo(t[i], ')')) {
        int j = apertura(t, i);
        if (j < 0)
            return -1;
        // These brackets are the length of a cast's type, not a group; the term ends before the
        // two colons.
        if (j >= 3 && nominale(t[j - 1]) && simbolo(t[j - 2], ':') && simbolo(t[j - 3], ':'))
            return termineIndietro(t, j - 4);  // ::varchar(20)
        // A name before the bracket makes it a call and belongs to the term. `nomeOperando`
        // refuses AND, WHERE and the like, so in "AND (a) LIKE" the term is just the group.
        if (j >= 1 && nomeOperando(t[j - 1])) {  // a call, its schema too
            --j;
            while (j >= 2 && simbolo(t[j - 1], '.') && nomeOperando(t[j - 2]))
                j -= 2;
        }
        return j;
    }
    if (parola(t[i], "END"))
        return casoIndietro(t, i);
    if (t[i].genere == Genere::Stringa)
        return i;
    // In ?1 and $1 the number touches its mark, and the term starts at the mark.
    if (t[i].genere == Genere::Numero)
        return i >= 1 && (simbolo(t[i - 1], '?') || simbolo(t[i - 1], '$')) && attaccati(t[i - 1], t[i]) ? i - 1 : i;
    if (simbolo(t[i], '?'))
        return i;
    if (nomeOperando(t[i])) {
        int j = i;
        while (j >= 2 && simbolo(t[j - 1], '.') && nomeOperando(t[j - 2]))
            j -= 2;
        // The colon is taken only when single: a pair is a cast, not a parameter's mark.
        if (j >= 1 && simbolo(t[j - 1], ':') && !(j >= 2 && simbolo(t[j - 2], ':')))
            --j;  // :name
        return j;
    }
    // An operator, a comma, an opening bracket or a keyword ends no term.
    return -1;
}

// The counterpart of `termineIndietro` going on: the last token of the term that starts at `i`, -1
// when none starts there or a bracket or CASE in it is not closed. The branches read the body, the
// loop after them its suffixes.
int termineAvanti(const QVector<Token>& t, int i)
{
    if (i >= t.size())
        return -1;
    if (simbolo(t[i], '(')) {
        i = chiusura(t, i);
        if (i >= t.size())
            return -1;
    } else if (parola(t[i], "CASE")) {
        i = casoAvanti(t, i);
        if (i < 0)
            return -1;
    } else if (t[i].genere == Genere::Stringa || t[i].genere == Genere::Numero) {
        // the term itself
    } else if (simbolo(t[i], '?') || simbolo(t[i], '$') || simbolo(t[i], ':')) {
        // A ? may stand alone as a parameter; $ and : need a number or a name touching them.
        if (i + 1 < t.size() && (t[i + 1].genere == Genere::Numero || nominale(t[i + 1])) && attaccati(t[i], t[i + 1]))
            ++i;
        else if (!simbolo(t[i], '?'))
            return -1;
    } else if (nomeOperando(t[i])) {
        // Takes the dotted prefixes first, then the brackets if it is a call, so s.f(a, b) is one
        // term that ends at its closing bracket.
        while (i + 2 < t.size() && simbolo(t[i + 1], '.') && nomeOperando(t[i + 2]))
            i += 2;
        if (i + 1 < t.size() && simbolo(t[i + 1], '(')) {
            i = chiusura(t, i + 1);
            if (i >= t.size())
                return -1;
        }
    } else {
        return -1;
    }
    // Casts and COLLATE may follow one another, as in x::varchar(20) COLLATE y; `i` stays on the
    // last token accepted until neither follows.
    for (;;) {
        if (i + 2 < t.size() && parola(t[i + 1], "COLLATE") && !chiave(t[i + 2])) {
            i += 2;
            while (i + 2 < t.size() && simbolo(t[i + 1], '.') && nominale(t[i + 2]))
                i += 2;
        } else if (i + 3 < t.size() && simbolo(t[i + 1], ':') && simbolo(t[i + 2], ':') && nominale(t[i + 3])) {
            i += 3;
            if (i + 1 < t.size() && simbolo(t[i + 1], '(')) {
                i = chiusura(t, i + 1);
                if (i >= t.size())
                    return -1;
            }
        } else {
            return i;
        }
    }
}

// The first token of LIKE's left operand, which ends at `fine`: terms joined by operators that
// bind tighter than LIKE. -1 when there is none.
int inizioOperando(const QVector<Token>& t, int fine)
{
    // In "a || ' ' || b LIKE 'x%'" it starts from b, goes back over the second || to the blank
    // string, then over the first || to a, and gives the index of a.
    int i = termineIndietro(t, fine);
    while (i > 0 && operatoreStretto(t[i - 1])) {
        int o = i - 1;
        // Touching symbols are taken as one operator, so || is crossed in one step.
        while (o > 0 && operatoreStretto(t[o - 1]) && attaccati(t[o - 1], t[o]))
            --o;
        const int j = termineIndietro(t, o - 1);
        // No term before the operator means that it is the sign of the term already found, which
        // belongs to the operand.
        if (j < 0)
            return o;  // a sign
        i = j;
    }
    return i;
}

// The last token of an operand that starts at `inizio`, -1 when none does.
int fineOperando(const QVector<Token>& t, int inizio)
{
    // An operator must have a term after it: when `termineAvanti` finds none the -1 ends the loop
    // and is the result, so a half-read operand is not returned.
    int i = termineAvanti(t, inizio);
    while (i >= 0 && i + 1 < t.size() && operatoreStretto(t[i + 1])) {
        int o = i + 1;
        while (o + 1 < t.size() && operatoreStretto(t[o + 1]) && attaccati(t[o], t[o + 1]))
            ++o;
        i = termineAvanti(t, o + 1);
    }
    return i;
}

// The LIKE at token `m` as a call of the program's LIKE; false, leaving `sql` alone, when its
// operands cannot be told.
bool likeComeChiamata(QString& sql, const QVector<Token>& t, int m)
{
    // "a NOT LIKE 'x%'" becomes "(NOT S.like_nocase((a), ('x%')))", S being the server schema.
    // With NOT the left operand ends one token earlier. The outer brackets keep the call whole
    // among the operators around it.
    const bool negato = m >= 1 && parola(t[m - 1], "NOT");
    const int fineSinistra = negato ? m - 2 : m - 1;
    const int inizio = fineSinistra >= 0 ? inizioOperando(t, fineSinistra) : -1;
    const int fineDestra = fineOperando(t, m + 1);
    if (inizio < 0 || fineDestra < 0)
        return false;
    int fine = fineDestra;
    // Taken from the text as written, casts and inner blanks included. The token after LIKE
    // exists, since `fineDestra` was found from it.
    QString modello = sql.mid(t[m + 1].inizio, fineToken(t[fineDestra]) - t[m + 1].inizio);
    if (fine + 1 < t.size() && parola(t[fine + 1], "ESCAPE")) {
        const int fineEscape = fineOperando(t, fine + 2);
        if (fineEscape < 0)
            return false;
        // The server's like_escape puts the escape character into the pattern itself, so the call
        // keeps two arguments. The texts go into one `arg` call: it fills all places in one pass,
        // so a %1 inside a pattern such as '%1%' is not mistaken for a place to fill.
        modello = QStringLiteral("pg_catalog.like_escape((%1), (%2))")
                      .arg(modello, sql.mid(t[fine + 2].inizio, fineToken(t[fineEscape]) - t[fine + 2].inizio));
        fine = fineEscape;
    } else {
        modello = u'(' + modello + u')';
    }
    const QString testo = sql.mid(t[inizio].inizio, fineToken(t[fineSinistra]) - t[inizio].inizio);
    // One `arg` call here too, for the same reason: operand and pattern are the statement's own
    // text and often hold a %.
    const QString chiamata = QStringLiteral("%1%2.like_nocase((%3), %4))")
                                 .arg(negato ? QStringLiteral("(NOT ") : QStringLiteral("("),
                                      QLatin1String(SchemaServer), testo, modello);
    // From here on the offsets in `t` no longer fit `sql`; the caller must tokenize again before
    // using them.
    sql = sql.left(t[inizio].inizio) + chiamata + sql.mid(fineToken(t[fine]));
    return true;
}

// The LIKE clause of a CREATE TABLE ("CREATE TABLE u (LIKE t)"): a column list's item, no comparison.
bool clausolaLikeDiTabella(const QVector<Token>& t, int m)
{
    // An opening bracket or a comma right before LIKE also means that it has no left operand.
    return !t.isEmpty() && parola(t[0], "CREATE") && m >= 1 && (simbolo(t[m - 1], '(') || simbolo(t[m - 1], ','));
}

// The text with every LIKE a call of the program's LIKE; nothing when one cannot be read.
std::optional<QString> calcolaTestoPerServer(const QString& sql)
{
    // The collation and the function names are changed first, in one pass over one token list; the
    // LIKEs follow one by one, each on a fresh list.
    const QVector<Token> t = tokenizza(sql);
    const QString schema = QLatin1String(SchemaServer) + u'.';
    QVector<Sostituzione> s;
    // The new name is written without quotes and in lower case, which is how the server reads an
    // unquoted name.
    for (const int i : collazioni(t, QLatin1String(db::Collazione)))
        s.push_back({t[i].inizio, fineToken(t[i]), schema + t[i].testo.toLower()});
    // Inserts the schema before a call of these two functions, as in S.IsNumeric(a). A name that
    // already follows a dot is left alone, and so is one being defined or dropped after FUNCTION
    // or AGGREGATE.
    for (int i = 0; i + 1 < t.size(); ++i) {
        if ((parola(t[i], "IsNumeric") || parola(t[i], "first")) && simbolo(t[i + 1], '(') &&
            !(i > 0 && (simbolo(t[i - 1], '.') || parola(t[i - 1], "FUNCTION") || parola(t[i - 1], "AGGREGATE"))))
            s.push_back({t[i].inizio, t[i].inizio, schema});
    }
    QString testo = sostituisci(sql, s);
    // From the last LIKE back: one rewritten inside another's operand is then a plain call.
    for (;;) {
        // Tokenized anew at every turn, as the last rewrite moved the offsets. The loop ends
        // because each turn removes one LIKE: like_nocase and like_escape are single words that
        // `parola` does not match.
        const QVector<Token> u = tokenizza(testo);
        int ultimo = -1;
        for (int i = 0; i < u.size(); ++i)
            if (parola(u[i], "LIKE") && !clausolaLikeDiTabella(u, i))
                ultimo = i;
        if (ultimo < 0)
            return testo;
        // The server's own LIKE would compare it with regard to case: never sent as written.
        if (!likeComeChiamata(testo, u, ultimo))
            return std::nullopt;
    }
}

} // namespace

// Works on tokens, so a COLLATE NOCASE inside a comment or a string does not count.
bool DichiaraNocase(const QString& sql) { return !collazioni(tokenizza(sql), QLatin1String("NOCASE")).isEmpty(); }

// Renames each NOCASE collation to the program's own, changing just the name after COLLATE.
QString ConCollazioneDelProgramma(const QString& sql)
{
    const QVector<Token> t = tokenizza(sql);
    QVector<Sostituzione> s;
    for (const int i : collazioni(t, QLatin1String("NOCASE")))
        s.push_back({t[i].inizio, fineToken(t[i]), QLatin1String(db::Collazione)});
    return sostituisci(sql, s);
}

// The same definition under another table name, quoted; empty when the text is not a CREATE TABLE,
// TEMP or not. With v for `nome`, "CREATE TABLE IF NOT EXISTS main.u (a INT)" gives "CREATE TABLE
// IF NOT EXISTS "v" (a INT)".
QString CreateTableConNome(const QString& sql, const QString& nome)
{
    const QVector<Token> t = tokenizza(sql);
    int i = 0;
    if (i < t.size() && parola(t[i], "CREATE"))
        ++i;
    if (i < t.size() && (parola(t[i], "TEMP") || parola(t[i], "TEMPORARY")))
        ++i;
    if (i >= t.size() || !parola(t[i], "TABLE"))
        return {};
    ++i;
    if (i + 2 < t.size() && parola(t[i], "IF") && parola(t[i + 1], "NOT") && parola(t[i + 2], "EXISTS"))
        i += 3;
    if (i >= t.size())
        return {};
    // The schema is replaced together with the name, so the new table carries none.
    const int ultimo = i + 2 < t.size() && simbolo(t[i + 1], '.') ? i + 2 : i;  // schema.table
    return sql.left(t[i].inizio) + NomeQuotato(nome) + sql.mid(fineToken(t[ultimo]));
}

// A double quote inside the name is doubled, so it cannot end the name early: a"b becomes "a""b".
QString NomeQuotato(const QString& nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The condition of a partial index, without its WHERE: "CREATE INDEX i ON t (a) WHERE b > 0" gives
// "b > 0". Empty when the index has none.
QString CondizioneIndice(const QString& sql)
{
    // The indexed columns sit in parentheses: a WHERE outside them is the condition's.
    const QVector<Token> t = tokenizza(sql);
    int livello = 0;
    for (const Token& k : t) {
        if (simbolo(k, '('))
            ++livello;
        else if (simbolo(k, ')'))
            --livello;
        else if (livello == 0 && parola(k, "WHERE"))
            return sql.mid(fineToken(k)).trimmed();
    }
    return {};
}

QString TestoPerServer(const QString& sql)
{
    // A plain search spares most statements the tokenizing. It may let through a word inside a
    // string, which is harmless, but it must list every word that `calcolaTestoPerServer` changes:
    // one missing here would reach the server unchanged.
    if (!sql.contains(QLatin1String("like"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String(db::Collazione), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("IsNumeric"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("first"), Qt::CaseInsensitive))
        return sql;
    // As FormaDi: per thread, emptied when full.
    constexpr qsizetype Massimo = 512;
    // An empty optional records a statement that could not be translated, so its repetition fails
    // from the cache without being read again.
    thread_local QHash<QString, std::optional<QString>> tradotti;
    auto it = tradotti.constFind(sql);
    if (it == tradotti.cend()) {
        // Clearing invalidates `it`, which the insertion below sets again.
        if (tradotti.size() >= Massimo)
            tradotti.clear();
        it = tradotti.insert(sql, calcolaTestoPerServer(sql));
    }
    // The return below dereferences the optional, so it relies on this call not coming back.
    if (!it.value())
        SollevaDalMotore(errore::SintassiSql,
                         QStringLiteral("Istruzione SQL non eseguita: contiene un LIKE che il programma non sa "
                                        "confrontare sul server senza badare alle maiuscole."),
                         QStringLiteral("LIKE non tradotto per il server: ") + sql, QStringLiteral("ConnessioneDb"));
    return *it.value();
}

// True also for an empty text and for one of comments and semicolons alone: there is nothing to
// run.
bool SoloSpazi(const QString& testo)
{
    for (const Token& k : tokenizza(testo))
        if (!simbolo(k, ';'))
            return false;
    return true;
}

// The first word of a statement, past blanks, opening brackets and comments. Statements run
// often, so no tokenizing.
QStringView PrimaParola(const QString& sql)
{
    // The result is a view into `sql`, valid only as long as that string lives and is unchanged.
    // "(SELECT 1)" gives SELECT; a text that starts with another symbol or a digit gives an empty
    // view.
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == u'(') {
            ++i;
        } else if (sql[i] == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int fine = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = fine < 0 ? n : fine + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && sql[j].isLetter())
        ++j;
    return QStringView(sql).mid(i, j - i);
}

// Goes by the first word alone; TRUNCATE is not counted.
bool Ddl(const QString& sql)
{
    const QStringView parola = PrimaParola(sql);
    return parola.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
           parola.compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0 ||
           parola.compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0;
}

// WITH is not counted as a read, since an INSERT, UPDATE or DELETE may stand under it.
bool IstruzioneDiLettura(const QString& sql)
{
    const QStringView parola = PrimaParola(sql);
    return parola.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
           parola.compare(QLatin1String("SHOW"), Qt::CaseInsensitive) == 0;
}

namespace {

// The table named from token `i` (a schema's prefix dropped), -1 in `*dopo` when none is.
QString nomeTabellaDa(const QVector<Token>& t, int i, int* dopo)
{
    *dopo = -1;
    // Any word is accepted, reserved or not: the caller has already established that a table's
    // name stands here.
    if (i >= t.size() || !(t[i].genere == Genere::Nome || t[i].genere == Genere::Parola))
        return {};
    while (i + 2 < t.size() && simbolo(t[i + 1], '.') &&
           (t[i + 2].genere == Genere::Nome || t[i + 2].genere == Genere::Parola))
        i += 2;
    *dopo = i + 1;
    return t[i].testo;
}

} // namespace

// Looks at every word, not just the first, so the writes inside a WITH are found too. Each table
// appears once, compared without regard to case, with its kinds of write joined: an INSERT INTO t
// with ON CONFLICT ... DO UPDATE gives t with insertions and changes.
QList<TabellaScritta> TabelleScritte(const QString& sql)
{
    const QVector<Token> t = tokenizza(sql);
    QList<TabellaScritta> tabelle;
    // Steps over an optional word: the index after `w` if it stands at `j`, else `j` itself.
    const auto salta = [&](int j, const char* w) { return j < t.size() && parola(t[j], w) ? j + 1 : j; };
    // Gives the index after the table's name, -1 when there is none; the TRUNCATE list goes on
    // from there.
    const auto aggiungi = [&](int j, Scritture scritture) {
        int dopo = -1;
        const QString nome = nomeTabellaDa(t, salta(j, "ONLY"), &dopo);
        if (nome.isEmpty())
            return dopo;
        for (TabellaScritta& gia : tabelle)
            if (gia.tabella.compare(nome, Qt::CaseInsensitive) == 0) {
                gia.scritture = gia.scritture | scritture;
                return dopo;
            }
        tabelle << TabellaScritta{nome, scritture};
        return dopo;
    };
    // The table of the INSERT whose ON CONFLICT ... DO UPDATE comes next.
    int inserita = -1;
    for (int i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.genere != Genere::Parola)
            continue;
        if (parola(k, "INSERT") || parola(k, "REPLACE") || parola(k, "MERGE")) {
            // A REPLACE may delete the rows it collides with, so it counts as a deletion too. A
            // MERGE is given all three kinds without reading its WHEN branches.
            Scritture scritture = parola(k, "REPLACE") ? Inserimenti | Cancellazioni
                                  : parola(k, "MERGE") ? Inserimenti | Modifiche | Cancellazioni
                                                       : Inserimenti;
            int j = i + 1;
            if (j + 1 < t.size() && parola(t[j], "OR")) {  // SQLite's INSERT OR REPLACE ...
                if (parola(t[j + 1], "REPLACE"))
                    scritture = scritture | Cancellazioni;
                j += 2;
            }
            // The INTO is required: it keeps out the function replace(a, 'x', 'y') and a CREATE OR
            // REPLACE, where the same word names no table.
            if (j < t.size() && parola(t[j], "INTO")) {
                if (parola(k, "INSERT"))
                    inserita = j + 1;
                aggiungi(j + 1, scritture);
            }
        } else if (parola(k, "UPDATE")) {
            // Not a row lock (FOR UPDATE, FOR NO KEY UPDATE); the upsert's (DO UPDATE) changes
            // its INSERT's table.
            if (i > 0 && (parola(t[i - 1], "FOR") || parola(t[i - 1], "KEY")))
                continue;
            // The table is read again from the position kept at the INSERT, and `aggiungi` adds
            // the change to its entry.
            if (i > 0 && parola(t[i - 1], "DO")) {
                if (inserita >= 0)
                    aggiungi(inserita, Modifiche);
                continue;
            }
            int j = i + 1;
            // Skips SQLite's conflict clause, as in UPDATE OR IGNORE t.
            if (j + 1 < t.size() && parola(t[j], "OR"))
                j += 2;
            if (j < t.size() && parola(t[j], "SET"))  // a MERGE's WHEN MATCHED THEN UPDATE SET
                continue;
            aggiungi(j, Modifiche);
        } else if (parola(k, "DELETE")) {
            // Without a FROM it is no statement of its own: a foreign key's ON DELETE, or a
            // MERGE's THEN DELETE, already counted above.
            if (i + 1 < t.size() && parola(t[i + 1], "FROM"))
                aggiungi(i + 2, Cancellazioni);
        } else if (parola(k, "TRUNCATE")) {
            // TRUNCATE may list several tables, separated by commas; a missing name gives -1 and
            // stops the loop.
            for (int j = salta(i + 1, "TABLE"); j > 0;) {
                j = aggiungi(j, Cancellazioni);
                if (j < 0 || j >= t.size() || !simbolo(t[j], ','))
                    break;
                ++j;
            }
        }
    }
    return tabelle;
}

// Every name followed by an opening bracket, once each: more than the functions, as nothing here
// tells them apart. "INSERT INTO t (a) VALUES (f(1))" gives t, values and f. A schema before the
// name is dropped.
QStringList NomiChiamati(const QString& sql)
{
    const QVector<Token> t = tokenizza(sql);
    QStringList nomi;
    // Defining, changing or dropping a trigger, a routine, a view or a rule names functions
    // without running them (a materialized view runs its query: not among them).
    if (!t.isEmpty() && (parola(t[0], "CREATE") || parola(t[0], "ALTER") || parola(t[0], "DROP"))) {
        int i = 1;
        if (i + 1 < t.size() && parola(t[i], "OR") && parola(t[i + 1], "REPLACE"))
            i += 2;
        while (i < t.size() && (parola(t[i], "CONSTRAINT") || parola(t[i], "TEMP") || parola(t[i], "TEMPORARY") ||
                                parola(t[i], "RECURSIVE")))
            ++i;
        if (i < t.size() && (parola(t[i], "TRIGGER") || parola(t[i], "FUNCTION") || parola(t[i], "PROCEDURE") ||
                             parola(t[i], "VIEW") || parola(t[i], "RULE")))
            return nomi;
    }
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!simbolo(t[i + 1], '(') || (t[i].genere != Genere::Parola && t[i].genere != Genere::Nome))
            continue;
        // The server folds unquoted names to lower case and keeps quoted ones, so the names are
        // given in the form it knows them by.
        const QString nome = t[i].genere == Genere::Parola ? t[i].testo.toLower() : t[i].testo;
        if (!nomi.contains(nome))
            nomi << nome;
    }
    return nomi;
}

} // namespace db::interno

namespace db {

namespace {

// Where the top-level ORDER BY of a statement lies: its first word, its list, its end (a
// top-level LIMIT/OFFSET or ";", else the text's end); -1 when absent.
struct Ordinamento {
    // These are character offsets into the SQL text, ready for cutting it. `lista` is where the
    // first term after BY starts.
    int parola = -1;
    int lista = -1;
    int fine = -1;
    int limite = -1;        // the first top-level LIMIT or OFFSET
    int puntoVirgola = -1;  // the first top-level ";"
};

// Brackets are skipped by level, so the ORDER BY of a window or a subquery is not taken for the
// statement's.
Ordinamento trovaOrdinamento(const QString& sql)
{
    using namespace interno;
    const QVector<Token> t = tokenizza(sql);
    Ordinamento o;
    int livello = 0;
    for (int i = 0; i < t.size(); ++i) {
        if (simbolo(t[i], '('))
            ++livello;
        else if (simbolo(t[i], ')'))
            --livello;
        else if (livello == 0) {
            if (parola(t[i], "ORDER") && i + 1 < t.size() && parola(t[i + 1], "BY")) {
                o.parola = t[i].inizio;
                o.lista = i + 2 < t.size() ? t[i + 2].inizio : int(sql.size());
                // A later ORDER BY at the top level replaces an earlier one, so the end found for
                // the earlier must be forgotten.
                o.fine = -1;
            } else if (parola(t[i], "LIMIT") || parola(t[i], "OFFSET") || simbolo(t[i], ';')) {
                int& prima = simbolo(t[i], ';') ? o.puntoVirgola : o.limite;
                if (prima < 0)
                    prima = t[i].inizio;
                // The list ends at the first LIMIT, OFFSET or semicolon after it; one met before
                // the ORDER BY does not close it.
                if (o.parola >= 0 && o.fine < 0)
                    o.fine = t[i].inizio;
            }
        }
    }
    if (o.parola >= 0 && o.fine < 0)
        o.fine = int(sql.size());
    return o;
}

} // namespace

// An OFFSET alone counts as well; a LIMIT inside a subquery does not.
bool HaLimite(const QString& sql) { return trovaOrdinamento(sql).limite >= 0; }

// The terms without the words ORDER BY: "SELECT * FROM t ORDER BY a, b DESC LIMIT 5" gives "a, b
// DESC".
QString OrdinamentoDi(const QString& sql)
{
    const Ordinamento o = trovaOrdinamento(sql);
    return o.parola < 0 ? QString() : sql.mid(o.lista, o.fine - o.lista).trimmed();
}

// The first base table of the FROM, derived tables passed over: "FROM (SELECT 1) x JOIN t" gives
// t. Empty when there is none, and for a WITH.
QString PrimaTabella(const QString& sql)
{
    const interno::AnalisiSelect analisi = interno::AnalizzaSelect(sql);
    return analisi.tabelle.isEmpty() ? QString() : analisi.tabelle.first().tabella;
}

// `ordine` comes without the words ORDER BY; a blank one removes the ordering. On "SELECT * FROM t
// ORDER BY a LIMIT 5", "b DESC" gives "SELECT * FROM t ORDER BY b DESC LIMIT 5", and a blank one
// "SELECT * FROM t LIMIT 5".
QString SostituisciOrdinamento(const QString& sql, const QString& ordine)
{
    const Ordinamento o = trovaOrdinamento(sql);
    const int inizioOrder = o.parola, fineOrder = o.fine, limite = o.limite, puntoVirgola = o.puntoVirgola;
    const QString nuovo = ordine.trimmed().isEmpty() ? QString() : QStringLiteral("ORDER BY ") + ordine.trimmed();
    if (inizioOrder >= 0) {
        const QString prima = sql.left(inizioOrder).trimmed();
        const QString dopo = sql.mid(fineOrder).trimmed();
        QString r = prima + (nuovo.isEmpty() ? QString() : QLatin1Char(' ') + nuovo);
        if (!dopo.isEmpty())
            r += (dopo.startsWith(QLatin1Char(';')) ? QString() : QStringLiteral(" ")) + dopo;
        return r;
    }
    if (nuovo.isEmpty())
        return sql;
    // SQL wants ORDER BY before LIMIT, so the limit's position comes first, then the semicolon's;
    // with neither, the new clause goes at the end.
    const int dove = limite >= 0 ? limite : puntoVirgola >= 0 ? puntoVirgola : -1;
    if (dove < 0)
        return sql.trimmed() + QLatin1Char(' ') + nuovo;
    QString prima = sql.left(dove).trimmed();
    const QString dopo = sql.mid(dove);
    return prima + QLatin1Char(' ') + nuovo + (dopo.startsWith(QLatin1Char(';')) ? QString() : QStringLiteral(" ")) + dopo;
}

// Splits a script at each semicolon outside quotes and comments. The statements come back trimmed
// and without their comments.
QStringList IstruzioniSql(const QString& testo)
{
    QStringList istruzioni;
    QString corrente;
    const auto chiudi = [&]() {
        const QString istruzione = corrente.trimmed();
        // Drops the blank pieces, such as the one between two semicolons in a row.
        if (!istruzione.isEmpty())
            istruzioni << istruzione;
        corrente.clear();
    };
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo.at(i);
        const QChar dopo = i + 1 < n ? testo.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && dopo == QLatin1Char('-')) {
            // Stops on the line's end, which the outer loop then steps over; the newline is put
            // back by hand so that the words on either side stay apart.
            while (i < n && testo.at(i) != QLatin1Char('\n'))
                ++i;
            corrente += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && dopo == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(testo.at(i) == QLatin1Char('*') && testo.at(i + 1) == QLatin1Char('/')))
                ++i;
            ++i;
            corrente += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name, with the quote doubled inside it.
            corrente += c;
            for (++i; i < n; ++i) {
                corrente += testo.at(i);
                if (testo.at(i) == c) {
                    // A doubled quote is copied as both characters and the text goes on; the
                    // copied statement must keep its SQL spelling.
                    if (i + 1 < n && testo.at(i + 1) == c) {
                        corrente += c;
                        ++i;
                    } else {
                        break;
                    }
                }
            }
        } else if (c == QLatin1Char(';')) {
            chiudi();
        } else {
            corrente += c;
        }
    }
    // The last statement needs no semicolon.
    chiudi();
    return istruzioni;
}

// Spells out where nulls go, as SQLite puts them first in ascending order by default and the
// server last. Here they count as lowest on both: "a NULLS FIRST" ascending, "a DESC NULLS LAST"
// descending. A text term also takes the program's collation.
QString TermineOrdinamento(const QString& espressione, bool discendente, bool testo)
{
    return espressione + (testo ? QStringLiteral(" COLLATE ") + QLatin1String(Collazione) : QString())
           + (discendente ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

} // namespace db
