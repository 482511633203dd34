#include "platform/db/core/TipiColonna.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Field.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace db::interno {
namespace {

long larghezzaDichiarata(const QString& d)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = re.match(d);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// NUMERIC(p,s) keeps s decimals (NUMERIC(p) none), of which a Currency holds four; a type
// declared without them (NUMERIC, CURRENCY) keeps a Currency's four.
int scalaDichiarata(const QString& d)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*\\d+\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = re.match(d);
    return m.hasMatch() ? std::min(m.captured(1).toInt(), 4) : 4;
}

vb::Variant intero(sqlite3_int64 v)
{
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(int(v));
    return vb::Variant(double(v));
}

// Text crosses in the file's own encoding (UTF-8), converted by Qt: the engine's own conversion
// to and from UTF-16 goes character by character and costs a load more than all its reading.
QString testo(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

void legaTesto(sqlite3_stmt* st, int p, const QString& s, TestiLegati* testi)
{
    // Most values are short ASCII, whose UTF-8 is their own bytes: copied as they are, into the
    // statement's kept texts or on the stack, not into a heap buffer made and freed per value.
    constexpr qsizetype Breve = 256;
    const qsizetype n = s.size();
    if (testi || n <= Breve) {
        char breve[Breve];
        char* dove = testi ? testi->spazio(std::size_t(n)) : breve;
        const QChar* u = s.constData();
        qsizetype i = 0;
        while (i < n && u[i].unicode() < 0x80) {
            dove[i] = char(u[i].unicode());
            ++i;
        }
        if (i == n) {
            if (testi)
                testi->tieni(std::size_t(n));
            sqlite3_bind_text64(st, p, dove, sqlite3_uint64(n), testi ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
    }
    const QByteArray utf8 = s.toUtf8();
    if (testi) {
        char* dove = testi->spazio(std::size_t(utf8.size()));
        std::memcpy(dove, utf8.constData(), std::size_t(utf8.size()));
        testi->tieni(std::size_t(utf8.size()));
        sqlite3_bind_text64(st, p, dove, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
        return;
    }
    sqlite3_bind_text64(st, p, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int cifre(const QString& s, int da, int quante)
{
    int v = 0;
    for (int i = da; i < da + quante; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM[:SS]' (also with 'T' and fractions of a second), read
// directly: dates are read for every row of a recordset.
std::optional<vb::Date> dataIso(const QString& s)
{
    const int n = int(s.size());
    if (n < 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const int anno = cifre(s, 0, 4), mese = cifre(s, 5, 2), giorno = cifre(s, 8, 2);
    if (anno < 100 || mese < 1 || giorno < 1 || !QDate::isValid(anno, mese, giorno))
        return std::nullopt;
    if (n == 10)
        return vb::Date(anno, mese, giorno);
    if (n < 16 || (s[10] != u' ' && s[10] != u'T') || s[13] != u':')
        return std::nullopt;
    const int ora = cifre(s, 11, 2), minuto = cifre(s, 14, 2);
    int secondo = 0;
    int millesimi = 0;
    if (n > 16) {
        if (n < 19 || s[16] != u':' || (n > 19 && s[19] != u'.'))
            return std::nullopt;
        secondo = cifre(s, 17, 2);
        // The fraction of a second to the millisecond a Date holds (the server keeps microseconds).
        const int frazione = std::min(n - 20, 3);
        if (n > 20 && (millesimi = cifre(s, 20, frazione)) < 0)
            return std::nullopt;
        for (int i = frazione; i < 3; ++i)
            millesimi *= 10;
    }
    if (ora < 0 || ora > 23 || minuto < 0 || minuto > 59 || secondo < 0 || secondo > 59)
        return std::nullopt;
    if (millesimi == 0)
        return vb::Date(anno, mese, giorno, ora, minuto, secondo);
    return vb::Date(QDate(anno, mese, giorno), QTime(ora, minuto, secondo, millesimi));
}

bool sembraData(const QString& s)
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    return s.size() >= 10 && s.size() <= 26 && re.match(s).hasMatch();
}

vb::Variant byte(sqlite3_stmt* st, int i)
{
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
    vb::Variant::Array a;
    const int n = sqlite3_column_bytes(st, i);
    a.reserve(n);
    for (int k = 0; k < n; ++k)
        a.push_back(vb::Variant(std::int16_t(p[k])));
    return vb::Variant(a);
}

bool vuotoONessunaData(const vb::Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        return true;
    if (v.tipo() == vb::TipoVar::String)
        return v.toString().trimmed().isEmpty();
    if (v.tipo() == vb::TipoVar::Date)
        return v.toDate().isNessunaData();
    return false;
}

} // namespace

TipoColonna TipoDaDichiarazione(const QString& dichiarato)
{
    const QString d = dichiarato.trimmed().toUpper();
    if (d.isEmpty())
        return {};
    const long n = larghezzaDichiarata(d);
    auto ha = [&](const char* w) { return d.contains(QLatin1String(w)); };
    auto inizia = [&](const char* w) { return d.startsWith(QLatin1String(w)); };
    if (ha("BOOL") || ha("YESNO") || d == QLatin1String("BIT"))
        return {dbBoolean, 1};
    if (ha("TIMESTAMP") || ha("DATETIME"))
        return {dbDate, 8};
    if (inizia("DATE"))
        return {dbDate, 8, true};
    if (inizia("TIME"))
        return {dbDate, 8};
    if (ha("BLOB") || ha("BINARY") || ha("BYTEA") || ha("IMAGE"))
        return {dbLongBinary, 0};
    if (ha("CHAR") || ha("TEXT") || ha("CLOB") || ha("MEMO") || ha("STRING")) {
        if (n > 0)
            return {dbText, n};
        if (inizia("CHAR") && !ha("VARYING"))
            return {dbText, 1};
        return {dbMemo, 0};
    }
    if (ha("TINYINT") || inizia("BYTE"))
        return {dbByte, 1, false, 0};
    if (ha("SMALLINT") || ha("INT2") || ha("INTEGER16") || inizia("SHORT"))
        return {dbInteger, 2, false, 0};
    if (ha("INT") || inizia("LONG") || ha("COUNTER") || ha("SERIAL"))
        return {dbLong, 4, false, 0};
    if (ha("NUMERIC") || ha("DECIMAL") || ha("CURRENCY") || ha("MONEY"))
        return {dbCurrency, 8, false, scalaDichiarata(d)};
    if (inizia("SINGLE") || ha("FLOAT4"))
        return {dbSingle, 4};
    if (ha("DOUBLE") || ha("FLOAT") || ha("REAL"))
        return {dbDouble, 8};
    return {dbMemo, 0};
}

vb::Variant LeggiValore(sqlite3_stmt* st, int i, const TipoColonna& tipo)
{
    const int genere = sqlite3_column_type(st, i);
    if (genere == SQLITE_NULL)
        return vb::Variant::Null();
    switch (tipo.tipo) {
    case dbBoolean:
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i) != 0);
        break;
    case dbByte:
    case dbInteger:
        if (genere == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
                return vb::Variant(std::int16_t(v));
            return intero(v);
        }
        break;
    case dbLong:
        if (genere == SQLITE_INTEGER)
            return intero(sqlite3_column_int64(st, i));
        if (genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i));
        break;
    case dbCurrency:
        if (genere == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (std::llabs(v) < std::numeric_limits<std::int64_t>::max() / vb::Currency::Scala)
                return vb::Variant(vb::Currency::fromRaw(v * vb::Currency::Scala));
            return vb::Variant(double(v));
        }
        if (genere == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, i);
            if (auto c = ValutaDaReale(v))
                return vb::Variant(*c);
            return vb::Variant(v);
        }
        if (genere == SQLITE_TEXT)
            if (auto c = vb::Currency::parseXml(testo(st, i).trimmed()))
                return vb::Variant(*c);
        if (genere == SQLITE_BLOB)
            if (auto c = ValutaDaTestoEsatto(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                             sqlite3_column_bytes(st, i)))
                return vb::Variant(*c);
        break;
    case dbSingle:
    case dbDouble:
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i));
        break;
    case dbDate:
        if (genere == SQLITE_TEXT) {
            const QString s = testo(st, i);
            if (auto d = dataIso(s))
                return vb::Variant(*d);
            if (auto d = vb::Date::parse(s))
                return vb::Variant(*d);
            return vb::Variant(s);
        }
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(vb::Date::fromSerial(sqlite3_column_double(st, i)));
        break;
    case dbText:
    case dbMemo:
        if (genere != SQLITE_BLOB)
            return vb::Variant(testo(st, i));
        break;
    case dbLongBinary:
        return byte(st, i);
    default:
        break;
    }
    // A computed column, or a value whose storage does not match the declared type.
    switch (genere) {
    case SQLITE_INTEGER:
        return intero(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        // A sum no double holds, or an amount an earlier version kept so (see Lega).
        if (auto c = ValutaDaTestoEsatto(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)))
            return vb::Variant(*c);
        return byte(st, i);
    default: {
        const QString s = testo(st, i);
        if (tipo.tipo == 0 && sembraData(s))
            if (auto d = dataIso(s))
                return vb::Variant(*d);
        return vb::Variant(s);
    }
    }
}

vb::Variant ValoreVuoto(const TipoColonna& tipo)
{
    switch (tipo.tipo) {
    case dbBoolean:
        return vb::Variant(false);
    case dbByte:
    case dbInteger:
        return vb::Variant(std::int16_t(0));
    case dbLong:
        return vb::Variant(0);
    case dbCurrency:
        return vb::Variant(vb::Currency());
    case dbSingle:
    case dbDouble:
        return vb::Variant(0.0);
    case dbDate:
        return vb::Variant(vb::Date::NessunaData());
    case dbText:
    case dbMemo:
        return vb::Variant(QString());
    case dbLongBinary:
        return vb::Variant(vb::Variant::Array());
    default:
        return vb::Variant();
    }
}

vb::Variant ConvertiPerScrittura(const vb::Variant& valore, const TipoColonna& tipo, const QString& nomeCampo)
{
    if (valore.IsNull() || valore.IsEmpty())
        return vb::Variant::Null();
    switch (tipo.tipo) {
    case dbText:
    case dbMemo: {
        const QString s = valore.toString();
        // Characters are never more than UTF-16 units: only a longer text is counted.
        const bool daContare = tipo.tipo == dbText && tipo.dimensione > 0 && s.size() > tipo.dimensione;
        const int caratteri = daContare ? vb::LunghezzaCaratteri(s) : 0;
        if (daContare && caratteri > tipo.dimensione)
            throw vb::ErroreVb(errore::CampoTroppoPiccolo,
                               QStringLiteral("Il campo '%1' è troppo piccolo per i dati che si tenta di inserire "
                                              "(%2 caratteri, al massimo %3).")
                                   .arg(nomeCampo)
                                   .arg(caratteri)
                                   .arg(tipo.dimensione),
                               QStringLiteral("AccessoDati"));
        return vb::Variant(s);
    }
    case dbLongBinary:
        if (valore.IsArray())
            return valore;
        return vb::Variant(valore.toString());
    default:
        break;
    }
    // Dates and numbers: a blank text (and the no-date value) means no value.
    if (vuotoONessunaData(valore))
        return vb::Variant::Null();
    switch (tipo.tipo) {
    case dbBoolean:
        return vb::Variant(valore.toBool());
    case dbByte: {
        const std::int16_t v = valore.toInt();
        if (v < 0 || v > 255)
            vb::SollevaErrore(6, QStringLiteral("AccessoDati"));
        return vb::Variant(v);
    }
    case dbInteger:
        return vb::Variant(valore.toInt());
    case dbLong:
        return vb::Variant(valore.toLong());
    case dbCurrency:
        return vb::Variant(valore.toCurrency());
    case dbSingle:
    case dbDouble:
        return vb::Variant(valore.toDouble());
    case dbDate: {
        const vb::Date d = valore.toDate();
        if (d.isNessunaData())
            return vb::Variant::Null();
        // To the second, as both engines keep it: a row as written reads back the same.
        return vb::Variant(tipo.soloData ? d.soloData()
                                         : vb::Date(d.year(), d.month(), d.day(), d.hour(), d.minute(), d.second()));
    }
    default:
        return valore;  // no declared type: stored as given
    }
}

vb::Variant LeggiValoreServer(const char* p, int n, unsigned tipoServer, const TipoColonna& tipo)
{
    // Type oids of the server's catalogue (pg_type).
    enum : unsigned {
        Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, Float4 = 700, Float8 = 701, Date = 1082,
        Timestamp = 1114, TimestampTz = 1184, Numeric = 1700
    };
    const QLatin1String latino(p, n);
    switch (tipoServer) {
    case Bool:
        return vb::Variant(n > 0 && p[0] == 't');
    case Int2:
    case Int4:
    case Int8: {
        const qint64 v = latino.toLongLong();
        if (tipo.tipo == dbCurrency)
            return vb::Variant(vb::Currency::fromRaw(v * vb::Currency::Scala));
        if ((tipoServer == Int2 || tipo.tipo == dbInteger || tipo.tipo == dbByte) &&
            v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
            return vb::Variant(std::int16_t(v));
        return intero(v);
    }
    case Float4:
    case Float8:
        return vb::Variant(latino.toDouble());
    case Numeric: {
        const QString s(latino);
        const qsizetype punto = s.indexOf(u'.');
        if (tipo.tipo != dbDouble && tipo.tipo != dbSingle && (punto < 0 || s.size() - punto - 1 <= 4)) {
            try {
                if (auto c = vb::Currency::parseXml(s))
                    return vb::Variant(*c);
            } catch (const vb::ErroreVb&) {
                // 6, beyond Currency's range: read as Double below
            }
        }
        return vb::Variant(s.toDouble());
    }
    case Date:
    case Timestamp:
    case TimestampTz: {
        const QString s(latino);
        if (auto d = dataIso(s))
            return vb::Variant(tipoServer == Date ? d->soloData() : *d);
        return vb::Variant(s);
    }
    case Bytea: {
        vb::Variant::Array a;
        if (n >= 2 && p[0] == '\\' && p[1] == 'x') {
            const QByteArray b = QByteArray::fromHex(QByteArray(p + 2, n - 2));
            a.reserve(b.size());
            for (char c : b)
                a.push_back(vb::Variant(std::int16_t(static_cast<unsigned char>(c))));
        }
        return vb::Variant(a);
    }
    default:
        return vb::Variant(QString::fromUtf8(p, n));
    }
}

QByteArray TestoParametroServer(const vb::Variant& v)
{
    switch (v.tipo()) {
    case vb::TipoVar::Boolean:
        return v.toBool() ? "true" : "false";
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
        return QByteArray::number(qint64(v.toLong()));
    case vb::TipoVar::Double:
        // The shortest text that reads back as this double: 1.1, never 1.1000000000000001,
        // which a NUMERIC column would take for another value.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
    case vb::TipoVar::Currency:
        return v.toCurrency().toXml(4).toLatin1();
    case vb::TipoVar::Date:
        return TestoData(v.toDate()).toLatin1();
    case vb::TipoVar::Array: {
        QByteArray b;
        for (const vb::Variant& e : v.toArray())
            b.append(char(e.toInt()));
        return "\\x" + b.toHex();
    }
    default:
        return v.toString().toUtf8();
    }
}

double RealeDi(vb::Currency valore)
{
    // Read from the decimal text: double arithmetic (raw / 10000) rounds twice past 2^53.
    const QByteArray decimale = valore.toXml(4).toLatin1();
    double d = 0;
    std::from_chars(decimale.constData(), decimale.constData() + decimale.size(), d);
    return d;
}

std::optional<vb::Currency> ValutaDaReale(double valore, bool* arrotondata)
{
    if (arrotondata)
        *arrotondata = false;
    if (!(std::fabs(valore) < 922337203685477.0))
        return std::nullopt;
    // Below a tenth of a ten-thousandth the shortest form runs to hundreds of digits: it rounds to 0.
    if (std::fabs(valore) < 1e-5) {
        if (arrotondata)
            *arrotondata = valore != 0;
        return vb::Currency();
    }
    char testo[64];
    const auto [fine, errore] = std::to_chars(testo, testo + sizeof testo, valore, std::chars_format::fixed);
    if (errore != std::errc())
        return std::nullopt;
    const QLatin1String decimale(testo, fine);
    if (arrotondata) {
        const qsizetype punto = decimale.indexOf(u'.');
        *arrotondata = punto >= 0 && decimale.size() - punto - 1 > 4;
    }
    return vb::Currency::parseXml(decimale);
}

std::optional<vb::Currency> ValutaDaTestoEsatto(const char* testo, int lunghezza)
{
    // As Lega writes it: an optional "-", digits, "." and four digits.
    static const QRegularExpression forma(QStringLiteral("^-?[0-9]{1,15}\\.[0-9]{4}$"));
    if (!testo || lunghezza < 6 || lunghezza > 21)
        return std::nullopt;
    const QString s = QString::fromLatin1(testo, lunghezza);
    if (!forma.match(s).hasMatch())
        return std::nullopt;
    try {
        return vb::Currency::parseXml(s);
    } catch (const vb::ErroreVb&) {  // 6: digits beyond a Currency's range are no amount of ours
        return std::nullopt;
    }
}

bool RealeEsatto(vb::Currency valore) { return ValutaDaReale(RealeDi(valore)) == valore; }

void ControllaImportoFile(const vb::Variant& valore, const QString& nomeCampo)
{
    if (valore.tipo() != vb::TipoVar::Currency)
        return;
    const vb::Currency c = valore.toCurrency();
    if (c.raw() % vb::Currency::Scala == 0 || RealeEsatto(c))
        return;
    throw errore::ImportoNonConservabile(nomeCampo, c, QStringLiteral("AccessoDati"));
}

QString TestoData(const vb::Date& d)
{
    return d.toIso();
}

void Lega(sqlite3_stmt* st, int p, const vb::Variant& v, TestiLegati* testi)
{
    switch (v.tipo()) {
    case vb::TipoVar::Empty:
    case vb::TipoVar::Null:
        sqlite3_bind_null(st, p);
        break;
    case vb::TipoVar::Boolean:
        sqlite3_bind_int(st, p, v.toBool() ? 1 : 0);
        break;
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
        sqlite3_bind_int64(st, p, v.toLong());
        break;
    case vb::TipoVar::Double:
        sqlite3_bind_double(st, p, v.toDouble());
        break;
    case vb::TipoVar::Currency: {
        const vb::Currency c = v.toCurrency();
        if (c.raw() % vb::Currency::Scala == 0) {
            sqlite3_bind_int64(st, p, c.raw() / vb::Currency::Scala);
            break;
        }
        if (RealeEsatto(c)) {
            sqlite3_bind_double(st, p, RealeDi(c));
        } else {
            const QByteArray decimale = c.toXml(4).toLatin1();
            sqlite3_bind_blob(st, p, decimale.constData(), int(decimale.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    case vb::TipoVar::Date:
        legaTesto(st, p, TestoData(v.toDate()), testi);
        break;
    case vb::TipoVar::Array: {
        QByteArray b;
        for (const vb::Variant& e : v.toArray())
            b.append(char(e.toInt()));
        sqlite3_bind_blob(st, p, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        legaTesto(st, p, v.toString(), testi);
        break;
    }
}

char* TestiLegati::spazio(std::size_t massimo)
{
    // Never a null pointer, even for an empty text: the engine binds a null one as NULL.
    if (massimo > restano_ || !libero_) {
        // A block holds the texts of a usual row; a longer text has one of its own.
        constexpr std::size_t Blocco = 4096;
        const std::size_t dimensione = std::max(Blocco, massimo);
        blocchi_.push_back(std::make_unique_for_overwrite<char[]>(dimensione));
        libero_ = blocchi_.back().get();
        restano_ = dimensione;
    }
    return libero_;
}

void TestiLegati::tieni(std::size_t usati)
{
    libero_ += usati;
    restano_ -= usati;
}

} // namespace db::interno

namespace db::errore {

namespace {

QString testoImporto(vb::Currency importo, const QString& dove)
{
    return QStringLiteral("Questo database non può conservare esattamente l'importo %1 %2: da 549.755.813.888 in su "
                          "conserva gli importi con al più 15 cifre, decimali compresi.")
        .arg(vb::Format(vb::Variant(importo), QStringLiteral("#,##0.00##")), dove);
}

QString delCampo(const QString& nome)
{
    return QStringLiteral("del campo '%1'").arg(nome);
}

} // namespace

ImportoNonConservabile::ImportoNonConservabile(const QString& colonna, vb::Currency importo, const QString& sorgente)
    : vb::ErroreVb(errore::CampoNumericoTraboccato, testoImporto(importo, delCampo(colonna)), sorgente),
      colonna_(colonna),
      importo_(importo)
{
}

vb::ErroreVb ImportoNonConservabile::Per(const QString& dove) const
{
    return vb::ErroreVb(numero(), testoImporto(importo_, dove), sorgente(), database());
}

} // namespace db::errore
