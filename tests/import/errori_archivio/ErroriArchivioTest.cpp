// A matcher whose lookup fails shows the failure as the runtime names it: a library's
// exception is an internal error, never "Memoria esaurita".
#include "import/ArticoliXml.h"
#include "import/ContestoCaricamento.h"
#include "import/IvaXml.h"
#include "platform/vb/ErroreVb.h"

#include <QList>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

// QString lives in the global namespace, and the test framework finds PrintTo through the
// argument's namespace, so this overload must stay outside the anonymous namespace below.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct Caso {
    const char* sorgente;
    std::function<void(ContestoCaricamento&)> cerca;
};

TEST(ErroriArchivio, UnaEccezioneDiLibreriaNonEMemoriaEsaurita)
{
    // The name in each row serves twice: it labels the failing row through SCOPED_TRACE, and it is
    // the exact source the reported error must carry.
    const Caso casi[] = {
        {"CercaArticoloXml", [](ContestoCaricamento& c) { ArticoliXml::CercaArticoloXml(c, QStringLiteral("Art"), QStringLiteral("A1")); }},
        {"LeggiIvaDefault", [](ContestoCaricamento& c) { IvaXml::LeggiIvaDefault(c, QStringLiteral("22"), 1); }},
        {"CercaIvaRiga",
         [](ContestoCaricamento& c) {
             c.AliquotaIvaRiga = QStringLiteral("22.00");
             c.AliquotaRiga = vb::Currency(22);
             // After reporting the failure the matcher still returns normally, with an empty
             // string.
             EXPECT_EQ(IvaXml::CercaIvaRiga(c), QString());
         }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.sorgente);
        AmbienteImport ambiente;
        QList<vb::ErroreVb> mostrati;
        ambiente.mostraErrore = [&](const vb::ErroreVb& e) { mostrati << e; };
        ContestoCaricamento ctx(ambiente);
        caso.cerca(ctx);
        // Exactly one report is required, and the assertion ends the test before mostrati[0] is
        // read from an empty list.
        ASSERT_EQ(mostrati.size(), 1);
        EXPECT_EQ(mostrati[0].numero(), 51);
        EXPECT_EQ(mostrati[0].descrizione(), vb::DescrizioneErrore(51));
        EXPECT_EQ(mostrati[0].sorgente(), QString::fromLatin1(caso.sorgente));
    }
}

} // namespace
