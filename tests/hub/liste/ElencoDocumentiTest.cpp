/*
 * Exercises the list model for received and issued Hub documents, without any window. XML, read
 * from a fixture or built in the test, goes through `Carica`, and the tests then read back counts,
 * totals, cell texts, order and ticks. Two numberings matter throughout: a position in the list,
 * and the number of a document in the answer, with `Documento` turning the first into the second.
 * A sort needs its columns set first, then `ImpostaOrdin` to build the keys, and `mbOrdAttivo` to
 * make the positions follow them.
 */
#include "hub/ElencoDocumentiHub.h"
#include "platform/vb/ErroreVb.h"
#include "shell/TabelleAvvio.h"
#include "support/TestKit.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using Tipo = ElencoDocumentiHub::Tipo;

// A file that does not open fails the test without stopping it: the caller goes on with an empty
// text.
QString fixture(const QString& nome)
{
    QFile f(testkit::cartellaSorgenti() + QStringLiteral("/tests/hub/fixtures/") + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The default locale is set to US English on purpose: amounts such as "1.234,50" then come out
// right only if the model does not format with the default locale.
class Elenco : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabelleAvvio::CaricaStatiFE();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // never the process locale
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(Elenco, RicevuteConESenzaFiltroFornitore)
{
    ElencoDocumentiHub e(Tipo::Ricevuti);
    auto esito = e.Carica(fixture(QStringLiteral("elenco-passive.xml")), {});
    EXPECT_EQ(esito.numero, 3);  // the blank text between documents is no document
    EXPECT_EQ(e.NumeroDocumenti(), 3);
    // The three amounts are 1234.50, 10 and 0.50. The filter below drops the 10 and leaves 1235.
    EXPECT_EQ(esito.totale, vb::Currency(1245));
    // Four entries are asked for three documents: the list keeps an empty entry after the last
    // one.
    EXPECT_EQ(e.msIdHub.mid(0, 4), (QStringList{QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"), QString()}));
    EXPECT_EQ(e.msDataRic[0], QStringLiteral("15/03/2019 10:20:30"));
    EXPECT_EQ(e.msIdentSdi[1], QStringLiteral("222"));

    esito = e.Carica(fixture(QStringLiteral("elenco-passive.xml")), {QStringLiteral("01234567890"), QString()});
    EXPECT_EQ(esito.numero, 2);
    EXPECT_EQ(esito.totale, vb::Currency(1235));
    // Filtering does not renumber: document 1, which has a tax code but no VAT number, is skipped,
    // so position 1 leads to document 2.
    EXPECT_EQ(e.Documento(0), 0);
    EXPECT_EQ(e.Documento(1), 2);

    // Letter case ignored; a VAT number nobody has lists nothing.
    EXPECT_EQ(e.Carica(fixture(QStringLiteral("elenco-passive.xml")), {QStringLiteral("IT0123"), QString()}).numero, 0);
    EXPECT_THROW(e.Carica(QStringLiteral("<?xml version=\"1.0\"?><documenti><documento>"), {}), vb::ErroreVb);
}

TEST_F(Elenco, EmesseFiltroClientePerCodiceFiscaleOPartitaIva)
{
    ElencoDocumentiHub e(Tipo::Emessi);
    struct Caso {
        const char* piva;
        const char* cf;
        long numero;
        int totale;
    };
    // Either field is enough for a match. The tax code alone finds two documents for 300; adding
    // VAT number 22222222222 brings in the third, also worth 300, which gives 3 and 600. Two empty
    // fields mean no filter.
    const Caso casi[] = {{"", "gmmcf", 2, 300}, {"11111111111", "", 1, 200}, {"22222222222", "GMMCF", 3, 600}, {"", "", 3, 600}};
    for (const Caso& c : casi) {
        const auto esito = e.Carica(fixture(QStringLiteral("elenco-attive.xml")), {QString::fromLatin1(c.piva), QString::fromLatin1(c.cf)});
        EXPECT_EQ(esito.numero, c.numero) << c.piva << "/" << c.cf;
        EXPECT_EQ(esito.totale, vb::Currency(c.totale)) << c.piva << "/" << c.cf;
    }
    e.Carica(fixture(QStringLiteral("elenco-attive.xml")), {});
    EXPECT_TRUE(e.mtDataRicSdi[0].isNessunaData());
    EXPECT_EQ(e.mtDataRicSdi[1], vb::Date(2019, 3, 17));
}

TEST_F(Elenco, TestiDelleCelle)
{
    ElencoDocumentiHub r(Tipo::Ricevuti);
    r.Carica(fixture(QStringLiteral("elenco-passive.xml")), {});
    r.statoTrasf = [](const QString& id) { return QStringLiteral("T-") + id; };
    struct Caso {
        long documento;
        int colonna;
        const char* attesa;
    };
    // Rows hold document number, column and text; the number is not a list position. An unknown
    // state ("XX") and a date that cannot be converted ("2019-3") are shown as they came, and a
    // supplier without a VAT number shows the tax code.
    const Caso ricevute[] = {
        {0, 0, "ALPHA SRL - 01234567890"}, {1, 0, "BETA SPA - CF: BTTGRG70A01H501X"}, {1, 1, "FT_12_A"},
        {0, 3, "1.234,50"},                {2, 3, "0,50"},                              {0, 5, "15/03/2019 10:20:30"},
        {1, 5, "16/03/2019"},              {2, 5, "2019-3"},                            {0, 6, "Ricevuto"},
        {2, 6, "Ricevuto"},                {1, 6, "XX"},                                {1, 9, ""},
        {1, 12, "P1"},                     {1, 13, "222"},                              {1, 11, "ABC1234"},
    };
    for (const Caso& c : ricevute)
        EXPECT_EQ(r.TestoCella(c.documento, c.colonna), QString::fromUtf8(c.attesa)) << c.documento << "," << c.colonna;
    // Until here column 9 was empty although `statoTrasf` was set. The flag alone turns it on,
    // with no reload, and the callback receives the Hub id, so P1 becomes T-P1.
    r.mostraTrasf = true;
    EXPECT_EQ(r.TestoCella(1, 9), QStringLiteral("T-P1"));

    ElencoDocumentiHub a(Tipo::Emessi);
    a.Carica(fixture(QStringLiteral("elenco-attive.xml")), {});
    // Column numbers depend on the type of list: 5 is the state here, but the reception date in
    // the received list.
    const Caso emesse[] = {{0, 0, "GAMMA - CF: GMMCF"}, {1, 0, "DELTA - 11111111111"}, {0, 2, "15/03/2019"}, {2, 5, "ZZ"},
                           {0, 5, "Da firmare"},         {1, 11, "2019-03-17T08:00:00"}, {1, 10, "A1"}, {1, 3, "200,00"}};
    for (const Caso& c : emesse)
        EXPECT_EQ(a.TestoCella(c.documento, c.colonna), QString::fromUtf8(c.attesa)) << c.documento << "," << c.colonna;
}

TEST_F(Elenco, OrdinamentoESelezioni)
{
    ElencoDocumentiHub e(Tipo::Ricevuti);
    e.Carica(fixture(QStringLiteral("elenco-passive.xml")), {});
    e.miColOrdin = {1};  // FV/12, FT 12 A, FV/3
    e.ImpostaOrdin();
    e.mbOrdAttivo = true;
    // Right-aligned keys: the shorter text has more leading blanks and sorts first.
    EXPECT_EQ(e.Documento(0), 2);  // FV/3 before FV/12 in the group FV
    EXPECT_EQ(e.Documento(1), 0);
    EXPECT_EQ(e.Documento(2), 1);  // "FT 12 A"

    // Ticks follow their documents across a re-sort.
    e.ImpostaSelez(1, true);  // document 0
    // The tick was set at position 1 of the sorted list; unsorted, the same document is at
    // position 0.
    e.mbOrdAttivo = false;
    EXPECT_EQ(e.msSelez(0), QStringLiteral("S"));
    EXPECT_EQ(e.msSelez(1), QStringLiteral("N"));
    e.SelezionaTutto(true);
    EXPECT_EQ(e.ContaSelezionati(), 3);
    e.SelezionaTutto(false);
    EXPECT_EQ(e.ContaSelezionati(), 0);

    // "Trasf." alone: order of the index texts; a column twice changes nothing.
    e.miColOrdin = {9};
    e.ImpostaOrdin();
    EXPECT_TRUE(e.LisOrdin.first().startsWith(QStringLiteral("xxx")));
    // The comma operator sets the column, builds the keys and then copies them, so the next
    // `ImpostaOrdin` cannot change this result.
    const QStringList unaVolta = (e.miColOrdin = {0}, e.ImpostaOrdin(), e.LisOrdin);
    e.miColOrdin = {0, 0};
    e.ImpostaOrdin();
    // Sorting twice by one column may change the key text, so only what follows the separator, the
    // document's index, is compared.
    QStringList ordine, ordine2;
    for (const QString& v : unaVolta)
        ordine.append(v.section(ElencoDocumentiHub::SeparatoreOrdin, 1));
    for (const QString& v : e.LisOrdin)
        ordine2.append(v.section(ElencoDocumentiHub::SeparatoreOrdin, 1));
    EXPECT_EQ(ordine, ordine2);

    // A sort chosen on an empty answer.
    e.Carica(QStringLiteral("<?xml version=\"1.0\"?><documenti/>"), {});
    e.ImpostaOrdin();
    // Keys built for the earlier three documents must not survive, or positions would lead to
    // documents that are gone.
    EXPECT_TRUE(e.LisOrdin.isEmpty());
}

TEST(ChiaviOrdine, NumeriERegole)
{
    struct Caso {
        const char* primo;
        const char* secondo;  // sorts after the first
    };
    // As plain text "FV/12" would come before "FV/3". The keys are padded on the left, so FV\3 has
    // one more leading blank than FV\12 and sorts first. With equal lengths the letters decide:
    // A\12 comes before FV\3.
    const Caso casi[] = {{"FV/3", "FV/12"}, {"3/A", "12/A"}, {"7", "10"}, {"12/A", "FV/3"}};
    for (const Caso& c : casi) {
        const QString a = ElencoDocumentiHub::ChiaveNumero(QString::fromLatin1(c.primo));
        const QString b = ElencoDocumentiHub::ChiaveNumero(QString::fromLatin1(c.secondo));
        EXPECT_LT(a.compare(b, Qt::CaseInsensitive), 0) << c.primo << " " << c.secondo;
    }
    // A leading number is moved behind its suffix, so "12/A" is grouped under A just as "FV/3" is
    // under FV.
    EXPECT_EQ(ElencoDocumentiHub::ChiaveNumero(QStringLiteral("12/A")).trimmed(), QStringLiteral("A\\12"));
    EXPECT_EQ(ElencoDocumentiHub::ChiaveNumero(QStringLiteral("FV/3")).trimmed(), QStringLiteral("FV\\3"));
    EXPECT_EQ(ElencoDocumentiHub::ChiaveNumero(QStringLiteral("7")).size(), 40);
    // Ties by the text of the index: 10 before 2.
    ElencoDocumentiHub e(Tipo::Ricevuti);
    // The documents carry nothing but an id, so column 4 gives them all the same key and the order
    // is 0, 1, 10, 2.
    QString risposta = QStringLiteral("<?xml version=\"1.0\"?><documenti>");
    for (int i = 0; i < 11; ++i)
        risposta += QStringLiteral("<documento id=\"%1\"/>").arg(i);
    e.Carica(risposta + QStringLiteral("</documenti>"), {});
    e.miColOrdin = {4};
    e.ImpostaOrdin();
    e.mbOrdAttivo = true;
    EXPECT_EQ(e.Documento(1), 1);
    EXPECT_EQ(e.Documento(2), 10);
    EXPECT_EQ(e.Documento(3), 2);
}

// "Data Ric." sorts by the Italian times it shows, not by the texts the Hub sent in several zones.
TEST(ChiaviOrdine, DataRicezioneInOraItaliana)
{
    ElencoDocumentiHub e(Tipo::Ricevuti);
    QString risposta = QStringLiteral("<documenti>");
    // Italy is two hours ahead of UTC on this date: 01:00Z shows as 03:00 and moves from first to
    // last, 02:30+02:00 stays 02:30, and a time without a zone is taken as already Italian.
    for (const char* t : {"2017-04-01T01:00:00Z", "2017-04-01T02:30:00+02:00", "2017-04-01T02:45:00"})
        risposta += QStringLiteral("<documento><dataRicezione>%1</dataRicezione></documento>").arg(QLatin1String(t));
    e.Carica(risposta + QStringLiteral("</documenti>"), {});
    e.miColOrdin = {5};
    e.ImpostaOrdin();
    e.mbOrdAttivo = true;
    QStringList mostrate;
    for (long p = 0; p < 3; ++p)
        mostrate << e.TestoCella(e.Documento(p), 5);
    EXPECT_EQ(mostrate.join(QStringLiteral(" | ")).toStdString(), "01/04/2017 02:30:00 | 01/04/2017 02:45:00 | 01/04/2017 03:00:00");
}

TEST(RovData, Conversioni)
{
    EXPECT_EQ(ElencoDocumentiHub::RovData(QStringLiteral("2019-03-15T10:20:30")), QStringLiteral("15/03/2019 10:20:30"));
    EXPECT_EQ(ElencoDocumentiHub::RovData(QStringLiteral("2019-03-15")), QStringLiteral("15/03/2019"));
    // Without a day there is no full date to convert, so the text comes back unchanged.
    EXPECT_EQ(ElencoDocumentiHub::RovData(QStringLiteral("2019-03")), QStringLiteral("2019-03"));
}

} // namespace
