/*
 * Reads loosely typed Variants and typed text as numbers, dates and codes, writes them back as
 * display text or SQL literals, and wraps paths, ini values, transactions, forms and grids for the
 * rest of the program. The functions of the unnamed namespace settle what counts as empty and
 * which types carry a number or a date; the methods add ranges, error numbers and the form of the
 * result. Overloads that take a Control pass its text on to the Variant ones. Failures come back
 * as numbered errors raised through errore or as return codes. RigaTestoSuccessiva alone keeps
 * state in the object's members, between one call and the next.
 */
#include "platform/util/UtilGenerali.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Field.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/util/Decimale.h"
#include "platform/vb/CartellaPrivata.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/LetturaDigitata.h"
#include "platform/vb/TestiValori.h"
#include "platform/vb/Testo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cfloat>
#include <cmath>

namespace util {

namespace {

const QString kSorgente = QStringLiteral("UtilGenerali");

// Raises the numbered error with a source such as UtilGenerali.ValoreData. As it does not return,
// the callers need no value after it, even in branches that must produce one.
[[noreturn]] void errore(long numero, const char* membro)
{
    vb::SollevaErrore(numero, kSorgente + QLatin1Char('.') + QLatin1String(membro));
}

// A text counts as empty when it holds only blanks (tabs and line ends included).
bool testoVuoto(const QString& t)
{
    for (QChar c : t) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Null, Empty and a blank string are empty here. A zero, a False or the no-date value is not, so
// callers that want those treated as empty test for them separately.
bool valoreVuoto(const vb::Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        return true;
    return v.tipo() == vb::TipoVar::String && testoVuoto(v.toString());
}

// The flags of the Valore* readers: raise only when the first is given False and the second is
// not True.
bool fallisceSuTestoErrato(std::optional<bool> flag1, std::optional<bool> flag2)
{
    // With no first flag the reader is lenient. (False, none) and (False, False) raise, while
    // (False, True) and (True, anything) give 0.
    return flag1.has_value() && !*flag1 && !(flag2.has_value() && *flag2);
}

// The number a value holds; nothing when it holds none. The caller has handled empty values.
std::optional<double> numeroDi(const vb::Variant& v)
{
    switch (v.tipo()) {
    case vb::TipoVar::Boolean:
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
    case vb::TipoVar::Double:
    case vb::TipoVar::Currency:
        return v.toDouble();
    case vb::TipoVar::Date:
        // A date counts as its serial, whole days with the time as a fraction, so noon adds 0.5.
        return v.toDate().serial();
    case vb::TipoVar::String:
        return vb::LeggiDouble(v.toString().trimmed());
    default:
        return std::nullopt;
    }
}

// Unlike numeroDi, this reads Empty and blank text as zero, because Arrotonda calls it with no
// test for emptiness. A type not listed gives nothing, which the callers turn into error 13 or
// into plain text.
std::optional<Decimale> decimaleDi(const vb::Variant& v)
{
    switch (v.tipo()) {
    case vb::TipoVar::Empty:
        return Decimale::daIntero(0);
    case vb::TipoVar::Boolean:
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
        return Decimale::daIntero(v.toLong());
    case vb::TipoVar::Currency:
        // Currency has its own conversion, so that its decimals do not pass through a binary
        // double on the way.
        return Decimale::daCurrency(v.toCurrency());
    case vb::TipoVar::Double:
        return Decimale::daDouble(v.toDouble());
    case vb::TipoVar::Date:
        return Decimale::daDouble(v.toDate().serial());
    case vb::TipoVar::String: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return Decimale::daIntero(0);
        const auto d = vb::LeggiDouble(t);
        return d ? Decimale::daDouble(*d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Whole number half to even, as the language's conversions round; 6 outside 64 bits.
qint64 interoArrotondato(double d, const char* membro)
{
    // NaN and the infinities must go before the cast below, whose result is undefined for them.
    if (!std::isfinite(d))
        errore(6, membro);
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // The two limits are tested differently because -2^63 fits in 64 bits while 2^63 does not, and
    // a double can hold both exactly.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        errore(6, membro);
    return qint64(r);
}

// The whole number of type T a value holds, for the Valore* readers: 0 when empty or not a
// number (13 as the flags ask), 6 outside T.
template <class T>
T interoDi(const vb::Variant& valore, std::optional<bool> flag1, std::optional<bool> flag2, const char* membro)
{
    if (valoreVuoto(valore))
        return 0;
    const auto n = numeroDi(valore);
    if (!n) {
        if (fallisceSuTestoErrato(flag1, flag2))
            errore(13, membro);
        return 0;
    }
    // The range is checked after rounding: for 16 bits 32767.4 becomes 32767 and passes, while
    // 32767.5 becomes 32768 and raises 6.
    const qint64 r = interoArrotondato(*n, membro);
    if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max())
        errore(6, membro);
    return T(r);
}

std::optional<vb::Date> oraSola(const QString& t)
{
    // Minutes and seconds need two digits here, so 9.05 is five past nine and 9:5 does not match.
    // oraDigitata below is more lenient.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2})[:.](\d{2})(?:[:.](\d{2}))?$)"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int ora = m.captured(1).toInt();
    const int minuti = m.captured(2).toInt();
    const int secondi = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (ora > 23 || minuti > 59 || secondi > 59)
        return std::nullopt;
    // A time alone is a fraction of a day with no whole days: 6:00 is 21600 / 86400 = 0.25.
    return vb::Date::fromSerial((ora * 3600 + minuti * 60 + secondi) / 86400.0);
}

// The date a value holds: nothing when it is empty; raises 13 when it is not a date.
std::optional<vb::Date> dataDi(const vb::Variant& v, const char* membro)
{
    if (valoreVuoto(v))
        return std::nullopt;
    switch (v.tipo()) {
    case vb::TipoVar::Date:
        return v.toDate();
    case vb::TipoVar::String: {
        const QString t = v.toString().trimmed();
        // The first reading that accepts the text wins, so a text that could be both a date and a
        // time is taken as a date. Changing this order changes what such texts mean.
        if (auto d = vb::Date::parse(t))
            return d;
        if (auto d = vb::Date::parseXml(t))
            return d;
        if (auto d = oraSola(t))
            return d;
        errore(13, membro);
    }
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
    case vb::TipoVar::Double:
    case vb::TipoVar::Currency:
        // A number is taken as a date serial as it stands, with no check of its range here.
        return vb::Date::fromSerial(v.toDouble());
    default:
        // A Boolean ends here with error 13, although numeroDi does read it as a number.
        errore(13, membro);
    }
}

// Puts a dot wherever the digits still to come are a multiple of three: for 1234567 that is before
// the 2 (six left) and before the 5 (three left), giving 1.234.567. It expects bare digits; a
// minus sign would be counted as one, so the caller takes it off first.
QString conGruppi(const QString& cifre)
{
    QString r;
    const qsizetype n = cifre.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r.append(QLatin1Char('.'));
        r.append(cifre[i]);
    }
    return r;
}

// Splits an account code into exactly three parts, missing ones being empty. Anything after the
// second hyphen is run together into the last part: 1-2-3-4 gives 1, 2 and 34.
QStringList partiConto(const QString& codice)
{
    QStringList parti = codice.split(QLatin1Char('-'));
    QString gruppo = parti.value(0);
    QString mastro = parti.value(1);
    QString conto = parti.mid(2).join(QString());
    return {gruppo, mastro, conto};
}

QString codiceTesto(const vb::Variant& v)
{
    return (v.IsNull() || v.IsEmpty()) ? QString() : v.toString().trimmed();
}

bool eConto(const QString& tipo)
{
    return tipo.trimmed().compare(QLatin1String("conto"), Qt::CaseInsensitive) == 0;
}

// A time as typed in a time box, in seconds from midnight.
std::optional<int> oraDigitata(const QString& t)
{
    static const QRegularExpression conSeparatori(QStringLiteral(R"(^(\d{1,2})(?:[:.](\d{1,2})(?:[:.](\d{1,2}))?)?$)"));
    static const QRegularExpression soloCifre(QStringLiteral(R"(^(\d{1,2})(\d{2})(\d{2})?$)"));
    // Bare digits are tried first: 930 backtracks to 9 and 30, 1230 gives 12 and 30, and 093015
    // gives 9:30:15. One or two digits fall to the other pattern and are an hour alone. Five bare
    // digits are sent there too and match nothing, so they are refused.
    QRegularExpressionMatch m = soloCifre.match(t);
    if (!m.hasMatch() || t.size() == 5)
        m = conSeparatori.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int ore = m.captured(1).toInt();
    const int minuti = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int secondi = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // Both patterns let through numbers too large for a clock, such as 2575, and this test turns
    // them away.
    if (ore > 23 || minuti > 59 || secondi > 59)
        return std::nullopt;
    return ore * 3600 + minuti * 60 + secondi;
}

} // namespace

// The one instance is built at the first call and lives until the program ends. Whoever reads
// lines through it shares the same reading position, see RigaTestoSuccessiva.
UtilGenerali& UtilGenerali::Globale()
{
    static UtilGenerali istanza;
    return istanza;
}

// ---------------------------------------------------------------- values and text

QString UtilGenerali::NumeroInTesto(const vb::Variant& numero) const
{
    return numero.IsNull() ? QString() : numero.toString();
}

int UtilGenerali::Dividi(const QString& testo, const QString& separatore, QStringList& parti) const
{
    parti = vb::Split(testo, separatore);
    // An empty entry is put at index 0 so that the parts are numbered from 1: a;b split at the
    // semicolon gives an empty entry, a and b, and the result is 2, which is also the last valid
    // index.
    parti.prepend(QString());
    return int(parti.size() - 1);
}

QString UtilGenerali::SostituisciTesto(const QString& testo, const QString& cerca, const QString& nuovo) const
{
    return vb::Replace(testo, cerca, nuovo);
}

QString UtilGenerali::SostituisciTesto(const QString& testo, const QStringList& coppieCercaNuovo) const
{
    // The list holds search and replacement in turn, so an odd count leaves a search without its
    // replacement and raises 5.
    if (coppieCercaNuovo.size() % 2 != 0)
        errore(5, "SostituisciTesto");
    QString r = testo;
    // The pairs work one after another on the text already changed, so their order matters: the
    // pairs a to b and b to c turn a into c.
    for (qsizetype i = 0; i + 1 < coppieCercaNuovo.size(); i += 2)
        r = vb::Replace(r, coppieCercaNuovo[i], coppieCercaNuovo[i + 1]);
    return r;
}

QString UtilGenerali::SostituisciTesto(int inizio, const QString& testo, const QString& cerca,
                                       const QString& nuovo, int confronto) const
{
    if (inizio < 1)
        errore(5, "SostituisciTesto");
    const auto modo = confronto == 1 ? vb::Confronto::Testo : vb::Confronto::Binario;
    // A start beyond the end leaves nothing to search, and the text comes back whole.
    if (inizio > testo.size())
        return testo;
    // Replace with a start gives back the text from that position on, so the part before it is put
    // in front again. For abcabc from 4, changing b to x, abc and axc make abcaxc.
    return testo.left(inizio - 1) + vb::Replace(testo, cerca, nuovo, inizio, -1, modo);
}

int UtilGenerali::UltimaPosizione(const QString& testo, const QString& cerca, int confronto) const
{
    // An empty search counts as not found, and 0 says so because positions are counted from 1.
    if (cerca.isEmpty())
        return 0;
    return vb::InStrRev(testo, cerca, -1, confronto == 1 ? vb::Confronto::Testo : vb::Confronto::Binario);
}

vb::Variant UtilGenerali::Massimo(std::initializer_list<vb::Variant> valori) const
{
    vb::Variant r;
    bool primo = true;
    for (const vb::Variant& v : valori) {
        // The first value is taken without a comparison, so the empty starting value never takes
        // part. The strict test keeps the earlier of two equal values, and an empty list gives
        // back the empty Variant.
        if (primo || vb::Variant::compare(v, r) > 0)
            r = v;
        primo = false;
    }
    return r;
}

vb::Variant UtilGenerali::Minimo(std::initializer_list<vb::Variant> valori) const
{
    vb::Variant r;
    bool primo = true;
    for (const vb::Variant& v : valori) {
        // As in Massimo, the first value bypasses the comparison; otherwise the empty starting
        // value could come out as the smallest of 5 and 8.
        if (primo || vb::Variant::compare(v, r) < 0)
            r = v;
        primo = false;
    }
    return r;
}

QString UtilGenerali::Riempi(const QString& testo, int lunghezza, const QString& riempi, const QString& allinea) const
{
    // A text already long enough is returned as it is and is not cut. Just the first character of
    // riempi is used.
    const qsizetype mancano = lunghezza - testo.size();
    if (mancano <= 0)
        return testo;
    const QString pieno(mancano, riempi.isEmpty() ? QLatin1Char(' ') : riempi.at(0));
    // D moves the text to the right by padding in front: 7 to length 3 with 0 gives 007. Any other
    // value pads behind and gives 700.
    if (allinea.trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return pieno + testo;
    return testo + pieno;
}

bool UtilGenerali::EVuoto(const vb::Variant& valore, int tipo, int, bool) const
{
    if (valoreVuoto(valore))
        return true;
    // For type 7 the no-date value is empty as well, whether held as a date or written as text.
    // Text that does not read as a date is not empty, so a mistyped date is not mistaken for a
    // missing one.
    if (tipo != 7)
        return false;
    if (valore.tipo() == vb::TipoVar::Date)
        return valore.toDate().isNessunaData();
    if (valore.tipo() == vb::TipoVar::String) {
        const auto d = vb::Date::parse(valore.toString());
        return d && d->isNessunaData();
    }
    return false;
}

std::int32_t UtilGenerali::ValoreLungo(const vb::Variant& valore, std::optional<bool> flag1,
                                       std::optional<bool> flag2) const
{
    return interoDi<std::int32_t>(valore, flag1, flag2, "ValoreLungo");
}

std::int16_t UtilGenerali::ValoreIntero(const vb::Variant& valore, std::optional<bool> flag1,
                                        std::optional<bool> flag2) const
{
    return interoDi<std::int16_t>(valore, flag1, flag2, "ValoreIntero");
}

float UtilGenerali::ValoreSingolo(const vb::Variant& valore, bool flag) const
{
    if (valoreVuoto(valore))
        return 0;
    const auto n = numeroDi(valore);
    if (!n) {
        // Here one flag decides alone: False raises 13 for a value that is no number, True gives
        // 0.
        if (!flag)
            errore(13, "ValoreSingolo");
        return 0;
    }
    // A double beyond the range of float has no defined conversion, so it is refused with 6 before
    // the cast.
    if (!std::isfinite(*n) || std::fabs(*n) > FLT_MAX)
        errore(6, "ValoreSingolo");
    return float(*n);
}

double UtilGenerali::ValoreDoppio(const vb::Variant& valore, bool flag) const
{
    if (valoreVuoto(valore))
        return 0;
    const auto n = numeroDi(valore);
    if (!n) {
        if (!flag)
            errore(13, "ValoreDoppio");
        return 0;
    }
    return *n;
}

vb::Currency UtilGenerali::ValoreValuta(const vb::Variant& valore, bool flag) const
{
    if (valoreVuoto(valore))
        return vb::Currency();
    std::optional<vb::Currency> c;
    switch (valore.tipo()) {
    case vb::TipoVar::String:
        // Text is read straight into Currency rather than through numeroDi, which would take it
        // through a double.
        c = vb::LeggiCurrency(valore.toString().trimmed());
        break;
    case vb::TipoVar::Boolean:
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
    case vb::TipoVar::Double:
    case vb::TipoVar::Currency:
        c = valore.toCurrency();
        break;
    // A date is not an amount: it leaves c empty and so ends as 13 or as zero, depending on the
    // flag.
    default:
        break;
    }
    if (!c) {
        if (!flag)
            errore(13, "ValoreValuta");
        return vb::Currency();
    }
    return *c;
}

// An empty value gives the no-date value rather than an error. Text that is not a date raises 13
// from dataDi whatever the second argument is, as it is not looked at.
vb::Date UtilGenerali::ValoreData(const vb::Variant& valore, bool) const
{
    const auto d = dataDi(valore, "ValoreData");
    return d ? *d : vb::Date::NessunaData();
}

// Finds a switch in a command-line text and returns its value, or an empty string when the switch
// is not there. In "/p one two /q three" the letter P gives "one two": case is ignored, and the
// value runs up to the next space, slash and letter.
QString UtilGenerali::ValoreSwitch(const QString& testo, const QString& lettera) const
{
    const QString lettere = lettera.trimmed();
    if (lettere.isEmpty())
        return {};
    const QString cerca = QLatin1Char('/') + lettere;
    qsizetype pos = -1;
    for (qsizetype da = 0;;) {
        const qsizetype i = testo.indexOf(cerca, da, Qt::CaseInsensitive);
        if (i < 0)
            break;
        // The slash must open the text or follow a blank, so that the one inside a/p is passed
        // over and the search goes on after it.
        if (i == 0 || testo[i - 1].isSpace()) {
            pos = i;
            break;
        }
        da = i + 1;
    }
    if (pos < 0)
        return {};
    // This switch carries no value, so its own name is returned as the sign that it is present.
    if (lettere.compare(QLatin1String("RO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("/RO");

    qsizetype inizio = pos + cerca.size();
    while (inizio < testo.size() && testo[inizio].isSpace())
        ++inizio;
    qsizetype fine = testo.size();
    // The search starts one character into the value, so a value that itself opens with a slash,
    // such as /tmp/x, is kept. Slashes with no blank before them, or with no letter after them,
    // also stay in the value.
    for (qsizetype j = inizio + 1; j + 2 < testo.size(); ++j) {
        if (testo[j].isSpace() && testo[j + 1] == QLatin1Char('/') && testo[j + 2].isLetter()) {
            fine = j;
            break;
        }
    }
    return testo.mid(inizio, fine - inizio).trimmed();
}

// Rounds to a multiple of unita times ten to the esponente. For 12.37 with unit 5 and exponent -2
// the step is 0.05: the value is 247.4 steps, so the nearest rule gives 247 steps, 12.35, and
// rounding up gives 12.40. A missing unit counts as 1 and a missing exponent as 0.
vb::Variant UtilGenerali::Arrotonda(const vb::Variant& valore, const QString& modo, const vb::Variant& unita,
                                    std::optional<int> esponente) const
{
    if (valore.IsNull())
        return vb::Variant::Null();

    // The rules part ways on negative values: -2.5 to whole units gives -3 with I, which goes
    // down, and -2 with T and S, which go towards zero and up.
    const QString m = modo.trimmed().toUpper();
    Decimale::Modo regola;
    if (m.isEmpty() || m == QLatin1String("A"))
        regola = Decimale::Modo::Vicino;
    else if (m == QLatin1String("S"))
        regola = Decimale::Modo::Su;
    else if (m == QLatin1String("I"))
        regola = Decimale::Modo::Giu;
    else if (m == QLatin1String("T"))
        regola = Decimale::Modo::Tronca;
    else
        errore(5, "Arrotonda");

    const auto v = decimaleDi(valore);
    if (!v)
        errore(13, "Arrotonda");
    auto u = (unita.IsEmpty() || unita.IsNull()) ? std::optional<Decimale>(Decimale::daIntero(1)) : decimaleDi(unita);
    if (!u)
        errore(13, "Arrotonda");
    // There are no multiples of zero to round to, so the value goes back untouched, its type
    // included.
    if (u->zero())
        return valore;
    // The sign is dropped because -5 and 5 have the same multiples, and a negative step would swap
    // up and down. The exponent is then joined on as text, 5 and -2 making 5e-2, so that the
    // scaling adds no binary error.
    QString testoUnita = u->testo();
    if (testoUnita.startsWith(QLatin1Char('-')))
        testoUnita.remove(0, 1);
    const auto passo = Decimale::daTesto(testoUnita + QLatin1Char('e') + QString::number(esponente.value_or(0)));
    // A step that cannot be represented, or that comes out as zero, also leaves the value as it
    // was.
    if (!passo || passo->zero())
        return valore;

    const auto tipo = valore.tipo();
    const auto r = v->arrotondaA(*passo, regola);
    if (!r) {
        // Beyond exact arithmetic (about 10^36): binary rounding is all that is left.
        const double x = v->toDouble() / passo->toDouble();
        double q = 0;
        switch (regola) {
        case Decimale::Modo::Vicino: q = std::round(x); break;
        case Decimale::Modo::Su: q = std::ceil(x); break;
        case Decimale::Modo::Giu: q = std::floor(x); break;
        case Decimale::Modo::Tronca: q = std::trunc(x); break;
        }
        const double d = q * passo->toDouble();
        // The fallback keeps Currency as Currency; the other types come back as a double.
        if (tipo == vb::TipoVar::Currency)
            return vb::Currency::fromDouble(d);
        return d;
    }

    // The result keeps the type of the value where it fits. An Integer 32767 rounded to tens
    // becomes 32770, which 16 bits cannot hold, so it comes back as a double. A fractional result
    // does the same. Text and dates also come back as a double.
    switch (tipo) {
    case vb::TipoVar::Currency:
        return r->toCurrency();
    case vb::TipoVar::Integer:
        if (auto i = r->intero(); i && *i >= std::numeric_limits<std::int16_t>::min()
                                  && *i <= std::numeric_limits<std::int16_t>::max())
            return std::int16_t(*i);
        return r->toDouble();
    case vb::TipoVar::Long:
        if (auto i = r->intero(); i && *i >= std::numeric_limits<std::int32_t>::min()
                                  && *i <= std::numeric_limits<std::int32_t>::max())
            return int(*i);
        return r->toDouble();
    default:
        return r->toDouble();
    }
}

// Gives the form of a code used while editing. An account code loses its hyphens, so 01-02-003
// becomes 0102003; any other code is just trimmed.
QString UtilGenerali::CodiceInModifica(const vb::Variant& valore, const QString& tipo) const
{
    const QString codice = codiceTesto(valore);
    if (!eConto(tipo) || !codice.contains(QLatin1Char('-')))
        return codice;
    return partiConto(codice).join(QString());
}

QString UtilGenerali::CodiceVisualizzato(const vb::Variant& valore, const QString& tipoOMaschera) const
{
    if (!eConto(tipoOMaschera)) {
        // When the second argument is not the account type, it is a mask if it holds one of these
        // characters. Otherwise it is taken as a plain type name and the code is shown trimmed.
        static const QRegularExpression cifraMaschera(QStringLiteral("[#0^]"));
        if (tipoOMaschera.contains(cifraMaschera))
            return FormattaConMaschera(valore, tipoOMaschera);
        return codiceTesto(valore);
    }
    const QString codice = codiceTesto(valore);
    QStringList parti;
    if (codice.contains(QLatin1Char('-')))
        parti = partiConto(codice);
    else
        parti = {codice.left(2), codice.mid(2, 2), codice.mid(4)};
    // Empty parts at the end go, so 01 stays 01 instead of gaining two hyphens. An empty part in
    // the middle stays, as it holds the place of the one after it.
    while (!parti.isEmpty() && parti.last().isEmpty())
        parti.removeLast();
    return parti.join(QLatin1Char('-'));
}

QString UtilGenerali::FormattaNumero(const vb::Variant& valore, int decimali, const vb::Variant&, bool comeMaschera,
                                     const QString& mascheraIntera, const vb::Variant&, const QString&,
                                     const QString& carattereDecimale) const
{
    // Builds a mask and lets FormattaConMaschera do the work: two decimals give #,##0.00, and with
    // # as the decimal character #,##0.##, which hides zeros at the end.
    QString maschera = mascheraIntera.isEmpty() ? QStringLiteral("#,##0") : mascheraIntera;
    if (decimali > 0) {
        const QChar c = carattereDecimale.isEmpty() ? QLatin1Char('0') : carattereDecimale.at(0);
        maschera += QLatin1Char('.') + QString(decimali, c);
    }
    // The caller asked for the mask itself, so the value is not read at all.
    if (comeMaschera)
        return maschera;
    return FormattaConMaschera(valore, maschera);
}

// Formats a number by counting the characters of the mask. 1234.5 with #,##0.00 has two required
// decimals and grouping, so it becomes 1.234,50. An empty value gives an empty text, and a value
// that is no number comes back as its own text.
QString UtilGenerali::FormattaConMaschera(const vb::Variant& valore, const QString& maschera) const
{
    if (valoreVuoto(valore))
        return {};
    const auto d = decimaleDi(valore);
    if (!d)
        return valore.toString();

    // In the mask the dot opens the decimals and the comma asks for grouping; the text produced
    // has them the other way round, a comma for decimals and dots between groups.
    const qsizetype punto = maschera.indexOf(QLatin1Char('.'));
    const QString parteIntera = punto < 0 ? maschera : maschera.left(punto);
    const QString parteDecimale = punto < 0 ? QString() : maschera.mid(punto + 1);
    const bool gruppi = parteIntera.contains(QLatin1Char(','));
    // Zeros in the whole part set the least number of digits: 42 with 0000 gives 0042. Other
    // characters there, apart from the comma, have no effect on the result.
    const int minimeIntere = int(parteIntera.count(QLatin1Char('0')));
    const int obbligatorie = int(parteDecimale.count(QLatin1Char('0')));
    // Zeros are decimals that must show, while # and ^ are decimals that may show; together they
    // set where the number is rounded.
    const int massime = obbligatorie + int(parteDecimale.count(QLatin1Char('#')))
                        + int(parteDecimale.count(QLatin1Char('^')));

    QString testo;
    // Rounding in decimal to 1e-2, for two places, avoids the error that a binary double would
    // bring to halves. If the exact way gives nothing, the text stays empty and the plain
    // conversion below takes over.
    if (const auto passo = Decimale::daTesto(QStringLiteral("1e-%1").arg(massime))) {
        if (const auto r = d->arrotondaA(*passo, Decimale::Modo::Vicino))
            testo = r->testo();
    }
    if (testo.isEmpty())
        testo = QString::number(d->toDouble(), 'f', massime);

    const bool negativo = testo.startsWith(QLatin1Char('-'));
    if (negativo)
        testo.remove(0, 1);
    const qsizetype p = testo.indexOf(QLatin1Char('.'));
    QString intere = p < 0 ? testo : testo.left(p);
    QString decimali = p < 0 ? QString() : testo.mid(p + 1);
    // The decimals are first filled up to the most allowed, then stripped of zeros down to the
    // number required. With 0.0## the value 1.5 goes from 5 to 500 and back to 5, giving 1,5; the
    // value 2 keeps one zero and gives 2,0.
    while (decimali.size() < massime)
        decimali.append(QLatin1Char('0'));
    while (decimali.size() > obbligatorie && decimali.endsWith(QLatin1Char('0')))
        decimali.chop(1);
    // Zeros are added before grouping, so that they are grouped along with the other digits.
    while (intere.size() < minimeIntere)
        intere.prepend(QLatin1Char('0'));
    if (gruppi)
        intere = conGruppi(intere);

    QString r = decimali.isEmpty() ? intere : intere + QLatin1Char(',') + decimali;
    static const QRegularExpression soloZeri(QStringLiteral("^[0.,]*$"));
    // A negative value that rounds to nothing loses its sign: -0.004 with 0.00 shows 0,00 and not
    // -0,00.
    if (negativo && !soloZeri.match(r).hasMatch())
        r.prepend(QLatin1Char('-'));
    return r;
}

// Writes a value as an SQL literal, with tipo choosing the form. For the types other than 8 a
// blank value becomes Null, and a value that does not read as the type asked raises 13. A tipo not
// listed raises 5.
QString UtilGenerali::FormattaSql(const vb::Variant& valore, int tipo) const
{
    const bool vuoto = valoreVuoto(valore);
    switch (tipo) {
    case 8: {
        // Text does not use vuoto: Null and Empty become an empty literal, while a string of
        // blanks keeps its blanks.
        if (valore.IsNull() || valore.IsEmpty())
            return QStringLiteral("''");
        QString t = valore.toString();
        // A quote inside the text is doubled so that it does not end the literal: l'ora becomes
        // 'l''ora'.
        t.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    case 2:
    case 3: {
        if (vuoto)
            return QStringLiteral("Null");
        // Currency is rounded on its own scaled integer, since a large amount has more digits than
        // a double can hold. After rounding to no decimals the division by the scale leaves no
        // remainder.
        if (valore.tipo() == vb::TipoVar::Currency)
            return QString::number(valore.toCurrency().roundedHalfEven(0).raw() / vb::Currency::Scala);
        const auto n = numeroDi(valore);
        if (!n)
            errore(13, "FormattaSql");
        return QString::number(interoArrotondato(*n, "FormattaSql"));
    }
    case 4:
    case 5: {
        if (vuoto)
            return QStringLiteral("Null");
        const auto n = numeroDi(valore);
        if (!n)
            errore(13, "FormattaSql");
        // SQL has no literal for NaN or infinity, so they raise 6.
        if (!std::isfinite(*n))
            errore(6, "FormattaSql");
        // The shortest form that reads back as the same double is written. QString::number uses a
        // dot whatever the system's locale, as SQL needs.
        return QString::number(*n, 'g', QLocale::FloatingPointShortest);
    }
    case 6: {
        if (vuoto)
            return QStringLiteral("Null");
        std::optional<vb::Currency> c;
        // Text is read directly as an amount. A date has to go through its serial, and the other
        // numeric types convert themselves.
        if (valore.tipo() == vb::TipoVar::String)
            c = vb::LeggiCurrency(valore.toString().trimmed());
        else if (numeroDi(valore))
            c = valore.tipo() == vb::TipoVar::Date ? vb::Currency::fromDouble(*numeroDi(valore)) : valore.toCurrency();
        if (!c)
            errore(13, "FormattaSql");
        // The text of a Currency may carry a decimal comma, which in SQL would separate two
        // values, so 12,5 has to be written 12.5.
        return c->toString().replace(QLatin1Char(','), QLatin1Char('.'));
    }
    case 7: {
        const auto d = dataDi(valore, "FormattaSql");
        // The no-date value is stored as Null, like a blank, so that it does not reach the
        // database as a real day.
        if (!d || d->isNessunaData())
            return QStringLiteral("Null");
        return QLatin1Char('\'') + d->toIso() + QLatin1Char('\'');
    }
    default:
        errore(5, "FormattaSql");
    }
}

vb::Date UtilGenerali::DataDa(int giorno, int mese, int anno) const
{
    // The arguments are turned round here: this method takes day, month, year, and DateSerial
    // takes year, month, day.
    return vb::Date::DateSerial(anno, mese, giorno);
}

vb::Date UtilGenerali::FineMese(const vb::Date& data) const
{
    return data.fineMese();
}

// ---------------------------------------------------------------- paths, files, system

QString UtilGenerali::CompletaPercorso(const QString&, const QString& base, const QString& cartella) const
{
    // Joins cartella to base with a single slash between them: /dati and a, or /dati/ and a, both
    // give /dati/a. An absolute cartella takes the place of the base. If one of the two is empty
    // the other is returned alone.
    const QString baseLinux = ini::PercorsoLinux(base);
    if (ini::PercorsoAssoluto(cartella))
        return ini::PercorsoLinux(cartella, base.startsWith(QLatin1Char('/')) ? baseLinux : QString());
    const QString c = ini::PercorsoLinux(cartella);
    if (baseLinux.isEmpty())
        return c;
    if (c.isEmpty())
        return baseLinux;
    return baseLinux.endsWith(QLatin1Char('/')) ? baseLinux + c : baseLinux + QLatin1Char('/') + c;
}

QString UtilGenerali::CartellaDi(const QString& percorso) const
{
    const QString p = ini::PercorsoLinux(percorso);
    const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
    // A name without a folder gives an empty text, and a file directly under the root gives the
    // slash itself: cutting at position 0 would give an empty text and make the two cases look
    // alike.
    if (i < 0)
        return {};
    if (i == 0)
        return QStringLiteral("/");
    return p.left(i);
}

QString UtilGenerali::NomeFileDi(const QString& percorso) const
{
    const QString p = ini::PercorsoLinux(percorso);
    // With no slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString UtilGenerali::CartellaTemp() const
{
    // The user's private folder, the menu socket's own: files written there by a fixed name must
    // not be open to other users (no planted links, no reading of what we write).
    QString motivo;
    // No other folder is tried in its place: without the private one the reason is logged and 75
    // is raised. The result ends with a slash, so callers add the file name directly.
    const QString cartella = vb::CartellaPrivata(&motivo);
    if (cartella.isEmpty()) {
        qWarning().noquote() << motivo;
        errore(75, "CartellaTemp");
    }
    return cartella + QLatin1Char('/');
}

QString UtilGenerali::CartellaSistema() const
{
    return QStringLiteral("/etc/zubarno");
}

int UtilGenerali::EsisteFile(const QString& percorso) const
{
    if (percorso.trimmed().isEmpty())
        return 0;
    const QFileInfo info(ini::PercorsoLinux(percorso));
    // The answer is -1 for yes, the value of True in Visual Basic, and 0 for no. A folder does not
    // count as a file, and neither does a link whose target is missing.
    return info.exists() && !info.isDir() ? -1 : 0;
}

QString UtilGenerali::PercorsoFiltro(const QString& testo, const QString& modello) const
{
    QString cartella = ini::PercorsoLinux(testo.trimmed());
    if (cartella.isEmpty())
        return modello;
    while (cartella.size() > 1 && cartella.endsWith(QLatin1Char('/')))
        cartella.chop(1);
    return cartella == QLatin1String("/") ? cartella + modello : cartella + QLatin1Char('/') + modello;
}

int UtilGenerali::LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& predefinito,
                                 QString& valore, const QString& file) const
{
    // Without a file name there is nothing to look up and the default is used. The result is the
    // length of the value, in the way of the Windows call GetPrivateProfileString.
    if (file.trimmed().isEmpty())
        valore = predefinito;
    else
        valore = ini::PrivateProfile::GetString(sezione, chiave, predefinito, ini::PercorsoLinux(file));
    return int(valore.size());
}

int UtilGenerali::LeggiValoreIniPers(const QString& sezione, const QString& chiave, const QString& predefinito,
                                     QString& valore, const QString& filePrincipale,
                                     const QString& fileSecondo) const
{
    // A key present with an empty value counts as absent, so that the next file is tried.
    for (const QString& file : {filePrincipale, fileSecondo}) {
        if (file.trimmed().isEmpty())
            continue;
        // The lookup is given an empty default, not predefinito: otherwise a key missing from the
        // first file would look found and the second file would not be read.
        const QString letto = ini::PrivateProfile::GetString(sezione, chiave, QString(), ini::PercorsoLinux(file));
        if (!letto.isEmpty()) {
            valore = letto;
            return int(valore.size());
        }
    }
    // Reached when neither file gave a value, so the default is applied once, after both.
    valore = predefinito;
    return int(valore.size());
}

// Runs SQLite's integrity check on the database and returns 0 if it is sound, 1 in any other case;
// it makes no attempt to mend anything. A sound database answers with one row reading ok, so the
// first row is enough to decide.
int UtilGenerali::RiparaDatabase(const QString& nome) const
{
    db::ConnessioneDb connessione;
    QString id;
    int esito = 1;
    try {
        id = connessione.ApriDatabase(ini::PercorsoLinux(nome.trimmed()));
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(connessione, id, QString(), QStringLiteral("PRAGMA integrity_check"),
                                                false, db::AccessoDati::Snapshot);
        const QString risposta = accesso.NessunRecord(h) ? QString() : accesso.ValoreCampo(h, QStringLiteral("integrity_check")).toString();
        accesso.ChiudiRecordset(h);
        esito = risposta.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0 ? 0 : 1;
    } catch (const vb::ErroreVb&) {
        esito = 1;  // any failure: the database stays unusable, the caller stops
    }
    // The id is still empty if the opening failed. Otherwise the database is closed here whether
    // the check ended well or raised an error.
    if (!id.isEmpty())
        connessione.ChiudiDatabase(id);
    return esito;
}

// Returns the size of the field as the recordset gives it, not its content. A missing recordset
// raises 91, as in NumeroRecord.
long UtilGenerali::ValoreCampoRs(db::RecordsetModel* recordset, const QString& campo) const
{
    if (!recordset)
        errore(91, "ValoreCampoRs");
    return recordset->Fields(campo).Size();
}

long UtilGenerali::NumeroRecord(db::RecordsetModel* recordset) const
{
    if (!recordset)
        errore(91, "NumeroRecord");
    return recordset->RecordCount();
}

// The three transaction methods ignore their arguments and call static functions of
// db::Transazione, so passing a particular connection does not limit what they act on.
void UtilGenerali::AvviaTransazione(const vb::Variant&, bool)
{
    db::Transazione::Avvia();
}

void UtilGenerali::ConsolidaTransazione(const vb::Variant&, bool)
{
    db::Transazione::Consolida();
}

void UtilGenerali::RipristinaTransazione(const vb::Variant&, bool)
{
    db::Transazione::Ripristina();
}

// ---------------------------------------------------------------- forms, fields and grids

bool UtilGenerali::EVuoto(const forms::Control& campo, int tipo, int, bool) const
{
    // The text of the control is wrapped as a string Variant, so it is judged as typed text: a box
    // with only blanks is empty.
    return EVuoto(vb::Variant(campo.Text()), tipo);
}

QString UtilGenerali::FormattaSql(const forms::Control& campo, int tipo) const
{
    // As the value is a string, an empty box gives '' with type 8 and Null with the other types.
    return FormattaSql(vb::Variant(campo.Text()), tipo);
}

QString UtilGenerali::CodiceInModifica(const forms::Control& campo, const QString& tipo) const
{
    return CodiceInModifica(vb::Variant(campo.Text()), tipo);
}

QString UtilGenerali::CodiceVisualizzato(const forms::Control& campo, const QString& tipoOMaschera) const
{
    return CodiceVisualizzato(vb::Variant(campo.Text()), tipoOMaschera);
}

// Returns 0 when the form was shown, or minus 100 minus the error number: a missing form gives
// -191 and error 5 gives -105. No vb::ErroreVb leaves this method, so the caller has to look at
// the result.
int UtilGenerali::MostraForm(forms::Form*& form, int statoFinestra, int modale, int) const
{
    if (!form)
        return -(100 + 91);
    try {
        // -1 means that the window state is left alone.
        if (statoFinestra != -1)
            form->setWindowState(statoFinestra);
        form->Show(modale == 1 ? forms::vbModal : forms::vbModeless);
    } catch (const vb::ErroreVb& e) {
        return -(100 + int(e.numero()));
    }
    return 0;
}

void UtilGenerali::DaiFuoco(forms::Control& campo, bool) const
{
    try {
        campo.SetFocus();
    } catch (const vb::ErroreVb&) {
        // 5 (hidden, disabled, form not shown) and 438 (a kind without focus): nothing to do.
    }
}

void UtilGenerali::FormattaCampo(forms::Control& campo, int tipo, const QString& riempi) const
{
    const QString testo = campo.Text();
    // A blank box and one whose text does not read as a number both end up as 0 here. They differ
    // further on, where without a riempi of # or 0 the blank one is emptied and the unreadable one
    // becomes 0.
    const auto n = testoVuoto(testo) ? std::optional<double>(0) : vb::LeggiDouble(testo.trimmed());
    const double valore = n.value_or(0);
    QString nuovo;
    if (valore == 0) {
        if (riempi == QLatin1String("#"))
            nuovo = QString();
        else if (riempi == QLatin1String("0"))
            nuovo = QStringLiteral("0");
        else
            nuovo = testoVuoto(testo) ? QString() : QStringLiteral("0");
    } else if (tipo == 2 || tipo == 3) {
        // For types 2 and 3 the value is rounded half to even, so 2.5 typed in the box becomes 2.
        // A value that rounds to 0 is written as 0 whatever riempi says, since zero was tested
        // before rounding.
        nuovo = QString::number(interoArrotondato(valore, "FormattaCampo"));
    } else {
        nuovo = vb::CStrDouble(valore);
    }
    // A box that already reads as it should is not set again.
    if (nuovo != testo)
        campo.setText(nuovo);
}

void UtilGenerali::PreparaCampoData(forms::Control& campo, int, const vb::Variant&, const vb::Variant&,
                                    long colore) const
{
    // The colour comes before the selection, so that a control without a selection still gets it
    // when the next calls raise an error.
    campo.setBackColor(colore);
    try {
        // The whole text is selected, so that what is typed next takes its place.
        campo.setSelStart(0);
        campo.setSelLength(int(campo.Text().size()));
    } catch (const vb::ErroreVb&) {
        // 438: a kind without a text selection; the colour is all it needs.
    }
}

void UtilGenerali::CercaCampoErrato(forms::Form& form, long coloreErrore, QString& nome, int& indice,
                                    bool& trovato) const
{
    // nome works both ways. On entry a name after a hyphen, such as -txtData, is a control to
    // leave out; on return it is the control found. It must therefore be read before it is cleared
    // below.
    const QString escluso = nome.startsWith(QLatin1Char('-')) ? nome.mid(1).trimmed() : QString();
    nome.clear();
    indice = -1;
    trovato = false;
    for (forms::Control* c : form.Controls()) {
        if (!escluso.isEmpty() && c->Name().compare(escluso, Qt::CaseInsensitive) == 0)
            continue;
        long colore = 0;
        try {
            colore = c->BackColor();
        } catch (const vb::ErroreVb&) {
            continue;  // 438: a kind without a back colour is never a field in error
        }
        // The back colour is what marks a field in error, so coloreErrore must be the very colour
        // used to mark it. The first match in the order of Controls() wins; with none, nome is
        // empty, indice -1 and trovato false.
        if (colore == coloreErrore) {
            nome = c->Name();
            indice = c->Index();
            trovato = true;
            return;
        }
    }
}

int UtilGenerali::VerificaDaA(const forms::Control& da, const forms::Control& a, int tipo,
                              const QList<vb::Variant>&, int* risultato) const
{
    const QString primo = da.Text().trimmed();
    const QString secondo = a.Text().trimmed();
    int esito = 0;
    // The result is 1 when the start lies beyond the end and 0 otherwise. A range with a blank
    // side is open and counts as in order.
    if (!primo.isEmpty() && !secondo.isEmpty()) {
        static const QRegularExpression anno(QStringLiteral(R"(^\d{1,4}$)"));
        const vb::FormaDigitata forma = vb::FormaDigitata::DiTipoVb(tipo);
        // Two texts of one to four digits are compared as years and not as dates. They are
        // compared as numbers because as text 999 would come after 2024.
        if (tipo == 7 && anno.match(primo).hasMatch() && anno.match(secondo).hasMatch()) {
            esito = primo.toInt() > secondo.toInt() ? 1 : 0;  // a pair of years
        } else if (forma.genere != vb::FormaDigitata::Testo) {
            // As the boxes read them; a side that does not read is the boxes' own refusal.
            const auto v1 = vb::LeggiDigitato(primo, forma).valore;
            const auto v2 = vb::LeggiDigitato(secondo, forma).valore;
            esito = v1 && v2 && vb::Variant::compare(*v1, *v2) > 0 ? 1 : 0;
        } else {
            // Plain text is compared character by character, case included, so 10 comes before 9
            // and B before a.
            esito = primo > secondo ? 1 : 0;
        }
    }
    if (risultato)
        *risultato = esito;
    return esito;
}

// Checks a typed date and returns its serial in whole days, 0 for a blank box or -2 for a text
// that is no date. The warning goes to messaggio if one is given, and to the screen if mostra is
// true.
long UtilGenerali::VerificaData(forms::Control& campo, int, bool& mostra, vb::Variant* messaggio) const
{
    const QString testo = campo.Text().trimmed();
    if (testo.isEmpty())
        return 0;
    const auto data = vb::Date::parseDigitata(testo);
    if (!data) {
        const QString avviso = vb::testi::DataNonValida();
        if (messaggio)
            *messaggio = avviso;
        if (mostra)
            forms::MsgBox(avviso, forms::vbOKOnly);
        return -2;
    }
    const vb::Date giorno = data->soloData();
    const QString scritto = vb::Format(vb::Variant(giorno), QStringLiteral("dd/mm/yyyy"));
    // The comparison uses the untrimmed text, so blanks around a good date are enough to have the
    // box written again in its full form.
    if (campo.Text() != scritto)
        campo.setText(scritto);
    return long(std::lround(giorno.serial()));
}

// Returns a number or a text, and the caller tells them apart by type: -3 for a blank box, -2 for
// a text that is no time, otherwise the time formatted. 930 gives 09:30:00 with the default
// format. The box itself is not changed.
vb::Variant UtilGenerali::VerificaOra(forms::Control& campo, const QString& formato, int, int, int, int) const
{
    const QString testo = campo.Text().trimmed();
    if (testo.isEmpty())
        return -3;
    const auto secondi = oraDigitata(testo);
    if (!secondi)
        return -2;
    const vb::Date ora = vb::Date::fromSerial(*secondi / 86400.0);
    return vb::Format(vb::Variant(ora), formato.isEmpty() ? QStringLiteral("hh:mm:ss") : formato);
}

db::RecordsetModel* UtilGenerali::FormattaGriglia(forms::Form&, forms::DataGrid& griglia, db::RecordsetModel* recordset,
                                                  const QString&, const QString&, const QString&,
                                                  const QString& formatoData) const
{
    // The recordset is handed back just as it came, null included, and without one there are no
    // field types to go by.
    if (!recordset)
        return recordset;
    for (int i = 0; i < griglia.ColumnsCount(); ++i) {
        forms::ColonnaGriglia& colonna = griglia.Columns(i);
        if (colonna.DataField().isEmpty())
            continue;
        // The type comes from the recordset field the column is bound to, not from what the grid
        // shows. Dates get the format asked for, if any, numeric types get alignment 1, and the
        // rest keep their settings.
        int tipo = 0;
        try {
            tipo = recordset->Fields(colonna.DataField()).Type();
        } catch (const vb::ErroreVb&) {
            continue;  // 3265: a column bound to no field of the recordset
        }
        switch (tipo) {
        case db::dbDate:
            if (!formatoData.isEmpty())
                colonna.setNumberFormat(formatoData);
            break;
        case db::dbByte:
        case db::dbInteger:
        case db::dbLong:
        case db::dbCurrency:
        case db::dbSingle:
        case db::dbDouble:
            colonna.setAlignment(1);
            break;
        default:
            break;
        }
    }
    return recordset;
}

// Closes nothing: it tells whether some other form of the program is still in use. Forms not
// loaded, the three named here and those captioned Aiuto do not count.
bool UtilGenerali::ChiudiForms(const QList<forms::Form*>& caricate) const
{
    static const QStringList esclusi = {QStringLiteral("frmPrincipale"), QStringLiteral("frmConn"),
                                        QStringLiteral("frmMsgCom")};
    for (forms::Form* f : caricate) {
        if (!f || !f->Caricata())
            continue;
        if (esclusi.contains(f->Name(), Qt::CaseInsensitive)
            || f->Caption().compare(QLatin1String("Aiuto"), Qt::CaseInsensitive) == 0)
            continue;
        // A form hidden while its modal display is still running counts as in use, so visibility
        // alone is not enough.
        if (f->Visible() || f->InMostraModale())
            return true;
    }
    return false;
}

QFont UtilGenerali::FontScelto(const forms::CommonDialog& dialogo) const
{
    QFont font(dialogo.FontName());
    // QFont does not accept a size of zero or less, so with no size chosen the font keeps its
    // default one.
    if (dialogo.FontSize() > 0)
        font.setPointSizeF(dialogo.FontSize());
    font.setBold(dialogo.FontBold());
    font.setItalic(dialogo.FontItalic());
    font.setUnderline(dialogo.FontUnderline());
    font.setStrikeOut(dialogo.FontStrikethru());
    return font;
}

// Hands out one line of the text at each call, remembering the position in the object. Callers
// pass the same text until fine becomes true. A different text starts again from its beginning,
// even halfway through the first, so two texts cannot be read in turns.
void UtilGenerali::RigaTestoSuccessiva(const QString& testo, QString& riga, bool& fine)
{
    if (righeFinite_ || testo != righeTesto_) {
        righeTesto_ = testo;
        righePosizione_ = 0;
        righeFinite_ = false;
    }
    // The end is told by a call of its own, with riga empty, after the last line has been given.
    // An empty text ends at the first call. Setting righeFinite_ lets the same text be read again
    // from the start.
    if (righePosizione_ >= righeTesto_.size()) {
        riga.clear();
        fine = true;
        righeFinite_ = true;
        return;
    }
    qsizetype i = righePosizione_;
    while (i < righeTesto_.size() && righeTesto_[i] != QLatin1Char('\r') && righeTesto_[i] != QLatin1Char('\n'))
        ++i;
    riga = righeTesto_.mid(righePosizione_, i - righePosizione_);
    fine = false;
    if (i < righeTesto_.size()) {
        // CR LF, LF or CR: one break.
        if (righeTesto_[i] == QLatin1Char('\r') && i + 1 < righeTesto_.size() && righeTesto_[i + 1] == QLatin1Char('\n'))
            ++i;
        // The position moves past the break, so a\r\nb gives a and then b with no empty line
        // between. A break at the very end of the text adds no empty line after it.
        ++i;
    }
    righePosizione_ = i;
}

} // namespace util
