#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace db {

// How a statement of the window's thread waits for a database server that does not answer.
// The layer waits quietly for SilenzioPrimaDellAttesa ms of silence; a server still silent then
// is the program's to show: the layer makes one AttesaServer with the function set here and
// waits through it until that statement has its answer, then destroys it (the program's window
// goes). Without a function set (tools, the menu) the statement just waits. The counting thread
// never uses it: it waits with a bound of its own.
//
// While an AttesaServer waits, the window thread's event loop may run code of its own (timers,
// posted work, repaints). The layer refuses what that code asks of it meanwhile, with 3260 and
// nothing changed: a statement of a server database, and the start, commit and rollback of the
// transaction and its writes. A list's grid shows the rows it has read, the others blank until
// the next repaint.
class AttesaServer {
public:
    virtual ~AttesaServer() = default;
    // Returns once `socket` can be read (or written, when `scrittura`): true; or once the user
    // has stopped waiting, or the AttesaDichiarata in course has come to its end: false. The
    // layer then treats the connection as lost (3151, the transaction lost whole, a new session
    // at the next statement outside a transaction).
    virtual bool attendi(int socket, bool scrittura) = 0;
    // The text of the wait changed while it shows (a MotivoAttesa's cause found): said anew.
    virtual void testoCambiato() {}
};

constexpr int SilenzioPrimaDellAttesa = 3000;  // ms

// True while this thread waits for the answer to a COMMIT: a transaction's, or a write's outside
// any transaction, which is its own. A wait stopped now leaves the outcome unknown
// (errore::ConsolidaSenzaRisposta, for the caller to read again or tell), and the wait that shows
// says so.
bool ConfermaInCorso();

namespace interno {
class AttesaRisposta;
}

// What the window's thread is waiting for, in the user's words, and for how long at most: a
// check that tells the user how long it takes keeps to it. While one lives, the wait that shows
// says its `testo` in place of the plain one (a server that does not answer yet), and every wait
// of a statement gives up by itself at its end, as "Interrompi" does: the connection is lost
// (3151). Its statements share one window: shown at the first that outlasts the silence, it stays
// until the declared wait ends (a check of many statements is one wait to the user), unless the
// user stops it. The innermost one holds; the thread that made it is the only one it concerns.
class AttesaDichiarata {
public:
    // "%1" in `testo` stands for the time left, in words ("45 secondi").
    AttesaDichiarata(QString testo, std::chrono::milliseconds durata);
    ~AttesaDichiarata();
    AttesaDichiarata(const AttesaDichiarata&) = delete;
    AttesaDichiarata& operator=(const AttesaDichiarata&) = delete;

    // The text with the time left now.
    QString Testo() const;
    // Milliseconds to its end, rounded up; 0 once it has come.
    int Rimasti() const;
    bool Finita() const { return Rimasti() == 0; }

    // This thread's innermost one; nullptr when none lives.
    static const AttesaDichiarata* InCorso();

private:
    friend class interno::AttesaRisposta;  // makes and keeps finestra_

    QString testo_;
    std::chrono::steady_clock::time_point fine_;
    const AttesaDichiarata* esterna_;
    mutable std::unique_ptr<AttesaServer> finestra_;
};

// Why the window's thread may wait, in the user's words, for a statement that may wait on another
// station's write (a take of a row another transaction may be writing): while one lives, the wait
// that shows says its `testo` in place of the plain one and of a COMMIT's, and `testoBlocco` once the
// layer has found, on a connection of its own, that the statement waits for a lock another session
// holds (on the server: that session blocks the statement's own; a file shows no wait). It bounds
// nothing: the statement's own lock wait ends it. The innermost one holds; an AttesaDichiarata
// outside it holds over it.
class MotivoAttesa {
public:
    enum class Causa {
        DaVerificare,  // not known yet (the wait has not shown, or the check has no answer)
        BloccoAltrui,  // the statement waits for a lock another session holds
        Server,        // no other session holds the statement up: the server is slow to answer
    };
    MotivoAttesa(QString testo, QString testoBlocco);
    ~MotivoAttesa();
    MotivoAttesa(const MotivoAttesa&) = delete;
    MotivoAttesa& operator=(const MotivoAttesa&) = delete;

    // The text for the wait as known now.
    const QString& Testo() const { return causa_ == Causa::BloccoAltrui ? testoBlocco_ : testo_; }
    // What the last wait shown for it found holds its statement up.
    Causa CausaAttesa() const { return causa_; }
    // A wait shown for it was given up (the user's "Interrompi", or the end of a declared wait
    // around it): that statement had no answer, and its connection is lost.
    bool Abbandonata() const { return abbandonata_; }
    // This thread's innermost one; nullptr when none lives.
    static const MotivoAttesa* InCorso();

private:
    friend class interno::AttesaRisposta;  // finds the cause and the end of each wait

    QString testo_;
    QString testoBlocco_;
    const MotivoAttesa* esterno_;
    mutable Causa causa_ = Causa::DaVerificare;
    mutable bool abbandonata_ = false;
};

// Set once at start on the window's thread, whose statements only use it; empty: the plain wait.
void ImpostaAttesaServer(std::function<std::unique_ptr<AttesaServer>()> fabbrica);

} // namespace db
