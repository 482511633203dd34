#include "posting/supporto/FatturaProva.h"

#include "common/ComLock.h"
#include "import/ContestoCaricamento.h"
#include "posting_followups/ContabilizzazioneLotto.h"
#include "posting_followups/SeguitiFatturePassive.h"
#include "support/FormsKit.h"
#include "support/ServerPostgres.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// The program's follow-ups, with a moment once the posting's last step is written: the next
// statement of the posting is its COMMIT.
class SeguitiPrimaDellaConferma : public SeguitiFatturePassive {
public:
    std::function<void()> dopoLeScadenze;  // runs once
    bool CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi) override
    {
        const bool scritte = SeguitiFatturePassive::CreaScadenze(ctx, psAvvisi);
        if (dopoLeScadenze)
            std::exchange(dopoLeScadenze, {})();
        return scritte;
    }
};

class NessunAvanzamento : public ContFatPas::AvanzamentoLotto {
    void Totale(long) override {}
    void Fatti(long) override {}
};

// The waits must reach their window before a lock wait ends them, in the sessions after a lost one too.
struct AttesaBloccoLunga {
    AttesaBloccoLunga() { db::ConnessioneDb::ImpostaAttesaBlocco(120000); }
    ~AttesaBloccoLunga() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
    AttesaBloccoLunga(const AttesaBloccoLunga&) = delete;
    AttesaBloccoLunga& operator=(const AttesaBloccoLunga&) = delete;
};

// The other session gives up what it holds: what the server held back goes on.
void lasciaAndare(QProcess& altra)
{
    altra.write("ROLLBACK;\n");
    altra.closeWriteChannel();
}

// Waits until `vero`, read again while the pause after the lost session refuses the reads.
bool dopoLaPausa(const std::function<bool()>& vero)
{
    return testkit::attendiFinche([&] {
        try {
            return vero();
        } catch (const vb::ErroreVb&) {
            return false;
        }
    });
}

const QString Prefisso = s("La connessione con il server del database si è interrotta durante la conferma della "
                           "contabilizzazione: ");

// The check's wait, with the seconds it has left when read.
bool verificaInCorso(const QString& testo)
{
    return QRegularExpression(s("^Verifica in corso: il programma controlla se il server del database ha registrato "
                                "la contabilizzazione della fattura, la cui conferma è rimasta senza risposta\\.\n"
                                "Attende ancora al più \\d+ second[oi]\\.\n\n"
                                "Con \"Interrompi\" smette di attendere: la fattura sarà da controllare quando il "
                                "server sarà di nuovo raggiungibile\\.$"))
        .match(testo)
        .hasMatch();
}

// The server hangs on the COMMIT of a posting (its session stopped) and the user stops waiting. The
// posting waits for the server to decide, in a new session (a wait that says it checks), then tells what
// it did: the server goes on and commits the posting whole ("contabilizzata"); the server ends the
// session before it reads the COMMIT ("non contabilizzata"); the user stops that wait too (not
// known). The record card shows the posting's texts; the batch run stops with its one report. The
// invoice stays locked while the stopped session may still commit, and no longer once it has ended.
TEST(ConfermaInterrotta, TheReportSaysWhatTheServerDidWithTheCommit)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    enum class Server { Completa, Termina, NonAttesa };
    const struct {
        const char* nome;
        Server server;
        bool lotto;
        EsitoContabilizzazione esito;
        const char* testo;  // the posting's texts (errori + avvisi), or the batch's report's line on the invoice
    } casi[] = {
        {"committed, card", Server::Completa, false, EsitoContabilizzazione::Registrata,
         "la fattura risulta contabilizzata."},
        {"ended, card", Server::Termina, false, EsitoContabilizzazione::Annullata, "la fattura non risulta contabilizzata."},
        {"not waited for, card", Server::NonAttesa, false, EsitoContabilizzazione::Ignota,
         "non è noto se la fattura sia stata contabilizzata. Quando il server sarà di nuovo raggiungibile, controllare "
         "la fattura prima di contabilizzarla di nuovo."},
        {"committed, batch", Server::Completa, true, EsitoContabilizzazione::Registrata,
         "Resta contabilizzata la fattura contabilizzata prima dell'interruzione: anno 2017 Nr. rif. 1."},
        {"ended, batch", Server::Termina, true, EsitoContabilizzazione::Annullata,
         "Non contabilizzata la fattura in elaborazione: Nr. rif. 1 - P.Iva 01234567890 - File "
         "IT01234567890_00001.xml"},
        {"not waited for, batch", Server::NonAttesa, true, EsitoContabilizzazione::Ignota,
         "Non è noto se sia stata contabilizzata la fattura in elaborazione: Nr. rif. 1 - P.Iva 01234567890 - File "
         "IT01234567890_00001.xml"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto proprio = std::make_unique<SeguitiPrimaDellaConferma>();
        SeguitiPrimaDellaConferma& seguiti = *proprio;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::move(proprio));
        auto& a = ambiente.azienda;
        scriviConRata(a, 1);
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const qint64 sessione = a.valore("Select pg_backend_pid() as v").toLong();
        std::unique_ptr<testkit::ProcessiSospesi> fermo;
        seguiti.dopoLeScadenze = [&] {
            fermo = std::make_unique<testkit::ProcessiSospesi>(QList<qint64>{sessione});
            EXPECT_EQ(fermo->errore(), QString());
        };

        QStringList attese;  // what each wait told the user
        AmbientePosting::Esito e;
        QString rapporto;
        {
            testkit::RisposteModali risposte;
            // The COMMIT waits: an administrator ends the stopped session (it goes once it runs on),
            // then the user stops waiting.
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                if (c.server == Server::Termina)
                    ::kill(pid_t(sessione), SIGTERM);
                testkit::interrompiAttesa(w);
            });
            // The new session waits for the stopped one to end its transaction.
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                if (c.server == Server::NonAttesa)
                    testkit::interrompiAttesa(w);
                else
                    fermo->riprendi();
            });
            if (c.lotto) {
                ContFatPas::OpzioniLotto o;
                o.sql = ContFatPas::PrepSql({});
                NessunAvanzamento avanzamento;
                rapporto = ContFatPas::ContabilizzaLotto(o, avanzamento);
            } else {
                e = ambiente.contabilizza();
                rapporto = e.errori + e.avvisi;
            }
        }
        // The COMMIT's wait says that the outcome will be told; the check after it says what it
        // does, and for how long.
        ASSERT_EQ(attese.size(), 2);
        EXPECT_TRUE(attese[0].startsWith(s("Il server del database non risponde ancora alla conferma delle modifiche.")))
            << attese[0].toStdString();
        EXPECT_TRUE(verificaInCorso(attese[1])) << attese[1].toStdString();
        // The stopped session may still commit the posting: the invoice stays locked while it lives.
        if (c.server == Server::NonAttesa) {
            EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 1);
        }
        if (fermo)
            fermo->riprendi();
        if (c.lotto) {
            EXPECT_TRUE(rapporto.startsWith(s("Contabilizzazione interrotta: la connessione con il server del database "
                                              "si è interrotta.\r\n")
                                            + s(c.testo)))
                << rapporto.toStdString();
        } else {
            EXPECT_EQ(e.esito, c.esito);
            EXPECT_EQ(rapporto, s("\r\n") + Prefisso + s(c.testo));
        }
        // Once the stopped session has ended, the database holds what the report said.
        ASSERT_TRUE(testkit::attendiFinche([&] {
            return a.conta(s("pg_stat_activity"), s("pid = %1").arg(sessione)) == 0;
        }));
        // Then the invoice's lock row goes by itself, with nothing else of the program running.
        EXPECT_TRUE(testkit::attendiFinche([&] { return a.conta(s("LockGest"), s("Tipo = 'FX'")) == 0; }));
        if (c.esito == EsitoContabilizzazione::Registrata) {
            EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
            EXPECT_EQ(registroSenzaSalti(a), QString());
        } else if (c.esito == EsitoContabilizzazione::Annullata) {
            EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
        }
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }
}

// The posting's session hangs on its COMMIT: the check's wait runs out, and the posting ends there.
// The release of the invoice's lock meets a server that does not answer it (the stopped session
// holds the lock row, which the holder's check inside the posting wrote). No wait comes after the
// check that states no end: the lock is released within the check's wait, and a release it gives up
// is done once the server answers.
TEST(ConfermaInterrotta, DopoLaVerificaNessunaAttesaSenzaFine)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    AmbientePosting ambiente;
    auto proprio = std::make_unique<SeguitiPrimaDellaConferma>();
    SeguitiPrimaDellaConferma& seguiti = *proprio;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::move(proprio));
    auto& a = ambiente.azienda;
    scriviConRata(a, 1);
    const qint64 sessione = a.valore("Select pg_backend_pid() as v").toLong();
    std::unique_ptr<testkit::ProcessiSospesi> fermo;
    seguiti.dopoLeScadenze = [&] {
        fermo = std::make_unique<testkit::ProcessiSospesi>(QList<qint64>{sessione});
        EXPECT_EQ(fermo->errore(), QString());
    };

    QStringList attese;
    AmbientePosting::Esito e;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        // The check's wait is left to end at its time; a wait of another text after it is told, and
        // stopped.
        std::optional<testkit::Quando> dopo;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            dopo.emplace(
                [] {
                    QWidget* f = testkit::attesaServerVisibile();
                    return f && !verificaInCorso(testkit::testoAttesa(*f));
                },
                [&] {
                    QWidget* f = testkit::attesaServerVisibile();
                    attese << testkit::testoAttesa(*f);
                    testkit::interrompiAttesa(*f);
                });
        });
        e = ambiente.contabilizza();
    }
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Ignota);
    ASSERT_GE(attese.size(), 2);
    EXPECT_TRUE(verificaInCorso(attese[1])) << attese[1].toStdString();
    EXPECT_EQ(attese.size(), 2) << attese.join(u'|').toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);
    // Once the server answers, the invoice's lock row is gone.
    fermo->riprendi();
    ASSERT_TRUE(dopoLaPausa([&] {
        return ComLock::RilasciaSospesi().isEmpty() && a.conta(s("pg_stat_activity"), s("pid = %1").arg(sessione)) == 0;
    }));
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 0);
}

// The batch's "solo segna": the mark's COMMIT held by the server (another session deletes the value
// it writes, not committed yet, so the check at the commit waits) and the user stops waiting. The
// run's report says that it is not known whether the invoice is marked; the server marks it once the
// other session gives up.
TEST(ConfermaInterrotta, IlSoloSegnaInterrottoDiceCheNonENoto)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    const AttesaBloccoLunga attesaLunga;
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviConRata(a, 1);
    a.esegui("CREATE TABLE SegniAmmessi (Segno VARCHAR(1) PRIMARY KEY)");
    a.esegui("INSERT INTO SegniAmmessi (Segno) VALUES ('N'), ('S')");
    a.esegui("ALTER TABLE FatXmlTest ADD CONSTRAINT SegnoAmmesso FOREIGN KEY (Contabilizzato) REFERENCES SegniAmmessi "
             "(Segno) DEFERRABLE INITIALLY DEFERRED");
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(a.conn(), a.id(), a.percorso, altra, "DELETE FROM SegniAmmessi WHERE Segno = 'S';"), QString());
    QStringList attese;
    QString rapporto;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        ContFatPas::OpzioniLotto o;
        o.sql = ContFatPas::PrepSql({});
        o.soloSegna = true;
        NessunAvanzamento avanzamento;
        rapporto = ContFatPas::ContabilizzaLotto(o, avanzamento);
    }
    ASSERT_EQ(attese.size(), 1);
    EXPECT_TRUE(attese[0].startsWith(s("Il server del database non risponde ancora alla conferma delle modifiche.")))
        << attese[0].toStdString();
    EXPECT_TRUE(rapporto.startsWith(s("Contabilizzazione interrotta: la connessione con il server del database si è "
                                      "interrotta.\r\nNon è noto se sia stata contabilizzata la fattura in elaborazione: "
                                      "Nr. rif. 1 - P.Iva 01234567890 - File IT01234567890_00001.xml\r\n")))
        << rapporto.toStdString();
    lasciaAndare(altra);
    ASSERT_TRUE(altra.waitForFinished(60000));
    EXPECT_TRUE(dopoLaPausa([&] { return a.valore("Select Contabilizzato as v from FatXmlTest").toString() == s("S"); }));
}

// The supplier's account, created by the posting in a transaction of its own, whose COMMIT the
// server holds (another session deletes the kind of account it needs, not committed yet, so the
// check at the commit waits), and the user stops waiting: the box says that it is not known whether
// it was saved, and the invoice is left without a supplier. Posted again at once, while that COMMIT
// is still held, the creation waits under the VAT number's lock; the other session gives up, the
// server carries the first creation out, and the second finds its account: one account for the
// supplier, which the invoice is posted with.
TEST(ConfermaInterrotta, IlFornitoreCreatoDiNuovoDopoUnaConfermaInterrottaHaUnSoloConto)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    const AttesaBloccoLunga attesaLunga;
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    a.esegui("DELETE FROM PianoConti WHERE Tipo = '2'");
    Fattura senzaFornitore;
    senzaFornitore.fornitore = "";
    scriviConRata(a, 1, senzaFornitore);
    a.esegui("CREATE TABLE TipiConto (Tipo VARCHAR(1) PRIMARY KEY)");
    a.esegui("INSERT INTO TipiConto (Tipo) SELECT DISTINCT Tipo FROM PianoConti WHERE Tipo IS NOT NULL");
    a.esegui("INSERT INTO TipiConto (Tipo) VALUES ('2')");
    a.esegui("ALTER TABLE PianoConti ADD CONSTRAINT TipoAmmesso FOREIGN KEY (Tipo) REFERENCES TipiConto (Tipo) "
             "DEFERRABLE INITIALLY DEFERRED");
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(a.conn(), a.id(), a.percorso, altra, "DELETE FROM TipiConto WHERE Tipo = '2';"), QString());
    QStringList mostrati;  // the boxes of the supplier's search
    AmbienteImport& import = AmbienteImport::Programma();
    const auto mostraPrima =
        std::exchange(import.mostraErrore, [&](const vb::ErroreVb& e) { mostrati << e.descrizione(); });
    struct RimettiBox {
        AmbienteImport& import;
        std::function<void(const vb::ErroreVb&)> prima;
        ~RimettiBox() { import.mostraErrore = std::move(prima); }
    } rimetti{import, mostraPrima};

    QStringList attese;
    AmbientePosting::Esito primo;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        primo = ambiente.contabilizza(2017, 1, true);
    }
    ASSERT_EQ(attese.size(), 1);
    EXPECT_TRUE(attese[0].startsWith(s("Il server del database non risponde ancora alla conferma delle modifiche.")))
        << attese[0].toStdString();
    EXPECT_EQ(mostrati, QStringList{db::errore::ConsolidaSenzaRisposta::Descrizione()});
    EXPECT_EQ(primo.errori, s("\r\nManca il codice fornitore"));
    EXPECT_EQ(a.valore("Select coalesce(ContoFor, '') as v from FatXmlTest").toString(), QString());

    AmbientePosting::Esito secondo;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            lasciaAndare(altra);
        });
        secondo = ambiente.contabilizza(2017, 1, true);
    }
    ASSERT_TRUE(altra.state() == QProcess::NotRunning || altra.waitForFinished(60000));
    EXPECT_EQ(attese.size(), 2) << "the second creation waited for the first";
    EXPECT_EQ(mostrati.size(), 1) << mostrati.join(u'|').toStdString();
    EXPECT_EQ(a.elenco("Select Gruppo || '-' || Mastro || '-' || Conto from PianoConti where Tipo = '2'", " "),
              s("40-01-0001"));
    EXPECT_EQ(a.valore("Select GruppoFor || '-' || MastroFor || '-' || ContoFor as v from FatXmlTest").toString(),
              s("40-01-0001"));
    EXPECT_EQ(secondo.esito, EsitoContabilizzazione::Registrata) << (secondo.errori + secondo.avvisi).toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

// The supplier found, its account written into the invoice's header by the posting before its
// transaction: the server holds that write's COMMIT (another session deletes the account code it
// writes, not committed yet) and the user stops waiting. The posting reads the header again once the
// lost session has let go of its row, within a wait that says it checks: the other session gives
// up and the header keeps the supplier, and the posting goes on with it; or the user stops that wait
// too, and the posting stops saying that it is not known.
TEST(ConfermaInterrotta, IlFornitoreScrittoNellaTestataConConfermaInterrottaSiRilegge)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    const AttesaBloccoLunga attesaLunga;
    const struct {
        const char* nome;
        bool attesa;  // the check waited for until the server tells
        EsitoContabilizzazione esito;
        const char* errori;
    } casi[] = {
        {"read again", true, EsitoContabilizzazione::Registrata, ""},
        {"check stopped", false, EsitoContabilizzazione::Rifiutata,
         "\r\nLa connessione con il server del database si è interrotta durante la conferma del fornitore: non è noto "
         "se il fornitore sia stato assegnato alla fattura. Quando il server sarà di nuovo raggiungibile, controllare la "
         "fattura prima di contabilizzarla di nuovo."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        Fattura senzaFornitore;
        senzaFornitore.fornitore = "";
        scriviConRata(a, 1, senzaFornitore);
        a.esegui("CREATE TABLE ContiAmmessi (Conto VARCHAR(10) PRIMARY KEY)");
        a.esegui("INSERT INTO ContiAmmessi (Conto) VALUES ('0001')");
        a.esegui("ALTER TABLE FatXmlTest ADD CONSTRAINT ContoAmmesso FOREIGN KEY (ContoFor) REFERENCES ContiAmmessi "
                 "(Conto) DEFERRABLE INITIALLY DEFERRED");
        QProcess altra;
        ASSERT_EQ(testkit::TrattieniConferma(a.conn(), a.id(), a.percorso, altra, "DELETE FROM ContiAmmessi;"), QString());
        QStringList mostrati;
        AmbienteImport& import = AmbienteImport::Programma();
        struct RimettiBox {
            AmbienteImport& import;
            std::function<void(const vb::ErroreVb&)> prima;
            ~RimettiBox() { import.mostraErrore = std::move(prima); }
        } rimetti{import, std::exchange(import.mostraErrore, [&](const vb::ErroreVb& e) { mostrati << e.descrizione(); })};

        QStringList attese;
        AmbientePosting::Esito e;
        {
            testkit::RisposteModali risposte;
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                testkit::interrompiAttesa(w);
            });
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                if (c.attesa) {
                    lasciaAndare(altra);
                } else {
                    testkit::interrompiAttesa(w);
                }
            });
            e = ambiente.contabilizza(2017, 1, true);
        }
        ASSERT_EQ(attese.size(), 2) << attese.join(u'|').toStdString();
        EXPECT_TRUE(attese[0].startsWith(s("Il server del database non risponde ancora alla conferma delle modifiche.")))
            << attese[0].toStdString();
        EXPECT_TRUE(attese[1].startsWith(s("Verifica in corso: il programma controlla se il server del database ha "
                                           "registrato il fornitore della fattura, la cui conferma è rimasta senza "
                                           "risposta.\n")))
            << attese[1].toStdString();
        EXPECT_EQ(mostrati, QStringList{db::errore::ConsolidaSenzaRisposta::Descrizione()});
        EXPECT_EQ(e.esito, c.esito) << (e.errori + e.avvisi).toStdString();
        EXPECT_EQ(e.errori, s(c.errori));
        if (c.attesa) {
            EXPECT_EQ(a.valore("Select GruppoFor || '-' || MastroFor || '-' || ContoFor as v from FatXmlTest").toString(),
                      s("40-01-0001"));
        }
        if (altra.state() != QProcess::NotRunning) {
            lasciaAndare(altra);
            ASSERT_TRUE(altra.waitForFinished(60000));
        }
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }
}

} // namespace
