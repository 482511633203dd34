/*
 * Exercises CancellaRegistrazione, which deletes one registration from the table set picked by a
 * destination letter. The tests write registrations into a demo company, delete them through
 * cancella, and then check the rows left, the account balance, the error returned and the
 * transaction level.
 */
#include "Registrazioni.h"
#include "accounting/UtilCont.h"
#include "common/Transazioni.h"

using namespace provacont;

namespace {

struct Esito {
    bool ok = false;
    long numero = 0;
    QString testo;
};

// The year is fixed at 2017. With testata false the header row stays; chiamante true tells the
// deletion that the transaction belongs to the caller.
Esito cancella(int numReg, const char* destinazione, bool testata = true, bool chiamante = false)
{
    Esito e;
    e.ok = UtilCont::CancellaRegistrazione(2017, numReg, e.numero, e.testo, chiamante, testata, s(destinazione));
    return e;
}

class Cancellazione : public ::testing::Test {
protected:
    AziendaDemo azienda;
};

TEST_F(Cancellazione, DestinationsAndHeaderFlag)
{
    // Holding and third sets: rows go, balances are never touched.
    azienda.esegui("INSERT INTO PdcProg (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrAvere) "
                   "VALUES (2017, '2', '40', '01', '0001', 500)");
    // acquisto writes rows without touching PdcProg: the balance is still 500 after the first
    // deletions, and the journal one brings it to 500 - 122 = 378.
    acquisto(azienda, s("Fatt"), 2017, 1);
    acquisto(azienda, s("Fitt"), 2017, 2);
    acquisto(azienda, QString(), 2017, 3);

    Esito e = cancella(1, "a", false);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt")), 1);  // header kept
    EXPECT_EQ(azienda.conta(s("MovPnDettFatt")) + azienda.conta(s("MovPnIvaFatt")), 0);
    EXPECT_TRUE(cancella(2, "F").ok);
    EXPECT_EQ(azienda.conta(s("MovPnTesFitt")) + azienda.conta(s("MovPnDettFitt")), 0);
    EXPECT_TRUE(cancella(99, "A").ok);  // absent: nothing to delete
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg").toCurrency(), vb::Currency(500));

    // An unknown letter is refused with error 5 before anything is deleted, so registration 3 is
    // still there for the next step.
    e = cancella(3, "X");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.numero, 5);
    EXPECT_EQ(e.testo, s("Destinazione non valida: X"));
    EXPECT_EQ(azienda.conta(s("MovPnTes")), 1);

    // "n" is the journal: the supplier's 122.00 leaves the balance.
    EXPECT_TRUE(cancella(3, "n").ok);
    EXPECT_EQ(azienda.conta(s("MovPnTes")) + azienda.conta(s("MovPnDett")), 0);
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg").toCurrency(), vb::Currency(378));
}

TEST_F(Cancellazione, AJournalRegistrationWithoutBalanceRowsIsStillDeleted)
{
    acquisto(azienda, QString(), 2017, 4);
    scriviRegistrazione(azienda, QString(), 2017, 5, "2017-03-01", "NON-ESISTE", {});
    for (int reg : {4, 5}) {
        const Esito e = cancella(reg, "N");
        EXPECT_TRUE(e.ok) << e.testo.toStdString();
    }
    EXPECT_EQ(azienda.conta(s("MovPnTes")) + azienda.conta(s("MovPnDett")) + azienda.conta(s("MovPnIva")), 0);
    // Taking amounts off an account without a balance row does not create one.
    EXPECT_EQ(azienda.conta(s("PdcProg")), 0);
}

TEST_F(Cancellazione, AFailureUndoesItsOwnTransactionOnlyOrLeavesTheCallersToTheCaller)
{
    azienda.esegui("INSERT INTO PdcProg (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrAvere) "
                   "VALUES (2017, '2', '40', '01', '0001', 500)");
    acquisto(azienda, QString(), 2017, 6);
    // The trigger refuses the delete of the journal header. By then the balance has already moved,
    // as the 378 further down shows, so there is real work to undo.
    for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s("DELETE"), s("MovPnTes"), {}, {}, s("bloccata")))
        azienda.esegui(sql);
    const QString prima = azienda.istantanea();

    Esito e = cancella(6, "N");
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.testo.contains(s("bloccata"))) << e.testo.toStdString();
    // With its own transaction, the failed deletion has put the balance and the rows back itself.
    EXPECT_EQ(azienda.istantanea(), prima);
    EXPECT_EQ(db::Transazione::Livello(), 0);

    Transazioni::IniziaTransazione();
    // In the caller's transaction the failure leaves its partial work in place, here the balance
    // at 378; the caller must roll back to get the 500 again.
    e = cancella(6, "N", true, true);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(db::Transazione::Livello(), 1);  // the caller's, still open
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg").toCurrency(), vb::Currency(378));
    Transazioni::AnnullaTransazione();
    EXPECT_EQ(azienda.istantanea(), prima);
}

} // namespace
