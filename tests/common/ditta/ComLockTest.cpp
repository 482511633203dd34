#include "AziendaProva.h"

#include "common/ComLock.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/vb/ErroreVb.h"
#include "support/RispostaMessaggio.h"

#include <QElapsedTimer>
#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace ComLock;

namespace {

class Blocchi : public AziendaProva {
protected:
    void TearDown() override
    {
        SbloccaRecord(nullptr, -1);
        AziendaProva::TearDown();
    }

    // One call of BloccaRecord with the arguments this program passes, the rest given.
    std::int16_t blocca(QString& handle, std::int32_t numero, std::int16_t flagTest = 0,
                        std::int16_t stessoUtente = 0)
    {
        std::int16_t modo = ModoPrendi;
        gestione = QStringLiteral("A");
        return BloccaRecord(QStringLiteral("0"), QStringLiteral("T"),
                            2024, numero, modo, 0, handle, QStringLiteral("Movimento"), utente, gestione, varie,
                            flagTest, QString(), 0, 0, stessoUtente, statoDetentore);
    }

    void bloccoAltrui(std::int32_t numero, const char* gestioneRiga = "F")
    {
        esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Gestione, Varie) "
                              "VALUES ('T', 2024, %1, 'LUCIA', '2', '%2', 'nota')")
                   .arg(numero)
                   .arg(QLatin1String(gestioneRiga)));
    }

    // Another station takes the same key just before our insert.
    void concorrente()
    {
        for (const QString& sql : testkit::SqlTrigger(
                 QStringLiteral("Concorrente"), QStringLiteral("INSERT"), QStringLiteral("LockGest"),
                 QStringLiteral("NEW.Utente = 'MARIO'"),
                 QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES (NEW.Tipo, NEW.Anno, NEW.NumReg, 'LUCIA')")))
            esegui(sql);
    }

    // BloccaConRiprova as the transfer calls it (its own management code "A", a silent wait of
    // `attesaMs`), "Esci" answering the question; the lock handle closed afterwards.
    struct Attesa {
        std::int16_t esito = -1;
        std::int16_t stop = 0;
        QString domanda;
        qint64 millisecondi = 0;
    };
    Attesa bloccaConAttesa(std::int32_t numero, int attesaMs)
    {
        Attesa a;
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&a.domanda, 2));
        std::int16_t errori = 0, modo = ModoPrendi;
        QString testo, handle;
        gestione = QStringLiteral("A");
        QElapsedTimer tempo;
        tempo.start();
        a.esito = BloccaConRiprova(a.stop, QStringLiteral("0"), QStringLiteral("T"), 2024, numero, modo, 0, handle,
                                   QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, errori,
                                   testo, attesaMs);
        a.millisecondi = tempo.elapsed();
        SbloccaRecord(&handle, -1);
        return a;
    }

    QString utente, gestione, varie, statoDetentore;
};

} // namespace

TEST_F(Blocchi, TakingAFreeLockInsertsOneRow)
{
    QString handle;
    const vb::Date prima(QDateTime::currentDateTime().addSecs(-1));
    EXPECT_EQ(blocca(handle, 17), BloccoPreso);
    EXPECT_FALSE(handle.isEmpty());
    EXPECT_EQ(righeLockGest(), 1);

    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(connessione, idDb, QString(), QStringLiteral("SELECT * FROM LockGest"), false,
                                       db::AccessoDati::Snapshot);
    EXPECT_EQ(ad.LeggiCampo(h, QStringLiteral("Utente")).toString(), "MARIO");
    EXPECT_EQ(ad.LeggiCampo(h, QStringLiteral("Stato")).toString(), "0");
    EXPECT_EQ(ad.LeggiCampo(h, QStringLiteral("Gestione")).toString(), "A");
    EXPECT_EQ(ad.LeggiCampo(h, QStringLiteral("Varie")).toString(), "");
    EXPECT_EQ(ad.LeggiCampo(h, QStringLiteral("PadreAnno")).toLong(), 0);
    // The workstation's wall clock, stored as it reads.
    const vb::Date ora = ad.LeggiCampo(h, QStringLiteral("Ora")).toDate();
    EXPECT_GE(ora, prima);
    EXPECT_LE(ora, vb::Date(QDateTime::currentDateTime().addSecs(1)));
    ad.ChiudiRecordset(h);

    EXPECT_TRUE(RecordBloccato(2024, 17, QStringLiteral("T")));
    EXPECT_FALSE(RecordBloccato(2024, 18, QStringLiteral("T")));

    SbloccaRecord(&handle, -1);
    EXPECT_TRUE(handle.isEmpty());
    EXPECT_EQ(righeLockGest(), 0);
}

TEST_F(Blocchi, ALockHeldByAnotherIsReportedAndNeverReleasedHere)
{
    bloccoAltrui(5);
    QString handle;
    EXPECT_EQ(blocca(handle, 5), BloccoOccupato);
    EXPECT_EQ(utente, "LUCIA");
    EXPECT_EQ(gestione, "F");
    EXPECT_EQ(varie, "nota");
    EXPECT_EQ(statoDetentore, "2");

    SbloccaRecord(&handle, 0);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(QStringLiteral("Utente = 'LUCIA'")), 1);
}

TEST_F(Blocchi, SameUser)
{
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES ('T', 2024, 9, 'mario')"));
    QString handle;
    EXPECT_EQ(blocca(handle, 9, 0, 1), BloccoStessoUtente);
    EXPECT_EQ(blocca(handle, 9, 0, 0), BloccoOccupato);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(), 1);
}

TEST_F(Blocchi, TestModeNeverInserts)
{
    QString handle;
    std::int16_t modo = 3;  // forced to take/test by the test flag
    EXPECT_EQ(BloccaRecord(QStringLiteral("0"), QStringLiteral("T"), 2024, 1, modo, 0, handle,
                           QStringLiteral("x"), utente, gestione, varie, -1, QString(), 0, 0, 0, statoDetentore),
              BloccoAssente);
    EXPECT_EQ(modo, ModoPrendi);
    EXPECT_EQ(righeLockGest(), 0);
    bloccoAltrui(1);
    EXPECT_EQ(blocca(handle, 1, -1), BloccoPreso);
    EXPECT_EQ(utente, "LUCIA");
    EXPECT_EQ(righeLockGest(), 1);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(), 1);
}

TEST_F(Blocchi, StandardHandleInAnyCase)
{
    QString handle = QStringLiteral("sTaNdArD");
    EXPECT_EQ(blocca(handle, 3), BloccoPreso);
    EXPECT_EQ(handle, "sTaNdArD");
    EXPECT_FALSE(ChiaveBloccoStandard().isEmpty());

    // A state change through the same handle, then the release of the row.
    std::int16_t modo = 0;
    EXPECT_EQ(BloccaRecord(QStringLiteral("5"), QStringLiteral("T"), 2024, 3, modo, 0, handle,
                           QStringLiteral("x"), utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore),
              BloccoPreso);
    EXPECT_EQ(righeLockGest(QStringLiteral("Stato = '5'")), 1);
    SbloccaRecord();
    EXPECT_EQ(righeLockGest(), 0);
    SbloccaRecord(nullptr, -1);
    EXPECT_TRUE(ChiaveBloccoStandard().isEmpty());
}

TEST_F(Blocchi, StateChangeOfALockNotHeldHereIsRefused)
{
    bloccoAltrui(4);
    QString handle;
    EXPECT_EQ(blocca(handle, 4), BloccoOccupato);
    std::int16_t modo = 0;
    EXPECT_EQ(BloccaRecord(QStringLiteral("9"), QStringLiteral("T"), 2024, 4, modo, 0, handle,
                           QStringLiteral("x"), utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore),
              BloccoErrore);
    EXPECT_EQ(righeLockGest(QStringLiteral("Stato = '2'")), 1);
    SbloccaRecord(&handle, -1);
}

TEST_F(Blocchi, TwoConnectionsRaceForOneKey)
{
    db::ConnessioneDb altra;
    const QString altroId = altra.ApriDatabase(percorso);
    QString mio, suo;
    EXPECT_EQ(blocca(mio, 11), BloccoPreso);
    menu.ImpostaCodiceUtente(QStringLiteral("LUCIA"));
    ConnessioneDitta::IdDb() = altroId;
    EXPECT_EQ(blocca(suo, 11), BloccoOccupato);
    ConnessioneDitta::IdDb() = idDb;
    EXPECT_EQ(utente, "MARIO");
    SbloccaRecord(&suo, -1);
    EXPECT_EQ(righeLockGest(), 1);
    SbloccaRecord(&mio, -1);
    EXPECT_EQ(righeLockGest(), 0);

    // Both find no row; the other workstation's insert lands first (a trigger plays it; the
    // failed statement takes the trigger's row with it).
    concorrente();
    menu.ImpostaCodiceUtente(QStringLiteral("MARIO"));
    EXPECT_EQ(blocca(mio, 12), BloccoConteso);
    EXPECT_EQ(NumeroUltimoErrore(), testkit::NumeroChiaveDuplicata());
    SbloccaRecord(&mio, -1);
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 12")), 0);
    altra.ChiudiDatabase(altroId);
}

TEST_F(Blocchi, ErrorCollector)
{
    std::int16_t stop = 0, numero = 0, modo = ModoPrendi;
    QString testo, handle;
    // A database id that is not open: the error is collected and the loop stops.
    ConnessioneDitta::IdDb() = QStringLiteral("99");
    EXPECT_EQ(BloccaConRiprova(stop, QStringLiteral("0"), QStringLiteral("T"), 2024,
                               8, modo, 0, handle, QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(),
                               0, 0, numero, testo),
              BloccoPreso);
    EXPECT_EQ(stop, -1);
    EXPECT_EQ(numero, 1);
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Errore n°3420 : Movimento n.rif 8 anno 2024 errore nel loccaggio: ")))
        << testo.toStdString();

    // Each operation starts a new collection.
    ConnessioneDitta::IdDb() = idDb;
    stop = 0;
    EXPECT_EQ(BloccaConRiprova(stop, QStringLiteral("0"), QStringLiteral("T"), 2024, 8, modo, 0,
                               handle, QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, numero,
                               testo),
              BloccoPreso);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(numero, 0);
    EXPECT_EQ(testo, "");
    SbloccaRecord(&handle, -1);

    for (int i = 1; i <= 32; ++i)
        AccodaErroreBlocco(i, QStringLiteral("e"));
    EXPECT_EQ(NumeroErroriBlocco(), 32);
    EXPECT_EQ(ErroriBlocco().count(QStringLiteral("Errore n°")), 30);
    const QStringList righe = ErroriBlocco().split(QStringLiteral("\r\n"));
    ASSERT_EQ(righe.size(), 31);
    EXPECT_EQ(righe.first(), QStringLiteral("Errore n°1 : e"));
    EXPECT_EQ(righe.at(29), QStringLiteral("Errore n°30 : e"));
    EXPECT_EQ(righe.last(), QStringLiteral(".............."));
}

TEST_F(Blocchi, BusyMessage)
{
    const struct { const char* codice; const char* testo; } casi[] = {
        {"f", "Gestione Fatture Interrotte"}, {"0", "Gestione Evasione Ddt in fattura: Interrotta"}, {"Z", "Gestione "},
    };
    int numero = 20;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        bloccoAltrui(++numero, c.codice);
        testkit::RisposteModali risposte;
        QString testo;
        risposte.form(rispondi(&testo, 1));
        QString handle;
        std::int16_t modo = ModoPrendi;
        EXPECT_EQ(BloccaRecord(QStringLiteral("0"), QStringLiteral("T"), 2024, numero, modo, -1, handle,
                               QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore),
                  BloccoOccupato);
        EXPECT_EQ(testo, QStringLiteral("Movimento (anno: 2024 - Num.: %1) è in uso da:\r\nLUCIA\r\n"
                                        "Impossibile effettuare variazioni\r\n")
                                 .arg(numero)
                             + NotaSenzaSessione("T", 2024, numero) + QStringLiteral("\r\n") + QLatin1String(c.testo));
        SbloccaRecord(&handle, -1);
    }
}

TEST_F(Blocchi, ContentionIsShownInTheSystemBox)
{
    concorrente();
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    QString handle;
    std::int16_t modo = ModoPrendi;
    EXPECT_EQ(BloccaRecord(QStringLiteral("0"), QStringLiteral("T"), 2024, 1, modo, -1, handle, QStringLiteral("Movimento"),
                           utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore),
              BloccoConteso);
    ASSERT_EQ(risposte.testi().size(), 1);
    // The other station's row went with the statement that refused ours: tried again, it may be free.
    EXPECT_EQ(risposte.testi().at(0),
              QStringLiteral("Movimento era in uso un momento fa: riprovare.\r\nImpossibile effettuare variazioni"));
    SbloccaRecord(&handle, -1);
}

TEST_F(Blocchi, RetryUntilFree)
{
    bloccoAltrui(30);
    testkit::RisposteModali risposte;
    QString domanda;
    risposte.form([&](forms::Form& f) {
        esegui(QStringLiteral("DELETE FROM LockGest"));  // the other user finishes meanwhile
        rispondi(&domanda, 1)(f);                          // "Riprova"
    });
    std::int16_t stop = 0, numero = 0, modo = ModoPrendi;
    QString testo, handle;
    EXPECT_EQ(BloccaConRiprova(stop, QStringLiteral("0"), QStringLiteral("T"), 2024, 30, modo, 0, handle,
                               QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, numero, testo),
              BloccoPreso);
    EXPECT_EQ(domanda, QStringLiteral("Movimento in uso da LUCIA\r\n") + NotaSenzaSessione("T", 2024, 30));
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(righeLockGest(QStringLiteral("Utente = 'MARIO'")), 1);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(), 0);
}

TEST_F(Blocchi, EsciLeavesTheHolderAlone)
{
    bloccoAltrui(31);
    testkit::RisposteModali risposte;
    risposte.form(rispondi(nullptr, 2));  // "Esci"
    std::int16_t stop = 0, numero = 0, modo = ModoPrendi;
    QString testo, handle;
    EXPECT_EQ(BloccaConRiprova(stop, QStringLiteral("0"), QStringLiteral("T"), 2024, 31, modo, 0, handle,
                               QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, numero, testo),
              BloccoOccupato);
    EXPECT_EQ(stop, -1);
    SbloccaRecord(&handle, -1);
    EXPECT_EQ(righeLockGest(QStringLiteral("Utente = 'LUCIA'")), 1);
}

// Only a holder doing the same short operation is waited for; any other holder is asked about
// at once.
TEST_F(Blocchi, SilentWaitOnlyForTheSameOperation)
{
    struct Caso {
        const char* nome;
        const char* gestioneDetentore;
        int attesaMs;
        bool attende;  // the question comes only after the whole wait
    };
    const Caso casi[] = {
        {"same operation", "A", 150, true},
        {"another session", "F", 600000, false},
    };
    int numeroRiga = 33;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        bloccoAltrui(++numeroRiga, c.gestioneDetentore);
        const Attesa a = bloccaConAttesa(numeroRiga, c.attesaMs);
        EXPECT_EQ(a.esito, BloccoOccupato);
        if (c.attende)
            EXPECT_GE(a.millisecondi, c.attesaMs);
        else
            EXPECT_LT(a.millisecondi, c.attesaMs / 2);
        EXPECT_EQ(a.domanda,
                  QStringLiteral("Movimento in uso da LUCIA\r\n") + NotaSenzaSessione("T", 2024, numeroRiga));
        EXPECT_EQ(a.stop, -1);
        EXPECT_EQ(righeLockGest(QStringLiteral("Utente = 'LUCIA'")), numeroRiga - 33);
    }
}

// The wait shows the hourglass and lets no key, click or close box through but Esc, which ends
// it before its time: the question comes, nothing is taken, and the form is still there.
TEST_F(Blocchi, EscEndsTheWaitOtherInputIsDropped)
{
    bloccoAltrui(40, "A");
    QPointer<forms::Form> finestra(new forms::Form(QStringLiteral("frmProva")));
    auto* campo = finestra->Aggiungi<forms::TextBox>(QStringLiteral("txtCampo"),
                                                     {.Left = 120, .Top = 120, .Width = 1500, .Height = 315});
    auto* pulsante = finestra->Aggiungi<forms::CommandButton>(
        QStringLiteral("cmdOk"),
        {.Left = 120, .Top = 600, .Width = 1200, .Height = 375, .Caption = QStringLiteral("&Ok")});
    int clic = 0;
    pulsante->eventi().Click = [&](int) { ++clic; };
    testkit::mostra(*finestra);

    int puntatoreInAttesa = -1;
    bool vivaDopoLaChiusura = false, caricataDopoLaChiusura = false;
    // The user acts once the wait shows, then looks again on a later turn of its loop.
    testkit::Quando utente([] { return forms::Screen::MousePointer() == forms::vbHourglass; },
                           [&] {
                               puntatoreInAttesa = forms::Screen::MousePointer();
                               testkit::digita(*campo, QStringLiteral("x"));
                               testkit::clic(*pulsante);
                               testkit::premi(*finestra, forms::vbKeyReturn);
                               testkit::boxDiChiusura(*finestra);
                           });
    testkit::Quando poi([&] { return utente.eseguita(); },
                        [&] {
                            vivaDopoLaChiusura = finestra != nullptr;
                            caricataDopoLaChiusura = finestra && finestra->Caricata();
                            if (finestra)
                                testkit::premi(*finestra, forms::vbKeyEscape);
                        });
    const Attesa a = bloccaConAttesa(40, 10000);
    EXPECT_EQ(a.esito, BloccoOccupato);
    EXPECT_LT(a.millisecondi, 10000);
    EXPECT_EQ(puntatoreInAttesa, forms::vbHourglass);
    EXPECT_TRUE(vivaDopoLaChiusura) << "the close box unloaded the form inside the wait";
    EXPECT_TRUE(caricataDopoLaChiusura);
    EXPECT_EQ(a.domanda, QStringLiteral("Movimento in uso da LUCIA\r\n") + NotaSenzaSessione("T", 2024, 40));
    EXPECT_EQ(a.stop, -1);
    ASSERT_TRUE(finestra);
    EXPECT_EQ(campo->Text(), QString());
    EXPECT_EQ(clic, 0);
    EXPECT_EQ(forms::Screen::MousePointer(), forms::vbDefault);
    EXPECT_EQ(righeLockGest(), 1);
    EXPECT_EQ(righeLockGest(QStringLiteral("Utente = 'LUCIA'")), 1);
    // Outside the wait the close box works as ever.
    testkit::boxDiChiusura(*finestra);
    testkit::eseguiEventi();
    EXPECT_FALSE(finestra);
}

TEST_F(Blocchi, NoEndlessLoopWhenTheQuestionCannotBeShown)
{
    bloccoAltrui(32);
    testkit::RisposteModali risposte;
    std::int16_t stop = 0, esito = -9;
    // A question already open (a timer's, say): the retry question answers 0 at once.
    risposte.form([&](forms::Form& f) {
        std::int16_t numero = 0, modo = ModoPrendi;
        QString testo, handle;
        esito = BloccaConRiprova(stop, QStringLiteral("0"), QStringLiteral("T"), 2024, 32, modo, 0, handle,
                                 QStringLiteral("Movimento"), utente, gestione, varie, 0, QString(), 0, 0, numero, testo);
        SbloccaRecord(&handle, -1);
        rispondi(nullptr, 1)(f);
    });
    frmMsgCom::msgCom(QStringLiteral("Altra domanda"));
    EXPECT_EQ(esito, BloccoOccupato);
    EXPECT_EQ(stop, -1);
}

// Our release of a lock meets a lost connection (the server ends the session in the middle of the
// DELETE, which is then not done). The row goes as soon as the server answers again, without
// waiting for another lock operation; but only while it is still the row written here: when the
// lost DELETE had in fact been done and the same user has taken the record again on another
// station, that station's lock stays.
TEST_F(Blocchi, ARowALostConnectionKeptGoesWhenTheServerAnswersButNeverAnotherStations)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una connessione si perde solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    // Ends the session of a connection that set "plimor.muori" before one of its deletes takes
    // effect. A new session refuses a database with a trigger on its tables: once the connection is
    // lost, the trigger goes through the server's own client, before the next statement opens one.
    const auto rilascioPerso = [&](QString& handle) {
        for (const QString& sql : testkit::SqlTrigger(QStringLiteral("Muori"), QStringLiteral("DELETE"),
                                                      QStringLiteral("LockGest"),
                                                      QStringLiteral("current_setting('plimor.muori', true) = 's'"),
                                                      QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid())")))
            esegui(sql);
        connessione.EseguiSql(idDb, QStringLiteral("SET plimor.muori = 's'"), db::ConnessioneDb::PassThrough);
        const quint64 perse = db::ConnessioneDb::ConnessioniPerse();
        SbloccaRecord(&handle, -1);
        ASSERT_EQ(db::ConnessioneDb::ConnessioniPerse(), perse + 1) << "the release met no lost connection";
        QString uscita;
        ASSERT_TRUE((server ? server : testkit::ServerDiProva())->psql(
            percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
            {QStringLiteral("-c"), QStringLiteral("DROP TRIGGER Muori ON plimor_dati.LockGest")}, &uscita))
            << uscita.toStdString();
    };

    QString nostro;
    ASSERT_EQ(blocca(nostro, 21), BloccoPreso);
    ASSERT_NO_FATAL_FAILURE(rilascioPerso(nostro));
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 21")), 1);  // this statement opens the new connection
    testkit::eseguiEventi();
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 21")), 0);

    ASSERT_EQ(blocca(nostro, 22), BloccoPreso);
    ASSERT_NO_FATAL_FAILURE(rilascioPerso(nostro));
    // Another station of the same user, on a connection of its own: the row gone, its own lock taken.
    db::ConnessioneDb altra;
    const QString altroId = altra.ApriDatabase(percorso);
    altra.EseguiSql(altroId, QStringLiteral("DELETE FROM LockGest WHERE NumReg = 22"));
    altra.EseguiSql(altroId, QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Ora, Gestione) "
                                            "VALUES ('T', 2024, 22, 'MARIO', '0', '2024-03-01 10:00:00', 'A')"));
    altra.ChiudiDatabase(altroId);
    QString altro;
    EXPECT_EQ(blocca(altro, 23), BloccoPreso);  // a lock operation: the first chance to delete ours
    testkit::eseguiEventi();
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 22 AND Utente = 'MARIO'")), 1);
    EXPECT_TRUE(RilasciaSospesi().isEmpty());
    SbloccaRecord(&altro, -1);
}

// At the program's end the release of a lock is still kept, another program writing the company
// file: the question says so, and "Riprova" once that program has finished frees the row.
TEST_F(Blocchi, AllaFineUnRilascioTrattenutoDalFileOccupatoSiRiprova)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "the write lock of a company file: SQLite's own";
    QString nostro;
    ASSERT_EQ(blocca(nostro, 31), BloccoPreso);
    sqlite3* altroProgramma = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(percorso).constData(), &altroProgramma, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(altroProgramma, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    SbloccaRecord(&nostro, -1);
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 31")), 1);

    QString domanda;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            sqlite3_exec(altroProgramma, "ROLLBACK", nullptr, nullptr, nullptr);
            rispondi(&domanda, 1)(f);  // "Riprova"
        });
        RilasciaSospesiAllaFine();
    }
    sqlite3_close(altroProgramma);
    EXPECT_TRUE(domanda.startsWith(QStringLiteral(
        "Il file del database è occupato da un altro programma che vi sta scrivendo: restano in uso da MARIO:\r\n"
        "Movimento 31/2024\r\n"
        "Riprova: quando l'altro programma avrà finito, il programma li libera.\r\n")))
        << domanda.toStdString();
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 31")), 0);
    EXPECT_TRUE(RilasciaSospesi().isEmpty());
}

// A lock released inside a transaction, as a routine may release it before its level ends: the row
// stays until the transaction has ended, whatever its end (a delete there would come back with a
// rollback after the module had forgotten the row, and refuse this program's next take), then goes
// by itself, and this program takes the record again. Meanwhile the record is still this program's.
TEST_F(Blocchi, UnRilascioDentroUnaTransazioneNonSiPerdeConLAnnullamento)
{
    for (const bool consolidata : {false, true}) {
        SCOPED_TRACE(consolidata ? "committed" : "rolled back");
        QString nostro;
        ASSERT_EQ(blocca(nostro, 35), BloccoPreso);
        {
            db::GuardiaTransazione transazione;
            transazione.Avvia();
            connessione.EseguiSql(idDb, QStringLiteral("UPDATE LockGest SET Stato = '1' WHERE NumReg = 35"));
            SbloccaRecord(&nostro, -1);
            if (consolidata)
                transazione.Consolida();
            else
                EXPECT_FALSE(transazione.Annulla());
        }
        // Committed, the row went with the transaction: another station takes the record at once,
        // before this program's kept tries run.
        if (consolidata) {
            EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 35")), 0);
        }
        EXPECT_TRUE(testkit::attendiFinche([&] { return righeLockGest(QStringLiteral("NumReg = 35")) == 0; }))
            << "the release was lost with the transaction";
        QString ancora;
        EXPECT_EQ(blocca(ancora, 35), BloccoPreso);
        SbloccaRecord(&ancora, -1);
        EXPECT_EQ(righeLockGest(), 0);
        EXPECT_TRUE(RilasciaSospesi().isEmpty());
    }
}

// At the program's end the box names the rows still kept, in Italian words only, and goes once one of
// them goes by itself while it shows (the quiet tries go on under it): shown again with those left,
// or not at all when none is. On a file another program holds the whole file (one row); on the server
// another session holds each row (two), and one lets go.
TEST_F(Blocchi, AllaFineIlBoxNominaCioCheResta)
{
    const bool suServer = testkit::SuPostgres();
    testkit::ServerPostgres* srv = suServer ? (server ? server : testkit::ServerDiProva()) : nullptr;
    const QString database = percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    const QList<int> numeri = suServer ? QList<int>{36, 37} : QList<int>{36};
    QStringList handle(numeri.size());
    for (int i = 0; i < numeri.size(); ++i)
        ASSERT_EQ(blocca(handle[i], numeri[i]), BloccoPreso);
    // Another program holding each row (the file, on a file).
    std::vector<std::unique_ptr<QProcess>> sessioni;
    sqlite3* altroProgramma = nullptr;
    const auto lascia = [&](int i) {
        if (altroProgramma) {
            sqlite3_exec(altroProgramma, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(std::exchange(altroProgramma, nullptr));
        } else if (sessioni[i]->state() != QProcess::NotRunning) {
            sessioni[i]->write("ROLLBACK;\n");
            sessioni[i]->closeWriteChannel();
            EXPECT_TRUE(sessioni[i]->waitForFinished(60000));
        }
    };
    const auto lasciaTutto = qScopeGuard([&] {
        for (int i = 0; i < int(sessioni.size()); ++i)
            lascia(i);
        if (altroProgramma)
            lascia(0);
    });
    if (suServer) {
        for (int numero : numeri) {
            sessioni.push_back(std::make_unique<QProcess>());
            ASSERT_EQ(srv->transazioneAperta(*sessioni.back(), database,
                                             QStringLiteral("UPDATE LockGest SET Tipo = Tipo WHERE NumReg = %1;")
                                                 .arg(numero)
                                                 .toUtf8()),
                      QString());
        }
    } else {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(percorso).constData(), &altroProgramma, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(altroProgramma, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    for (QString& h : handle)
        SbloccaRecord(&h, -1);
    EXPECT_EQ(righeLockGest(), int(numeri.size()));

    QStringList domande;
    QString seconda;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            domande << static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
            const QPointer<forms::Form> box(&f);
            lascia(0);  // the first row's holder lets go: its row goes by itself
            EXPECT_TRUE(testkit::attendiFinche([&] { return !box || !box->Visible(); })) << "the box stayed";
        });
        if (suServer)
            risposte.form(rispondi(&seconda, 2));  // "Esci"
        RilasciaSospesiAllaFine();
    }
    if (suServer)
        domande << seconda;
    const QString perche = suServer ? QStringLiteral("Il programma non è riuscito a liberarli: restano in uso da MARIO:")
                                  : QStringLiteral("Il file del database è occupato da un altro programma che vi sta "
                                                   "scrivendo: restano in uso da MARIO:");
    ASSERT_EQ(domande.size(), numeri.size());
    EXPECT_TRUE(domande[0].startsWith(perche + QStringLiteral("\r\nMovimento 36/2024\r\n")
                                      + (suServer ? QStringLiteral("Movimento 37/2024\r\n") : QString())))
        << domande[0].toStdString();
    if (suServer) {
        EXPECT_TRUE(domande[1].startsWith(perche + QStringLiteral("\r\nMovimento 37/2024\r\nRiprova")))
            << domande[1].toStdString();
    }
    for (const QString& d : std::as_const(domande)) {
        EXPECT_TRUE(d.endsWith(QStringLiteral("l'amministratore non li cancella come spiega il README del programma "
                                              "nel capitolo \"Documenti in uso\".")))
            << d.toStdString();
        EXPECT_FALSE(d.contains(QStringLiteral("Documents"))) << d.toStdString();
    }
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 36")), 0);
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 37")), suServer ? 1 : 0);  // left by "Esci"
    EXPECT_TRUE(RilasciaSospesi().isEmpty());
}

// A release kept while another program holds what it must write (the company file's write lock; on
// the server the lock row, which another session's transaction holds) is tried again by itself on
// the window's loop without waiting for that lock, however long the connection's own lock wait: the
// close alone waited, as long as another station's save. Once the other program lets go, the row
// goes by itself.
TEST_F(Blocchi, UnRilascioTrattenutoSiRiprovaSenzaAttendere)
{
    // A try that waited the connection's lock wait would hold the window for two minutes.
    db::ConnessioneDb::ImpostaAttesaBlocco(120000);
    connessione.ChiudiDatabase(idDb);
    idDb = connessione.ApriDatabase(percorso);
    ConnessioneDitta::IdDb() = idDb;
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);

    // The wait each delete of a lock row was let take (AttesaBreve, SenzaAttesa or neither), and how
    // many of them the other program's lock refused.
    class Rilasci : public db::ConnessioneDb {
    public:
        std::vector<int> attese;
        int rifiutati = 0;
        void EseguiSql(const QString& id, const QString& sql, int opzioni) override
        {
            const bool rilascio = sql.startsWith(QStringLiteral("DELETE FROM LockGest"));
            if (rilascio)
                attese.push_back(opzioni & (AttesaBreve | SenzaAttesa));
            try {
                db::ConnessioneDb::EseguiSql(id, sql, opzioni);
            } catch (const vb::ErroreVb& e) {
                rifiutati += rilascio && e.numero() == db::errore::Bloccato ? 1 : 0;
                throw;
            }
        }
    };
    RilasciaSospesi();  // what an earlier test left on its closed database goes first, unrecorded
    auto registro = std::make_unique<Rilasci>();
    Rilasci& rilasci = *registro;
    ConnessioneDitta::SostituisciConnessione(std::move(registro));
    const auto rimetti = qScopeGuard([] { ConnessioneDitta::SostituisciConnessione(nullptr); });

    QString nostro;
    ASSERT_EQ(blocca(nostro, 33), BloccoPreso);
    sqlite3* altroProgramma = nullptr;
    QProcess psql;
    const auto lascia = [&] {
        if (altroProgramma) {
            sqlite3_exec(altroProgramma, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(std::exchange(altroProgramma, nullptr));
        } else if (psql.state() != QProcess::NotRunning) {
            psql.write("ROLLBACK;\n");
            psql.closeWriteChannel();
            EXPECT_TRUE(psql.waitForFinished(60000));
        }
    };
    const auto lasciaComunque = qScopeGuard(lascia);
    if (testkit::SuPostgres()) {
        ASSERT_EQ((server ? server : testkit::ServerDiProva())
                      ->transazioneAperta(psql, percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
                                          "UPDATE LockGest SET Tipo = Tipo WHERE NumReg = 33;"),
                  QString());
    } else {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(percorso).constData(), &altroProgramma, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(altroProgramma, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    SbloccaRecord(&nostro, -1);
    EXPECT_EQ(rilasci.attese, std::vector<int>{db::ConnessioneDb::AttesaBreve});
    // Tries by themselves, and a form's close.
    ASSERT_TRUE(testkit::attendiFinche([&] { return rilasci.rifiutati >= 4; })) << "no try came by itself";
    EXPECT_EQ(RilasciaSospesi(), QStringList{QStringLiteral("Movimento 33/2024")});
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 33")), 1);
    EXPECT_EQ(rilasci.rifiutati, int(rilasci.attese.size()));
    EXPECT_EQ(std::count(rilasci.attese.begin() + 1, rilasci.attese.end(), db::ConnessioneDb::SenzaAttesa),
              std::ptrdiff_t(rilasci.attese.size()) - 1);

    lascia();
    EXPECT_TRUE(testkit::attendiFinche([&] { return righeLockGest(QStringLiteral("NumReg = 33")) == 0; }))
        << "the kept release never went";
    EXPECT_TRUE(RilasciaSospesi().isEmpty());
}

// The lock rows' writes commit by themselves. Stopped while the server holds them (another session
// holds the row or its key) and carried out once it goes on: an insert whose outcome was not known
// is deleted at the next lock operation; a new session's mark held up by another session leaves the
// row this program's, never told as taken by another station.
TEST_F(Blocchi, UnaScritturaDelBloccoDallEsitoIgnotoNonLasciaRigheNeBlocchiPersi)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una scrittura resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    // The waits must reach their window before a lock wait ends them, in the sessions after a lost one too.
    db::ConnessioneDb::ImpostaAttesaBlocco(120000);
    connessione.ChiudiDatabase(idDb);
    idDb = connessione.ApriDatabase(percorso);
    ConnessioneDitta::IdDb() = idDb;
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    testkit::ServerPostgres* srv = server ? server : testkit::ServerDiProva();
    const QString database = percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    const auto sessione = [&] {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(connessione, idDb, QString(), QStringLiteral("SELECT pg_backend_pid() AS N"),
                                           false, db::AccessoDati::Snapshot);
        const long n = ad.LeggiCampo(h, QStringLiteral("N")).toLong();
        ad.ChiudiRecordset(h);
        return n;
    };
    const auto finita = [&](long pid) {
        return testkit::attendiFinche([&] {
            QString uscita;
            srv->psql(database, {QStringLiteral("-Atc"), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)},
                      &uscita);
            return uscita.trimmed() == QStringLiteral("0");
        });
    };
    // `azione` while another session holds what `blocco` takes, its wait stopped; then the other
    // session gives up, and the stopped session goes on and ends.
    const auto interrotta = [&](const QByteArray& blocco, const std::function<void()>& azione) {
        QProcess altra;
        ASSERT_EQ(srv->transazioneAperta(altra, database, blocco), QString());
        const long pid = sessione();
        int attese = 0;
        {
            testkit::RisposteModali risposte;
            risposte.attesaServer([&](QWidget& w) {
                ++attese;
                testkit::interrompiAttesa(w);
            });
            azione();
        }
        EXPECT_EQ(attese, 1);
        altra.write("ROLLBACK;\n");
        altra.closeWriteChannel();
        ASSERT_TRUE(altra.waitForFinished(60000));
        ASSERT_TRUE(finita(pid));
    };

    QString inserito;
    ASSERT_NO_FATAL_FAILURE(interrotta("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente) VALUES ('T', 2024, 32, 'LUCIA');",
                                       [&] {
                                           EXPECT_EQ(blocca(inserito, 32), BloccoErrore);
                                           // Told as what it is: the user stopped the take.
                                           EXPECT_TRUE(PresaInterrotta());
                                           EXPECT_EQ(DescrizioneUltimoErrore(),
                                                     QStringLiteral("Attesa del server interrotta: il documento non "
                                                                    "è stato preso e nulla è stato modificato."));
                                       }));
    QString altro;
    EXPECT_EQ(blocca(altro, 33), BloccoPreso);
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 32")), 0);
    SbloccaRecord(&altro, -1);
    SbloccaRecord(&inserito, -1);

    QString nostro;
    ASSERT_EQ(blocca(nostro, 34), BloccoPreso);
    const long prima = sessione();
    QString uscita;
    ASSERT_TRUE(srv->psql(database, {QStringLiteral("-c"), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(prima)},
                          &uscita))
        << uscita.toStdString();
    ASSERT_TRUE(finita(prima));
    // The new session's mark waits for no lock: while another session holds the row, the row stays
    // this program's, with no wait and no word, and takes the new mark once it is free.
    {
        QProcess altra;
        ASSERT_EQ(srv->transazioneAperta(altra, database, "SELECT 1 FROM LockGest WHERE NumReg = 34 FOR UPDATE;"),
                  QString());
        int attese = 0;
        const auto collegamento = QObject::connect(
            &forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
            [&](QWidget* f) {
                if (f->objectName() == QLatin1String("AttesaServer"))
                    ++attese;  // a wait here ends by the lock wait: counted, not answered
            },
            Qt::DirectConnection);
        EXPECT_EQ(testkit::messaggi([&] { EXPECT_TRUE(Detiene(nostro)); }, {}), QStringList());
        QObject::disconnect(collegamento);
        EXPECT_EQ(attese, 0);
        altra.write("ROLLBACK;\n");
        altra.closeWriteChannel();
        ASSERT_TRUE(altra.waitForFinished(60000));
    }
    EXPECT_EQ(testkit::messaggi([&] { EXPECT_TRUE(Detiene(nostro)); }, {}), QStringList());
    EXPECT_EQ(righeLockGest(QStringLiteral("NumReg = 34 AND Sessione = '%1'")
                                .arg(connessione.ContrassegnoSessione(idDb))),
              1);
    SbloccaRecord(&nostro, -1);
    EXPECT_EQ(righeLockGest(), 0);
}

TEST_F(AziendaProva, ProssimoNumero)
{
    using ComLock::ProssimoNumero;
    EXPECT_EQ(ProssimoNumero(2024, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0, -1), 1);
    EXPECT_EQ(ProssimoNumero(2024, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0, 0), 1);
    for (const auto& [anno, num] : {std::pair{2008, 50}, {2009, 7}, {2010, 3}, {2011, 20}, {2024, 41}})
        esegui(QStringLiteral("INSERT INTO MovPnTesFatt (Anno, NumReg) VALUES (%1, %2)").arg(anno).arg(num));

    EXPECT_EQ(ProssimoNumero(2024, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0, -1), 42);
    EXPECT_EQ(ProssimoNumero(2009, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0, 0), 8);
    EXPECT_EQ(ProssimoNumero(2030, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0, -1), 1);

    menu.ImpostaParametro(QStringLiteral("Coge.AnnoAzzera"), QStringLiteral("2010"));
    EXPECT_EQ(ProssimoNumero(2009, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), -1, -1), 51);
    EXPECT_EQ(ProssimoNumero(2011, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), -1, -1), 42);
    EXPECT_EQ(ProssimoNumero(2011, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), -1, 0), 42);
    menu.ImpostaParametro(QStringLiteral("Coge.AnnoAzzera"), QStringLiteral(" "));
    EXPECT_EQ(ProssimoNumero(2011, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), -1, -1), 51);

    EXPECT_THROW(ProssimoNumero(2024, QStringLiteral("MovPnTesFatt; DROP TABLE x"),
                                QStringLiteral("NumReg"), 0, -1),
                 vb::ErroreVb);
}
