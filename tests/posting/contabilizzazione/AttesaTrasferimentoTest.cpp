#include "posting/supporto/FatturaProva.h"

#include "ArchivioMenu.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClientIpc.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>

using namespace provaposting;

namespace {

// The menu on a thread of its own, so that the program's end of the link and the posting run on
// the window's thread, as in the program.
class MenuSuFilo {
public:
    MenuSuFilo(const QString& cartellaSocket, const QString& fileComune)
    {
        vita_.moveToThread(&filo_);
        filo_.start();
        esegui([&] {
            archivio_ = new ArchivioMenu(&vita_);
            if (!archivio_->Apri(fileComune, s("T01"), &errore))
                return;
            server_ = new ServerMenu(*archivio_, stato_, &vita_);
            if (server_->Avvia(cartellaSocket, s("menu-attesa"), &errore))
                switchM = server_->SwitchM(stato_.PreparaLancio(s("PLIMOR"), s("FECONTAB"), {}));
        });
    }
    ~MenuSuFilo()
    {
        esegui([this] {
            delete server_;
            delete archivio_;
        });
        filo_.quit();
        filo_.wait();
    }

    // The menu sends a command to the program and goes on (the answer comes when it comes).
    void inviaComando(const QString& comando, const QString& parametro)
    {
        QMetaObject::invokeMethod(&vita_, [this, comando, parametro] {
            if (CollegamentoProgramma* p = server_->Programma(s("PLIMOR")))
                p->InviaComando(QString(), s("FECONTAB"), comando, parametro);
        });
    }

    QString switchM;
    QString errore;

private:
    void esegui(const std::function<void()>& f) { QMetaObject::invokeMethod(&vita_, f, Qt::BlockingQueuedConnection); }

    QThread filo_;
    QObject vita_;
    StatoMenu stato_;
    ArchivioMenu* archivio_ = nullptr;
    ServerMenu* server_ = nullptr;
};

// Another station's posting holds the transfer lock of holding registration 1 (the same short
// operation, so the posting waits for it silently) while the user looks at a form.
class AttesaTrasferimento : public ::testing::Test {
protected:
    void SetUp() override
    {
        scriviFattura(a, Fattura{});
        a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Gestione) "
                 "VALUES ('T', 2017, 1, 'LUIGI', '0', 'A')");
        testkit::mostra(*finestra);
    }

    void TearDown() override { delete finestra.data(); }

    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
    QPointer<forms::Form> finestra{new forms::Form(s("frmProva"))};
};

// The close box during the wait is dropped: the form outlives the posting that waits in it.
TEST_F(AttesaTrasferimento, EscEndsTheWaitTheQuestionComesAtOnceNothingIsTransferred)
{
    QElapsedTimer tempo;
    qint64 premutoEsc = -1, domandaMostrata = -1;
    bool caricataDopoLaChiusura = false;
    // Once the wait shows: the close box, then, on a later turn of the wait's loop, Esc.
    testkit::Quando chiusura([] { return forms::Screen::MousePointer() == forms::vbHourglass; },
                             [&] { testkit::boxDiChiusura(*finestra); });
    testkit::Quando esc([&] { return chiusura.eseguita(); }, [&] {
        caricataDopoLaChiusura = finestra && finestra->Caricata();
        premutoEsc = tempo.elapsed();
        if (finestra)
            testkit::premi(*finestra, forms::vbKeyEscape);
    });
    testkit::RisposteModali risposte;
    QString domanda;
    risposte.form([&](forms::Form& f) {
        domandaMostrata = tempo.elapsed();
        domanda = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        testkit::premiPulsante(s("ComEsegui"), 1)(f);  // "Esci"
    });
    tempo.start();
    const auto e = ambiente.contabilizza();
    EXPECT_TRUE(caricataDopoLaChiusura) << "the close box unloaded the form inside the wait";
    ASSERT_GE(premutoEsc, 0);
    ASSERT_GE(domandaMostrata, 0);
    EXPECT_LT(domandaMostrata - premutoEsc, 1000);
    EXPECT_EQ(domanda, s("Il Movimento 1 in uso da LUIGI"));
    EXPECT_EQ(e.errori, s("\r\nErrore in contabilizzazione numero registrazione temp.: 1"));
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_EQ(a.conta(s("MovPnDett")), 0);
    EXPECT_EQ(a.conta(s("LockGest")), 1);
    EXPECT_EQ(a.conta(s("LockGest"), s("Utente = 'LUIGI'")), 1);
}

// Commands the menu sends while the posting waits run once the posting has ended, in order;
// the menu's close is not held: it reaches the program at once, to be answered.
TEST_F(AttesaTrasferimento, MenuCommandsSentDuringTheWaitRunAfterThePostingInOrder)
{
    testkit::CartellaTemp cartella;
    MenuSuFilo menu(cartella.file(s("run")), cartella.file(s("comune.db")));
    ASSERT_FALSE(menu.switchM.isEmpty()) << menu.errore.toStdString();
    menu::MenuClientIpc client(cartella.file(s("run")));
    bool inContabilizzazione = false;
    QStringList eseguiti;
    QObject::connect(&client, &menu::MenuClient::EseguiComando,
                     [&](const QString&, const QString&, const QString& comando, vb::Variant&, vb::Variant&) {
                         if (comando != s("preppassaa"))  // the menu's own request when the program connects
                             eseguiti << comando + (inContabilizzazione ? s(" durante") : s(" dopo"));
                     });
    client.Connetti(menu.switchM, s("PLIMOR"), s("FECONTAB"));

    const int attesa = ContFatPas::ImpostaAttesaTrasferimentoMs(1000);
    QTimer::singleShot(100, [&] {
        menu.inviaComando(s("ritornoa"), s("frmFELisPas"));
        menu.inviaComando(s("fine"), QString());
        menu.inviaComando(s("passaa"), s("frmFEContab"));
    });
    testkit::RisposteModali risposte;
    risposte.form(testkit::premiPulsante(s("ComEsegui"), 1));  // "Esci" once the wait is over
    inContabilizzazione = true;
    ambiente.contabilizza();
    inContabilizzazione = false;
    ContFatPas::ImpostaAttesaTrasferimentoMs(attesa);

    EXPECT_TRUE(testkit::attendiFinche([&] { return eseguiti.size() >= 3; }));
    EXPECT_EQ(eseguiti, (QStringList{s("fine durante"), s("ritornoa dopo"), s("passaa dopo")}));
    client.Disconnetti();
}

} // namespace
