#include "posting/supporto/FatturaProva.h"

#include "ArchivioMenu.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "common/frmMsgCom.h"
#include "platform/menu/MenuClientIpc.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QThread>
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

// Another station holds the purchase register: after its silent retries the posting asks whether
// to try again, the only question of a posting, before it has written anything.
class ConnessioneRegistroOccupato : public db::ConnessioneDb {
public:
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        if (risorsa.startsWith(QStringLiteral("LIBRIIVA|")))
            throw vb::ErroreVb(3260, QStringLiteral("bloccata"), QStringLiteral("prova"));
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

// Commands the menu sends while the posting asks run once the posting has ended, in order; the
// menu's close is not held: it reaches the program at once, to be answered.
TEST(AttesaNumeratore, MenuCommandsSentDuringTheQuestionRunAfterThePostingInOrder)
{
    AmbientePosting ambiente{std::make_unique<ConnessioneRegistroOccupato>()};
    scriviFattura(ambiente.azienda, Fattura{});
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

    testkit::RisposteModali risposte;
    QString domanda;
    risposte.form([&](forms::Form& f) {
        domanda = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        menu.inviaComando(s("ritornoa"), s("frmFELisPas"));
        menu.inviaComando(s("fine"), QString());
        menu.inviaComando(s("passaa"), s("frmFEContab"));
        // The close comes through at once; the others wait for the posting.
        EXPECT_TRUE(testkit::attendiFinche([&] { return eseguiti.contains(s("fine durante")); }));
        testkit::premiPulsante(s("ComEsegui"), 1)(f);  // "&No"
    });
    inContabilizzazione = true;
    const auto e = ambiente.contabilizza();
    inContabilizzazione = false;
    EXPECT_EQ(domanda, s("Tabella numeratore in uso: riprovo?"));
    EXPECT_EQ(e.errori, s("\r\nErrore nell'aggiornamento dei numeratori - Impossibile contabilizzare la fattura"));

    EXPECT_TRUE(testkit::attendiFinche([&] { return eseguiti.size() >= 3; }));
    EXPECT_EQ(eseguiti, (QStringList{s("fine durante"), s("ritornoa dopo"), s("passaa dopo")}));
    client.Disconnetti();
}

} // namespace
