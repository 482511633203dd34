// This station lets its lock of the invoice go for sure, and is never told that it holds its own
// invoice. Whatever keeps the release from going through (another program writing the company file
// as an editor closes; the card's save or delete whose COMMIT the server holds and the user stops
// waiting for, its old session still alive), the close tells nothing and does not wait for it, the
// lock row goes by itself once the file is free or the old session has ended, and meanwhile the
// invoice opened or saved again is this station's: an editor opens writable, a save is told that
// the outcome of the last one is being checked (closed with something typed, the card says the same
// and stays), and no form turns read only. Once let go, another station takes the invoice.

#include "DueStazioni.h"
#include "common/BloccoFattura.h"
#include "common/ConnessioneDitta.h"
#include "editors/frmFEPassDatiGen.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "support/RispostaMessaggio.h"
#include "support/ServerPostgres.h"

#include <QFile>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

using provaeditori::DueStazioni;
using testkit::rispondi;

// Another program writing to the company file, as SQLite's shell does inside BEGIN IMMEDIATE: it
// holds the file's write lock until it is told to stop, or for `per` at most (a minute; another
// station's ordinary save, tens of milliseconds).
class AltroProgrammaScrive {
public:
    explicit AltroProgrammaScrive(const QString& file, std::chrono::milliseconds per = std::chrono::minutes(1))
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            errore_ = QString::fromUtf8(sqlite3_errmsg(h_));
            finito_ = true;
            return;
        }
        const auto inizio = std::chrono::steady_clock::now();
        filo_ = std::thread([this, per, inizio] {
            std::unique_lock<std::mutex> attesa(mutex_);
            fine_.wait_for(attesa, per, [this] { return basta_; });
            sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
            tenuto_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inizio);
            finito_ = true;
        });
    }
    ~AltroProgrammaScrive()
    {
        ferma();
        sqlite3_close(h_);
    }
    AltroProgrammaScrive(const AltroProgrammaScrive&) = delete;
    AltroProgrammaScrive& operator=(const AltroProgrammaScrive&) = delete;

    void ferma()
    {
        {
            const std::lock_guard<std::mutex> l(mutex_);
            basta_ = true;
        }
        fine_.notify_all();
        if (filo_.joinable())
            filo_.join();
    }
    bool scrive() const { return !finito_; }
    // How long the write lock was really held, once stopped: a busy machine may hold it longer than asked.
    std::chrono::milliseconds tenuto() const { return tenuto_; }
    const QString& errore() const { return errore_; }

private:
    sqlite3* h_ = nullptr;
    std::thread filo_;
    std::mutex mutex_;
    std::condition_variable fine_;
    bool basta_ = false;
    std::atomic<bool> finito_{false};
    std::chrono::milliseconds tenuto_{0};
    QString errore_;
};

enum class Strada {
    ChiudiRighe,     // the lines editor closed, the company file busy
    ChiudiAltriDati, // the other-data editor closed, the company file busy
    Salva,           // the card's save, its COMMIT held on the server and "Interrompi"
    Cancella,        // the card's delete, the same
};

struct Caso {
    const char* nome;
    Strada strada;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class RilascioBlocco : public DueStazioni, public ::testing::WithParamInterface<Caso> {
protected:
    bool suFile() const
    {
        return GetParam().strada == Strada::ChiudiRighe || GetParam().strada == Strada::ChiudiAltriDati;
    }

    long righeBlocco()
    {
        return conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"));
    }

    // The editor of the road opened from the card, as the user opens it: whether it may write.
    bool apriEditore()
    {
        if (GetParam().strada == Strada::ChiudiAltriDati) {
            QPointer<frmFEPassDatiGen> v = apriAltriDatiInModifica();
            return v && v->dbgAltriDati->AllowUpdate() && !v->Caption().endsWith(QStringLiteral(" (sola lettura)"));
        }
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        testkit::eseguiEventi();
        righe = testkit::formVisibile<frmFEPassDett>();
        return righe && righe->oiAbilRW == 1 && !righe->Caption().endsWith(QStringLiteral(" (sola lettura)"));
    }

    // The editor closed by its close box.
    void chiudiEditore()
    {
        if (auto* v = testkit::formVisibile<frmFEPassDatiGen>())
            testkit::clic(*v->Ok);
        else if (righe)
            testkit::boxDiChiusura(*righe);
        testkit::eseguiEventi();
    }

    // A COMMIT the server holds: another session has the row it checks at the commit locked (the
    // telephone the save refers to; the reference to the invoice the delete removes), and this
    // program's session waits for it past the silence the wait window needs.
    void confermaTrattenuta(QProcess& altra)
    {
        esegui(QStringLiteral("CREATE TABLE TelefoniAmmessi (Telefono VARCHAR(30) PRIMARY KEY)"));
        esegui(QStringLiteral("INSERT INTO TelefoniAmmessi (Telefono) VALUES ('999')"));
        esegui(QStringLiteral("ALTER TABLE FatXmlTest ADD CONSTRAINT TelefonoAmmesso FOREIGN KEY (CP_Contatti_Telefono) "
                              "REFERENCES TelefoniAmmessi (Telefono) DEFERRABLE INITIALLY DEFERRED"));
        esegui(QStringLiteral("CREATE TABLE RiferimentiFattura (XmlAnno SMALLINT, XmlNumRif INTEGER, FOREIGN KEY (XmlAnno, "
                              "XmlNumRif) REFERENCES FatXmlTest (XmlAnno, XmlNumRif) DEFERRABLE INITIALLY DEFERRED)"));
        esegui(QStringLiteral("INSERT INTO RiferimentiFattura (XmlAnno, XmlNumRif) VALUES (2024, 745)"));
        ASSERT_EQ(testkit::TrattieniConferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta, altra,
                                             GetParam().strada == Strada::Salva ? "DELETE FROM TelefoniAmmessi;"
                                                                                : "DELETE FROM RiferimentiFattura;"),
                  QString());
    }

    // The card's save of "999" typed into Telefono, or its delete answered "Ok": the texts told.
    // The server's wait is stopped with "Interrompi".
    QStringList salvaOCancellaInterrotto()
    {
        QStringList testi;
        int attese = 0;
        {
            testkit::RisposteModali risposte;
            const bool salva = GetParam().strada == Strada::Salva;
            if (!salva)
                risposte.form(rispondi(&testi, 0));  // "Confermi cancellazione ...": "Ok"
            risposte.attesaServer([&](QWidget& w) {
                ++attese;
                testkit::interrompiAttesa(w);
            });
            risposte.form(rispondi(&testi));
            if (salva) {
                scrivi(scheda->txt(290), QStringLiteral("999"));
                testkit::premi(*scheda, 'S', forms::vbAltMask);
            } else {
                scheda->ButtonComando(QStringLiteral("Cancella"));
            }
            testkit::eseguiEventi();
        }
        EXPECT_EQ(attese, 1);
        return testi;
    }

    // The same save (the telephone typed again) or delete again: what it tells.
    QStringList ancora()
    {
        if (GetParam().strada == Strada::Salva)
            return testkit::messaggi([&] {
                scrivi(scheda->txt(290), QStringLiteral("999"));
                testkit::premi(*scheda, 'S', forms::vbAltMask);
            });
        return testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); });
    }
};

TEST_P(RilascioBlocco, IlBloccoVaQuandoSiPuoENessunaFormSiCredeEsclusa)
{
    const Caso& c = GetParam();
    if (suFile() == testkit::SuPostgres())
        GTEST_SKIP() << (suFile() ? "the write lock of a company file: SQLite's own"
                                  : "a COMMIT left without answer: on the database server only");
    ASSERT_NE(apriScheda(), nullptr);
    const long sessione = suFile() ? 0 : valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong();

    std::unique_ptr<AltroProgrammaScrive> altroProgramma;
    QProcess altra;
    if (suFile()) {
        ASSERT_TRUE(apriEditore());
        EXPECT_EQ(righeBlocco(), 1);
        // A release that waited for the file would come back only once the other program has ended.
        ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("PRAGMA busy_timeout = 120000"),
                                                      db::ConnessioneDb::PassThrough);
        altroProgramma = std::make_unique<AltroProgrammaScrive>(nomeDitta);
        ASSERT_EQ(altroProgramma->errore(), QString());
        // The close tells nothing and does not wait for the file: the row is kept for later.
        EXPECT_EQ(testkit::messaggi([&] { chiudiEditore(); }, {}), QStringList());
        EXPECT_TRUE(altroProgramma->scrive()) << "the close waited for the other program";
    } else {
        ASSERT_NO_FATAL_FAILURE(confermaTrattenuta(altra));
        const QStringList testi = salvaOCancellaInterrotto();
        ASSERT_EQ(testi.size(), c.strada == Strada::Salva ? 1 : 2) << testi.join(u'|').toStdString();
        EXPECT_TRUE(testi.last().contains(db::errore::ConsolidaSenzaRisposta::Descrizione())) << testi.last().toStdString();
        EXPECT_EQ(db::Transazione::Livello(), 0);
        // The old session still lives and may still commit: the row stays with it; saved or deleted
        // again now, the card is told that the outcome is being checked, and stays writable.
        const QString inVerifica = BloccoFattura::TestoInVerifica(QStringLiteral("745"), QStringLiteral("2024"));
        EXPECT_EQ(ancora(), QStringList{inVerifica});
        // The invoice's file loaded again over it meanwhile ("Sovrascrivi"): the document's line says
        // the same, nothing changes, and the run goes on.
        const QString rapporto = caricaDiNuovo();
        EXPECT_TRUE(rapporto.contains(QStringLiteral("\r\n") + inVerifica.section(QStringLiteral("\r\n"), 0, 0)
                                      + QStringLiteral("\r\nIl documento non è stato sovrascritto: caricarlo di nuovo "
                                                       "fra qualche istante.")))
            << rapporto.toStdString();
        EXPECT_EQ(salvato("FatXmlTest", "DGD_Numero"), QStringLiteral("A-745"));
        EXPECT_EQ(scheda->ogTirsel()->oiAbilRW(), 1);
        EXPECT_FALSE(scheda->txt(290).Locked());
        // Closed with the telephone on screen: told the same, nothing asked, and the card stays.
        if (c.strada == Strada::Salva) {
            EXPECT_EQ(testkit::messaggi([&] { testkit::boxDiChiusura(*scheda); }), QStringList{inVerifica});
            ASSERT_TRUE(scheda && scheda->Caricata()) << "the card closed";
            EXPECT_EQ(scheda->txt(290).Text(), QStringLiteral("999"));
        }
        // The typing given up ("Annulla"), as the card opens no editor over changes it cannot save.
        if (c.strada == Strada::Salva)
            testkit::messaggi([&] { testkit::premi(*scheda, 'A', forms::vbAltMask); });
    }
    EXPECT_EQ(righeBlocco(), 1);

    // Opened again meanwhile, the editor may write, and nothing is told; closed again, nothing waits.
    {
        testkit::RisposteModali nessunMessaggio;
        EXPECT_TRUE(apriEditore()) << "the editor opened read only";
        chiudiEditore();
    }
    if (suFile()) {
        EXPECT_TRUE(altroProgramma->scrive()) << "the close waited for the other program";
    }
    EXPECT_EQ(righeBlocco(), 1);

    // The file is free, or the old session ends (its COMMIT goes through once the other session
    // lets the row it waits for go): the row goes by itself.
    if (suFile()) {
        altroProgramma->ferma();
    } else {
        altra.write(c.strada == Strada::Salva ? "ROLLBACK;\n" : "COMMIT;\n");
        altra.closeWriteChannel();
        ASSERT_TRUE(altra.waitForFinished(60000));
        ASSERT_TRUE(testkit::attendiFinche([&] {
            return valore(QStringLiteral("SELECT COUNT(*) AS v FROM pg_stat_activity WHERE pid = %1").arg(sessione)).toLong()
                   == 0;
        }));
    }
    EXPECT_TRUE(testkit::attendiFinche([&] { return righeBlocco() == 0; })) << "the lock row stayed";

    // Another station takes the invoice.
    eseguiAltrove(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
                                 "VALUES ('FX', 2024, 745, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                      .arg(sessioneAltraStazione()));
    EXPECT_EQ(valore(QStringLiteral("SELECT Utente AS v FROM LockGest WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"))
                  .toString(),
              QStringLiteral("LUCIA"));
}

// Another station saves another invoice, holding the company file's write lock for tens of
// milliseconds, as the lines editor closes: the release waits for that save, and the row is gone
// when the close returns; nothing is told. A round where the busy machine let the save hold the
// lock longer than a release waits proves nothing: its row goes by the kept release's retry, and
// the round is made again.
using RilascioDuranteUnSalvataggio = DueStazioni;

TEST_F(RilascioDuranteUnSalvataggio, IlBloccoVaConLaChiusura)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "the write lock of a company file: SQLite's own";
    ASSERT_NE(apriScheda(), nullptr);
    const auto righeBlocco = [&] {
        return conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"));
    };
    int provati = 0;
    for (int giro = 0; giro < 20 && provati < 3; ++giro) {
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        testkit::eseguiEventi();
        righe = testkit::formVisibile<frmFEPassDett>();
        ASSERT_NE(righe, nullptr);
        ASSERT_EQ(righeBlocco(), 1);
        AltroProgrammaScrive salvataggio(nomeDitta, std::chrono::milliseconds(50));
        ASSERT_EQ(salvataggio.errore(), QString());
        testkit::RisposteModali nessunMessaggio;
        testkit::boxDiChiusura(*righe);
        const long rimaste = righeBlocco();
        salvataggio.ferma();
        if (salvataggio.tenuto() < std::chrono::milliseconds(250)) {
            EXPECT_EQ(rimaste, 0) << "giro " << giro << ": the lock row was kept";
            ++provati;
        } else {
            ASSERT_TRUE(testkit::attendiFinche([&] { return righeBlocco() == 0; }, 30000))
                << "giro " << giro << ": the kept release never went";
        }
        testkit::eseguiEventi();
    }
    EXPECT_EQ(provati, 3) << "the other program's save always outlasted a release's wait";
}

INSTANTIATE_TEST_SUITE_P(Strade, RilascioBlocco,
                         ::testing::Values(Caso{"chiudiRighe", Strada::ChiudiRighe},
                                           Caso{"chiudiAltriDati", Strada::ChiudiAltriDati},
                                           Caso{"salva", Strada::Salva}, Caso{"cancella", Strada::Cancella}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
