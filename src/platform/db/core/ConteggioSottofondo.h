#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace db::interno {

// A connection of the counting thread to the same database as the window's connection.
class ConnessioneConteggio {
public:
    virtual ~ConnessioneConteggio() = default;
    // The one value of a COUNT statement ("?n" or "$n" parameters as the engine writes them).
    virtual long conta(const QString& sql, const QVector<vb::Variant>& valori) = 0;
    // Stops the statement running on the counting thread; called from another thread. (A server
    // connection stops on the flag given at its opening.)
    virtual void interrompi() = 0;
};

// Lists' counts read on a thread of their own, over a connection of its own opened there, so
// that the window's thread goes on while a large list is counted. The window's connection and
// its objects are never touched from that thread. Each answer is delivered on the thread that
// created this object; a request whose flag is set by then is skipped. The connection is given a
// stop flag, set when this object goes: a wait for the server ends there, its opening's included.
class ConteggioSottofondo {
public:
    using Apertura = std::function<std::unique_ptr<ConnessioneConteggio>(const std::atomic_bool& fermata)>;
    using Risposta = std::function<void(std::optional<long>)>;  // nothing when the count failed

    explicit ConteggioSottofondo(Apertura apri);
    ~ConteggioSottofondo();  // stops the count running and waits for the thread
    ConteggioSottofondo(const ConteggioSottofondo&) = delete;
    ConteggioSottofondo& operator=(const ConteggioSottofondo&) = delete;

    void chiedi(QString sql, QVector<vb::Variant> valori, std::shared_ptr<const std::atomic_bool> annullato,
                Risposta risposta);

private:
    struct Richiesta {
        QString sql;
        QVector<vb::Variant> valori;
        std::shared_ptr<const std::atomic_bool> annullato;
        Risposta risposta;
    };
    void lavora();

    Apertura apri_;
    std::unique_ptr<QObject> recapito_;  // on the creating thread: the answers are posted to it
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Richiesta> coda_;
    bool fine_ = false;
    std::atomic_bool fermata_{false};  // set with fine_, read by the connection without the lock
    ConnessioneConteggio* attiva_ = nullptr;  // under m_: what the destructor interrupts
    std::thread thread_;
};

} // namespace db::interno
