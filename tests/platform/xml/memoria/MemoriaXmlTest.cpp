#include "platform/xml/LimitiMarcatori.h"
#include "platform/xml/XmlDocument.h"
#include "support/AltroProcesso.h"
#include "support/FattureGrandi.h"
#include "support/TestKit.h"

#include <QByteArray>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <ostream>
#include <string>

using namespace testkit::fattureGrandi;
using xml::XmlDocument;
using xml::XmlNode;
using xml::detail::EsaminaMarcatori;
using xml::detail::EsitoMarcatori;

namespace {

QByteArray fatturaModello()
{
    return testkit::leggiFile(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml")));
}

// The costliest document of a shape that loads, in the model invoice.
QByteArray alLimite(const QByteArray& blocchi)
{
    const QByteArray x = AlLimite(fatturaModello(), blocchi);
    EXPECT_FALSE(x.isEmpty());
    EXPECT_EQ(EsaminaMarcatori(x, false).rifiuto, EsitoMarcatori::Rifiuto::Nessuno);
    return x;
}

QByteArray radice(const QByteArray& x)
{
    return "<r>" + x + "</r>";
}

const char* const NonBenFormato = "Il documento XML non è ben formato (riga 1)";

struct Forma {
    const char* id;  // the test's name
    const char* nome;
    std::function<QByteArray()> dati;
    const char* rifiuto;  // the reason, whole; nullptr: the document loads
};

// Each shape a test of its own, and each test a part of its own (CMakeLists.txt): the loads take
// tens of seconds each on a loaded machine.
const Forma Forme[] = {
    {"ElementiVuoti", "elementi vuoti al limite", [] { return alLimite(ElementiVuoti(300'000)); }, nullptr},
    {"AttributiVuoti", "attributi vuoti al limite", [] { return alLimite(ElementiConAttributi(600, 255)); }, nullptr},
    {"TestiDiUnCarattere", "testi di un carattere al limite",
     [] { return alLimite(QByteArray("<a>1</a>").repeated(150'000)); }, nullptr},
    {"Commenti", "commenti al limite", [] { return alLimite(QByteArray("<!---->").repeated(200'000)); }, nullptr},
    {"XmlId", "xml:id al limite", [] { return alLimite(ElementiConId(300'000)); }, nullptr},
    // A prefix that no declaration binds costs the heap more than its node: were it not
    // counted, 1.2 and 2 million of them would pass the estimate by more than MemoriaMinima.
    {"AttributiDiUnPrefissoNonDichiarato", "attributi di un prefisso non dichiarato al limite",
     [] { return alLimite(QByteArray("<a q:b=\"\"/>").repeated(1'200'000)); }, nullptr},
    {"ElementiDiUnPrefissoNonDichiarato", "elementi di un prefisso non dichiarato al limite",
     [] { return alLimite(QByteArray("<q:a/>").repeated(2'000'000)); }, nullptr},
    {"IstruzioneSenzaNomeDopoElementiVuoti", "istruzione senza nome dopo elementi vuoti",
     [] { return radice(ElementiVuoti(300'000) + "<?>" + QByteArray("<a>").repeated(1'200'000)); }, NonBenFormato},
    {"IstruzioneSenzaNome", "istruzione senza nome",
     [] { return radice("<?>" + QByteArray("<a>").repeated(1'500'000)); }, NonBenFormato},
    {"SpaziPrimaDelTesto", "4 MB di spazi prima del testo",
     [] { return radice("<a>" + QByteArray(4 << 20, ' ') + "x</a>"); }, nullptr},
    {"FatturaDiDiecimilaRighe", "fattura di 10.000 righe", [] { return ConRighe(fatturaModello(), 10'000); }, nullptr},
    {"AllegatoDi4MB", "allegato di 4 MB", [] { return ConBlocchi(fatturaModello(), Allegato(3 << 20)); }, nullptr},
    {"UnMilioneDiElementiVuoti", "un milione di elementi vuoti",
     [] { return ConBlocchi(fatturaModello(), ElementiVuoti(1'000'000)); },
     "Il documento XML richiederebbe troppa memoria (più di 16 volte la sua dimensione), non consentito"},
};

void PrintTo(const Forma& f, std::ostream* os)
{
    *os << f.nome;
}

class MemoriaXml : public ::testing::TestWithParam<Forma> {};

} // namespace

// The memory a document takes, measured as the peak of a child process that loads it, stays within
// what the estimate gave for it, with the file itself and MemoriaMinima, whatever its shape: markup
// that costs many times its bytes (at the most the estimate lets load), an instruction with no name
// after which the parser would read all the rest as markup, ids, a long run of blanks, a real
// invoice, an attachment decoded as its extraction does. A file refused before the parse takes
// little more than itself. The files are of a few megabytes; bench/xml loads large ones.
TEST_P(MemoriaXml, StaNellaMemoriaStimata)
{
    // Large blocks mapped each on their own here too: the files made and freed below leave no free
    // heap that the children, allocating in it again, would count.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const Forma& f = GetParam();
    testkit::CartellaTemp cartella;
    const QString file = cartella.file(QStringLiteral("forma.xml"));
    qint64 dimensione = 0;
    EsitoMarcatori stima;
    {
        const QByteArray dati = f.dati();
        ASSERT_TRUE(testkit::scriviFile(file, dati));
        dimensione = dati.size();
        stima = EsaminaMarcatori(dati, false);
    }
    const testkit::EsitoInFiglio e = testkit::inProcessoFiglio([&] {
        XmlDocument d;
        if (!d.load(file))
            return d.parseError().reason;
        XmlNode allegato =
            d.documentElement().selectSingleNode(QStringLiteral("//Allegati[NomeAttachment='grande.pdf']/Attachment"));
        if (!allegato.isNull()) {
            allegato.setDataType(QStringLiteral("bin.base64"));
            if (allegato.nodeTypedValue().toByteArray().isEmpty())
                return QStringLiteral("allegato non decodificato");
        }
        return QStringLiteral("caricato");
    });
    // Refused before the parse, the estimate is where the scan stopped: nothing was built.
    const bool primaDelParser = stima.rifiuto != EsitoMarcatori::Rifiuto::Nessuno;
    const qint64 limite = (primaDelParser ? 0 : stima.memoria) + dimensione + xml::detail::MemoriaMinima;
    // What the load lets a file cost (the estimate's refusal), the file itself aside.
    const qint64 caricamento = xml::detail::FattoreMemoria * dimensione + xml::detail::MemoriaMinima;
    std::printf("[ memoria  ] %s: %.1f MiB, stima %.1f MiB, picco %.1f MiB (limite %.1f MiB; del caricamento %.1f)\n",
                f.nome, double(dimensione) / (1 << 20), double(stima.memoria) / (1 << 20),
                double(e.piccoByte) / (1 << 20), double(limite) / (1 << 20), double(caricamento) / (1 << 20));
    EXPECT_EQ(e.risposta.toStdString(), f.rifiuto ? f.rifiuto : "caricato");
    ASSERT_GE(e.piccoByte, 0) << "picco non misurabile: " << e.risposta.toStdString();
    EXPECT_LE(e.piccoByte, testkit::TettoMemoria(limite));
    EXPECT_LE(e.piccoByte, testkit::TettoMemoria(caricamento + dimensione));
}

INSTANTIATE_TEST_SUITE_P(Forma, MemoriaXml, ::testing::ValuesIn(Forme),
                         [](const ::testing::TestParamInfo<Forma>& i) { return std::string(i.param.id); });
