#include "posting/supporto/FatturaProva.h"

#include "posting_followups/SeguitiFatturePassive.h"
#include "posting_followups/StornoContabilizzazione.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/ErroriDb.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/ServerPostgres.h"

#include <QFile>
#include <QProcess>
#include <sqlite3.h>

using namespace provaposting;
using ContFatPas::EsitoStorno;

namespace {

// A connection whose named lock runs a test's action first, once: a moment inside a transaction
// after its questions and checks, before it has written anything (a file's write lock comes with
// its first write).
class ConnessioneConMomento : public db::ConnessioneDb {
public:
    std::function<void(const QString&)> primaDelBlocco;
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        if (primaDelBlocco)
            std::exchange(primaDelBlocco, {})(risorsa);
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

// Statements of another station on the company, in a process of its own (SQLite's shell with the
// program's extension on the file, psql on the server): never part of this process's transaction.
// Empty once done, else why not.
QString daAltraStazione(const QString& percorso, const QString& sql)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (testkit::SuPostgres()) {
        const QStringList psql =
            testkit::ServerDiProva()->comandoPsql(percorso.section(s("DATABASE="), 1).section(u';', 0, 0));
        p.start(psql.first(), psql.mid(1) << s("-v") << s("ON_ERROR_STOP=1") << s("-c") << sql);
    } else {
        p.start(s("sqlite3"), {s("-bail"), s("-cmd"), s(".load ") + s(PLIMOR_ESTENSIONE_SQLITE), s("-cmd"),
                               s(".timeout 30000"), percorso, sql});
    }
    if (!p.waitForFinished(120000))
        return p.errorString();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

class Storno : public ::testing::Test {
protected:
    Storno()
    {
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
        Fattura f;
        f.linee = {Linea{"100"}, Linea{"10"}};
        f.linee[1].omaggio = "S";
        f.riepilogo = {{"22", "24.20"}};
        scriviFattura(a, f);
        a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
        a.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, DataScadenzaPagamento, "
                 "ImportoPagamento) VALUES (2017, 1, 1, 1, '2017-02-28', 114.2)");
        prima = stato();
    }

    // What a reversal must give back: no registration, due date or lock, balances at zero.
    QString stato()
    {
        return a.righe(s("MovPnTes")) + a.righe(s("MovPnTesFatt")) + a.righe(s("MovPnDettFatt")) + a.righe(s("Scadenze"))
            + a.righe(s("LockGest"))
            + a.valore("Select count(*) as v from PdcProg where coalesce(ProgrDare, 0) <> 0 or coalesce(ProgrAvere, 0) "
                       "<> 0")
                  .toString()
            + a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toString()
            + a.valore("Select Contabilizzato as v from FatXmlTest").toString();
    }

    ConnessioneConMomento* connessione = new ConnessioneConMomento;
    AmbientePosting ambiente{std::unique_ptr<db::ConnessioneDb>(connessione)};
    provacont::AziendaDemo& a = ambiente.azienda;
    QString prima;
};

TEST_F(Storno, APostingIsUndoneExactly)
{
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    ASSERT_EQ(a.conta(s("MovPnTes")), 3);  // main, withholding, free goods
    ASSERT_EQ(a.conta(s("Scadenze")), 1);
    const auto r = ContFatPas::StornaContabilizzazione(2017, 1);
    EXPECT_EQ(r.esito, EsitoStorno::Stornata) << r.testo.toStdString();
    EXPECT_EQ(stato(), prima);
    // Posted again, it takes protocol 1 again.
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    EXPECT_EQ(a.valore("Select NumProt as v from MovPnTes where Causale = 'FA'").toLong(), 1);
}

// Another station takes the invoice from this program while the posting, then the reversal, is
// inside its transaction: after this program's take and every step before the transaction, at the
// register's lock, before the first write, in a process of her own (SQLite's shell, psql). Each
// finds her as it writes, writes nothing (no registration, mark, due date, balance or protocol) and
// names her, the reversal's message saying that the posting stays; her row stays. Once she has
// left, each goes through.
TEST_F(Storno, ThePostingAndTheReversalCheckTheHolderAsTheyWrite)
{
    AltraPostazione lucia(a);
    const auto presaAlRegistro = [&] {
        connessione->primaDelBlocco = [&](const QString& risorsa) {
            EXPECT_TRUE(risorsa.startsWith(s("LIBRIIVA|"))) << risorsa.toStdString();
            EXPECT_EQ(db::Transazione::Livello(), 1);
            EXPECT_EQ(a.elenco("SELECT Tipo, NumReg, Utente FROM LockGest", "|"), s("FX 1 PROVA"));  // this program's
            EXPECT_EQ(daAltraStazione(a.percorso, lucia.presa(2017, 1)), QString());
        };
    };
    const auto lasciata = [&] {
        EXPECT_FALSE(connessione->primaDelBlocco) << "the register's lock never taken";
        EXPECT_EQ(a.elenco("SELECT Tipo, NumReg, Utente FROM LockGest", "|"), s("FX 1 LUCIA"));
        a.esegui("DELETE FROM LockGest");
    };

    presaAlRegistro();
    const auto posta = ambiente.contabilizza();
    EXPECT_EQ(posta.errori, s("\r\n") + AltraPostazione::InUso(2017, 1));
    EXPECT_EQ(posta.esito, ContFatPas::EsitoContabilizzazione::Annullata);
    lasciata();
    EXPECT_EQ(stato(), prima);
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    const QString contabilizzata = stato();

    presaAlRegistro();
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(testkit::rispondi(&testi));
        EXPECT_TRUE(ContFatPas::DecontabilizzaFattura(2017, 1));
    }
    EXPECT_EQ(testi, QStringList{AltraPostazione::InUso(2017, 1)
                                 + s("\r\nLa contabilizzazione della fattura non è stata annullata.")});
    lasciata();
    EXPECT_EQ(stato(), contabilizzata);
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, EsitoStorno::Stornata);
    EXPECT_EQ(stato(), prima);
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

// An older version's posting, stopped before its transfers, left its registrations in the holding
// journal, due dates written.
TEST_F(Storno, HeldRegistrationsAndTheirDueDatesGoToo)
{
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    for (int numReg : {1, 2, 3})
        riportaInAppoggio(a, numReg);
    ASSERT_EQ(a.conta(s("MovPnTesFatt")), 3);
    ASSERT_EQ(a.conta(s("Scadenze")), 1);
    // While LUIGI holds a registration nothing happens.
    a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 1, 'LUIGI', '0')");
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, EsitoStorno::MovimentiInUso);
    a.esegui("DELETE FROM LockGest");
    const auto r = ContFatPas::StornaContabilizzazione(2017, 1);
    EXPECT_EQ(r.esito, EsitoStorno::Stornata) << r.testo.toStdString();
    EXPECT_TRUE(r.protocolliNonRestituiti.isEmpty());
    EXPECT_EQ(stato(), prima);
}

// Main registration in the journal, withholding still held: the held one has the lower number
// (holding and journal numbers are separate series), yet the main one is the purchase register's.
TEST_F(Storno, TheMixedStateStepsTheCounterOfTheMainRegistrationBack)
{
    a.esegui("INSERT INTO MovPnTes (Anno, NumReg, DataReg, Causale) VALUES (2017, 1, '2017-01-02', 'GR'), "
             "(2017, 2, '2017-01-02', 'GR'), (2017, 3, '2017-01-02', 'GR')");
    const QString primaDelPosting = stato();
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    ASSERT_EQ(a.elenco("Select NumReg, Causale from MovPnTes where NumReg > 3 order by NumReg", " ", ":"),
              s("4:FA 5:RA 6:OM"));
    riportaInAppoggio(a, 5, 2);
    const auto r = ContFatPas::StornaContabilizzazione(2017, 1);
    EXPECT_EQ(r.esito, EsitoStorno::Stornata) << r.testo.toStdString();
    EXPECT_EQ(stato(), primaDelPosting);
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    EXPECT_EQ(a.valore("Select NumProt as v from MovPnTes where Causale = 'FA'").toLong(), 1);
}

// Marked posted without registrations (the batch's mark-only run): its own due dates go when
// all are open; one paid, batched or held refuses the reversal and changes nothing. Another
// invoice's due dates (other number, supplier or date), taken as they are, neither go nor block.
TEST_F(Storno, WithoutRegistrationsTheInvoicesOwnOpenDueDatesGo)
{
    struct Caso {
        const char* nome;
        const char* secondaScadenza;  // SET clause for the invoice's second due date
        EsitoStorno esito;
        const char* restano;
        bool soloSqlite = false;  // the server's date column takes no empty text
    };
    // A date column read as empty (empty text, the no-date value) is free, and so deleted.
    const Caso casi[] = {
        {"all open", "ImportoScad = 61", EsitoStorno::Stornata, "3 4 5"},
        {"payment date empty text", "DataRegPag = ''", EsitoStorno::Stornata, "3 4 5", true},
        {"batch date empty text", "DataDist = ''", EsitoStorno::Stornata, "3 4 5", true},
        {"payment date the no-date value", "DataRegPag = '0100-01-01'", EsitoStorno::Stornata, "3 4 5"},
        {"batch date the no-date value", "DataDist = '0100-01-01'", EsitoStorno::Stornata, "3 4 5"},
        {"paid", "NumRegPag = 7", EsitoStorno::ScadenzeInDistinta, "1 2 3 4 5"},
        {"paid, date only", "DataRegPag = '2017-03-01'", EsitoStorno::ScadenzeInDistinta, "1 2 3 4 5"},
        {"in a payment batch", "NumDist = 4", EsitoStorno::ScadenzeInDistinta, "1 2 3 4 5"},
        {"held by a user", "Utente = 'ANNA'", EsitoStorno::ScadenzeInDistinta, "1 2 3 4 5"},
    };
    for (const Caso& c : casi) {
        if (c.soloSqlite && testkit::SuPostgres())
            continue;
        SCOPED_TRACE(c.nome);
        a.esegui("DELETE FROM Scadenze");
        a.esegui("UPDATE FatXmlTest SET Contabilizzato = 'S'");
        a.esegui("INSERT INTO Scadenze (Anno, NumProg, Tipo, GruppoScad, MastroScad, ContoScad, AnnoReg, Prefisso, "
                 "NumDoc, DataDoc, ImportoScad, NumRegPag, NumDist, Utente) VALUES "
                 "(2017, 1, '2', '40', '01', '0001', 2017, '.', '123', '2017-01-18', 61, NULL, NULL, NULL), "
                 "(2017, 2, '2', '40', '01', '0001', 2017, '.', '123', '2017-01-18', 61, NULL, NULL, NULL), "
                 "(2017, 3, '2', '40', '01', '0001', 2017, '.', '124', '2017-01-18', 10, 9, NULL, NULL), "
                 "(2017, 4, '2', '40', '01', '0002', 2017, '.', '123', '2017-01-18', 20, NULL, 2, NULL), "
                 "(2017, 5, '2', '40', '01', '0001', 2017, '.', '123', '2017-02-18', 30, NULL, NULL, 'ANNA')");
        a.esegui(s("UPDATE Scadenze SET %1 WHERE NumProg = 2").arg(s(c.secondaScadenza)));
        const QString primaDelloStorno = stato();
        const auto r = ContFatPas::StornaContabilizzazione(2017, 1);
        EXPECT_EQ(r.esito, c.esito) << r.testo.toStdString();
        EXPECT_EQ(a.elenco("Select NumProg from Scadenze order by NumProg", " "), s(c.restano));
        if (c.esito == EsitoStorno::Stornata)
            EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
        else
            EXPECT_EQ(stato(), primaDelloStorno);
    }
}

TEST_F(Storno, RefusalsChangeNothing)
{
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, EsitoStorno::NessunaFattura);
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    const QString contabilizzata = stato();
    struct Caso {
        const char* nome;
        const char* prepara;
        const char* annulla;
        EsitoStorno esito;
    };
    const Caso casi[] = {
        {"due date in a batch", "UPDATE Scadenze SET NumDist = 4", "UPDATE Scadenze SET NumDist = NULL",
         EsitoStorno::ScadenzeInDistinta},
        {"due date held by a user", "UPDATE Scadenze SET Utente = 'ANNA'", "UPDATE Scadenze SET Utente = NULL",
         EsitoStorno::ScadenzeInDistinta},
        {"printed in the VAT register", "UPDATE MovPnTes SET StatoIva = 'S' WHERE NumReg = 2",
         "UPDATE MovPnTes SET StatoIva = NULL", EsitoStorno::MovimentiStampati},
        {"journal registration in use", "INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES ('C', 2017, 3, 'X')",
         "DELETE FROM LockGest", EsitoStorno::MovimentiInUso},
        {"invoice open elsewhere", "INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES ('FX', 2017, 1, 'X')",
         "DELETE FROM LockGest", EsitoStorno::FatturaInUso},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        a.esegui(c.prepara);
        const QString dopo = stato();
        EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, c.esito);
        EXPECT_EQ(stato(), dopo);
        a.esegui(c.annulla);
    }
    EXPECT_EQ(stato(), contabilizzata);
}

// A protocol that later numbers have left behind cannot be given back: nothing is written until the
// caller accepts to leave it unused, and a failed deletion then still undoes everything.
TEST_F(Storno, AProtocolLeftBehindIsAcceptedFirstAndAFailedDeletionUndoesEverything)
{
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    a.esegui("UPDATE LibriIva SET NumDoc = 2 WHERE Anno = 2017 AND TipoReg = 'A' AND Pref = 'A'");
    const QString contabilizzata = stato();
    const ContFatPas::ProtocolloNonRestituito uno{2017, s("A"), s("A"), s("NumDoc"), 1};
    auto r = ContFatPas::StornaContabilizzazione(2017, 1);
    EXPECT_EQ(r.esito, EsitoStorno::ProtocolliDaConfermare);
    EXPECT_EQ(r.protocolliNonRestituiti, QVector<ContFatPas::ProtocolloNonRestituito>{uno});
    EXPECT_EQ(stato(), contabilizzata);

    for (const QString& sql :
         testkit::SqlTrigger(s("rifiuta"), s("DELETE"), s("MovPnTes"), s("OLD.NumReg = 3"), {}, s("no")))
        a.esegui(sql);
    r = ContFatPas::StornaContabilizzazione(2017, 1, {uno});
    EXPECT_EQ(r.esito, EsitoStorno::ErroreCancellazione);
    EXPECT_EQ(stato(), contabilizzata);
    a.esegui(testkit::SqlEliminaTrigger(s("rifiuta"), s("MovPnTes")));
    r = ContFatPas::StornaContabilizzazione(2017, 1, {uno});
    EXPECT_EQ(r.esito, EsitoStorno::Stornata);
    EXPECT_EQ(r.protocolliNonRestituiti, QVector<ContFatPas::ProtocolloNonRestituito>{uno});
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 2);
}

// The undo of an invoice whose protocol is no longer the last: the question names it while nothing
// is written or held; "No" leaves the invoice posted and the register as it was, "Sì" undoes it with
// nothing more to say.
TEST_F(Storno, TheUserIsAskedBeforeAProtocolIsLeftUnused)
{
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    a.esegui("UPDATE LibriIva SET NumDoc = 2 WHERE Anno = 2017 AND TipoReg = 'A' AND Pref = 'A'");
    const QString contabilizzata = stato();
    const QString domanda =
        s("Il protocollo 1 del registro IVA acquisti, prefisso A, anno 2017, non è più l'ultimo assegnato: annullando la "
          "contabilizzazione non potrà essere restituito al registro e resterà inutilizzato.\r\nConfermi "
          "l'annullamento della contabilizzazione?");
    for (const int pulsante : {1, 0}) {  // "&No", then "&Sì"
        SCOPED_TRACE(pulsante);
        QStringList testi;
        QString allaDomanda;
        int livello = -1;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& f) {
                allaDomanda = stato();
                livello = db::Transazione::Livello();
                testkit::rispondi(&testi, pulsante)(f);
            });
            EXPECT_TRUE(ContFatPas::DecontabilizzaFattura(2017, 1));
        }
        EXPECT_EQ(testi, QStringList{domanda});
        EXPECT_EQ(allaDomanda, contabilizzata);
        EXPECT_EQ(livello, 0);
        if (pulsante == 1) {
            EXPECT_EQ(stato(), contabilizzata);
        }
    }
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 2);
}

// Protocol 1 is the register's last when the undo begins; another station numbers the register on
// before the undo holds it: the undo writes nothing and asks.
TEST(StornoConcorrente, ARegisterMovedOnBeforeTheUndoHoldsItIsAskedAbout)
{
    auto* connessione = new ConnessioneConMomento;
    AmbientePosting ambiente{std::unique_ptr<db::ConnessioneDb>(connessione)};
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    const auto contatore = [&] {
        return a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong();
    };
    ASSERT_EQ(contatore(), 1);
    const auto registroA = [&](int numero) {
        return daAltraStazione(a.percorso, s("UPDATE LibriIva SET NumDoc = %1 WHERE Anno = 2017 AND NumDoc = %2")
                                               .arg(numero)
                                               .arg(numero == 2 ? 1 : 2));
    };
    const auto statoPosting = [&] { return a.righe(s("MovPnTes")) + a.righe(s("Scadenze")) + a.righe(s("FatXmlTest")); };
    const QString contabilizzata = statoPosting();
    for (const int pulsante : {1, 0}) {  // "&No", then "&Sì"
        SCOPED_TRACE(pulsante);
        connessione->primaDelBlocco = [&](const QString& risorsa) {
            EXPECT_TRUE(risorsa.startsWith(s("LIBRIIVA|"))) << risorsa.toStdString();
            EXPECT_EQ(registroA(2), QString());
        };
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& f) {
                EXPECT_EQ(db::Transazione::Livello(), 0);
                EXPECT_EQ(statoPosting(), contabilizzata);
                testkit::rispondi(&testi, pulsante)(f);
            });
            EXPECT_TRUE(ContFatPas::DecontabilizzaFattura(2017, 1));
        }
        ASSERT_EQ(testi.size(), 1);
        EXPECT_TRUE(testi[0].startsWith(s("Il protocollo 1 del registro IVA acquisti, prefisso A, anno 2017, non è più "
                                          "l'ultimo assegnato")))
            << testi[0].toStdString();
        EXPECT_EQ(contatore(), 2);
        if (pulsante == 1) {
            EXPECT_EQ(statoPosting(), contabilizzata);
            // The race again: protocol 1 the last once more when the next undo begins.
            EXPECT_EQ(registroA(1), QString());
        }
    }
    // The undo that followed "Sì" had protocol 1 accepted: the register moved on stays as it was.
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
}

// Another program writing to the company file (SQLite's shell in a transaction, a backup) holds its
// write lock as the reversal takes the invoice: the reversal says that the file is busy, not that a
// station holds the invoice, and changes nothing; once that program has finished, it goes through.
TEST(StornoFileOccupato, TheReversalSaysTheFileIsBusy)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "the write lock of a company file: SQLite's own";
    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    struct Ripristino {
        ~Ripristino() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
    } ripristino;
    AmbientePosting ambiente;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    ASSERT_EQ(ambiente.contabilizza().errori, QString());
    const QString contabilizzata = a.istantanea() + a.righe(s("FatXmlTest"));

    sqlite3* altro = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(a.percorso).constData(), &altro, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(altro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(testkit::rispondi(&testi));
        EXPECT_TRUE(ContFatPas::DecontabilizzaFattura(2017, 1));
    }
    sqlite3_exec(altro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altro);

    EXPECT_EQ(testi, QStringList{db::errore::DescrizioneFileOccupato()
                                 + s("\r\nLa contabilizzazione della fattura non è stata annullata.")});
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), contabilizzata);
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, EsitoStorno::Stornata);
}

TEST_F(Storno, DecontabilizzaFatturaShowsTheReason)
{
    testkit::RisposteModali risposte;
    QString testo;
    risposte.form([&](forms::Form& f) {
        testo = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        testkit::premiPulsante(s("ComEsegui"), 0)(f);
    });
    EXPECT_FALSE(ContFatPas::DecontabilizzaFattura(2017, 1));
    EXPECT_EQ(testo, s("Non ci sono fatture da elaborare"));
}

} // namespace
