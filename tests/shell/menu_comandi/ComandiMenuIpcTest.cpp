/*
 * Runs menu commands end to end between the server side, held by the fixture, and a client living
 * on a second thread. SetUp starts the server, prepares a launch token, lets the client connect
 * with it and waits for its ready flag. A test then sends a command over the program's link and
 * waits for the answer callback, or writes to the archive and waits for the effect. What the
 * commands did is read from the fake actions that the fixture installs.
 */
#include "ArchivioMenu.h"
#include "AzioniFinte.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "platform/menu/MenuClientIpc.h"
#include "shell/Parametri.h"
#include "shell/scMenuComandiClie.h"
#include "support/TestKit.h"

#include <QDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vb::TipoVar;
using vb::Variant;

namespace {

// The program's end, on a thread of its own: a real client over the socket, the menu link
// and the real command dispatcher.
class Programma : public QObject {
public:
    // Runs on the thread this object was moved to, so the client and the link are created there,
    // with this object as their parent. The global is set before connecting and is therefore in
    // place when the first command comes in.
    void avvia(const QString& cartella, const QString& switchM)
    {
        client_ = new menu::MenuClientIpc(cartella, this);
        collegamento_ = new scMenuComandiClie(client_, this);
        ggMenuClient = client_;
        try {
            client_->Connetti(switchM, QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS"));
            client_->AggiungiFinestra(QStringLiteral("Lista Fatture Passive"), QStringLiteral("frmFELisPas"),
                                      QStringLiteral("FELISPAS"));
        } catch (const vb::ErroreVb& e) {
            // Kept as text because an exception must not escape into Qt's event loop; SetUp
            // asserts that it is empty.
            errore = e.descrizione();
        }
        // Set after a failure too, so SetUp does not wait for nothing. It comes after the write to
        // errore, which the test thread reads once it sees the flag.
        pronto = true;
    }
    // Disconnects while the global still points to the client, and raises the flag last, when both
    // steps are done.
    void ferma()
    {
        client_->Disconnetti();
        ggMenuClient = nullptr;
        fermo = true;
    }

    std::atomic<bool> pronto = false;
    std::atomic<bool> fermo = false;
    QString errore;

private:
    menu::MenuClientIpc* client_ = nullptr;
    scMenuComandiClie* collegamento_ = nullptr;
};

bool attendi(const std::atomic<bool>& condizione)
{
    return testkit::attendiFinche([&condizione] { return condizione.load(); });
}

class ComandiMenuIpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString errore;
        ASSERT_TRUE(archivio_.Apri(t_.file(QStringLiteral("comune.db")), QStringLiteral("T01"), &errore))
            << errore.toStdString();
        const QString cartella = t_.file(QStringLiteral("run"));
        ASSERT_TRUE(server_.Avvia(cartella, QStringLiteral("menu-comandi"), &errore)) << errore.toStdString();
        // Installed before the thread starts, because connecting already makes the menu send a
        // command that uses these actions.
        ComandiMenu::ImpostaAzioni(&azioni_);
        const QString gettone = stato_.PreparaLancio(QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS"), {});

        // Created without a parent, since Qt refuses to move an object that has one to another
        // thread.
        programma_ = new Programma;
        programma_->moveToThread(&thread_);
        thread_.start();
        // The object lives on the other thread, so this call is queued and returns at once. The
        // lambda holds copies of the folder and the switch because SetUp goes on while it runs.
        QMetaObject::invokeMethod(programma_, [p = programma_, cartella, m = server_.SwitchM(gettone)] {
            p->avvia(cartella, m);
        });
        ASSERT_TRUE(attendi(programma_->pronto));
        ASSERT_TRUE(programma_->errore.isEmpty()) << programma_->errore.toStdString();
        collegamento_ = server_.Programma(QStringLiteral("PLIMOR"));
        ASSERT_NE(collegamento_, nullptr);
        // On connecting the menu asks for the program's windows: its two forms register once,
        // before any command of the test.
        ASSERT_TRUE(testkit::attendiFinche([this] { return azioni_.passaA.size() == 2; }));
        // Leaves each test with the calls of its own commands. Clearing before both registrations
        // were in would let a late one slip into the test's list.
        azioni_.passaA.clear();
    }

    void TearDown() override
    {
        // Google Test calls TearDown even when an ASSERT in SetUp failed, so the program may not
        // have been created.
        if (programma_) {
            QMetaObject::invokeMethod(programma_, [p = programma_] { p->ferma(); });
            attendi(programma_->fermo);
            // Deletion is queued to the object's own thread, as a QObject must not be destroyed
            // from another one while events may reach it.
            QMetaObject::invokeMethod(programma_, [p = programma_] { delete p; });
        }
        thread_.quit();
        // The thread must have ended before the actions are withdrawn, and before the QThread
        // member is destroyed: destroying a running one aborts the process.
        thread_.wait();
        ComandiMenu::ImpostaAzioni(nullptr);
    }

    // Sends one command and waits for the program's answer.
    Variant invia(const QString& comando, const Variant& parametro = QString(), const QString& chiave = {})
    {
        std::atomic<bool> arrivata = false;
        Variant risposta;
        QString errore;
        collegamento_->InviaComando(QString(), chiave, comando, parametro,
                                    [&](const Variant& r, const QString& e) {
                                        risposta = r;
                                        errore = e;
                                        // Set last, so answer and error are complete when the
                                        // waiting thread sees it.
                                        arrivata = true;
                                    });
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a Variant cannot do.
        EXPECT_TRUE(attendi(arrivata)) << comando.toStdString();
        EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
        return risposta;
    }

    testkit::CartellaTemp t_;
    ArchivioMenu archivio_;
    StatoMenu stato_;
    // Built from the two members above, so it must stay below them: members are constructed in
    // declaration order and destroyed in reverse.
    ServerMenu server_{archivio_, stato_};
    AzioniFinte azioni_;
    QThread thread_;
    Programma* programma_ = nullptr;
    CollegamentoProgramma* collegamento_ = nullptr;
};

} // namespace

TEST_F(ComandiMenuIpcTest, LaTabellaDeiComandiSulSocket)
{
    azioni_.keySec = QStringLiteral("SEC");
    // With three forms, "preppassaa" calls indexes 0, 1 and 2. The close is refused, so forms stay
    // loaded and "FINE" answers with the reason.
    azioni_.formCaricate = 3;
    azioni_.chiusuraRiesce = false;
    azioni_.motivo = QStringLiteral("Maschera Modal");
    struct Caso {
        const char* comando;
        Variant attesa;
    } casi[] = {
        {"esiste", Variant(true)},
        {"Esiste ", Variant(QString())},
        {"keyprgprim", Variant(QString())},
        {"keyprgsec", Variant(QStringLiteral("SEC"))},
        {"paramprgclie", Variant(QStringLiteral("$Default$"))},
        {"comandoprgclie", Variant(QString())},
        {"preppassaa", Variant(QString())},
        {"FINE", Variant(QStringLiteral("Maschera Modal"))},
    };
    for (const Caso& c : casi) {
        const Variant r = invia(QString::fromLatin1(c.comando));
        // The kind of value must survive the trip as well: "esiste" comes back as a boolean, the
        // other rows as strings, even when empty.
        EXPECT_EQ(r.tipo(), c.attesa.tipo()) << c.comando;
        EXPECT_TRUE(r == c.attesa) << c.comando;
    }
    // Every loaded form registers itself for the command.
    EXPECT_EQ(azioni_.passaA, (QList<int>{0, 1, 2}));
}

TEST_F(ComandiMenuIpcTest, AttivaLeggeIDatiDiLancioDalMenuDuranteIlComando)
{
    menu::DatiLancio d;
    d.osParam = QStringLiteral("/FfrmFEContab");
    d.osChiLancia = QStringLiteral("ALTRO");
    // Stored after the client has connected, and the command carries just the key. The program
    // therefore has to ask the menu for the data while the menu still waits for its answer.
    stato_.ImpostaDatiLancio(QStringLiteral("FECONTAB"), d);
    EXPECT_EQ(invia(QStringLiteral("attiva"), QString(), QStringLiteral("FECONTAB")).toString(), QString());
    ASSERT_EQ(azioni_.aperture.size(), 1);
    // The form name is what follows "/F" in osParam, and ALTRO comes from osChiLancia; the two
    // fields left unset arrive empty.
    EXPECT_EQ(azioni_.aperture[0], (AzioniFinte::Apertura{QStringLiteral("frmFEContab"), -1, QStringLiteral("FECONTAB"),
                                                          QStringLiteral("ALTRO"), {}, {}}));
}

TEST_F(ComandiMenuIpcTest, LaRispostaDiUnLavoroHubArrivaComeComando)
{
    // The transfer form stores its answer; the menu hands it to the launcher.
    archivio_.Scrivi(QStringLiteral("FEAppo"),
                     Variant(Variant::Array{QStringLiteral("feattesa"), QString(), Variant(std::int16_t(0)), Variant(3),
                                            QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS")}));
    // The result needs no check: if the wait runs out, the list is still empty and the comparison
    // below fails.
    testkit::attendiFinche([this] { return !azioni_.messaggi.isEmpty(); });
    EXPECT_EQ(azioni_.messaggi, QStringList{QStringLiteral("Ci sono 3 fatture in attesa")});
}
