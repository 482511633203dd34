#include "posting/supporto/FatturaProva.h"

#include "posting_followups/ContabilizzazioneLotto.h"
#include "posting_followups/SeguitiFatturePassive.h"
#include "posting_followups/StornoContabilizzazione.h"
#include "common/BloccoFattura.h"
#include "platform/db/public/ErroriDb.h"
#include "support/ScrittureSorvegliate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;
using ContFatPas::FiltriLotto;

namespace {

class Registra : public ContFatPas::AvanzamentoLotto {
public:
    long totale = -1;
    QList<long> fatti;
    void Totale(long n) override { totale = n; }
    void Fatti(long n) override { fatti << n; }
};

class Lotto : public ::testing::Test {
protected:
    Lotto()
    {
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        const struct {
            int numero;
            const char* tipo;
            const char* data;
            const char* ricezione;
        } fatture[] = {
            {1, "TD01", "2017-01-10", "2017-03-31 18:00:00"},
            {2, "TD17", "2017-01-12", nullptr},
            {3, "TD01", "2017-02-01", "2017-04-01 00:00:00"},
            {4, "TD04", "2017-01-05", nullptr},
        };
        for (const auto& x : fatture) {
            Fattura f;
            f.numero = x.numero;
            f.tipoDocumento = x.tipo;
            f.data = x.data;
            f.dataRicSdi = x.ricezione;
            f.causale = QString::fromLatin1(x.tipo) == s("TD04") ? "NA" : "FA";
            scriviFattura(a, f);
        }
        a.esegui("UPDATE FatXmlTest SET Contabilizzato = NULL WHERE XmlNumRif = 3");
    }

    QString selezione(const FiltriLotto& f)
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(a.conn(), a.id(), QString(), ContFatPas::PrepSql(f), false,
                                           db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        QStringList numeri;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            numeri << ad.LeggiCampo(h, s("XmlNumRif")).toString();
        return numeri.join(u' ');
    }

    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
};

TEST_F(Lotto, TheSelectionFollowsTheFilters)
{
    FiltriLotto f;
    EXPECT_EQ(selezione(f), s("4 2 1 3"));  // by reception date, else document date
    f.ricezioneDa = s("01/03/2017");
    f.ricezioneA = s("31/03/2017");
    EXPECT_EQ(selezione(f), s("1"));
    f = {};
    f.numeroDa = s("0");
    f.numeroA = s("3");
    f.tipoDocumento = s("TD01");
    EXPECT_EQ(selezione(f), s("1 3"));
    f = {};
    f.dataDa = s("06/01/2017");
    f.dataA = s("12/01/2017");
    f.partitaIva = s("01234567890");
    EXPECT_EQ(selezione(f), s("2 1"));
    a.esegui("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE XmlNumRif = 1");
    f = {};
    f.annoDa = s("2017");
    f.annoA = s("2017");
    f.numeroDocumento = s("123/A");
    EXPECT_EQ(selezione(f), s("4 2 3"));
}

TEST_F(Lotto, SupplierLabel)
{
    EXPECT_EQ(ContFatPas::DecodPartiva(QString(), QString()), QString());
    EXPECT_EQ(ContFatPas::DecodPartiva(s("01234567890"), QString()), s("ALPHA SRL"));
    EXPECT_EQ(ContFatPas::DecodPartiva(s("99999999999"), QString()), s("Non esistente in archivio fornitori"));
    a.esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, Descrizione) VALUES ('40', '01', '0009', '2', "
             "'01234567890', 'ALPHA BIS')");
    EXPECT_EQ(ContFatPas::DecodPartiva(s("01234567890"), QString()), s("DUPLICATO - ALPHA BIS"));
}

TEST_F(Lotto, ARunPostsOrMarksAndListsWhatItSkipped)
{
    Registra avanzamento;
    ContFatPas::OpzioniLotto o;
    FiltriLotto f;
    f.numeroA = s("3");
    o.sql = ContFatPas::PrepSql(f);
    o.soloSegna = true;
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento),
              s("Nr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\nNon contabilizzata perchè autofattura"));
    EXPECT_EQ(avanzamento.totale, 3);
    EXPECT_EQ(avanzamento.fatti, (QList<long>{1, 2, 3}));
    EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 2);
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);

    // The credit note is posted for real; nothing to report.
    f = {};
    f.tipoDocumento = s("TD04");
    o.sql = ContFatPas::PrepSql(f);
    o.soloSegna = false;
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento), s("Elaborazione terminata"));
    EXPECT_EQ(a.conta(s("MovPnTes")), 1);
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento),
              s("Non ci sono fatture passive con i dati richiesti da contabilizzare"));
}

TEST_F(Lotto, FailedPostingsAreListedWithTheirReference)
{
    Registra avanzamento;
    ContFatPas::OpzioniLotto o;
    o.sql = ContFatPas::PrepSql(FiltriLotto{});
    int chiamate = 0;
    const QString messaggio = ContFatPas::ContabilizzaLotto(
        o, avanzamento,
        [&](std::int16_t, std::int32_t numero, QString& e, QString& w, const QString&, const QString&, const QString&,
            QString& r, bool crea) {
            ++chiamate;
            EXPECT_TRUE(crea);
            if (numero != 1)  // 1 fails with no text at all: still listed, by the run's own reference
                r = s("Rif %1").arg(numero);
            if (numero == 3)
                e = s("\r\nerrore");
            if (numero == 4)
                w = s("\r\navviso");
            // 4 posted, with a remark: listed too
            return numero == 4 ? EsitoContabilizzazione::Registrata : EsitoContabilizzazione::Annullata;
        });
    EXPECT_EQ(chiamate, 3);  // the self-invoice is never handed over
    EXPECT_EQ(messaggio, s("Rif 4\r\navviso\r\nNr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\n"
                           "Non contabilizzata perchè autofattura\r\nNr. rif. 1 - P.Iva 01234567890 - File "
                           "IT01234567890_00001.xml\r\nFattura non contabilizzata\r\nRif 3\r\nerrore"));
}

// "Solo segna" is a write of each invoice: an invoice another station holds (its editor open there,
// the session alive) is not marked and its line names the holder, found before the mark or only
// inside the mark's transaction (the lock row this program inserts taken over at once); the others
// are marked; a row whose session has ended holds nothing. The holder's row stays, and nothing of
// this program's is left in LockGest.
TEST_F(Lotto, SoloSegnaLasciaLaFatturaCheUnAltraPostazioneTiene)
{
    enum class Presa { Viva, AllaPresa, SessioneFinita };
    const struct {
        const char* nome;
        Presa presa;
    } casi[] = {{"viva", Presa::Viva}, {"alla presa", Presa::AllaPresa}, {"sessione finita", Presa::SessioneFinita}};
    const QString rifiutata = s("Nr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\nNon contabilizzata "
                                "perchè autofattura\r\nNr. rif. 3 - P.Iva 01234567890 - File IT01234567890_00003.xml"
                                "\r\n")
        + AltraPostazione::InUso(2017, 3);
    AltraPostazione lucia(a);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        a.esegui("UPDATE FatXmlTest SET Contabilizzato = NULL");
        a.esegui("DELETE FROM LockGest");
        if (c.presa == Presa::AllaPresa)
            lucia.prendeAllaPresa(2017, 3);
        else
            lucia.tiene(2017, 3, c.presa == Presa::Viva);

        Registra avanzamento;
        ContFatPas::OpzioniLotto o;
        FiltriLotto f;
        f.numeroA = s("3");
        o.sql = ContFatPas::PrepSql(f);
        o.soloSegna = true;
        const QString messaggio = ContFatPas::ContabilizzaLotto(o, avanzamento);
        lucia.lasciaLaPresa();
        const bool tenuta = c.presa != Presa::SessioneFinita;
        EXPECT_EQ(messaggio, tenuta ? rifiutata : rifiutata.section(s("\r\n"), 0, 1));
        EXPECT_EQ(a.elenco("SELECT XmlNumRif, COALESCE(Contabilizzato, '-') FROM FatXmlTest ORDER BY XmlNumRif", "|"),
                  tenuta ? s("1 S|2 -|3 -|4 -") : s("1 S|2 -|3 S|4 -"));
        EXPECT_EQ(a.elenco("SELECT Tipo, NumReg, Utente FROM LockGest", "|"), tenuta ? s("FX 3 LUCIA") : QString());
        EXPECT_EQ(a.conta(s("MovPnTes")), 0);
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }
}

// Another station posts invoices 4, 1 and 6 in full after "solo segna" has read its candidates: the
// run finds them posted inside its mark's write, leaves them as they are (their registrations the
// only ones) with the posting's words, and counts as its own only what it marked, also in the report
// of a run a lost connection stops (raised here by the progress at the run's n-th invoice, as the
// run's own reads would).
class SoloSegna : public Lotto {
protected:
    SoloSegna()
    {
        for (int numero : {5, 6, 7}) {
            Fattura f;
            f.numero = numero;
            f.dataRicSdi = "2017-05-01 00:00:00";
            scriviFattura(a, f);
        }
    }

    QString segnaMentreUnAltraContabilizza(long persaAl)
    {
        class AltraContabilizza : public Registra {
        public:
            long persaAl = 0;
            void Totale(long n) override
            {
                Registra::Totale(n);
                for (int numero : {4, 1, 6}) {
                    QString e, w, r;
                    EsitoContabilizzazione esito{};
                    ContFatPas::ContabilizzaFattura(2017, numero, e, w, {}, {}, {}, r, false, &esito);
                    EXPECT_EQ(esito, EsitoContabilizzazione::Registrata) << numero << e.toStdString();
                }
            }
            void Fatti(long n) override
            {
                Registra::Fatti(n);
                if (n == persaAl)
                    throw vb::ErroreVb(3151, db::errore::DescrizioneConnessionePersa(), s("AccessoDati"));
            }
        } avanzamento;
        avanzamento.persaAl = persaAl;
        ContFatPas::OpzioniLotto o;
        o.sql = ContFatPas::PrepSql(FiltriLotto{});
        o.soloSegna = true;
        const QString messaggio = ContFatPas::ContabilizzaLotto(o, avanzamento);
        EXPECT_EQ(a.elenco("SELECT DISTINCT XmlNumRif FROM MovPnTes ORDER BY XmlNumRif", " "), s("1 4 6"));
        EXPECT_EQ(a.conta(s("LockGest")), 0);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        return messaggio;
    }

    QString segnate() { return a.elenco("SELECT XmlNumRif FROM FatXmlTest WHERE Contabilizzato = 'S' ORDER BY 1", " "); }

    // The report's lines, in the selection's order: 4, 2 (self-invoice), 1, 3, 5, 6, 7.
    static QString righe()
    {
        const auto riga = [](int numero, const char* motivo) {
            return s("Nr. rif. %1 - P.Iva 01234567890 - File IT01234567890_%2.xml\r\n")
                       .arg(numero)
                       .arg(numero, 5, 10, QLatin1Char('0'))
                + s(motivo);
        };
        return QStringList{riga(4, "Fattura già contabilizzata"), riga(2, "Non contabilizzata perchè autofattura"),
                           riga(1, "Fattura già contabilizzata"), riga(6, "Fattura già contabilizzata")}
            .join(s("\r\n"));
    }
};

TEST_F(SoloSegna, ContaSoloLeFattureCheHaSegnato)
{
    EXPECT_EQ(segnaMentreUnAltraContabilizza(0), righe());
    EXPECT_EQ(segnate(), s("1 3 4 5 6 7"));
}

TEST_F(SoloSegna, DopoUnInterruzioneNominaSoloLeFattureCheHaSegnato)
{
    EXPECT_EQ(segnaMentreUnAltraContabilizza(7),
              s("Contabilizzazione interrotta: la connessione con il server del database si è interrotta.\r\nRestano "
                "contabilizzate le 2 fatture contabilizzate prima dell'interruzione: anno 2017 Nr. rif. 3, 5.\r\nNon "
                "chiudere il programma: quando il server sarà di nuovo raggiungibile, ripetere la contabilizzazione. Le "
                "fatture già contabilizzate non saranno proposte di nuovo.\r\n")
                  + righe());
    EXPECT_EQ(segnate(), s("1 3 4 5 6"));
}

const char* const VarDatabase = "PLIMOR_PROVA_LOTTO_DB";
const char* const VarAzione = "PLIMOR_PROVA_LOTTO_AZIONE";

// Run as the other station: takes invoice 3 through its lock, as its forms and runs do, then does
// what it is told with it (posts it, marks it as the batch's "solo segna" does, deletes it, or
// nothing), prints its session's mark and ends at once: its lock row is left to a session that has
// ended, which holds nothing.
TEST(AltraStazioneLotto, PrendeLaFatturaLaTrattaEFinisce)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    AmbientePosting ambiente({}, percorso);
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    ambiente.azienda.menu.ImpostaCodiceUtente(s("LUCIA"));
    ASSERT_EQ(BloccoFattura::Prendi(2017, 3).esito, BloccoFattura::Esito::Preso);
    const QString azione = qEnvironmentVariable(VarAzione);
    if (azione == QLatin1String("contabilizza")) {
        const auto e = ambiente.contabilizza(2017, 3);
        ASSERT_EQ(e.esito, EsitoContabilizzazione::Registrata) << e.errori.toStdString();
    } else if (azione == QLatin1String("segna")) {
        Registra avanzamento;
        ContFatPas::OpzioniLotto o;
        FiltriLotto f;
        f.numeroDa = f.numeroA = s("3");
        o.sql = ContFatPas::PrepSql(f);
        o.soloSegna = true;
        ASSERT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento), s("Elaborazione terminata"));
    } else if (azione == QLatin1String("cancella")) {
        // Another program of the suite deletes it, rows and header, under its lock.
        for (const char* tabella : {"FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen", "FatXmlTest"})
            ambiente.azienda.esegui(s("DELETE FROM %1 WHERE XmlAnno = 2017 AND XmlNumRif = 3").arg(s(tabella)));
    }
    std::printf("FATTO %s\n", qPrintable(ambiente.azienda.conn().ContrassegnoSessione(ambiente.azienda.id())));
    std::fflush(stdout);
    std::_Exit(HasFailure() ? 1 : 0);  // as a program that ends without letting its lock go
}

// This program's connection, on which the other station takes an invoice between this program's
// look at the invoice's lock row and its insert of its own: the race of two stations at one instant.
class AllaPresa : public db::ConnessioneDb {
public:
    std::function<void()> altraStazione;  // armed by the test, run once
    QString ContrassegnoSessione(const QString& idDb) override
    {
        if (altraStazione)
            std::exchange(altraStazione, {})();
        return db::ConnessioneDb::ContrassegnoSessione(idDb);
    }
};

// Another station takes invoice 3 at the instant this program's run takes it, does something with
// it and ends (its lock row left to its ended session): this program's take loses to a row that is
// gone once read. The run's line says what the invoice is now, read then, and asks nothing done
// already; nothing of this program's is left in LockGest. Both the batch's roads: "solo segna", and
// the posting.
TEST_F(Lotto, LaRigaDiUnaFatturaPresaEAppenaLasciataDiceComEOra)
{
    const struct {
        const char* azione;
        bool soloSegna;
        const char* ora;
        const char* segno;  // its Contabilizzato afterwards
    } casi[] = {
        {"contabilizza", true, "e ora è contabilizzata.", "S"},
        {"segna", true, "e ora è segnata come contabilizzata, senza registrazione in prima nota.", "S"},
        {"cancella", true, "e ora non esiste più: è stata cancellata.", ""},
        {"niente", true, "e ora è di nuovo libera.", "-"},
        {"contabilizza", false, "e ora è contabilizzata.", "S"},
    };
    auto gancio = std::make_unique<AllaPresa>();
    AllaPresa& allaPresa = *gancio;
    ConnessioneDitta::SostituisciConnessione(std::move(gancio));
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.azione) + (c.soloSegna ? " (solo segna)" : " (contabilizzazione)"));
        QString altra;
        // The run has only invoice 3: the first mark of a session after the run's start is its take's.
        class AllaTerza : public Registra {
        public:
            std::function<void()> arma;
            void Fatti(long n) override
            {
                Registra::Fatti(n);
                arma();
            }
        } avanzamento;
        avanzamento.arma = [&] {
            allaPresa.altraStazione = [&] {
                QProcess figlio;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QString::fromLatin1(VarDatabase), a.percorso);
                env.insert(QString::fromLatin1(VarAzione), QString::fromLatin1(c.azione));
                figlio.setProcessEnvironment(env);
                figlio.start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=AltraStazioneLotto.*")});
                ASSERT_TRUE(figlio.waitForFinished(300000));
                const QString uscita = QString::fromUtf8(figlio.readAllStandardOutput());
                ASSERT_EQ(figlio.exitCode(), 0) << uscita.toStdString();
                altra = uscita.section(s("FATTO "), 1).section(u'\n', 0, 0);
                ASSERT_FALSE(altra.isEmpty()) << uscita.toStdString();
                // Its server session ends a moment after the program (on a file, with it).
                QDeadlineTimer fine(60000);
                while (!allaPresa.db::ConnessioneDb::SessioneFinita(a.id(), altra) && !fine.hasExpired())
                    QThread::msleep(5);
            };
        };
        a.esegui("UPDATE FatXmlTest SET Contabilizzato = NULL WHERE XmlNumRif = 3");
        ContFatPas::OpzioniLotto o;
        FiltriLotto f;
        f.numeroDa = f.numeroA = s("3");
        o.sql = ContFatPas::PrepSql(f);
        o.soloSegna = c.soloSegna;
        const QString messaggio = ContFatPas::ContabilizzaLotto(o, avanzamento);
        EXPECT_FALSE(allaPresa.altraStazione) << "the other station never came";
        EXPECT_EQ(messaggio, s("Nr. rif. 3 - P.Iva 01234567890 - File IT01234567890_00003.xml\r\nLa fattura 3/2017 era "
                               "in uso un momento fa ")
                                 + s(c.ora));
        EXPECT_EQ(a.elenco("SELECT COALESCE(Contabilizzato, '-') FROM FatXmlTest WHERE XmlNumRif = 3", "|"),
                  s(c.segno));
        EXPECT_EQ(a.conta(s("LockGest"), s("Utente <> 'LUCIA'")), 0);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        if (std::string(c.azione) == "cancella")  // back for the next case, as loaded
            scriviFattura(a, [] {
                Fattura f;
                f.numero = 3;
                f.tipoDocumento = "TD01";
                f.data = "2017-02-01";
                f.dataRicSdi = "2017-04-01 00:00:00";
                f.causale = "FA";
                return f;
            }());
        // What the other station posted goes, for the next case (its registration with it).
        if (std::string(c.azione) == "contabilizza") {
            const auto storno = ContFatPas::StornaContabilizzazione(2017, 3);
            EXPECT_EQ(storno.esito, ContFatPas::EsitoStorno::Stornata);
        }
        a.esegui("DELETE FROM LockGest");
    }
}

// Another program's transaction on the company, open until it is ended: psql on the server (its
// statements hold the rows they write), SQLite's shell on the file (which then holds the whole file).
class TransazioneAltrove {
public:
    TransazioneAltrove(const QString& percorso, const QByteArray& istruzioni)
    {
        if (testkit::SuPostgres()) {
            errore_ = testkit::ServerDiProva()->transazioneAperta(
                p_, percorso.section(s("DATABASE="), 1).section(u';', 0, 0), istruzioni);
            return;
        }
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start(s("sqlite3"), {s("-bail"), s("-cmd"), s(".load ") + s(PLIMOR_ESTENSIONE_SQLITE), percorso});
        p_.write("BEGIN IMMEDIATE;\n" + istruzioni + "\nSELECT 'eseguite';\n");
        QByteArray uscita;
        if (!testkit::attendiFinche([&] {
                p_.waitForReadyRead(100);
                uscita += p_.readAll();
                return uscita.contains("eseguite") || p_.state() == QProcess::NotRunning;
            })
            || !uscita.contains("eseguite"))
            errore_ = s("sqlite3: ") + QString::fromUtf8(uscita);
    }
    ~TransazioneAltrove() { termina(); }
    TransazioneAltrove(const TransazioneAltrove&) = delete;
    TransazioneAltrove& operator=(const TransazioneAltrove&) = delete;

    // "" once its statements ran, the transaction open; else what went wrong.
    const QString& errore() const { return errore_; }
    // Rolled back, the process ended.
    void termina()
    {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.write(testkit::SuPostgres() ? "ROLLBACK;\n" : "ROLLBACK;\n.quit\n");
        p_.closeWriteChannel();
        EXPECT_TRUE(p_.waitForFinished(120000));
    }

private:
    QProcess p_;
    QString errore_;
};

// The lock wait short, set before the company opens.
struct AttesaBloccoBreve {
    AttesaBloccoBreve() { db::ConnessioneDb::ImpostaAttesaBlocco(200); }
    ~AttesaBloccoBreve() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
};
class LottoAttesaBreve : private AttesaBloccoBreve, public Lotto {};

// "Solo segna" meets an invoice whose row another program holds past the lock wait (its print marking
// it, in a transaction not yet ended; on the file the whole file is held): that invoice is left as
// it is, its line naming the refusal, and the run goes on with the next, which it marks once the
// other has finished. Nothing of this program's stays in LockGest.
TEST_F(LottoAttesaBreve, SoloSegnaLasciaLaFatturaCheUnAltraConnessioneTieneEProsegue)
{
    class StampaAltrove : public Registra {
    public:
        QString percorso;
        std::unique_ptr<TransazioneAltrove> stampa;
        void Fatti(long n) override
        {
            Registra::Fatti(n);
            if (n == 3) {  // invoice 1, in the selection's order 4, 2, 1, 3
                stampa = std::make_unique<TransazioneAltrove>(
                    percorso, "UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlAnno = 2017 AND XmlNumRif = 1;");
                EXPECT_EQ(stampa->errore(), QString());
            } else if (stampa) {
                stampa.reset();
            }
        }
    } avanzamento;
    avanzamento.percorso = a.percorso;
    ContFatPas::OpzioniLotto o;
    o.sql = ContFatPas::PrepSql(FiltriLotto{});
    o.soloSegna = true;
    const QString rifiuto = testkit::SuPostgres()
        ? s("Errore(3260): Impossibile aggiornare: il database è bloccato da un altro utente.")
        : db::errore::DescrizioneFileOccupato();
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento),
              s("Nr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\nNon contabilizzata perchè "
                "autofattura\r\nNr. rif. 1 - P.Iva 01234567890 - File IT01234567890_00001.xml\r\n")
                  + rifiuto);
    EXPECT_EQ(avanzamento.fatti, (QList<long>{1, 2, 3, 4}));
    EXPECT_EQ(a.elenco("SELECT XmlNumRif, COALESCE(Contabilizzato, '-') AS c, COALESCE(Stampato, '-') AS st FROM "
                       "FatXmlTest ORDER BY XmlNumRif",
                       "|"),
              s("1 N -|2 N -|3 S -|4 S -"));
    EXPECT_EQ(a.conta(s("LockGest")), 0);
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

// A write of an invoice that no door or scope covers fails the test that runs it, on both engines:
// the batch's mark as it was before its door (the selection's own recordset written), and a new
// road that renumbers an invoice's lines by a statement. Nothing of either is written.
TEST_F(Lotto, UnaScritturaFuoriDallaPortaERifiutata)
{
    const long segnate = a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'"));
    const testkit::RifiutiAttesi rifiuti;
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(a.conn(), a.id(), QString(), ContFatPas::PrepSql(FiltriLotto{}));
    db::ChiusuraRecordset chiusura{ad, const_cast<QString&>(h)};
    EXPECT_EQ(testkit::numeroErrore([&] {
                  ad.ModificaRecord(h);
                  ad.ScriviCampo(h, s("Contabilizzato"), s("S"));
                  ad.AggiornaRecord(h);
              }),
              db::errore::ScritturaNonAmmessa);
    EXPECT_EQ(testkit::numeroErrore([&] {
                  a.conn().EseguiSql(a.id(), s("UPDATE FatXmlDett SET NumeroLinea = NumeroLinea + 1 WHERE XmlNumRif = 1"));
              }),
              db::errore::ScritturaNonAmmessa);
    ASSERT_EQ(rifiuti.Testi().size(), 2);
    EXPECT_TRUE(rifiuti.Testi()[0].contains(s("nessuna porta di scrittura"))) << rifiuti.Testi()[0].toStdString();
    EXPECT_TRUE(rifiuti.Testi()[1].contains(s("FatXmlDett"), Qt::CaseInsensitive)) << rifiuti.Testi()[1].toStdString();
    EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), segnate);
}

// A lost connection to the database server stops the run where it is met (here the posting raises
// it, as the run's own reads would): one report of what stays posted, by year and number ranges,
// then the lines gathered before; never one line per invoice left. The invoice in hand is named as
// it is read again: another station may have posted it since the run read its selection.
TEST_F(Lotto, ALostConnectionStopsTheRunWithOneReport)
{
    for (int numero : {5, 6, 7, 9}) {
        Fattura f;
        f.numero = numero;
        f.dataRicSdi = "2017-05-01 00:00:00";
        scriviFattura(a, f);
    }
    Fattura altroAnno;
    altroAnno.anno = 2016;
    altroAnno.numero = 8;
    altroAnno.dataRicSdi = "2017-05-01 00:00:00";
    scriviFattura(a, altroAnno);
    const QString fine = s("Non chiudere il programma: quando il server sarà di nuovo raggiungibile, ripetere la "
                           "contabilizzazione. Le fatture già contabilizzate non saranno proposte di nuovo.");
    const QString persa = s("Contabilizzazione interrotta: la connessione con il server del database si è interrotta.");
    // In the selection's order: 4, 2 (self-invoice), 1, 3, then 2016/8, 5, 6, 7, 9 by key.
    const struct {
        int alla;  // the invoice whose posting meets the loss
        const char* messaggio;
        bool altrove = false;  // another station posts it first, after the run read its selection
    } casi[] = {
        {4, "\r\nNon contabilizzata la fattura in elaborazione: Nr. rif. 4 - P.Iva 01234567890 - File "
            "IT01234567890_00004.xml\r\nNessuna fattura è stata contabilizzata prima dell'interruzione.\r\n%1"},
        {1, "\r\nNon contabilizzata la fattura in elaborazione: Nr. rif. 1 - P.Iva 01234567890 - File "
            "IT01234567890_00001.xml\r\nResta contabilizzata la fattura contabilizzata prima dell'interruzione: anno "
            "2017 Nr. rif. 4.\r\n%1\r\nNr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\n"
            "Non contabilizzata perchè autofattura"},
        {9, "\r\nNon contabilizzata la fattura in elaborazione: Nr. rif. 9 - P.Iva 01234567890 - File "
            "IT01234567890_00009.xml\r\nRestano contabilizzate le 7 fatture contabilizzate prima dell'interruzione: "
            "anno 2016 Nr. rif. 8; anno 2017 Nr. rif. 1, 3-7.\r\n%1\r\nNr. rif. 2 - P.Iva 01234567890 - File "
            "IT01234567890_00002.xml\r\nNon contabilizzata perchè autofattura"},
        // Read again before it is named: posted, not by the run.
        {1, "\r\nContabilizzata altrove la fattura in elaborazione: Nr. rif. 1 - P.Iva 01234567890 - File "
            "IT01234567890_00001.xml\r\nResta contabilizzata la fattura contabilizzata prima dell'interruzione: anno "
            "2017 Nr. rif. 4.\r\n%1\r\nNr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\n"
            "Non contabilizzata perchè autofattura",
         true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.alla);
        Registra avanzamento;
        ContFatPas::OpzioniLotto o;
        o.sql = ContFatPas::PrepSql(FiltriLotto{});
        QList<int> chiamate;
        const QString messaggio = ContFatPas::ContabilizzaLotto(
            o, avanzamento,
            [&](std::int16_t, std::int32_t numero, QString&, QString&, const QString&, const QString&,
                const QString&, QString&, bool) {
                chiamate << numero;
                if (numero == c.alla && c.altrove) {
                    QString e, w, r;
                    EsitoContabilizzazione altra{};
                    ContFatPas::ContabilizzaFattura(2017, numero, e, w, {}, {}, {}, r, false, &altra);
                    EXPECT_EQ(altra, EsitoContabilizzazione::Registrata) << e.toStdString();
                }
                if (numero == c.alla)
                    throw vb::ErroreVb(3151, db::errore::DescrizioneConnessionePersa(), s("AccessoDati"));
                return EsitoContabilizzazione::Registrata;
            });
        EXPECT_EQ(messaggio, persa + s(c.messaggio).arg(fine));
        EXPECT_EQ(chiamate.last(), c.alla) << "nothing after the loss";
    }
}

// An older version's posting of invoice 3 stopped between its commit and its transfer: posted, its
// registration in the holding journal with the register's last protocol, no due dates. Every posting
// (the card's, the batch) refuses, naming it, until it is undone and posted again: then the rest
// follow with no gap in the register.
TEST(ProtocolloTenuto, AnInvoiceAnOlderVersionLeftHeldKeepsEveryPostingBackUntilUndone)
{
    AmbientePosting ambiente;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    for (int numero = 1; numero <= 5; ++numero)
        scriviConRata(a, numero);
    for (int numero = 1; numero <= 3; ++numero)
        ASSERT_EQ(ambiente.contabilizza(2017, numero).errori, QString());
    riportaInAppoggio(a, 3);
    a.esegui("DELETE FROM Scadenze WHERE NumReg = 3");

    const QString tenuta = s("annullare la contabilizzazione della fattura che segue, contabilizzata solo in parte, e "
                             "contabilizzarla di nuovo dalla sua scheda, così che riprenda il suo protocollo:\r\n"
                             "Nr. rif. 3 - P.Iva 01234567890 - File IT01234567890_00003.xml (protocollo 3)");
    const auto scheda = ambiente.contabilizza(2017, 4);
    EXPECT_EQ(scheda.esito, ContFatPas::EsitoContabilizzazione::Rifiutata);
    EXPECT_EQ(scheda.errori, s("\r\nFattura non contabilizzata: prima di contabilizzarla ") + tenuta);
    Registra avanzamento;
    ContFatPas::OpzioniLotto o;
    o.sql = ContFatPas::PrepSql(FiltriLotto{});
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento),
              s("Nessuna fattura è stata contabilizzata: prima di ripetere la contabilizzazione ") + tenuta);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 3);

    const auto storno = ContFatPas::StornaContabilizzazione(2017, 3);
    EXPECT_EQ(storno.esito, ContFatPas::EsitoStorno::Stornata);
    EXPECT_TRUE(storno.protocolliNonRestituiti.isEmpty());
    EXPECT_EQ(ambiente.contabilizza(2017, 3).errori, QString());
    EXPECT_EQ(ContFatPas::ContabilizzaLotto(o, avanzamento), s("Elaborazione terminata"));
    EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 5);
    EXPECT_EQ(registroSenzaSalti(a), QString());
}

} // namespace
