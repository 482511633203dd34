/*
 * Takes two published electronic invoices from XML to the journal: each is imported, then posted,
 * and the result is read back from the database. The import yields the number under which the
 * invoice was stored, the row found by it yields the year, and the two together select what gets
 * posted. Both invoices go into one company, so the protocol number must run on from the first to
 * the second.
 */
#include "posting/supporto/FatturaProva.h"

#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"

#include <QFile>
#include <QFileInfo>

using namespace provaposting;

namespace {

// The examples published with the standard, from the shared folder next to the source tree.
QString campione(const char* nome)
{
    return testkit::cartellaSorgenti() + s("/../shared/samples/fatturapa/") + s(nome);
}

TEST(Campioni, PublishedInvoicesArePostedBalanced)
{
    const char* nomi[] = {"IT01234567890_FPA01.xml", "IT01234567890_FPA02.xml"};
    for (const char* nome : nomi) {
        // The samples are looked for before the environment is built, so a missing one ends the
        // test with nothing imported: a failure where CI is "true", a skip elsewhere.
        if (!QFileInfo::exists(campione(nome))) {
            if (qEnvironmentVariable("CI") == s("true"))
                FAIL() << "esempio mancante: " << campione(nome).toStdString();
            GTEST_SKIP() << "esempio non disponibile: " << campione(nome).toStdString();
        }
    }
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    ContestoCaricamento contesto;
    int protocollo = 0;
    for (const char* nome : nomi) {
        SCOPED_TRACE(nome);
        const QString file = a.cartella.file(s(nome));
        ASSERT_TRUE(QFile::copy(campione(nome), file));
        QString messaggio, partitaIva;
        std::int32_t numRif = -1;
        ASSERT_TRUE(CaricaXml::CaricaFileXml(contesto, file, messaggio, false, QString(), QString(), QString(), QString(),
                                             QString(), QString(), QString(), QString(), QString(), QString(), false,
                                             QString(), QString(), false, partitaIva, numRif))
            << messaggio.toStdString();
        const int anno = a.valore(s("Select XmlAnno as v from FatXmlTest where XmlNumRif = %1").arg(numRif)).toInt();
        const auto e = ambiente.contabilizza(anno, numRif);
        ASSERT_EQ(e.errori, QString());
        // Counted only after a posting without errors: the first invoice must get protocol 1, the
        // second 2.
        ++protocollo;
        const int numReg = a.valore(s("Select max(NumReg) as v from MovPnTes")).toInt();
        EXPECT_EQ(a.valore(s("Select NumProt as v from MovPnTes where NumReg = %1").arg(numReg)).toInt(), protocollo);
        EXPECT_EQ(sbilancio(a, numReg), vb::Currency());
        EXPECT_EQ(a.valore(s("Select Contabilizzato as v from FatXmlTest where XmlNumRif = %1").arg(numRif)).toString(),
                  s("S"));
    }
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
}

} // namespace
