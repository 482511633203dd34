/*
 * Converts single values between PostgreSQL's text form and the program's Variant, one function
 * for each direction. On the way in, the server's type oid picks the parser and the declared
 * column type then settles which numeric kind comes out. On the way out only the Variant's own
 * kind counts. Neither function keeps any state.
 */
#include "platform/db/server/ValoriServer.h"

#include "platform/db/core/Field.h"
#include "platform/vb/ErroreVb.h"

#include <limits>

namespace db::interno {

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
        // An integer in a dbCurrency column is scaled to Currency's raw units, so it compares and
        // adds as money.
        const qint64 v = latino.toLongLong();
        if (tipo.tipo == dbCurrency)
            return vb::Variant(vb::Currency::fromRaw(v * vb::Currency::Scala));
        // An int2 is a 16-bit Variant whatever the column says; an int4 or int8 becomes one only
        // for dbInteger or dbByte, and only if it fits: 40000 goes on to Intero.
        if ((tipoServer == Int2 || tipo.tipo == dbInteger || tipo.tipo == dbByte) &&
            v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
            return vb::Variant(std::int16_t(v));
        return Intero(v);
    }
    case Float4:
    case Float8:
        return vb::Variant(latino.toDouble());
    case Numeric: {
        const QString s(latino);
        const qsizetype punto = s.indexOf(u'.');
        // Currency holds four decimals: "12.3456" (7 characters, point at 2, so 4 decimals) can
        // stay exact, while "0.12345" has 5 and is read as Double.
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
        // Text that DataIso cannot read is handed back as a string instead of raising.
        if (auto d = DataIso(s))
            return vb::Variant(tipoServer == Date ? d->soloData() : *d);
        return vb::Variant(s);
    }
    case Bytea: {
        vb::Variant::Array a;
        if (n >= 2 && p[0] == '\\' && p[1] == 'x') {
            const QByteArray b = QByteArray::fromHex(QByteArray(p + 2, n - 2));
            a.reserve(b.size());
            // Through unsigned char, so \xff gives 255 and not -1.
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
        // The same hex form that the Bytea case above reads back.
        return "\\x" + b.toHex();
    }
    default:
        return v.toString().toUtf8();
    }
}

} // namespace db::interno
