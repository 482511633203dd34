/*
 * Checks how the instalments of a supplier invoice become rows of Scadenze when the invoice is
 * posted. The ScadenzeFattura fixture installs the follow-ups, rate() writes the FatXmlPag
 * instalments and scadenze() reads the resulting rows back as text. Tests that loop over a
 * parameter build a new environment for each value, since an invoice is posted in each. The last
 * one makes a row fail and expects nothing of the posting to remain.
 */
#include "posting/supporto/FatturaProva.h"

#include "posting_followups/SeguitiFatturePassive.h"

using namespace provaposting;

namespace {

// The due dates, one per row: "Anno NumReg AnnoReg Rata DataScad ImportoScad ImportoFatt EntrataUscita RagRB Tipo
// PreProt/NumProt".
constexpr const char* Colonne = "Select Anno, NumReg, AnnoReg, Rata, DataScad, ImportoScad, ImportoFatt, "
                                "EntrataUscita, RagRB, Tipo, PreProt || '/' || NumProt as Protocollo from Scadenze";

struct Rata {
    const char* data;  // nullptr = none
    const char* importo;
    const char* modalita = "MP05";
};

class ScadenzeFattura : public ::testing::Test {
protected:
    ScadenzeFattura() { AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>()); }

    void rate(std::initializer_list<Rata> rate)
    {
        int n = 0;
        for (const Rata& r : rate) {
            ++n;
            // NumCond counts from 1 in list order and comes back as Rata. A missing date must
            // become the bare word NULL, so the quotes are added here only around a real one.
            a.esegui(s("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ModalitaPagamento, "
                       "DataScadenzaPagamento, ImportoPagamento, PagTipo) VALUES (2017, 1, 1, %1, '%2', %3, %4, 'BB')")
                         .arg(n)
                         .arg(s(r.modalita), r.data ? s("'") + s(r.data) + s("'") : s("NULL"), s(r.importo)));
        }
    }
    QString scadenze()
    {
        return a.elenco(s(Colonne) + s(" order by NumProg"), " | ");
    }

    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
};

TEST_F(ScadenzeFattura, InstalmentsBecomeOpenItemsOfTheJournalRegistration)
{
    a.menu.ImpostaParametroPersonale(s("Plimor"), s("ScadNoData"), s("D"));
    scriviFattura(a, Fattura{});
    // The instalments add up to 60 + 0 + 62 + 5 = 127, not the invoice's 122, and ImportoFatt is
    // expected to be that sum. The zero one writes no row, hence the jump from Rata 1 to 3, and
    // the undated one takes the document date because of "D".
    rate({{"2017-02-28", "60"}, {"2017-03-31", "0"}, {nullptr, "62"}, {"2017-01-10", "5"}});
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(e.avvisi, QString());
    // No payment registration was made: every instalment stays open, the zero one uses a number.
    EXPECT_EQ(scadenze(), s("2017 1 2017 1 2017-02-28 60 127 U N 2 A/1 | 2017 1 2017 3 2017-01-18 62 127 U N 2 A/1 | "
                            "2017 1 2017 4 2017-01-10 5 127 U N 2 A/1"));
}

TEST_F(ScadenzeFattura, UndatedInstalmentsFollowTheParameter)
{
    // For a document of 2017-01-18, "N" leaves the date null, "D" takes the document date, "F" the
    // last day of the year, and a number adds that many days: 18 + 10 = 28.
    const std::pair<const char*, const char*> casi[] = {
        {"N", ""}, {"D", "2017-01-18"}, {"F", "2017-12-31"}, {"10", "2017-01-28"}};
    for (const auto& [parametro, data] : casi) {
        SCOPED_TRACE(parametro);
        AmbientePosting altro;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        altro.azienda.menu.ImpostaParametroPersonale(s("Plimor"), s("ScadNoData"), s(parametro));
        scriviFattura(altro.azienda, Fattura{});
        altro.azienda.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ImportoPagamento) VALUES "
                             "(2017, 1, 1, 1, 122)");
        ASSERT_EQ(altro.contabilizza().errori, QString());
        const vb::Variant scad = altro.azienda.valore("Select DataScad as v from Scadenze");
        EXPECT_EQ(scad.IsNull() ? QString() : scad.toDate().toXml(), s(data));
    }
}

TEST_F(ScadenzeFattura, CreditNoteSignRule)
{
    // "N" keeps the amount positive and marks the row "E". "S" leaves "U" and makes the amount
    // negative, and "T" does the same but also sets RagRB to "S". ImportoFatt stays 122 under all
    // three.
    const std::tuple<const char*, const char*> casi[] = {
        {"N", "2017 1 2017 1 2017-02-28 122 122 E N 2 A/1"},
        {"S", "2017 1 2017 1 2017-02-28 -122 122 U N 2 A/1"},
        {"T", "2017 1 2017 1 2017-02-28 -122 122 U S 2 A/1"},
    };
    for (const auto& [regola, atteso] : casi) {
        SCOPED_TRACE(regola);
        AmbientePosting altro;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        altro.azienda.menu.ImpostaParametroPersonale(s("Scadenze"), s("NotaCredInvSegno"), s(regola));
        Fattura f;
        f.causale = "NA";
        f.tipoDocumento = "TD04";
        scriviFattura(altro.azienda, f);
        altro.azienda.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, DataScadenzaPagamento, "
                             "ImportoPagamento) VALUES (2017, 1, 1, 1, '2017-02-28', 122)");
        ASSERT_EQ(altro.contabilizza().errori, QString());
        EXPECT_EQ(altro.azienda.elenco(Colonne, " | "),
                  s(atteso));
    }
}

// The due dates are written in the posting's transaction: the third row failing takes back the
// first two and the whole posting, protocol included.
TEST_F(ScadenzeFattura, AFailingRowLeavesNothingPosted)
{
    scriviFattura(a, Fattura{});
    rate({{"2017-02-28", "40"}, {"2017-03-31", "40"}, {"2017-04-30", "42"}});
    for (const QString& sql :
         testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s("Scadenze"), s("NEW.Rata = 3"), {}, s("no")))
        a.esegui(sql);
    const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.esito, ContFatPas::EsitoContabilizzazione::Annullata);
    // The general message is in errori and the cause in avvisi, which is why avvisi is matched
    // only at its start and end, around the database's own text.
    EXPECT_EQ(e.errori, s("\r\nFattura non contabilizzata"));
    EXPECT_TRUE(e.avvisi.startsWith(s("\r\nErrore("))) << e.avvisi.toStdString();
    EXPECT_TRUE(e.avvisi.endsWith(s(") scadenze non generate correttamente"))) << e.avvisi.toStdString();
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
}

} // namespace
