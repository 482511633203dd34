/*
 * Runs COUNT statements one at a time, in the order asked, on a single worker thread. Requests
 * pass through a queue guarded by m_, and answers return as events posted to recapito_. The
 * connection is opened at the first request and kept for the later ones.
 */
#include "platform/db/core/ConteggioSottofondo.h"

#include "platform/vb/ErroreVb.h"

#include <QObject>

namespace db::interno {

ConteggioSottofondo::ConteggioSottofondo(Apertura apri) : apri_(std::move(apri)), recapito_(std::make_unique<QObject>())
{
    thread_ = std::thread([this] { lavora(); });
}

ConteggioSottofondo::~ConteggioSottofondo()
{
    {
        // The lock keeps attiva_ valid during the interruption: lavora clears it under the same
        // lock before its connection is destroyed.
        std::lock_guard<std::mutex> l(m_);
        fine_ = true;
        fermata_ = true;
        coda_.clear();
        if (attiva_)
            attiva_->interrompi();
    }
    cv_.notify_all();
    thread_.join();
}

void ConteggioSottofondo::chiedi(QString sql, QVector<vb::Variant> valori,
                                 std::shared_ptr<const std::atomic_bool> annullato, Risposta risposta)
{
    {
        std::lock_guard<std::mutex> l(m_);
        coda_.push_back({std::move(sql), std::move(valori), std::move(annullato), std::move(risposta)});
    }
    cv_.notify_one();
}

void ConteggioSottofondo::lavora()
{
    std::unique_ptr<ConnessioneConteggio> connessione;
    for (;;) {
        Richiesta r;
        {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return fine_ || !coda_.empty(); });
            if (fine_)
                break;
            r = std::move(coda_.front());
            coda_.pop_front();
        }
        // A cancelled request gets no answer at all, not even an empty one.
        if (*r.annullato)
            continue;
        std::optional<long> n;
        try {
            // After a failure to open (a server away) the window counts that list itself, and the
            // next count tries again.
            if (!connessione) {
                connessione = apri_(fermata_);
                std::lock_guard<std::mutex> l(m_);
                attiva_ = connessione.get();
                // The destructor may have run during the opening, when attiva_ was still null and
                // there was nothing to interrupt.
                if (fine_)
                    break;
            }
            if (connessione)
                n = connessione->conta(r.sql, r.valori);
        } catch (...) {  // any failure: the window's thread counts on its own connection and reports it
        }
        // An empty n reports a failure. An answer not yet delivered when recapito_ is destroyed is
        // dropped.
        QMetaObject::invokeMethod(
            recapito_.get(), [risposta = std::move(r.risposta), n] { risposta(n); }, Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> l(m_);
    attiva_ = nullptr;
}

} // namespace db::interno
