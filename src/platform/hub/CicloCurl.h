#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

namespace hub {

// libcurl's multi interface driven by the event loop of the thread that made this object:
// curl's sockets are watched by socket notifiers and its timeout is a QTimer, so that a caller
// waiting in a nested QEventLoop keeps painting and serving other windows while its transfer
// moves, and several transfers (one waiting under another) move together. Connections are
// kept between transfers. Every member, and every function handed to Avvia, runs on that thread.
// No exception crosses curl or the event loop: memory that cannot be had while curl's sockets
// and timer are tended fails the transfers under way (CURLE_OUT_OF_MEMORY), not the program.
class CicloCurl : public QObject {
public:
    CicloCurl();
    ~CicloCurl() override;
    CicloCurl(const CicloCurl&) = delete;
    CicloCurl& operator=(const CicloCurl&) = delete;

    // Starts `trasferimento` (an easy handle ready to go, still the caller's to free); `fine`
    // gets curl's result from the event loop once it has ended and been taken out.
    void Avvia(CURL* trasferimento, std::function<void(CURLcode)> fine);
    // Takes `trasferimento` out at once, without a call to its `fine`; nothing when not in.
    void Togli(CURL* trasferimento);

private:
    struct Osservato;
    static int socketCurl(CURL*, curl_socket_t s, int cosa, void* ciclo, void*) noexcept;
    static int timerCurl(CURLM*, long millisecondi, void* ciclo) noexcept;
    void azione(curl_socket_t s, int eventi) noexcept;
    void concluse();
    void seSenzaMemoria() noexcept;

    CURLM* multi_;
    QTimer timer_;
    QHash<CURL*, std::function<void(CURLcode)>> fini_;
    std::unordered_map<curl_socket_t, std::unique_ptr<Osservato>> socket_;
    bool senzaMemoria_ = false;  // a function called from curl could not get memory
};

} // namespace hub
