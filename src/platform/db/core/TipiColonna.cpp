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

} // namespace

// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM[:SS]' (also with 'T' and fractions of a second), read
// directly: dates are read for every row of a recordset.
std::optional<vb::Date> DataIso(const QString& s)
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

bool SembraDataIso(const QString& s)
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    return s.size() >= 10 && s.size() <= 26 && re.match(s).hasMatch();
}

namespace {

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
            throw errore::TestoTroppoLungo(nomeCampo, caratteri, tipo.dimensione, QStringLiteral("AccessoDati"));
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
        // A date was asked that above; a text or a number only becomes one here.
        if (valore.tipo() != vb::TipoVar::Date && d.isNessunaData())
            return vb::Variant::Null();
        // To the second, as both engines keep it: a row as written reads back the same.
        return vb::Variant(tipo.soloData ? d.soloData()
                                         : vb::Date(d.year(), d.month(), d.day(), d.hour(), d.minute(), d.second()));
    }
    default:
        return valore;  // no declared type: stored as given
    }
}

namespace {

// Up to 2^53 ten-thousandths both terms of raw / 10000 are exact doubles, and the one division
// rounds to the nearest double, as reading the decimal text does.
constexpr std::int64_t RawDivisibileEsatto = std::int64_t(1) << 53;
// Below 2^39 doubles lie less than a ten-thousandth apart (2^-14 at most): only one amount reads
// as each, and the shortest text of the double nearest to an amount is that amount.
constexpr std::int64_t RawSempreEsatto = (std::int64_t(1) << 39) * vb::Currency::Scala;

} // namespace

double RealeDi(vb::Currency valore)
{
    if (valore.raw() > -RawDivisibileEsatto && valore.raw() < RawDivisibileEsatto)
        return double(valore.raw()) / double(vb::Currency::Scala);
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

bool RealeEsatto(vb::Currency valore)
{
    if (valore.raw() > -RawSempreEsatto && valore.raw() < RawSempreEsatto)
        return true;
    return ValutaDaReale(RealeDi(valore)) == valore;
}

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

} // namespace db::interno

namespace db::errore {

namespace {

// `dove` with its space in front, or nothing.
QString testoImporto(vb::Currency importo, const QString& dove)
{
    return QStringLiteral("Questo database non può conservare esattamente l'importo %1%2: da 549.755.813.888 in su "
                          "conserva gli importi con al più 15 cifre, decimali compresi.")
        .arg(vb::Format(vb::Variant(importo), QStringLiteral("#,##0.00##")),
             dove.isEmpty() ? QString() : u' ' + dove);
}

// "Il campo" or "Il campo 'Nome'".
QString ilCampo(const QString& nome)
{
    return nome.isEmpty() ? QStringLiteral("Il campo") : QStringLiteral("Il campo '%1'").arg(nome);
}

QString testoNullo(const QString& nome)
{
    return ilCampo(nome) + QStringLiteral(" è obbligatorio: va compilato prima di salvare.");
}

QString testoLungo(const QString& nome, int caratteri, int massimo)
{
    return ilCampo(nome)
        + QStringLiteral(" è troppo piccolo per i dati che si tenta di inserire (%1 caratteri, al massimo %2).")
              .arg(caratteri)
              .arg(massimo);
}

} // namespace

RifiutoDiColonna::RifiutoDiColonna(long numero, const QString& descrizione, const QString& sorgente,
                                   const QString& database, const QString& colonna)
    : vb::ErroreVb(numero, descrizione, sorgente, database), colonna_(colonna)
{
}

CampoNullo::CampoNullo(const QString& colonna, const QString& sorgente, const QString& database)
    : RifiutoDiColonna(CampoNonNullo, testoNullo({}), sorgente, database, colonna)
{
}

vb::ErroreVb CampoNullo::DelCampo(const QString& nome) const
{
    return vb::ErroreVb(numero(), testoNullo(nome), sorgente(), database());
}

TestoTroppoLungo::TestoTroppoLungo(const QString& colonna, int caratteri, int massimo, const QString& sorgente)
    : RifiutoDiColonna(CampoTroppoPiccolo, testoLungo({}, caratteri, massimo), sorgente, {}, colonna),
      caratteri_(caratteri),
      massimo_(massimo)
{
}

vb::ErroreVb TestoTroppoLungo::DelCampo(const QString& nome) const
{
    return vb::ErroreVb(numero(), testoLungo(nome, caratteri_, massimo_), sorgente(), database());
}

ImportoNonConservabile::ImportoNonConservabile(const QString& colonna, vb::Currency importo, const QString& sorgente)
    : RifiutoDiColonna(CampoNumericoTraboccato, testoImporto(importo, {}), sorgente, {}, colonna), importo_(importo)
{
}

vb::ErroreVb ImportoNonConservabile::Per(const QString& dove) const
{
    return vb::ErroreVb(numero(), testoImporto(importo_, dove), sorgente(), database());
}

vb::ErroreVb ImportoNonConservabile::DelCampo(const QString& nome) const
{
    return Per(QStringLiteral("del campo '%1'").arg(nome));
}

} // namespace db::errore
