// A lock row belongs to the session that took it: another program holding the locks blocks this
// one, and names its user and station, for as long as it lives; killed, its rows are taken over.
// On the server the rows this program holds outlive a lost session when nobody took them meanwhile.
#include "AziendaProva.h"
#include "support/TestKit.h"

#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "support/FormsKit.h"
#include "support/ProgrammaFiglio.h"

#include <QStringList>
#include <cstdio>
#include <functional>
#include <utility>

using namespace ComLock;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_STAZIONE_DB";
const char* const VarTerminale = "PLIMOR_PROVA_STAZIONE_TERMINALE";
const char* const VarNumero = "PLIMOR_PROVA_STAZIONE_NUMERO";

using testkit::s;

// The Qt log of a scope.
class DiarioQt {
public:
    DiarioQt()
    {
        istanza() = this;
        precedente_ = qInstallMessageHandler(&DiarioQt::annota);
    }
    ~DiarioQt()
    {
        qInstallMessageHandler(precedente_);
        istanza() = nullptr;
    }
    DiarioQt(const DiarioQt&) = delete;
    DiarioQt& operator=(const DiarioQt&) = delete;
    QStringList righe;

private:
    static DiarioQt*& istanza()
    {
        static DiarioQt* d = nullptr;
        return d;
    }
    static void annota(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
    {
        istanza()->righe << testo;
        if (istanza()->precedente_)
            istanza()->precedente_(tipo, contesto, testo);
    }
    QtMessageHandler precedente_ = nullptr;
};

std::int16_t blocca(const QString& tipo, std::int32_t numero, QString& handle, QString& utente,
                    std::int16_t flagTest = 0)
{
    std::int16_t modo = ModoPrendi;
    QString gestione = s("A"), varie, stato;
    return BloccaRecord(s("0"), tipo, 2024, numero, modo, 0, handle, s("Movimento"), utente, gestione, varie,
                        flagTest, QString(), 0, 0, 0, stato);
}

// The registration 50/2024, held by another program, asked for as a form asks for it: the box's
// text of BloccaRecord ("Ok"), and the question of BloccaConRiprova ("Esci", whose stop is -1).
// Nothing is taken.
QString testoDelMovimentoInUso()
{
    testkit::RisposteModali risposte;
    QString testo;
    risposte.form(rispondi(&testo, 1));
    std::int16_t modo = ModoPrendi;
    QString handle, utente, gestione = s("A"), varie, stato;
    EXPECT_EQ(BloccaRecord(s("0"), s("T"), 2024, 50, modo, -1, handle, s("Movimento"), utente, gestione, varie, 0,
                           QString(), 0, 0, 0, stato),
              BloccoOccupato);
    SbloccaRecord(&handle, -1);
    return testo;
}

QString domandaDelMovimentoInUso()
{
    testkit::RisposteModali risposte;
    QString domanda;
    risposte.form(rispondi(&domanda, 2));  // "Esci"
    std::int16_t stop = 0, errori = 0, modo = ModoPrendi;
    QString handle, utente, gestione = s("A"), varie, testo;
    EXPECT_EQ(BloccaConRiprova(stop, s("0"), s("T"), 2024, 50, modo, 0, handle, s("Il Movimento 50"), utente, gestione,
                               varie, 0, QString(), 0, 0, errori, testo),
              BloccoOccupato);
    EXPECT_EQ(stop, -1);
    SbloccaRecord(&handle, -1);
    return domanda;
}

// Run as the other station, by the same user: holds the invoice and the holding registration of
// the number VarNumero gives (year 2024) until it is killed.
TEST(StazioneFiglia, TieneLaFatturaEIlMovimento)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    db::ConnessioneDb connessione;
    ConnessioneDitta::IdDb() = connessione.ApriDatabase(percorso);
    menu::MenuClientFinto menu;
    menu.ImpostaCodiceUtente(s("MARIO"));
    menu.ImpostaNomeTerminale(qEnvironmentVariable(VarTerminale));
    ggMenuClient = &menu;
    const std::int32_t numero = qEnvironmentVariableIntValue(VarNumero);
    ASSERT_EQ(BloccoFattura::Prendi(2024, numero).esito, BloccoFattura::Esito::Preso);
    QString handle, utente;
    ASSERT_EQ(blocca(s("T"), numero, handle, utente), BloccoPreso);
    std::printf("PRESI\n");
    std::fflush(stdout);
    std::getchar();
}

class BlocchiDiSessione : public AziendaProva {
protected:
    void TearDown() override
    {
        ConnessioneDitta::SostituisciConnessione(nullptr);
        AziendaProva::TearDown();
    }

    // The other station, started and holding its locks.
    std::unique_ptr<testkit::ProgrammaFiglio> altraStazione(const char* terminale, std::int32_t numero = 50)
    {
        auto figlio = std::make_unique<testkit::ProgrammaFiglio>(
            s("StazioneFiglia.*"), QList<std::pair<QByteArray, QString>>{{VarDatabase, percorso},
                                                                         {VarTerminale, s(terminale)},
                                                                         {VarNumero, QString::number(numero)}});
        EXPECT_TRUE(figlio->attendiRiga("PRESI")) << figlio->uscita().toStdString();
        return figlio;
    }

    // The other station killed: its rows stay, and count as free once its session is seen gone
    // (the server ends a killed client's session a moment later).
    void uccisa(testkit::ProgrammaFiglio& figlio)
    {
        figlio.uccidi();
        EXPECT_EQ(righeLockGest(s("NumReg = 50")), 2);
        EXPECT_TRUE(testkit::attendiFinche([] { return !RecordBloccato(2024, 50, s("T")); }));
    }
};

TEST_F(BlocchiDiSessione, ALockHoldsWhileItsProgramLivesAndIsTakenOverOnceItIsKilled)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    const auto figlio = altraStazione("POSTAZIONE2");

    // Alive: the same user on another station is named with the station.
    const BloccoFattura::Risultato fattura = BloccoFattura::Prendi(2024, 50);
    EXPECT_EQ(fattura.esito, BloccoFattura::Esito::Occupato);
    EXPECT_EQ(BloccoFattura::TestoInUso(s("50"), s("2024"), fattura),
              s("La fattura 50/2024 è in uso da MARIO sul terminale POSTAZIONE2"));
    EXPECT_TRUE(RecordBloccato(2024, 50, s("T")));
    // A row that goes with its program needs no removing: nothing is said of it.
    EXPECT_EQ(testoDelMovimentoInUso(), s("Movimento (anno: 2024 - Num.: 50) è in uso da:\r\nMARIO sul terminale "
                                          "POSTAZIONE2\r\nImpossibile effettuare variazioni\r\nGestione Ordini "
                                          "Acquisto Interrotti"));
    EXPECT_EQ(domandaDelMovimentoInUso(), s("Il Movimento 50 in uso da MARIO sul terminale POSTAZIONE2"));

    ASSERT_NO_FATAL_FAILURE(uccisa(*figlio));
    QString handle, utente;
    EXPECT_EQ(blocca(s("T"), 50, handle, utente, -1), BloccoAssente) << "a test finds no lock and takes nothing";
    EXPECT_EQ(righeLockGest(s("NumReg = 50")), 2);
    DiarioQt diario;
    EXPECT_EQ(BloccoFattura::Prendi(2024, 50).esito, BloccoFattura::Esito::Preso);
    EXPECT_EQ(blocca(s("T"), 50, handle, utente), BloccoPreso);
    EXPECT_TRUE(diario.righe.contains(s("Blocco T 50/2024: ripreso da MARIO sul terminale POSTAZIONE2: la sessione "
                                        "che lo teneva è finita")))
        << diario.righe.join(u'\n').toStdString();
    const QString nostra = connessione.ContrassegnoSessione(idDb);
    EXPECT_EQ(righeLockGest(s("NumReg = 50 AND Postazione = 'T01' AND Sessione = '%1'").arg(nostra)), 2);
    SbloccaRecord(&handle, -1);
    BloccoFattura::Rilascia(2024, 50);
    EXPECT_EQ(righeLockGest(), 0);
}

// Another window of the program on this same station (another process, the same user and terminal)
// holds its rows for as long as it lives, as any other station does: this program takes none of them
// as its own, and every refusal says that the document is open in another window here, never names
// this station as another.
TEST_F(BlocchiDiSessione, AnotherWindowOfTheProgramOnThisStationHoldsItsRowsAndIsToldAsSuch)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    const auto figlio = altraStazione("T01");
    const QString suaSessione = s("NumReg = 50 AND Postazione = 'T01' AND Sessione <> '%1'")
                                    .arg(connessione.ContrassegnoSessione(idDb));
    ASSERT_EQ(righeLockGest(suaSessione), 2);

    const BloccoFattura::Risultato fattura = BloccoFattura::Prendi(2024, 50);
    EXPECT_EQ(fattura.esito, BloccoFattura::Esito::Occupato);
    EXPECT_EQ(BloccoFattura::TestoInUso(s("50"), s("2024"), fattura),
              s("La fattura 50/2024 è in uso in un'altra finestra del programma su questa postazione"));
    EXPECT_EQ(BloccoFattura::RifiutoScrittura(2024, 50, false).testo,
              s("La fattura 50/2024 è in uso in un'altra finestra del programma su questa postazione\r\n"
                "Nessuna modifica è stata salvata: la maschera passa in sola lettura."));
    EXPECT_TRUE(RecordBloccato(2024, 50, s("T")));
    EXPECT_EQ(testoDelMovimentoInUso(), s("Movimento (anno: 2024 - Num.: 50) è in uso in un'altra finestra del "
                                          "programma su questa postazione\r\nImpossibile effettuare variazioni\r\n"
                                          "Gestione Ordini Acquisto Interrotti"));
    EXPECT_EQ(domandaDelMovimentoInUso(), s("Il Movimento 50 in uso in un'altra finestra del programma su questa postazione"));
    // Its rows are still its own, as it wrote them.
    EXPECT_EQ(righeLockGest(suaSessione), 2);
    EXPECT_EQ(righeLockGest(), 2);
}

// Two stations find the same ended row: the one that deletes it first takes the record, the other
// finds it held by the first.
TEST_F(BlocchiDiSessione, OfTwoStationsTakingOverOneEndedRowOneWins)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(uccisa(*altraStazione("POSTAZIONE2")));

    // Between this station's finding the session ended and its delete, the other takes the row.
    class PrimaDiNoi : public db::ConnessioneDb {
    public:
        std::function<void()> altra;
        bool SessioneFinita(const QString& id, const QString& contrassegno) override
        {
            const bool finita = db::ConnessioneDb::SessioneFinita(id, contrassegno);
            if (finita && altra)
                std::exchange(altra, {})();
            return finita;
        }
    };
    auto doppio = std::make_unique<PrimaDiNoi>();
    doppio->altra = [this] {
        esegui(s("DELETE FROM LockGest WHERE Tipo = 'T' AND NumReg = 50"));
        esegui(s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                 "('T', 2024, 50, 'LUCIA', '0', '%1', 'POSTAZIONE3')")
                   .arg(connessione.ContrassegnoSessione(idDb)));  // a session alive
    };
    ConnessioneDitta::SostituisciConnessione(std::move(doppio));
    QString handle, utente;
    EXPECT_EQ(blocca(s("T"), 50, handle, utente), BloccoOccupato);
    EXPECT_EQ(utente, s("LUCIA"));
    EXPECT_EQ(UltimoDetentore().postazione, s("POSTAZIONE3"));
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(s("Tipo = 'T' AND Utente = 'LUCIA'")), 1);
}

// Inside a write's transaction the check of the holder holds what it read until the transaction
// ends: another connection can neither delete nor take over the invoice's lock row meanwhile (on a
// file the transaction holds the write lock, on the server the row), and the row is this
// program's again once it has ended.
TEST_F(BlocchiDiSessione, NessunoPrendeLaFatturaTraIlControlloELaScrittura)
{
    ASSERT_EQ(BloccoFattura::Prendi(2024, 70).esito, BloccoFattura::Esito::Preso);
    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    struct Ripristino {
        ~Ripristino() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
    } ripristino;
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    {
        db::GuardiaTransazione scrittura;
        scrittura.Avvia();
        EXPECT_EQ(BloccoFattura::RifiutoScrittura(2024, 70, true).testo, QString());
        for (const QString& sql : {s("DELETE FROM LockGest WHERE Tipo = 'FX' AND NumReg = 70"),
                                   s("UPDATE LockGest SET Utente = 'LUCIA' WHERE Tipo = 'FX' AND NumReg = 70")}) {
            SCOPED_TRACE(sql.toStdString());
            try {
                altra.EseguiSql(id2, sql);
                ADD_FAILURE() << "another connection wrote the lock row during the write";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), db::errore::Bloccato) << e.descrizione().toStdString();
            }
        }
        scrittura.Consolida();
    }
    EXPECT_EQ(righeLockGest(s("Tipo = 'FX' AND NumReg = 70 AND Postazione = 'T01'")), 1);
    altra.ChiudiDatabase(id2);
    BloccoFattura::Rilascia(2024, 70);
    EXPECT_EQ(righeLockGest(), 0);
}

// A LockGest made before the session's columns gets them at the first lock, and the row is marked.
TEST_F(BlocchiDiSessione, AnOlderLockTableGetsTheSessionColumns)
{
    esegui(s("ALTER TABLE LockGest DROP COLUMN Sessione"));
    esegui(s("ALTER TABLE LockGest DROP COLUMN Postazione"));
    QString handle, utente;
    DiarioQt diario;
    EXPECT_EQ(blocca(s("T"), 7, handle, utente), BloccoPreso);
    EXPECT_TRUE(diario.righe.contains(s("LockGest: aggiunte le colonne Sessione, Postazione")))
        << diario.righe.join(u'\n').toStdString();
    EXPECT_EQ(righeLockGest(s("NumReg = 7 AND Sessione = '%1' AND Postazione = 'T01'").arg(connessione.ContrassegnoSessione(idDb))),
              1);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(), 0);
}

// The server restarts under this program holding two locks. Until this program makes a new
// session they count as free; then the one nobody took is its own again, with its station named to
// the others, and the one another station took meanwhile is told as lost and left to that station.
class BlocchiServerRiavviato : public BlocchiDiSessione {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        const QString errore = proprio.avvia();
        ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
        server = &proprio;
        BlocchiDiSessione::SetUp();
    }

    testkit::ServerPostgres proprio;
};

TEST_F(BlocchiServerRiavviato, TheProgramKeepsWhatNobodyTookAndIsToldWhatItLost)
{
    QString movimento, utente;
    ASSERT_EQ(blocca(s("T"), 60, movimento, utente), BloccoPreso);
    ASSERT_EQ(BloccoFattura::Prendi(2024, 61).esito, BloccoFattura::Esito::Preso);
    const QString prima = connessione.ContrassegnoSessione(idDb);
    ASSERT_EQ(proprio.ferma().toStdString(), "");
    ASSERT_EQ(proprio.riavvia().toStdString(), "");

    // Another station, while this program has not met the server again: both rows are free; it
    // takes the invoice (and the registration 61, which nobody held).
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    EXPECT_TRUE(altra.SessioneFinita(id2, prima));
    const auto figlio = altraStazione("POSTAZIONE2", 61);

    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    EXPECT_TRUE(RecordBloccato(2024, 60, s("T"))) << "this program's own row, as soon as it looks";
    {
        // The box comes due while the program waits for the server: nothing shows over the wait.
        const forms::interno::AttesaDelServerInCorso attesa;
        testkit::eseguiEventi();
        EXPECT_TRUE(risposte.testi().isEmpty()) << risposte.testi().join(u'\n').toStdString();
    }
    testkit::eseguiEventi();
    ASSERT_EQ(risposte.testi().size(), 1);
    EXPECT_EQ(risposte.testi().at(0),
              s("Durante l'interruzione della connessione con il server del database un'altra postazione ha preso o "
                "sbloccato un documento che il programma teneva in uso:\r\nLa fattura 61/2024 è in uso da MARIO sul "
                "terminale POSTAZIONE2\r\nIl programma non lo tiene più in uso."));

    const QString dopo = connessione.ContrassegnoSessione(idDb);
    EXPECT_NE(dopo, prima);
    EXPECT_EQ(righeLockGest(s("Tipo = 'T' AND NumReg = 60 AND Sessione = '%1'").arg(dopo)), 1);
    EXPECT_TRUE(Detiene(movimento));
    EXPECT_FALSE(altra.SessioneFinita(id2, dopo));
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 61));
    const BloccoFattura::Risultato fattura = BloccoFattura::Prendi(2024, 61);
    EXPECT_EQ(BloccoFattura::TestoInUso(s("61"), s("2024"), fattura),
              s("La fattura 61/2024 è in uso da MARIO sul terminale POSTAZIONE2"));

    // Released, each only while it is this program's row.
    BloccoFattura::Rilascia(2024, 61);
    SbloccaRecord(&movimento, -1);
    EXPECT_EQ(righeLockGest(), 2);
    EXPECT_EQ(righeLockGest(s("NumReg = 61 AND Utente = 'MARIO' AND Postazione = 'POSTAZIONE2'")), 2);
    altra.ChiudiDatabase(id2);
}

// A save refused because another station took the invoice while this program's session was lost
// names that station once: the box of the documents taken leaves that invoice out.
TEST_F(BlocchiServerRiavviato, UnaFatturaPresaSiDiceUnaVoltaSola)
{
    ASSERT_EQ(BloccoFattura::Prendi(2024, 61).esito, BloccoFattura::Esito::Preso);
    ASSERT_EQ(proprio.ferma().toStdString(), "");
    ASSERT_EQ(proprio.riavvia().toStdString(), "");
    const auto figlio = altraStazione("POSTAZIONE2", 61);

    testkit::RisposteModali nessunaFinestra;
    EXPECT_EQ(BloccoFattura::RifiutoScrittura(2024, 61, true).testo,
              s("La fattura 61/2024 è in uso da MARIO sul terminale POSTAZIONE2\r\n"
                "Nessuna modifica è stata salvata: la maschera passa in sola lettura."));
    testkit::eseguiEventi();
    EXPECT_TRUE(nessunaFinestra.testi().isEmpty()) << nessunaFinestra.testi().join(u'\n').toStdString();
    BloccoFattura::Rilascia(2024, 61);
}

} // namespace
