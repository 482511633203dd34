#include "posting/supporto/FatturaProva.h"

#include "posting_followups/SeguitiFatturePassive.h"
#include "posting_followups/StornoContabilizzazione.h"

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

class ReverseCharge : public ::testing::Test {
protected:
    ReverseCharge() { AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>()); }

    QString causale(int numReg)
    {
        return a.valore(s("Select Causale as v from MovPnTes where NumReg = %1").arg(numReg)).toString();
    }

    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
};

TEST_F(ReverseCharge, PerCodeRegistrationsInTheSalesRegisterAndTheGiro)
{
    a.esegui("UPDATE PianoConti SET GruppoContr = '60', MastroContr = '02', ContoContr = '0001' WHERE Gruppo = '30' "
             "AND Mastro = '01' AND Conto = '0001'");
    Fattura f;
    f.causale = "FR";
    f.linee = {Linea{"1000", "N6"}};
    f.riepilogo = {{"0", "0"}};
    scriviFattura(a, f);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    ASSERT_EQ(e.avvisi, QString());
    ASSERT_EQ(a.conta(s("MovPnTes")), 3);
    EXPECT_EQ(causale(2), s("AR"));
    EXPECT_EQ(causale(3), s("GR"));
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-02-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righeIva(a, 2), s("1 N6 1000 0 0 0 0"));
    // Two rows on the debit side: the credit row's counter-party is cleared.
    EXPECT_EQ(righe(a, 3), s("1 D 40-01-0001 0 - 0 0 - 30-01-0001 | 2 D 60-02-0001 1000 - 0 0 - 30-01-0001 | "
                             "3 A 30-01-0001 1000 - 0 0 - --"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
    EXPECT_EQ(a.valore("Select PreProt || '/' || NumProt as v from MovPnTes where NumReg = 2").toString(), s("R/1"));
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'V' and Pref = 'R'").toLong(), 1);

    // The reversal takes all three back, and both protocol counters.
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, ContFatPas::EsitoStorno::Stornata);
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'V' and Pref = 'R'").toLong(), 0);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 0);
}

TEST_F(ReverseCharge, CopiedRowsWithoutAContraAccount)
{
    Fattura f;
    f.causale = "FR";
    f.linee = {Linea{"1000", "N6"}};
    f.riepilogo = {{"0", "0"}};
    scriviFattura(a, f);
    a.esegui("UPDATE Causali SET CoPartGruppo = NULL, CoPartMastro = NULL, CoPartConto = NULL WHERE Causale = 'AR'");
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-01-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righe(a, 3), s("1 D 40-01-0001 1000 - 0 0 - 30-01-0001 | 2 A 30-01-0001 1000 - 0 0 - 40-01-0001"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
}

TEST_F(ReverseCharge, PartlyReverseChargeCausaleTakesOnlyTheFlaggedCodes)
{
    a.esegui("UPDATE Causali SET RevCharge = 'M' WHERE Causale = 'FR'");
    a.esegui("UPDATE PianoConti SET GruppoContr = '60', MastroContr = '02', ContoContr = '0001' WHERE Gruppo = '30' "
             "AND Mastro = '01' AND Conto = '0001'");
    Fattura f;
    f.causale = "FR";
    f.linee = {Linea{"1000", "N6"}, Linea{"100", "22"}};
    f.riepilogo = {{"0", "0"}, {"22", "22"}};
    scriviFattura(a, f);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    // The customer's row is numbered 1 although written last; only N6 is carried.
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-02-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righeIva(a, 2), s("1 N6 1000 0 0 0 0"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
}

TEST_F(ReverseCharge, RefusalsRollThePostingBack)
{
    struct Caso {
        const char* nome;
        const char* prepara;
        const char* errori;
        const char* avvisi;
    };
    const Caso casi[] = {
        {"no concatenated causale", "UPDATE Causali SET CausConcatenata = 'XX' WHERE Causale = 'FR'",
         "\r\nFattura non contabilizzata",
         "\r\nCausale concatenata per creare movimenti Reverse-Charge non valida - impossibile creare i movimenti in "
         "automatico"},
        {"no connected customer", "UPDATE Causali SET PartGruppo = NULL, PartMastro = NULL, PartConto = NULL WHERE "
                                  "Causale = 'AR'",
         "\r\nFattura non contabilizzata", "\r\nManca Conto cliente collegato per creare movimento Reverse-Charge - impossibile creare i movimenti in "
             "automatico"},
        {"no giro causale", "UPDATE Causali SET CausConcatenata = NULL WHERE Causale = 'AR'",
         "\r\nCausale concatenata per creare movimenti Reverse-Charge non valida - Impossibile creare i movimenti in "
         "automatico",
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting altro;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        auto& b = altro.azienda;
        Fattura f;
        f.causale = "FR";
        f.linee = {Linea{"1000", "N6"}};
        f.riepilogo = {{"0", "0"}};
        scriviFattura(b, f);
        b.esegui(c.prepara);
        const QString prima = b.istantanea() + b.righe(s("FatXmlTest"));
        const auto e = altro.contabilizza();
        EXPECT_EQ(e.errori, s(c.errori));
        EXPECT_EQ(e.avvisi, s(c.avvisi));
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_EQ(b.istantanea() + b.righe(s("FatXmlTest")), prima);
    }
}

} // namespace
