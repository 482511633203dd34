// The import's own lookups on the demo company: the causale of each document type, the
// supplier of the published examples' VAT number and the taxable VAT codes.

#include "import/supporto/AmbienteProva.h"

#include "import/CausaleMonetaXml.h"
#include "import/FornitoreXml.h"
#include "import/IvaXml.h"
#include "import/TabelleFatXml.h"
#include "schema/CreaDatabase.h"

#include <gtest/gtest.h>

using provaimport::AmbienteProva;

namespace {

QString creaDemo(const testkit::CartellaTemp& cartella)
{
    const QString percorso = cartella.file(QStringLiteral("demo.db"));
    QString errore;
    if (!schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore))
        ADD_FAILURE() << "ditta dimostrativa non creata: " << errore.toStdString();
    return percorso;
}

// A header row pending on the demo company, as the load holds it.
class DemoDitta : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.RsTest = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                  TabelleFatXml::SelezioneVuota(TabelleFatXml::Tabella::Test));
        ctx.AccessoXml.NuovoRecord(ctx.RsTest);
    }
    void TearDown() override { ctx.AccessoXml.ChiudiRecordset(ctx.RsTest); }

    QString testata(const char* colonna)
    {
        return ctx.AccessoXml.LeggiCampo(ctx.RsTest, QString::fromLatin1(colonna)).toString();
    }

    testkit::CartellaTemp cartella;
    AmbienteProva amb{creaDemo(cartella)};
    ContestoCaricamento& ctx = amb.contesto;
};

TEST_F(DemoDitta, CausaleDelTipoDiDocumento)
{
    struct {
        const char* tipo;
        bool inversione;  // the VAT summary has reverse-charge natura only
        const char* causale;
    } casi[] = {
        {"TD01", false, "FA/A"}, {"TD04", false, "NA/A"}, {"TD05", false, "ND/A"}, {"TD01", true, "FR/A"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tipo + std::string(c.inversione ? " inversione" : ""));
        ctx.AzzeraPerDocumento();
        ctx.ConNaturaN6 = c.inversione;
        ASSERT_TRUE(CausaleMonetaXml::CercaCausaleXml(ctx, QString::fromLatin1(c.tipo)));
        EXPECT_EQ(testata("Causale") + QLatin1Char('/') + testata("PreProt"), QString::fromLatin1(c.causale));
    }
}

TEST_F(DemoDitta, FornitoreDegliEsempiPubblicati)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsTest, QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice"), QStringLiteral("01234567890"));
    FornitoreXml::CercaFornitoreXml(ctx, false, QString(), QString(), ctx.AccessoXml, ctx.RsTest, false);
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(testata("GruppoFor") + QLatin1Char('-') + testata("MastroFor") + QLatin1Char('-') + testata("ContoFor"),
              QStringLiteral("40-01-0001"));
    EXPECT_EQ(ctx.FETipPagFor, QStringLiteral("MP01"));
}

TEST_F(DemoDitta, CodiciIvaImponibili)
{
    // The highest priority wins among the codes of one rate (the non-deductible 22 is not it).
    for (const char* aliquota : {"22", "10", "5", "4"})
        EXPECT_EQ(IvaXml::CercaIvaTabIva(ctx, QString::fromLatin1(aliquota) + QStringLiteral(".00"), QString(), QString()),
                  QString::fromLatin1(aliquota));
}

} // namespace
