/*
 * Checks the registrations that accompany an invoice: the order in which they get their journal
 * numbers, and that a failure while they are being written undoes the whole posting.
 * SeguitiConRegistrazioni stands in for the follow-up steps, writing small holding registrations
 * and leaving their numbers in the context, from which the posting carries them to the journal.
 * Database triggers provoke the failures at chosen inserts.
 */
#include "posting/supporto/FatturaProva.h"

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// Follow-ups that add holding registrations of their own, as the real ones do.
class SeguitiConRegistrazioni : public SeguitiRegistra {
public:
    // Not owned; it must be set before the posting starts and point to a company that outlives the
    // calls.
    provacont::AziendaDemo* azienda = nullptr;

    // Adds a holding registration of two rows, debit 1 and credit 1 so that it balances, and
    // returns its number for the caller to put in the context.
    std::int32_t registrazione(ContestoContabilizzazione& ctx, const char* causale)
    {
        // Needs a header already in the table, since max over no rows is null. Each call inserts
        // its header before the next one asks, so numbers do not repeat.
        const std::int32_t n = azienda->valore(s("Select max(NumReg) + 1 as v from MovPnTesFatt")).toLong();
        azienda->esegui(s("INSERT INTO MovPnTesFatt (Anno, NumReg, DataReg, Causale) VALUES (%1, %2, '2017-01-18', '%3')")
                            .arg(ctx.miAnno)
                            .arg(n)
                            .arg(s(causale)));
        azienda->esegui(s("INSERT INTO MovPnDettFatt (Anno, NumReg, RigReg, TipoPartita, GruppoPartita, MastroPartita, "
                          "ContoPartita, DareAvere, ImportoMon, Importo) VALUES (%1, %2, 1, '2', '40', '01', '0001', 'D', "
                          "1, 1), (%1, %2, 2, '1', '01', '01', '0001', 'A', 1, 1)")
                            .arg(ctx.miAnno)
                            .arg(n));
        return n;
    }
    bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione& ctx, QString& e, QString& a) override
    {
        SeguitiRegistra::CreaRegistrazioniReverseCharge(ctx, e, a);
        ctx.mlNumRegRevCharge = registrazione(ctx, "AR");
        ctx.mlNumRegGiro = registrazione(ctx, "GR");
        return true;
    }
    bool CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& e) override
    {
        SeguitiRegistra::CreaPagamentiAutomatici(ctx, e);
        // The first payment fills the element already in the list and the second is appended, so
        // the posting has to walk the whole list.
        ctx.mlNumRegPag[0] = registrazione(ctx, "PA");
        ctx.mlNumRegPag.append(registrazione(ctx, "PA2"));
        return true;
    }
};

// Expects the invoice first, then withholding, payments, reverse charge with its giro, and free
// goods last, numbered 1 to 7 without gaps.
TEST(Ordine, SideRegistrationsReachTheJournalInTheirOrder)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    auto seguiti = std::make_unique<SeguitiConRegistrazioni>();
    seguiti->azienda = &a;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::move(seguiti));
    // Mode 2 gives the withholding a registration of its own, under the causale named in CausRit;
    // mode 1 would add rows to the invoice's registration.
    a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
    a.esegui("UPDATE Causali SET CausRit = 'RA' WHERE Causale = 'FR'");
    Fattura f;
    f.causale = "FR";
    f.linee = {Linea{"100", "N6"}};
    f.riepilogo = {};
    scriviFattura(a, f);
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
    // A free-goods line added directly, at row 9 to stay clear of the line already written; it
    // brings about the "OM" registration.
    a.esegui("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, PrezzoTotale, Iva, GruppoCPartita, "
             "MastroCPartita, ContoCPartita, Omaggio) VALUES (2017, 1, 9, 9, 10, 'N6', '60', '01', '0001', 'S')");
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    EXPECT_EQ(a.elenco("Select NumReg, Causale from MovPnTes order by NumReg", " ", ":"),
              s("1:FR 2:RA 3:PA 4:PA2 5:AR 6:GR 7:OM"));
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
}

TEST(Ordine, AFailureInTheFollowOnStepsLeavesNothing)
{
    struct Caso {
        const char* nome;
        const char* tabella;  // refused on INSERT
        const char* condizione;
    };
    // The refusals fall at different depths of the posting, so the later ones have more earlier
    // writes to undo. An empty condition refuses every insert into the table.
    const Caso casi[] = {
        {"first VAT row", "MovPnIvaFatt", ""},
        {"VAT row of the registration", "MovPnDettFatt", "NEW.Forzatura = 'I'"},
        {"withholding header", "MovPnTesFatt", "NEW.Causale = 'RA'"},
        {"free-goods header", "MovPnTesFatt", "NEW.Causale = 'OM'"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
        Fattura f;
        f.linee = {Linea{"100"}, Linea{"10"}};
        f.linee[1].omaggio = "S";
        // The free line counts in the summary: 22% of 100 + 10 is 24.20. Another figure would make
        // the per-rate check interfere with the failure under test.
        f.riepilogo = {{"22", "24.20"}};
        scriviFattura(a, f);
        a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
        for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s(c.tabella), s(c.condizione), {},
                                                      s("rifiutato")))
            a.esegui(sql);
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        // Each message opens with a line break, so one break means one message: the refusal is
        // reported once, with no further errors after it.
        EXPECT_EQ(e.errori.count(s("\r\n")), 1) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(s("rifiutato"))) << e.errori.toStdString();
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    }
}

// In mode 2 the withholding needs a causale, where mode 1 needs an account; without it the invoice
// must not be posted with the withholding left out.
TEST(Ordine, WithholdingWithoutItsCausaleStopsThePosting)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
    a.esegui("UPDATE Causali SET CausRit = NULL WHERE Causale = 'FA'");
    scriviFattura(a, Fattura{});
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, s("\r\nManca la causale della ritenuta d'acconto"));
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
}

} // namespace
