/*
 * Checks the menu's wire protocol from both ends: variants coded to JSON and framed must come back
 * with type and value, and bad input must be refused. The sending side goes through codifica and
 * incornicia. The receiving side feeds bytes to a Lettore with aggiungi, takes whole messages with
 * prossimo and passes their values to decodifica. A Lettore keeps state between calls, so each
 * scenario starts with a new one.
 */
#include "platform/menu/ProtocolloMenu.h"
#include "platform/vb/ErroreVb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <gtest/gtest.h>

using menu::protocollo::Lettore;
using vb::TipoVar;
using vb::Variant;

namespace {

Variant andataRitorno(const Variant& v)
{
    // Through the bytes of a frame, as the link carries it.
    Lettore l;
    l.aggiungi(menu::protocollo::incornicia(QJsonObject{{QStringLiteral("v"), menu::protocollo::codifica(v)}}));
    const auto m = l.prossimo();
    EXPECT_TRUE(m.has_value());
    return menu::protocollo::decodifica(m->value(QStringLiteral("v")));
}

} // namespace

TEST(ProtocolloMenu, OgniTipoTornaConIlSuoTipoEValore)
{
    // Edge values: the smallest Integer, the largest Long, a double that needs 17 digits, and a
    // Currency count beyond 2^53, which a JSON number read as a double could not hold exactly.
    const Variant casi[] = {
        Variant(),
        Variant::Null(),
        Variant(true),
        Variant(std::int16_t(-32768)),
        Variant(2147483647),
        Variant(0.1 + 0.2),
        Variant(vb::Currency::fromRaw(-92233720368547758)),
        Variant(vb::Date(2017, 1, 18, 23, 59, 58)),
        Variant(vb::Date::NessunaData()),
        Variant(QStringLiteral("§ç~$!^ \"virgolette\"\r\n")),
        Variant(QString()),
    };
    for (const Variant& v : casi) {
        const Variant r = andataRitorno(v);
        // The type is compared on its own, so a value that comes back equal but as another type
        // still fails.
        EXPECT_EQ(r.tipo(), v.tipo()) << int(v.tipo());
        // In VB a comparison with Null gives Null, not True, so Null is checked with IsNull
        // instead of ==.
        if (!v.IsNull())
            EXPECT_TRUE(r == v) << int(v.tipo());
        else
            EXPECT_TRUE(r.IsNull());
    }
}

TEST(ProtocolloMenu, GliArrayConservanoITipiDegliElementi)
{
    // A background job's answer: text, text, Integer status, Long count, keys, Long sent.
    const Variant risposta(Variant::Array{QStringLiteral("FEInvio"), QStringLiteral("T01"), Variant(std::int16_t(0)),
                                          Variant(12), QStringLiteral("PLIMOR"), QStringLiteral("FELISATT"),
                                          Variant(1250), Variant(Variant::Array{Variant(), Variant::Null()})});
    const Variant r = andataRitorno(risposta);
    ASSERT_TRUE(r.IsArray());
    const auto& a = r.toArray();
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a[2].tipo(), TipoVar::Integer);
    EXPECT_EQ(a[3].tipo(), TipoVar::Long);
    EXPECT_EQ(a[6].toLong(), 1250);
    EXPECT_EQ(a[0].toString(), QStringLiteral("FEInvio"));
    // Arrays nest, and inside them Empty and Null must stay two different things.
    ASSERT_TRUE(a[7].IsArray());
    EXPECT_TRUE(a[7].toArray()[0].IsEmpty());
    EXPECT_TRUE(a[7].toArray()[1].IsNull());
}

TEST(ProtocolloMenu, ValoriMalformatiSonoRifiutatiConErrore13)
{
    const char* casi[] = {
        R"({"v": 5})",                          // not an object
        R"({"v": {"t": 4, "v": 1}})",          // no such type
        R"({"v": {"t": 2, "v": 40000}})",      // outside 16 bits
        R"({"v": {"t": 3, "v": 1.5}})",        // not whole
        R"({"v": {"t": 8, "v": 12}})",         // text expected
        R"({"v": {"t": 6, "v": "12a"}})",      // currency count expected
        R"({"v": {"t": 7, "v": 1e300}})",      // no such date
        R"({"v": {"t": 8192, "v": [{"t": 99}]}})",
    };
    // Each text is valid JSON, so the refusal comes from decodifica and not from the parser.
    // 40000, for example, is a whole number but exceeds 32767, and the last case hides the unknown
    // type 99 inside an array.
    for (const char* c : casi) {
        const QJsonObject o = QJsonDocument::fromJson(c).object();
        try {
            menu::protocollo::decodifica(o.value(QStringLiteral("v")));
            ADD_FAILURE() << c;
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), 13) << c;
        }
    }
}

TEST(ProtocolloMenu, IlLettoreRicomponeIMessaggiArrivatiAPezzi)
{
    const QByteArray due = menu::protocollo::incornicia(QJsonObject{{QStringLiteral("id"), 1}})
        + menu::protocollo::incornicia(QJsonObject{{QStringLiteral("id"), 2}});
    Lettore l;
    QList<int> visti;
    // One byte at a time, so prossimo is asked in the middle of a length and in the middle of a
    // body. It must answer nothing until a frame is complete, and a partial frame must not count
    // as damage.
    for (char b : due) {
        l.aggiungi(QByteArray(1, b));
        while (const auto m = l.prossimo())
            visti << m->value(QStringLiteral("id")).toInt();
    }
    EXPECT_EQ(visti, (QList<int>{1, 2}));
    EXPECT_FALSE(l.guasto());
}

TEST(ProtocolloMenu, IlLettoreSiGuastaSuMessaggiTroppoGrandiOIllegibili)
{
    // Only the four length bytes are supplied, one over the limit. The reader must give up on the
    // announced size, without waiting for a body.
    QByteArray enorme(4, '\0');
    qToBigEndian<quint32>(quint32(menu::protocollo::DimensioneMassima + 1), enorme.data());
    Lettore a;
    a.aggiungi(enorme);
    EXPECT_FALSE(a.prossimo().has_value());
    // An empty answer from prossimo also means "not yet"; guasto tells a broken stream from an
    // incomplete one.
    EXPECT_TRUE(a.guasto());

    // Here the length is right, three bytes for three, and it is the body that is not JSON.
    QByteArray rotto(4, '\0');
    qToBigEndian<quint32>(3, rotto.data());
    Lettore b;
    b.aggiungi(rotto + "{x]");
    EXPECT_FALSE(b.prossimo().has_value());
    EXPECT_TRUE(b.guasto());
}
