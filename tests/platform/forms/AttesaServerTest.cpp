// The wait for a database server that does not answer, as the user sees it, over a socket the test
// makes ready itself: while it shows, the program's window answers (a timer fires, the form below
// repaints) and nothing the wait excludes gets through; it ends when the socket is ready, or when
// the user presses "Interrompi".
#include "ModuloProva.h"

#include "platform/forms/dialogs/FinestraAttesaServer.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/forms/runtime/Trappola.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using testkit::s;

// Two connected sockets: the wait watches the first, the "server" answers on the second. Should
// the wait never end by itself, the answer comes from another thread after a long while, and says so.
class Risposta {
public:
    Risposta()
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd_), 0);
        guardiano_ = std::thread([this] {
            std::unique_lock<std::mutex> l(m_);
            if (!cv_.wait_for(l, std::chrono::seconds(60), [this] { return finita_; })) {
                daGuardiano_ = true;
                l.unlock();
                arriva();
            }
        });
    }
    ~Risposta()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            finita_ = true;
        }
        cv_.notify_all();
        guardiano_.join();
        ::close(fd_[0]);
        ::close(fd_[1]);
        EXPECT_FALSE(daGuardiano_) << "the wait did not end as the test meant";
    }
    int socket() const { return fd_[0]; }
    void arriva() { EXPECT_EQ(::write(fd_[1], "x", 1), 1); }

private:
    int fd_[2] = {-1, -1};
    std::mutex m_;
    std::condition_variable cv_;
    bool finita_ = false;
    bool daGuardiano_ = false;
    std::thread guardiano_;
};

TEST(FinestraAttesaServer, LaFinestraRispondeEIlServerCheRispondeLaChiude)
{
    ModuloProva f;
    testkit::mostra(f);
    testkit::Dipinture dipinture(*f.finestra());
    QPointer<ModuloProva> altra = new ModuloProva;
    altra->Show();
    Risposta risposta;
    QString testo;
    {
        forms::FinestraAttesaServer attesa;
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            testo = w.findChild<QLabel*>()->text();
            // Neither Esc, Enter nor a close box ends the wait or closes a window under it.
            QTest::keyClick(&w, Qt::Key_Escape);
            QTest::keyClick(&w, Qt::Key_Return);
            QCloseEvent chiusura;
            QSpontaneKeyEvent::setSpontaneous(&chiusura);
            QApplication::instance()->notify(w.windowHandle() ? static_cast<QObject*>(w.windowHandle()) : &w, &chiusura);
            testkit::boxDiChiusura(f);
            // The program's window goes on living below: the form repaints. Its timer, due many
            // times over, runs no handler inside the wait.
            f.timVarie->setInterval(10);
            f.timVarie->setEnabled(true);
            f.finestra()->update();
            // A form unloaded by code meanwhile is released only once the wait is over.
            altra->Unload();
        });
        const int dipintePrima = dipinture.quante();
        // The server answers once the wait has let the form repaint and the loop turn for many
        // of the timer's intervals.
        int giri = 0;
        QTimer orologio;
        QObject::connect(&orologio, &QTimer::timeout, [&] { ++giri; });
        orologio.start(10);
        testkit::Quando quando([&] { return giri >= 10 && dipinture.quante() > dipintePrima; },
                               [&] { risposta.arriva(); });
        EXPECT_TRUE(attesa.attendi(risposta.socket(), false));
        EXPECT_TRUE(quando.eseguita());
        EXPECT_TRUE(f.Caricata());
        EXPECT_TRUE(f.Visible());
        EXPECT_TRUE(altra && !altra->Caricata());
        // The window stays until the statement that waits ends.
        EXPECT_TRUE(testkit::attesaServerVisibile());
        EXPECT_FALSE(f.registro.contains(s("timVarie_Timer"))) << "a timer ran inside the wait";
    }
    EXPECT_FALSE(testkit::attesaServerVisibile());
    EXPECT_TRUE(testo.startsWith(s("Il server del database non risponde ancora.\nIl programma continua ad attendere")))
        << testo.toStdString();
    // Not inside the statement that waited either: once the loop runs, the timer runs once.
    EXPECT_FALSE(f.registro.contains(s("timVarie_Timer")));
    testkit::eseguiEventi();
    EXPECT_EQ(f.registro.count(s("timVarie_Timer")), 1);
    // Back in the event loop (the test waits from outside any loop).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(altra);
}

// Work posted for later that comes due while the server is waited for (a message to show, a
// statement to run) runs once the wait is over, in the order it was posted, never inside the
// wait nor inside the statement that waited; work bound to a form unloaded meanwhile never runs.
TEST(FinestraAttesaServer, IlLavoroPosticipatoAttendeLaFineDellAttesa)
{
    ModuloProva f;
    testkit::mostra(f);
    QPointer<ModuloProva> altra = new ModuloProva;
    altra->Show();
    QStringList fatti;
    Risposta risposta;
    {
        forms::FinestraAttesaServer attesa;
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget&) {
            forms::Posticipa(f, [&] { fatti << s("della form"); });
            forms::Posticipa([&] { fatti << s("del programma"); });
            forms::Posticipa(f, [&] { fatti << s("della form, con ritardo"); }, 5);
            forms::Posticipa(*altra, [&] { fatti << s("della form scaricata"); });
            altra->Unload();
        });
        // The server answers once the loop has turned for many times the delay.
        int giri = 0;
        QTimer orologio;
        QObject::connect(&orologio, &QTimer::timeout, [&] { ++giri; });
        orologio.start(5);
        testkit::Quando quando([&] { return giri >= 10; }, [&] { risposta.arriva(); });
        EXPECT_TRUE(attesa.attendi(risposta.socket(), false));
        EXPECT_TRUE(quando.eseguita());
        EXPECT_EQ(fatti, QStringList()) << "posted work ran inside the wait";
    }
    EXPECT_EQ(fatti, QStringList()) << "run by the wait's end itself";
    testkit::eseguiEventi();
    EXPECT_EQ(fatti, (QStringList{s("della form"), s("del programma"), s("della form, con ritardo")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(altra);
}

// A timer that repeats: nothing while the server is waited for, then back at its own pace.
TEST(FinestraAttesaServer, UnTimerCheSiRipeteRiprendeDopoLAttesa)
{
    ModuloProva f;
    testkit::mostra(f);
    int scatti = 0;
    f.timVarie->eventi().Timer = [&](int) { ++scatti; };
    std::optional<forms::interno::AttesaDelServerInCorso> attesa(std::in_place);
    f.timVarie->setInterval(5);
    f.timVarie->setEnabled(true);
    int giri = 0;
    QTimer orologio;
    QObject::connect(&orologio, &QTimer::timeout, [&] { ++giri; });
    orologio.start(5);
    ASSERT_TRUE(testkit::attendiFinche([&] { return giri >= 10; }));
    EXPECT_EQ(scatti, 0);
    attesa.reset();
    EXPECT_EQ(scatti, 0) << "run by the wait's end itself";
    EXPECT_TRUE(testkit::attendiFinche([&] { return scatti >= 3; }));
    f.timVarie->setEnabled(false);
}

TEST(FinestraAttesaServer, InterrompiSmetteDiAttendere)
{
    Risposta risposta;
    forms::FinestraAttesaServer attesa;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([](QWidget& w) { testkit::interrompiAttesa(w); });
        EXPECT_FALSE(attesa.attendi(risposta.socket(), false));
    }
    // Whatever the statement waits for next, the wait is over.
    risposta.arriva();
    EXPECT_FALSE(attesa.attendi(risposta.socket(), false));
}

} // namespace
