#include "posting/supporto/FatturaProva.h"

#include "common/ComLock.h"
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
// The release of the invoice's lock meets a server that does not answer it (another session holds
// the lock row). No wait comes after the check that states no end: the lock is released within the
// check's wait, and a release it gives up is done once the server answers.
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
    QProcess altra;
    std::unique_ptr<testkit::ProcessiSospesi> fermo;
    seguiti.dopoLeScadenze = [&] {
        EXPECT_EQ(testkit::ServerDiProva()->transazioneAperta(altra, a.percorso.section(s("DATABASE="), 1).section(u';', 0, 0),
                                                             "SELECT 'preso' AS fatto FROM LockGest WHERE Tipo = 'FX' FOR UPDATE;"),
                  QString());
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
    altra.write("ROLLBACK;\n");
    altra.closeWriteChannel();
    ASSERT_TRUE(altra.waitForFinished(60000));
    fermo->riprendi();
    ASSERT_TRUE(testkit::attendiFinche([&] {
        try {
            return ComLock::RilasciaSospesi().isEmpty()
                && a.conta(s("pg_stat_activity"), s("pid = %1").arg(sessione)) == 0;
        } catch (const vb::ErroreVb&) {
            return false;  // the pause after the lost session is not over yet
        }
    }));
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 0);
}

} // namespace
