/*
 * Checks the UtilPN helpers that work on the rows of one registration: non-deductible VAT, row
 * numbering, difference rows, counter-parties and the VAT summary. Each test inserts rows of
 * registration 2017/1 into the holding table, calls a helper with the Appoggio set, then reads
 * columns back as one joined string and compares it. The rows are chosen so that each one meets or
 * misses a single condition, which makes the position of a wrong value point to the rule that
 * broke.
 */
#include "Registrazioni.h"
#include "accounting/UtilPN.h"

using namespace provacont;
using UtilCont::InsiemePrimaNota;

namespace {

// The helpers called with this value work on the tables with suffix Fatt, the ones that riga
// fills.
constexpr auto Appoggio = InsiemePrimaNota::Appoggio;

class RigheRegistrazione : public ::testing::Test {
protected:
    // Row of MovPnDettFatt 2017/1 with the columns the helpers look at.
    void riga(int rigReg, const char* dareAvere, const char* importo, const char* iva, const char* forzatura,
              const char* indetr = "NULL", const char* conto = "0001", const char* gruppo = "60")
    {
        // importo and indetr enter the SQL unquoted, so the text "NULL" in indetr becomes a real
        // Null; iva and forzatura get quotes and become Null through nullptr. Imposta and
        // ImpostaMon are 10 on every row, which the VAT summary test counts on.
        azienda.esegui(s("INSERT INTO MovPnDettFatt (Anno, NumReg, RigReg, TipoPartita, GruppoPartita, MastroPartita, "
                         "ContoPartita, DareAvere, ImportoMon, Importo, Iva, Imposta, ImpostaMon, ImpostaIndetrMon, "
                         "ImpostaIndetr, Forzatura) VALUES (2017, 1, %1, '1', '%7', '01', '%6', '%2', %3, %3, %4, 10, 10, "
                         "%5, %5, %8)")
                           .arg(rigReg)
                           .arg(s(dareAvere), s(importo), iva ? s("'") + s(iva) + s("'") : s("NULL"), s(indetr),
                                s(conto), s(gruppo), forzatura ? s("'") + s(forzatura) + s("'") : s("NULL")));
    }
    QString colonna(const char* c)
    {
        // The order by RigReg makes the n-th value of the string belong to the n-th row, so
        // expected texts can be read by position.
        return azienda.elenco(s("Select %1 as x from MovPnDettFatt order by RigReg").arg(s(c)), ",");
    }

    // GoogleTest builds a new fixture for each test, so rows written by one test are not carried
    // in this object to the next.
    AziendaDemo azienda;
};

TEST_F(RigheRegistrazione, SommaIndetraibileAddsAndTakesBackOnlyOnVatRowsNotForced)
{
    riga(1, "A", "100", nullptr, nullptr, "5");     // no VAT code
    riga(2, "D", "100", "22", "N", "4.5");          // changed
    riga(3, "D", "100", "22", "I", "5");            // forced
    riga(4, "D", "100", "22", nullptr, "5");        // Null Forzatura: not "<> 'I'"
    riga(5, "D", "100", "22", "n");                 // Null non-deductible amount
    UtilPN::SommaIndetraibile(2017, 1, Appoggio, s("+"));
    // Only row 2 moves: 100 + 4.5 = 104.5. Row 4 stays out because in SQL a comparison with Null
    // is not true, and row 5 must keep 100 instead of turning Null through a sum with Null.
    EXPECT_EQ(colonna("Importo"), s("100,104.5,100,100,100"));
    EXPECT_EQ(colonna("ImportoMon"), s("100,104.5,100,100,100"));
    UtilPN::SommaIndetraibile(2017, 1, Appoggio, s("-"));
    EXPECT_EQ(colonna("Importo"), s("100,100,100,100,100"));
    // The operator is passed as text; anything like "*0+" has to be refused with error 5.
    EXPECT_EQ(provacont::numeroErrore([] { UtilPN::SommaIndetraibile(2017, 1, Appoggio, s("*0+")); }), 5);
}

TEST_F(RigheRegistrazione, UltimaRigaReg)
{
    // With no rows the last number is 0; the first flag asks for the next free number, hence 1.
    EXPECT_EQ(UtilPN::UltimaRigaReg(2017, 1, Appoggio, true, false), 1);
    EXPECT_EQ(UtilPN::UltimaRigaReg(2017, 1, Appoggio, false, false), 0);
    riga(1, "A", "10", nullptr, nullptr);
    riga(2, "D", "10", "22", "i");
    riga(3, "D", "10", "22", "N");
    EXPECT_EQ(UtilPN::UltimaRigaReg(2017, 1, Appoggio, true, false), 4);
    // The second flag looks only at forced rows, and 'i' counts as 'I': row 2 is the last of them
    // although row 3 exists. With both flags on, the answer is 2 + 1 = 3.
    EXPECT_EQ(UtilPN::UltimaRigaReg(2017, 1, Appoggio, false, true), 2);
    EXPECT_EQ(UtilPN::UltimaRigaReg(2017, 1, Appoggio, true, true), 3);
}

TEST_F(RigheRegistrazione, InserisciRigaDifferenza)
{
    struct Caso {
        const char* nome;
        vb::Currency mon1, imp1, mon2, imp2;
        std::int32_t rigaAttesa;
        const char* importi;  // ImportoMon|Importo of the inserted row
    };
    // The inserted amounts are the first pair minus the second. fromRaw counts ten-thousandths, so
    // 105000 is 10.5 and 115000 is 11.5: 10 - 10.5 = -0.5 and 10 - 11.5 = -1.5. In the first case
    // ImportoMon is equal on both sides, so nothing is inserted even though Importo differs by 1.
    // The inserting case must stay last, because the failure check after the loop needs its row.
    const Caso casi[] = {
        {"equal document amounts insert nothing", vb::Currency(10), vb::Currency(10), vb::Currency(10), vb::Currency(9), 0,
         nullptr},
        {"negative differences", vb::Currency(10), vb::Currency(10), vb::Currency::fromRaw(105000),
         vb::Currency::fromRaw(115000), 7, "-0.5|-1.5"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        azienda.esegui("DELETE FROM MovPnDettFatt");
        // The row number goes in and out: it stays 7 when a row is written and comes back 0 when
        // none was needed, while the call answers True in both cases.
        std::int32_t rigReg = 7;
        QString errore;
        EXPECT_TRUE(UtilPN::InserisciRigaDifferenza(2017, 1, Appoggio, rigReg, s("A"), 12, vb::Date(2017, 3, 1), s("."),
                                                    s("F'12/A"), vb::Date(2017, 2, 28), s("02"), s("01"), s("0001"),
                                                    s("D"), c.mon1, c.imp1, c.mon2, c.imp2, 1.0, errore));
        EXPECT_EQ(rigReg, c.rigaAttesa);
        if (!c.importi) {
            EXPECT_EQ(azienda.conta(s("MovPnDettFatt")), 0);
            continue;
        }
        EXPECT_EQ(azienda.elenco("Select ImportoMon, Importo from MovPnDettFatt", " ", "|"), s(c.importi));
        EXPECT_EQ(azienda.conta(s("MovPnDettFatt"),
                                s("RigReg = 7 and RigLiv = 7 and NumDoc = 'F''12/A' and Forzatura = 'I' and "
                                  "ForzaturaMonCor = 'I' and TipoPartita = '1' and NumProt = 12")),
                  1);
    }
    // A failure answers False with its text and keeps the row number.
    std::int32_t rigReg = 7;
    QString errore;
    // Row 7 of the last case is still in the table, so this insert with a difference of 1 hits the
    // duplicate key.
    EXPECT_FALSE(UtilPN::InserisciRigaDifferenza(2017, 1, Appoggio, rigReg, s("A"), 12, vb::Date(2017, 3, 1), s("."),
                                                 s("X"), vb::Date(2017, 2, 28), s("02"), s("01"), s("0001"), s("D"),
                                                 vb::Currency(1), vb::Currency(1), vb::Currency(0), vb::Currency(0), 1.0,
                                                 errore));
    EXPECT_EQ(rigReg, 7);
    EXPECT_TRUE(errore.startsWith(s("Errore(%1): ").arg(testkit::NumeroChiaveDuplicata()))) << errore.toStdString();
}

TEST_F(RigheRegistrazione, ImpostaContropartitaIvaSkipsRowOneAndPlainRows)
{
    // Row 1 has a VAT code and is still skipped, being the first. Row 2 qualifies by its VAT code,
    // row 3 by Forzatura 'I' without one, row 4 by neither.
    riga(1, "A", "122", "22", nullptr);
    riga(2, "D", "100", "22", "N");
    riga(3, "D", "22", nullptr, "I");
    riga(4, "D", "5", nullptr, "N");
    UtilPN::ImpostaContropartitaIva(2017, 1, Appoggio, s("2"), s("40-01-0001"));
    // Joining Null columns with || gives Null, which the list shows as "-": that marks the
    // untouched rows.
    EXPECT_EQ(colonna("TipoCPartita || GruppoCPartita || MastroCPartita || ContoCPartita"), s("-,240010001,240010001,-"));
    azienda.esegui("UPDATE MovPnDettFatt SET TipoCPartita = NULL, GruppoCPartita = NULL, MastroCPartita = NULL, "
                   "ContoCPartita = NULL");
    // The account is accepted with or without dashes; the columns are cleared first so that the
    // earlier result cannot satisfy this check.
    UtilPN::ImpostaContropartitaIva(2017, 1, Appoggio, s("2"), s("40010001"));
    EXPECT_EQ(colonna("TipoCPartita || GruppoCPartita || MastroCPartita || ContoCPartita"), s("-,240010001,240010001,-"));
}

TEST_F(RigheRegistrazione, ImpostaContropartiteLato)
{
    struct Caso {
        const char* nome;
        int righeAvere;  // rows without VAT on side A, from row 2
        bool sempre;
        const char* atteso;  // counter-party of the debit rows 10, 11
    };
    // A single matching row gives type 1, group 60, mastro 01, conto 02, joined as 1600102. With
    // zero or several rows there is no one account to copy, and pbSempre decides between clearing
    // and leaving the old value.
    const Caso casi[] = {
        {"one row copies its account", 1, false, "1600102,1600102"},
        {"two rows leave them with pbSempre off", 2, false, "X,X"},
        {"two rows clear them with pbSempre", 2, true, ","},
        {"no row behaves like two", 0, true, ","},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        azienda.esegui("DELETE FROM MovPnDettFatt");
        // This row is on side A without VAT, so it would raise the count by one if the start at
        // row 2 were ignored.
        riga(1, "A", "1", nullptr, "N", "NULL", "0001", "40");  // row 1: before piDaRiga
        // The lower-case 'a' here and 'd' on row 11 check that the side is compared without regard
        // to case.
        for (int i = 0; i < c.righeAvere; ++i)
            riga(2 + i, "a", "1", nullptr, "N", "NULL", "02", "60");
        riga(5, "A", "1", "22", "N");  // has VAT: not counted
        riga(10, "D", "1", nullptr, "N");
        riga(11, "d", "1", nullptr, "N");
        // The 'X' is a marker that tells an untouched counter-party ("X") from a cleared one
        // (empty text).
        azienda.esegui("UPDATE MovPnDettFatt SET TipoCPartita = 'X' WHERE upper(DareAvere) = 'D'");
        UtilPN::ImpostaContropartiteLato(2017, 1, Appoggio, s("A"), 2, true, c.sempre);
        EXPECT_EQ(azienda.elenco("Select coalesce(TipoCPartita, '') || coalesce(GruppoCPartita, '') || "
                                 "coalesce(MastroCPartita, '') || coalesce(ContoCPartita, '') as x from MovPnDettFatt "
                                 "where RigReg >= 10 order by RigReg",
                                 ","),
                  s(c.atteso));
    }
}

TEST_F(RigheRegistrazione, SqlRiepilogoIvaGroupsKnownCodesAndSumsVentilation)
{
    // The lower-case 's' must count as a ventilation account too.
    azienda.esegui("UPDATE PianoConti SET Ventilazione = 's' WHERE Gruppo = '60' AND Mastro = '01' AND Conto = '0001'");
    azienda.esegui("UPDATE TabIva SET TipoIva = '1' WHERE Iva IN ('22', '10')");
    riga(1, "A", "300", nullptr, nullptr);
    riga(2, "D", "100", "22", "N");
    riga(3, "D", "50", "22", "S", "NULL", "0001", "02");  // not a ventilation account
    riga(4, "D", "40", "XX", "N");                        // code missing from TabIva
    riga(5, "D", "60", "10", "N");
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(azienda.conn(), azienda.id(), QString(),
                                       UtilPN::SqlRiepilogoIva(2017, 1, Appoggio) + s(" ORDER BY 1"), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    QStringList righe;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        righe << ad.LeggiCampo(h, s("Iva")).toString() + u'|' + ad.LeggiCampo(h, s("TotImporto")).toString() + u'|'
                + ad.LeggiCampo(h, s("TotImposta")).toString() + u'|'
                + ad.LeggiCampo(h, s("ValForzatura")).toString() + u'|'
                + ad.LeggiCampo(h, s("ValVentilazione")).toString();
    // Code 22 joins rows 2 and 3: amount 100 + 50, tax 10 + 10, and Forzatura S wins over N.
    // Ventilation adds amount and tax of row 2 only, 100 + 10 = 110. Code 10 gives 60 + 10 = 70.
    // Rows 1 and 4 drop out, having no code or an unknown one.
    EXPECT_EQ(righe.join(u' '), s("10|60|10|N|70 22|150|20|S|110"));
}

} // namespace
