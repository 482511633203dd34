/*
 * Turns Variants into typed JSON and back, and cuts a byte stream into length-prefixed JSON
 * messages. Encoding and decoding mirror each other: both walk nested arrays recursively with a
 * depth count, and both end in error 13 on what they cannot represent. A sender passes its
 * finished object to incornicia; a receiver feeds arriving bytes to a Lettore and takes messages
 * out until none is whole. The Lettore keeps unfinished bytes between calls, and its failed state
 * is permanent.
 */
#include "platform/menu/ProtocolloMenu.h"

#include "platform/vb/ErroreVb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace menu::protocollo {

namespace {

const QString kT = QStringLiteral("t");
const QString kV = QStringLiteral("v");

// Being noreturn, it can close a switch or a failed check without a return value after it.
[[noreturn]] void malformato()
{
    vb::SollevaErrore(13, QStringLiteral("MenuClient"));
}

// An undefined `v` leaves the "v" key out, which is how Empty and Null travel: their type code
// says everything.
QJsonObject tipato(vb::TipoVar tipo, const QJsonValue& v)
{
    QJsonObject o;
    o.insert(kT, int(tipo));
    if (!v.isUndefined())
        o.insert(kV, v);
    return o;
}

QJsonValue codificaA(const vb::Variant& valore, int profondita)
{
    // The outermost value has depth 0, so a value at depth 32 still passes and one at depth 33
    // raises 13.
    if (profondita > ProfonditaMassima)
        malformato();
    switch (valore.tipo()) {
    case vb::TipoVar::Empty:
    case vb::TipoVar::Null:
        return tipato(valore.tipo(), QJsonValue::Undefined);
    case vb::TipoVar::Boolean:
        return tipato(valore.tipo(), valore.toBool());
    case vb::TipoVar::Integer:
        return tipato(valore.tipo(), int(valore.toInt()));
    case vb::TipoVar::Long:
        return tipato(valore.tipo(), int(valore.toLong()));
    case vb::TipoVar::Double: {
        const double d = valore.toDouble();
        // JSON has no notation for infinity or NaN, so these raise 6 here instead of reaching the
        // other side as something else.
        if (!std::isfinite(d))
            vb::SollevaErrore(6, QStringLiteral("MenuClient"));
        return tipato(valore.tipo(), d);
    }
    case vb::TipoVar::Currency:
        // Sent as text because a JSON number is read back as a double, which is exact only up to
        // 2^53, while the raw count has 64 bits. An amount of 12.50 travels as "125000".
        return tipato(valore.tipo(), QString::number(valore.toCurrency().raw()));
    case vb::TipoVar::Date:
        return tipato(valore.tipo(), valore.toDate().serial());
    case vb::TipoVar::String:
        return tipato(valore.tipo(), valore.toString());
    case vb::TipoVar::Array: {
        QJsonArray a;
        for (const auto& e : valore.toArray())
            a.append(codificaA(e, profondita + 1));
        return tipato(valore.tipo(), a);
    }
    }
    malformato();
}

qint64 intero(const QJsonValue& v, qint64 minimo, qint64 massimo)
{
    if (!v.isDouble())
        malformato();
    const double d = v.toDouble();
    if (d != std::trunc(d) || d < double(minimo) || d > double(massimo))
        malformato();
    return qint64(d);
}

vb::Variant decodificaDa(const QJsonValue& valore, int profondita)
{
    if (profondita > ProfonditaMassima || !valore.isObject())
        malformato();
    const QJsonObject o = valore.toObject();
    const QJsonValue t = o.value(kT);
    const QJsonValue v = o.value(kV);
    // A missing "t" is not a number, so intero already refuses it. A code in range that matches no
    // case leaves the switch and reaches the malformato at the end.
    switch (vb::TipoVar(intero(t, 0, 8192))) {
    case vb::TipoVar::Empty:
        return {};
    case vb::TipoVar::Null:
        return vb::Variant::Null();
    case vb::TipoVar::Boolean:
        if (!v.isBool())
            malformato();
        return vb::Variant(v.toBool());
    case vb::TipoVar::Integer:
        return vb::Variant(std::int16_t(intero(v, std::numeric_limits<std::int16_t>::min(),
                                                std::numeric_limits<std::int16_t>::max())));
    case vb::TipoVar::Long:
        return vb::Variant(int(intero(v, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max())));
    case vb::TipoVar::Double:
        if (!v.isDouble())
            malformato();
        return vb::Variant(v.toDouble());
    case vb::TipoVar::Currency: {
        bool ok = false;
        // toString gives an empty text for a value that is not a string, so the conversion fails
        // and `ok` stays false; it also fails on text that overflows 64 bits.
        const qint64 raw = v.toString().toLongLong(&ok);
        if (!v.isString() || !ok)
            malformato();
        return vb::Variant(vb::Currency::fromRaw(raw));
    }
    case vb::TipoVar::Date:
        if (!v.isDouble())
            malformato();
        try {
            return vb::Variant(vb::Date::fromSerial(v.toDouble()));
        } catch (const vb::ErroreVb&) {  // 6: a serial outside the calendar is a malformed message
            malformato();
        }
    case vb::TipoVar::String:
        if (!v.isString())
            malformato();
        return vb::Variant(v.toString());
    case vb::TipoVar::Array: {
        if (!v.isArray())
            malformato();
        vb::Variant::Array a;
        const QJsonArray elementi = v.toArray();
        a.reserve(elementi.size());
        for (const auto& e : elementi)
            a.append(decodificaDa(e, profondita + 1));
        // One bad element raises out of the whole recursion, so a partly decoded array is never
        // returned.
        return vb::Variant(a);
    }
    }
    malformato();
}

} // namespace

QJsonValue codifica(const vb::Variant& valore)
{
    return codificaA(valore, 0);
}

vb::Variant decodifica(const QJsonValue& valore)
{
    return decodificaDa(valore, 0);
}

// The length counts the bytes of the body without the four of the header: {"id":7} is 8 bytes, so
// the frame is 00 00 00 08 plus the body, 12 bytes in all.
QByteArray incornicia(const QJsonObject& messaggio)
{
    const QByteArray corpo = QJsonDocument(messaggio).toJson(QJsonDocument::Compact);
    QByteArray cornice(4, '\0');
    qToBigEndian<quint32>(quint32(corpo.size()), cornice.data());
    return cornice + corpo;
}

void Lettore::aggiungi(const QByteArray& dati)
{
    // After a failure the start of the next message is unknown, so later bytes are dropped rather
    // than collected.
    if (!guasto_)
        buffer_.append(dati);
}

std::optional<QJsonObject> Lettore::prossimo()
{
    if (guasto_ || buffer_.size() < 4)
        return std::nullopt;
    const quint32 lunghezza = qFromBigEndian<quint32>(buffer_.constData());
    // Checked as soon as the four length bytes are in, so an oversized message is refused before
    // its body is buffered.
    if (qint64(lunghezza) > DimensioneMassima) {
        guasto_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Nothing is consumed while the body is incomplete; the next call reads the same length again.
    if (buffer_.size() < 4 + qsizetype(lunghezza))
        return std::nullopt;
    QJsonParseError errore{};
    const QJsonDocument doc = QJsonDocument::fromJson(buffer_.mid(4, lunghezza), &errore);
    // Removes just this message, leaving the start of the following one at the front of the
    // buffer. A length of 0 gets this far too, but an empty body does not parse and marks the
    // reader as failed.
    buffer_.remove(0, 4 + qsizetype(lunghezza));
    if (errore.error != QJsonParseError::NoError || !doc.isObject()) {
        guasto_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    return doc.object();
}

} // namespace menu::protocollo
