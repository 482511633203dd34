#include "platform/hub/CicloCurl.h"

#include <QSocketNotifier>
#include <algorithm>
#include <limits>
#include <mutex>

namespace hub {

// The two notifiers of one of curl's sockets. A socket curl lets go is dropped with deleteLater
// (it may be the one whose signal is being served), disabled first: its number can come back
// at once for a new socket.
struct CicloCurl::Osservato {
    QSocketNotifier* lettura;
    QSocketNotifier* scrittura;

    ~Osservato()
    {
        for (QSocketNotifier* n : {lettura, scrittura}) {
            n->setEnabled(false);
            n->deleteLater();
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
    curl_multi_add_handle(multi_, trasferimento);
}

void CicloCurl::Togli(CURL* trasferimento)
{
    if (fini_.remove(trasferimento))
        curl_multi_remove_handle(multi_, trasferimento);
}

int CicloCurl::socketCurl(CURL*, curl_socket_t s, int cosa, void* ciclo, void*)
{
    auto* self = static_cast<CicloCurl*>(ciclo);
    if (cosa == CURL_POLL_REMOVE) {
        self->socket_.erase(s);
        return 0;
    }
    std::unique_ptr<Osservato>& o = self->socket_[s];
    if (!o) {
        o.reset(new Osservato{new QSocketNotifier(s, QSocketNotifier::Read, self),
                              new QSocketNotifier(s, QSocketNotifier::Write, self)});
        connect(o->lettura, &QSocketNotifier::activated, self, [self, s] { self->azione(s, CURL_CSELECT_IN); });
        connect(o->scrittura, &QSocketNotifier::activated, self, [self, s] { self->azione(s, CURL_CSELECT_OUT); });
    }
    o->lettura->setEnabled(cosa == CURL_POLL_IN || cosa == CURL_POLL_INOUT);
    o->scrittura->setEnabled(cosa == CURL_POLL_OUT || cosa == CURL_POLL_INOUT);
    return 0;
}

int CicloCurl::timerCurl(CURLM*, long millisecondi, void* ciclo)
{
    auto* self = static_cast<CicloCurl*>(ciclo);
    // Called from inside curl: the action runs later from the event loop, never from here.
    if (millisecondi < 0)
        self->timer_.stop();
    else
        self->timer_.start(int(std::min<long>(millisecondi, std::numeric_limits<int>::max())));
    return 0;
}

void CicloCurl::azione(curl_socket_t s, int eventi)
{
    int inCorso = 0;
    curl_multi_socket_action(multi_, s, eventi, &inCorso);
    concluse();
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

} // namespace hub
