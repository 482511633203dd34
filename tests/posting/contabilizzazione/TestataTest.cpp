/*
 * Checks how a received invoice's header data ends up on its registration: the document number,
 * the VAT period and the cash VAT flag. The first two tests call ContFatPas functions directly on
 * tables of cases. The others write an invoice with SQL, post it through AmbientePosting and read
 * MovPnTes back, so parameters and extra columns must be set before contabilizza runs.
 */
#include "posting/supporto/FatturaProva.h"

using namespace provaposting;

namespace {

TEST(Testata, DocumentNumbers)
{
    // A one-character piece beside the slash is dropped, so "A/123" gives "123", while "AB/12"
    // stays whole. When both pieces are one character, as in "1/2", the first is kept.
    const std::pair<const char*, const char*> casi[] = {
        {"123/A", "123"}, {"A/123", "123"}, {"AB/12", "AB/12"}, {"12", "12"}, {"1/2", "1"}, {"F'7/B", "F'7"}, {"", ""},
    };
    for (const auto& [numero, atteso] : casi)
        EXPECT_EQ(ContFatPas::NumeroDocumento(s(numero)), s(atteso)) << numero;
}

TEST(Testata, VatPeriodOfALateRegistration)
{
    provacont::AziendaDemo azienda;
    azienda.esegui("INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2018, 'M', 'M')");
    struct Caso {
        const char* attivita;
        vb::Date documento, registrazione;
        int periodo;
    };
    // With "M", a March document registered on 15 April still falls in period 3; one day later the
    // expected period is -1. A December document registered in January gives -1 too.
    const Caso casi[] = {
        {"M", vb::Date(2018, 3, 28), vb::Date(2018, 4, 15), 3},
        {"M", vb::Date(2018, 3, 28), vb::Date(2018, 4, 16), -1},
        {"M", vb::Date(2017, 12, 20), vb::Date(2018, 1, 10), -1},
        {".", vb::Date(2018, 2, 10), vb::Date(2018, 4, 30), 2},
        {".", vb::Date(2018, 2, 10), vb::Date(2018, 5, 14), 2},
        {".", vb::Date(2018, 2, 10), vb::Date(2018, 5, 16), -1},
        {".", vb::Date(2018, 2, 10), vb::Date(2018, 6, 1), -1},
    };
    for (const Caso& c : casi) {
        ContestoContabilizzazione ctx;
        ctx.msAttivita = s(c.attivita);
        std::int16_t periodo = 0, anno = 0;
        ContFatPas::CalcolaPeriodoIva(ctx, c.documento, c.registrazione, periodo, anno);
        EXPECT_EQ(periodo, c.periodo) << c.documento.toString().toStdString() << " " << c.registrazione.toString().toStdString();
        // The year is compared only where a period is expected; the -1 cases leave it unchecked.
        if (c.periodo > 0) {
            EXPECT_EQ(anno, c.documento.year());
        }
    }
}

TEST(Testata, HeaderColumnsOfACreditNoteWithItsLinkedInvoice)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    Fattura f;
    f.causale = "NA";
    f.tipoDocumento = "TD04";
    f.numeroDoc = "7";
    scriviFattura(a, f);
    // The run of five characters after "merce" must come out as one space, and the NULL PreDoc as
    // ".".
    a.esegui("UPDATE FatXmlTest SET DGD_Causale = 'Reso merce§çé^?di gennaio', PreDoc = NULL");
    datoGen(a, f, "DatiFattureCollegate", 1, s("DGD_DFC_IdDocumento, DGD_DFC_Data"), s("'12/A', '2017-01-05'"));
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    // Joining with || yields NULL if any column is NULL, so a single unwritten column fails the
    // whole comparison.
    EXPECT_EQ(a.valore("Select DescrAgg || '|' || PreDoc || '|' || NumDoc || '|' || PreDocOrig || '|' || NumDocOrig || "
                       "'|' || DataDocOrig || '|' || IvaPerCassa || '|' || XmlAnno || '|' || XmlNumRif as v from MovPnTes")
                  .toString(),
              s("Reso merce di gennaio|.|7|A|12|2017-01-05|N|2017|1"));
}

TEST(Testata, VatByCash)
{
    struct Caso {
        const char* nome;
        const char* attiva;
        const char* esigibilita;
        const char* ivaPerCassa;
    };
    const Caso casi[] = {
        {"switched off", "N", "I", "N"},
        {"deferred or split payment only", "S", "S", "N"},
        {"due at once within the period", "S", "I", "S"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new company for each case leaves one MovPnTes row, which the query without a WHERE
        // relies on.
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        a.menu.ImpostaParametro(s("CoGe.IvaCassaAttiva"), s(c.attiva));
        a.menu.ImpostaParametro(s("CoGe.IvaPerCassaDa"), s("01/01/2017"));
        a.menu.ImpostaParametro(s("CoGe.IvaPerCassaA"), s("31/12/2017"));
        Fattura f;
        f.riepilogo = {{"22", "22", c.esigibilita}};
        scriviFattura(a, f);
        const auto e = ambiente.contabilizza();
        ASSERT_EQ(e.errori, QString());
        EXPECT_EQ(a.valore("Select IvaPerCassa as v from MovPnTes").toString(), s(c.ivaPerCassa));
    }
}

} // namespace
