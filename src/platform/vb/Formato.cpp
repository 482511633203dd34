/*
 * Turns a Variant into text through a VB mask. Format cuts the mask into sections, answers arrays,
 * Null, Empty and an empty mask at once, then takes the date route if the first section holds a
 * live date letter, otherwise the number route. For dates the section becomes a list of letter
 * runs and literals that formattaData writes in turn. For numbers the value becomes a Decimale, so
 * that rounding and the percent shift work on decimal digits; formattaNumeri then chooses the
 * section and formattaNumero lays the digits on its placeholders.
 */
#include "platform/vb/Formato.h"

#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <vector>

namespace vb {

namespace {

const char* const kMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                             "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
// Sunday comes first because weekday 1 is read at index 0.
const char* const kGiorni[] = {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"};

// A mask split into its ";" sections; quotes and "\" protect a ";".
QStringList sezioni(const QString& maschera)
{
    // Quotes and backslashes are kept in the sections, because the later parsers need them to tell
    // literals from placeholders. Inside quotes a backslash is an ordinary character.
    QStringList risultato;
    QString corrente;
    bool virgolette = false;
    for (qsizetype i = 0; i < maschera.size(); ++i) {
        const QChar c = maschera[i];
        if (c == QLatin1Char('"'))
            virgolette = !virgolette;
        if (!virgolette && c == QLatin1Char('\\') && i + 1 < maschera.size()) {
            corrente += c;
            corrente += maschera[++i];
            continue;
        }
        if (!virgolette && c == QLatin1Char(';')) {
            risultato << corrente;
            corrente.clear();
            continue;
        }
        corrente += c;
    }
    // Added even when empty, so the list has at least one section and callers may read sez[0]
    // unchecked: "0;" gives "0" and "".
    risultato << corrente;
    return risultato;
}

// Decides between a date mask and a number mask: one date letter outside quotes and escapes is
// enough. So 0 "mq" is a number mask, while 0 mq would be taken for a date.
bool lettereData(const QString& sezione)
{
    bool virgolette = false;
    for (qsizetype i = 0; i < sezione.size(); ++i) {
        const QChar c = sezione[i];
        if (c == QLatin1Char('"')) {
            virgolette = !virgolette;
        } else if (virgolette) {
            continue;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (QStringLiteral("dmyhnswqDMYHNSWQ").contains(c)) {
            return true;
        }
    }
    return false;
}

// ---- dates ----

struct PezzoData {
    QChar lettera;  // null for literal text
    int quante = 0;
    QString testo;
};

// Cuts a section into runs of one date letter, in either case, and literal text. Neighbouring
// literals are merged, so "dd/mm" gives three pieces: d twice, "/", m twice.
std::vector<PezzoData> pezziData(const QString& sezione)
{
    std::vector<PezzoData> pezzi;
    auto letterale = [&](const QString& t) {
        if (!pezzi.empty() && pezzi.back().lettera.isNull())
            pezzi.back().testo += t;
        else
            pezzi.push_back({QChar(), 0, t});
    };
    for (qsizetype i = 0; i < sezione.size();) {
        const QChar c = sezione[i];
        if (c == QLatin1Char('"')) {
            // An unclosed quote runs to the end of the section.
            const qsizetype fine = sezione.indexOf(QLatin1Char('"'), i + 1);
            letterale(sezione.mid(i + 1, (fine < 0 ? sezione.size() : fine) - i - 1));
            i = fine < 0 ? sezione.size() : fine + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < sezione.size())
                letterale(QString(sezione[i + 1]));
            i += 2;
        } else if (QStringLiteral("dmyhnswq").contains(c.toLower())) {
            const QChar l = c.toLower();
            qsizetype j = i;
            while (j < sezione.size() && sezione[j].toLower() == l)
                ++j;
            pezzi.push_back({l, int(j - i), {}});
            i = j;
        } else {
            letterale(QString(c));
            ++i;
        }
    }
    return pezzi;
}

// A section's text with its quotes and escapes resolved (the Null section).
QString soloLetterali(const QString& sezione)
{
    QString out;
    for (const auto& p : pezziData(sezione))
        out += p.lettera.isNull() ? p.testo : QString(p.quante, p.lettera);
    return out;
}

QString dueCifre(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Writes the pieces in order; only "m" depends on its neighbours, which is why the whole list is
// parsed before anything is written.
QString formattaData(const Date& d, const QString& sezione)
{
    const auto pezzi = pezziData(sezione);
    QString out;
    for (std::size_t k = 0; k < pezzi.size(); ++k) {
        const PezzoData& p = pezzi[k];
        if (p.lettera.isNull()) {
            out += p.testo;
            continue;
        }
        const char l = char(p.lettera.unicode());
        const int n = p.quante;
        switch (l) {
        case 'd':
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += dueCifre(d.day());
            else if (n == 3)
                out += NomeGiorno(d.weekday(), true);
            else if (n == 4)
                out += NomeGiorno(d.weekday());
            else if (n == 5)
                out += formattaData(d, QStringLiteral("dd/mm/yyyy"));
            else
                out += formattaData(d, QStringLiteral("dddd d mmmm yyyy"));
            break;
        case 'm': {
            // Minutes right after an hour or right before seconds, as VB decides.
            bool minuti = false;
            // Only "m" and "mm" can be minutes; longer runs are month names. Literals are skipped
            // when looking for the nearest letter on each side: in "dd/mm hh:mm" the first "mm"
            // follows "d" and is the month, the second follows "h" and is the minutes.
            if (n <= 2) {
                for (std::size_t j = k; j-- > 0;)
                    if (!pezzi[j].lettera.isNull()) {
                        minuti = pezzi[j].lettera == QLatin1Char('h');
                        break;
                    }
                for (std::size_t j = k + 1; !minuti && j < pezzi.size(); ++j)
                    if (!pezzi[j].lettera.isNull()) {
                        minuti = pezzi[j].lettera == QLatin1Char('s');
                        break;
                    }
            }
            if (minuti)
                out += n == 1 ? QString::number(d.minute()) : dueCifre(d.minute());
            else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += dueCifre(d.month());
            else
                out += NomeMese(d.month(), n == 3);
            break;
        }
        case 'y':
            if (n == 1)
                out += QString::number(d.toQDate().dayOfYear());
            else if (n == 2)
                out += dueCifre(d.year() % 100);
            else
                out += QString::number(d.year());
            break;
        case 'h':
            out += n == 1 ? QString::number(d.hour()) : dueCifre(d.hour());
            break;
        case 'n':
            out += n == 1 ? QString::number(d.minute()) : dueCifre(d.minute());
            break;
        case 's':
            out += n == 1 ? QString::number(d.second()) : dueCifre(d.second());
            break;
        case 'q':
            // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case 'w':
            if (n == 1) {
                out += QString::number(d.weekday());
            } else {
                // Week of the year: the first week holds 1 January, weeks start on Sunday.
                const Date primo(d.year(), 1, 1);
                // The weekday of 1 January shifts the count so that it steps on Sundays. In 2024
                // the year began on a Monday (weekday 2): 6 January gives (5 + 1) / 7 + 1 = 1, and
                // Sunday 7 January gives (6 + 1) / 7 + 1 = 2.
                out += QString::number((d.toQDate().dayOfYear() - 1 + primo.weekday() - 1) / 7 + 1);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

// ---- numbers ----

// An exact decimal: digits (no leading zeros, "" for zero) times 10^esponente.
struct Decimale {
    bool negativo = false;
    QString cifre;
    int esponente = 0;
};

// Brings a number to the form the rest relies on: formattaNumeri recognises zero by empty digits,
// and zero must not carry a sign.
Decimale normalizza(Decimale d)
{
    qsizetype z = 0;
    while (z < d.cifre.size() && d.cifre[z] == QLatin1Char('0'))
        ++z;
    d.cifre.remove(0, z);
    if (d.cifre.isEmpty())
        d.negativo = false;
    return d;
}

// Zero, infinities and NaN all come back as the empty Decimale, that is zero.
Decimale daDouble(double v)
{
    Decimale d;
    if (v == 0 || !std::isfinite(v))
        return d;
    // VB's Format works on the value's 15 significant digits.
    char buf[64];
    // One digit before the point and 14 after make the 15 significant ones. The double nearest to
    // 2.675 lies slightly below it, yet prints here as 2.67500000000000, so it later rounds up to
    // 2,68.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    int esponente = std::stoi(s.substr(e + 1));
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] == '-')
            d.negativo = true;
        else if (s[i] >= '0' && s[i] <= '9')
            d.cifre += QLatin1Char(s[i]);
    }
    // The digits are read as a whole number, so the exponent drops by the digits that stood after
    // the point: 2.675 becomes 267500000000000 times 10^-14.
    d.esponente = esponente - int(d.cifre.size() - 1);
    return normalizza(d);
}

// The raw value counts ten-thousandths, so the conversion is exact: 1.5 is 15000 times 10^-4.
Decimale daCurrency(Currency c)
{
    Decimale d;
    const std::int64_t r = c.raw();
    d.negativo = r < 0;
    // The magnitude of INT64_MIN does not fit: go through unsigned.
    const std::uint64_t m = r < 0 ? std::uint64_t(0) - std::uint64_t(r) : std::uint64_t(r);
    d.cifre = QString::number(m);
    d.esponente = -4;
    return normalizza(d);
}

Decimale daVariant(const Variant& v)
{
    switch (v.tipo()) {
    case TipoVar::Currency:
        return daCurrency(v.toCurrency());
    case TipoVar::Integer:
    case TipoVar::Long:
    case TipoVar::Boolean: {
        Decimale d;
        const long n = v.toLong();
        d.negativo = n < 0;
        d.cifre = QString::number(n < 0 ? -n : n);
        return normalizza(d);
    }
    case TipoVar::String:
        // Text is read both ways, and the Currency is used only if the double reading agrees with
        // it. Otherwise the value goes through the double and its 15 digits.
        if (auto c = LeggiCurrency(v.toString()); c && LeggiDouble(v.toString()) == c->toDouble())
            return daCurrency(*c);  // exact when it fits four decimals
        return daDouble(v.toDouble());
    default:
        return daDouble(v.toDouble());
    }
}

// The integer and fraction digits of |d| rounded half away from zero to `decimali` places.
void arrotonda(const Decimale& d, int decimali, QString& intere, QString& frazione)
{
    QString cifre = d.cifre;
    int esp = d.esponente;
    // A positive exponent is written out as zeros, so that from here on the point falls inside the
    // digits or before them: 5 times 10^2 becomes "500".
    if (esp > 0) {
        cifre += QString(esp, QLatin1Char('0'));
        esp = 0;
    }
    int fraz = -esp;  // digits after the point
    if (fraz > decimali) {
        const int togli = fraz - decimali;
        // More digits to drop than there are means that the first dropped one is an implied zero,
        // so the result is zero: 0.0004 to two places. With equal counts the first digit still
        // decides: 0.006 to two places becomes 0.01.
        if (togli > cifre.size()) {
            cifre.clear();
        } else {
            const bool su = cifre[cifre.size() - togli] >= QLatin1Char('5');
            cifre.chop(togli);
            if (su) {
                // The carry runs left through the nines, and a new digit is added if it runs out:
                // 9.99 to one place is cut to "99", turns into "00", then "100", and is split as
                // 10 and 0.
                qsizetype i = cifre.size() - 1;
                while (i >= 0 && cifre[i] == QLatin1Char('9')) {
                    cifre[i] = QLatin1Char('0');
                    --i;
                }
                if (i < 0)
                    cifre.prepend(QLatin1Char('1'));
                else
                    cifre[i] = QChar(cifre[i].unicode() + 1);
            }
        }
        fraz = decimali;
    }
    // Values below one need zeros up to the point before the split: 0.05 has the digits "5" but
    // two decimals, so it becomes "05".
    if (cifre.size() < fraz)
        cifre.prepend(QString(fraz - cifre.size(), QLatin1Char('0')));
    intere = cifre.left(cifre.size() - fraz);
    frazione = cifre.right(fraz) + QString(decimali - fraz, QLatin1Char('0'));
    qsizetype z = 0;
    while (z < intere.size() && intere[z] == QLatin1Char('0'))
        ++z;
    // Leaves `intere` empty for a value below one. The mask decides whether a "0" is shown there,
    // and formattaNumero's zero test counts on it.
    intere.remove(0, z);
}

struct PezzoNumero {
    enum Tipo { Letterale, CifraIntera, Punto, CifraDecimale } tipo;
    QChar segnaposto;  // '0' or '#'
    QString testo;
};

struct MascheraNumero {
    std::vector<PezzoNumero> pezzi;
    bool migliaia = false;
    bool percento = false;
};

// Reads a number section into literals and placeholders. Only the first "." is the decimal mark; a
// later one, or a "," after it, is literal text. A "," before the mark is never written, it can
// only switch grouping on.
MascheraNumero analizza(const QString& sezione)
{
    MascheraNumero m;
    bool punto = false;
    bool cifraPrima = false;
    auto letterale = [&](const QString& t) {
        if (!m.pezzi.empty() && m.pezzi.back().tipo == PezzoNumero::Letterale)
            m.pezzi.back().testo += t;
        else
            m.pezzi.push_back({PezzoNumero::Letterale, QChar(), t});
    };
    for (qsizetype i = 0; i < sezione.size(); ++i) {
        const QChar c = sezione[i];
        if (c == QLatin1Char('"')) {
            const qsizetype fine = sezione.indexOf(QLatin1Char('"'), i + 1);
            letterale(sezione.mid(i + 1, (fine < 0 ? sezione.size() : fine) - i - 1));
            i = fine < 0 ? sezione.size() : fine;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < sezione.size())
                letterale(QString(sezione[++i]));
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            m.pezzi.push_back({punto ? PezzoNumero::CifraDecimale : PezzoNumero::CifraIntera, c, {}});
            cifraPrima = cifraPrima || !punto;
        } else if (c == QLatin1Char('.') && !punto) {
            punto = true;
            m.pezzi.push_back({PezzoNumero::Punto, QChar(), {}});
        } else if (c == QLatin1Char(',') && !punto) {
            // Between digit placeholders it groups thousands.
            const qsizetype dopo = sezione.indexOf(QRegularExpression(QStringLiteral("[0#.]")), i + 1);
            // Needs a digit placeholder before the comma and one as the next placeholder, not the
            // point: "#,##0" groups, "0,.00" does not.
            if (cifraPrima && dopo >= 0 && sezione[dopo] != QLatin1Char('.'))
                m.migliaia = true;
        } else if (c == QLatin1Char('%')) {
            // A flag, not a count: two "%" signs are both written, but the value is multiplied by
            // 100 once.
            m.percento = true;
            letterale(QStringLiteral("%"));
        } else {
            letterale(QString(c));
        }
    }
    return m;
}

QString raggruppa(const QString& intere)
{
    QString out;
    const qsizetype n = intere.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes in wherever the digits left are a multiple of three: "1234567" gives
        // "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += intere[i];
    }
    return out;
}

// |d| through one section; `zero` tells whether the shown digits are all zero.
QString formattaNumero(Decimale d, const QString& sezione, bool& zero)
{
    const MascheraNumero m = analizza(sezione);
    // Moving the exponent multiplies by 100 without touching the digits, and before rounding, so
    // that 0.125 through "0.0%" keeps its last digit: "12,5%".
    if (m.percento)
        d.esponente += 2;
    int decimali = 0;
    int cifreIntere = 0;
    int minimoIntere = 0;
    for (const auto& p : m.pezzi) {
        if (p.tipo == PezzoNumero::CifraDecimale)
            ++decimali;
        if (p.tipo == PezzoNumero::CifraIntera) {
            ++cifreIntere;
            // From the first "0" on, each integer placeholder asks for a digit, "#" included:
            // "#,##0" wants at least one, "0##" three.
            if (p.segnaposto == QLatin1Char('0') || minimoIntere > 0)
                ++minimoIntere;
        }
    }
    QString intere, frazione;
    arrotonda(d, decimali, intere, frazione);
    // Judged after rounding but before the padding below, which would make `intere` non-empty even
    // for zero.
    zero = intere.isEmpty() && !frazione.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (intere.size() < minimoIntere)
        intere.prepend(QString(minimoIntere - intere.size(), QLatin1Char('0')));
    // Trailing zeros go where the placeholder is "#".
    {
        // Walks the decimal placeholders from the right, with k as the position of the current
        // one, and stops at the first that keeps its digit. For 1.5 through "0.0##" the decimals
        // "500" lose two zeros and stay "5".
        int k = decimali;
        for (auto it = m.pezzi.rbegin(); it != m.pezzi.rend() && k > 0; ++it) {
            if (it->tipo != PezzoNumero::CifraDecimale)
                continue;
            if (it->segnaposto == QLatin1Char('#') && frazione.size() == k && frazione.endsWith(QLatin1Char('0')))
                frazione.chop(1);
            else if (frazione.size() == k)
                break;
            --k;
        }
    }
    // Integer digits fill the placeholders from the right; the leftmost takes what is left.
    std::vector<QString> perSegnaposto(m.pezzi.size());
    if (m.migliaia) {
        bool primo = true;
        for (std::size_t i = 0; i < m.pezzi.size(); ++i)
            if (m.pezzi[i].tipo == PezzoNumero::CifraIntera) {
                // The whole grouped number goes to the first integer placeholder and the others
                // stay empty, so a literal between placeholders comes out after all the integer
                // digits.
                if (primo)
                    perSegnaposto[i] = raggruppa(intere);
                primo = false;
            }
    } else {
        QString resto = intere;
        int restanti = cifreIntere;
        // Each placeholder takes one digit, so literals inside the number keep their place: 12345
        // through "00-00" gives 5, 4 and 3 from the right, then "12" to the leftmost, hence
        // "123-45".
        for (std::size_t i = m.pezzi.size(); i-- > 0;) {
            if (m.pezzi[i].tipo != PezzoNumero::CifraIntera)
                continue;
            --restanti;
            if (restanti == 0) {
                perSegnaposto[i] = resto;
            } else if (!resto.isEmpty()) {
                perSegnaposto[i] = resto.right(1);
                resto.chop(1);
            }
        }
    }
    QString out;
    int indiceDecimale = 0;
    for (std::size_t i = 0; i < m.pezzi.size(); ++i) {
        const PezzoNumero& p = m.pezzi[i];
        switch (p.tipo) {
        case PezzoNumero::Letterale:
            out += p.testo;
            break;
        case PezzoNumero::CifraIntera:
            out += perSegnaposto[i];
            break;
        case PezzoNumero::Punto:
            // Written even when all decimals were trimmed: 3 through "0.##" gives "3,".
            out += QLatin1Char(',');
            break;
        case PezzoNumero::CifraDecimale:
            if (indiceDecimale < frazione.size())
                out += frazione[indiceDecimale];
            ++indiceDecimale;
            break;
        }
    }
    return out;
}

// Chooses the section; one that is missing or empty falls back to the first. The zero section is
// for a value that is zero before rounding: 0.001 through "0.00" with a third section still uses
// the first.
QString formattaNumeri(const Decimale& d, const QStringList& sez)
{
    const auto presente = [&](int i) { return sez.size() > i && !sez[i].isEmpty(); };
    if (d.cifre.isEmpty() && presente(2)) {
        bool zero = false;
        return formattaNumero(d, sez[2], zero);
    }
    if (d.negativo && presente(1)) {
        Decimale assoluto = d;
        assoluto.negativo = false;
        bool zero = false;
        return formattaNumero(assoluto, sez[1], zero);
    }
    bool zero = false;
    const QString testo = formattaNumero(d, sez[0], zero);
    // The sign goes before the whole text, literals included, and is dropped when only zeros are
    // shown. So -5 gives "(5)" through "0;(0)" but "-5" through "0".
    return d.negativo && !zero ? QLatin1Char('-') + testo : testo;
}

} // namespace

QString NomeMese(int mese, bool abbreviato)
{
    // Raises 5 before the table is read, which keeps the index within its twelve names.
    if (mese < 1 || mese > 12)
        SollevaErrore(5);
    const QString nome = QString::fromUtf8(kMesi[mese - 1]);
    return abbreviato ? nome.left(3) : nome;
}

QString NomeGiorno(int giornoSettimana, bool abbreviato)
{
    if (giornoSettimana < 1 || giornoSettimana > 7)
        SollevaErrore(5);
    const QString nome = QString::fromUtf8(kGiorni[giornoSettimana - 1]);
    return abbreviato ? nome.left(3) : nome;
}

QString Format(const Variant& valore, const QString& maschera)
{
    if (valore.IsArray())
        SollevaErrore(13);
    const QStringList sez = sezioni(maschera);
    // Null is answered before the empty-mask test and the conversions, so it never reaches them.
    // It shows text only if the mask has a fourth section.
    if (valore.IsNull())
        return sez.size() > 3 ? soloLetterali(sez[3]) : QString();
    if (valore.IsEmpty())
        return {};
    if (maschera.isEmpty())
        return valore.toString();
    const TipoVar tipo = valore.tipo();
    // Only the first section is looked at and used for dates. This test comes before the numeric
    // check on text, which would otherwise return a typed date unformatted.
    if (lettereData(sez[0])) {
        std::optional<Date> d;
        if (tipo == TipoVar::String) {
            const QString t = valore.toString();
            // Numeric text is tried first as a serial, then the text as a date, then in the XML
            // form.
            if (IsNumeric(t))
                d = Date::fromSerial(CDbl(t));
            else if (!(d = Date::parse(t)))
                d = Date::parseXml(t);
            if (!d)
                return t;
        } else {
            d = valore.toDate();
        }
        return formattaData(*d, sez[0]);
    }
    if (tipo == TipoVar::String && !IsNumeric(valore.toString()))
        return valore.toString();
    return formattaNumeri(daVariant(valore), sez);
}

} // namespace vb
