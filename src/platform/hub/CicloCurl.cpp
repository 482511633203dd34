#include "platform/hub/CicloCurl.h"

#include <QSocketNotifier>
#include <algorithm>
#include <limits>
#include <mutex>

namespace hub {

// The two notifiers of one of curl's sockets. A socket curl lets go is dropped with deleteLater
// (it may be the one whose signal is being served), disabled first: its number can come back
// at once for a new socket. A notifier whose deletion cannot be posted (no memory) stays,
// disabled, until the loop goes.
struct CicloCurl::Osservato {
    QSocketNotifier* lettura;
    QSocketNotifier* scrittura;

    ~Osservato()
    {
        for (QSocketNotifier* n : {lettura, scrittura}) {
            n->setEnabled(false);
            try {
                n->deleteLater();
            } catch (...) {  // a child of the loop: deleted with it
            }
        }
    }
};

CicloCurl::CicloCurl()
{
    static std::once_flag iniziato;
    std::call_once(iniziato, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CicloCurl::socketCurl);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CicloCurl::timerCurl);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { azione(CURL_SOCKET_TIMEOUT, 0); });
}

CicloCurl::~CicloCurl()
{
    const auto dentro = fini_.keys();
    for (CURL* t : dentro)
        Togli(t);
    curl_multi_cleanup(multi_);
    socket_.clear();
}

void CicloCurl::Avvia(CURL* trasferimento, std::function<void(CURLcode)> fine)
{
    fini_.insert(trasferimento, std::move(fine));
    const CURLMcode esito = curl_multi_add_handle(multi_, trasferimento);
    if (esito != CURLM_OK) {
        // Never started: told at once rather than left to its clocks.
        const auto f = fini_.take(trasferimento);
        if (f)
            f(esito == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT);
        return;
    }
    seSenzaMemoria();
}

void CicloCurl::Togli(CURL* trasferimento)
{
    if (fini_.remove(trasferimento)) {
        curl_multi_remove_handle(multi_, trasferimento);
        seSenzaMemoria();
    }
}

// The two functions below are called from inside curl, where no exception may go. One that
// cannot get memory answers -1: curl then fails every transfer of the handle, and the loop ends
// them as out of memory once curl has returned (seSenzaMemoria).
int CicloCurl::socketCurl(CURL*, curl_socket_t s, int cosa, void* ciclo, void*) noexcept
{
    auto* self = static_cast<CicloCurl*>(ciclo);
    try {
        if (cosa == CURL_POLL_REMOVE) {
            self->socket_.erase(s);
            return 0;
        }
        std::unique_ptr<Osservato>& o = self->socket_[s];
        if (!o) {
            auto lettura = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
            auto scrittura = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
            lettura->setEnabled(false);
            scrittura->setEnabled(false);
            connect(lettura.get(), &QSocketNotifier::activated, self, [self, s] { self->azione(s, CURL_CSELECT_IN); });
            connect(scrittura.get(), &QSocketNotifier::activated, self, [self, s] { self->azione(s, CURL_CSELECT_OUT); });
            o.reset(new Osservato{lettura.get(), scrittura.get()});
            lettura.release()->setParent(self);
            scrittura.release()->setParent(self);
        }
        o->lettura->setEnabled(cosa == CURL_POLL_IN || cosa == CURL_POLL_INOUT);
        o->scrittura->setEnabled(cosa == CURL_POLL_OUT || cosa == CURL_POLL_INOUT);
        return 0;
    } catch (...) {
        if (const auto i = self->socket_.find(s); i != self->socket_.end() && !i->second)
            self->socket_.erase(i);
        self->senzaMemoria_ = true;
        return -1;
    }
}

int CicloCurl::timerCurl(CURLM*, long millisecondi, void* ciclo) noexcept
{
    auto* self = static_cast<CicloCurl*>(ciclo);
    try {
        // The action runs later from the event loop, never from here.
        if (millisecondi < 0)
            self->timer_.stop();
        else
            self->timer_.start(int(std::min<long>(millisecondi, std::numeric_limits<int>::max())));
        return 0;
    } catch (...) {
        self->senzaMemoria_ = true;
        return -1;
    }
}

// Served from the event loop, which no exception may reach either.
void CicloCurl::azione(curl_socket_t s, int eventi) noexcept
{
    try {
        int inCorso = 0;
        curl_multi_socket_action(multi_, s, eventi, &inCorso);
        seSenzaMemoria();
        concluse();
    } catch (...) {
        senzaMemoria_ = true;
        seSenzaMemoria();
    }
}

void CicloCurl::concluse()
{
    int restanti = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &restanti)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        CURL* t = m->easy_handle;
        const CURLcode esito = m->data.result;
        const auto fine = fini_.take(t);
        curl_multi_remove_handle(multi_, t);
        if (fine)
            fine(esito);
    }
}

// After curl has failed every transfer for want of memory: each is taken out and told so, and
// the handle takes new transfers again.
void CicloCurl::seSenzaMemoria() noexcept
{
    if (!senzaMemoria_)
        return;
    while (!fini_.isEmpty()) {
        const auto primo = fini_.begin();
        CURL* t = primo.key();
        std::function<void(CURLcode)> fine = std::move(primo.value());
        fini_.erase(primo);
        curl_multi_remove_handle(multi_, t);
        if (fine)
            fine(CURLE_OUT_OF_MEMORY);
    }
    senzaMemoria_ = false;
}

} // namespace hub
