/*
 * Carries framed JSON messages in both directions over one local socket. Outgoing commands get
 * increasing ids, and their callbacks wait in two tables under that id until an "esito" with the
 * same id arrives or the link closes. Incoming bytes go through the reader, and each whole message
 * is handled according to its "tipo": progress of a command, its result, or a request that is
 * served on the spot and answered under its own id. Once the link is marked closed nothing more is
 * sent, and the callbacks still waiting receive an error.
 */
#include "CollegamentoProgramma.h"

#include "platform/vb/ErroreVb.h"

#include <QJsonArray>
#include <QLocalSocket>
#include <exception>

CollegamentoProgramma::CollegamentoProgramma(QLocalSocket* socket, quint64 id, Servitore servitore, QObject* parent)
    : QObject(parent), socket_(socket), id_(id), servitore_(std::move(servitore))
{
    // The socket becomes a child, so it is destroyed together with this object.
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &CollegamentoProgramma::leggi);
    connect(socket_, &QLocalSocket::disconnected, this, &CollegamentoProgramma::Chiudi);
}

CollegamentoProgramma::~CollegamentoProgramma()
{
    // Callbacks still waiting are told even when the object dies without Chiudi; after Chiudi the
    // table is normally empty and this does nothing. Chiuso is not emitted here.
    terminaEsiti(QStringLiteral("Programma non più collegato"));
}

void CollegamentoProgramma::InviaComando(const QString& testo, const QString& chiave, const QString& comando,
                                         const vb::Variant& parametro, Esito esito, AttesaUtente attesaUtente)
{
    // On a closed link the callback runs before this call returns, so callers must be ready for an
    // immediate answer.
    if (chiuso_) {
        if (esito)
            esito({}, QStringLiteral("Programma non più collegato"));
        return;
    }
    const qint64 id = prossimoId_++;
    // Only a command with a callback leaves an entry; the result of one sent without it finds
    // nothing in gestisci and is dropped.
    if (esito)
        esiti_.insert(id, std::move(esito));
    if (attesaUtente)
        atteseUtente_.insert(id, std::move(attesaUtente));
    invia(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("comando")},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("testo"), testo},
                      {QStringLiteral("chiave"), chiave},
                      {QStringLiteral("comando"), comando},
                      {QStringLiteral("parametro"), menu::protocollo::codifica(parametro)}});
}

void CollegamentoProgramma::Chiudi()
{
    if (chiuso_)
        return;
    // Set before anything else, so that a callback which calls Chiudi again returns at once and
    // one which sends a command gets the error instead of a new entry.
    chiuso_ = true;
    collegato = false;
    // Cut off first, because abort() can emit disconnected, which leads back here.
    socket_->disconnect(this);
    socket_->abort();
    terminaEsiti(QStringLiteral("Programma non più collegato"));
    emit Chiuso(this);
}

void CollegamentoProgramma::terminaEsiti(const QString& errore)
{
    atteseUtente_.clear();
    // The table is emptied before the calls, so a callback that reaches this object again cannot
    // change the table being walked.
    const auto esiti = std::exchange(esiti_, {});
    for (const auto& e : esiti)
        e({}, errore);
}

void CollegamentoProgramma::invia(const QJsonObject& messaggio)
{
    if (chiuso_)
        return;
    socket_->write(menu::protocollo::incornicia(messaggio));
    socket_->flush();
}

void CollegamentoProgramma::leggi()
{
    lettore_.aggiungi(socket_->readAll());
    // One readyRead may bring several messages or only part of one, so the loop runs until the
    // reader has no whole message left. The flag is tested each time because handling a message
    // may close the link.
    while (!chiuso_) {
        const std::optional<QJsonObject> m = lettore_.prossimo();
        if (!m) {
            // A damaged stream ends the link; otherwise the partial message waits for more bytes.
            if (lettore_.guasto())
                Chiudi();
            return;
        }
        gestisci(*m);
    }
}

void CollegamentoProgramma::gestisci(const QJsonObject& m)
{
    const QString tipo = m.value(QStringLiteral("tipo")).toString();
    const QJsonValue id = m.value(QStringLiteral("id"));
    if (tipo == QLatin1String("attesa")) {
        const auto a = atteseUtente_.constFind(qint64(id.toDouble()));
        if (a != atteseUtente_.cend()) {
            const AttesaUtente attesa = a.value();  // it may send a command, which grows the table
            attesa(m.value(QStringLiteral("utente")).toBool()   ? menu::Attesa::Utente
                   : m.value(QStringLiteral("server")).toBool() ? menu::Attesa::Server
                                                                : menu::Attesa::Nessuna);
        }
        return;
    }
    if (tipo == QLatin1String("esito")) {
        atteseUtente_.remove(qint64(id.toDouble()));
        // Taken out before it is called, so a second result for the same id finds an empty
        // function and is ignored.
        const Esito esito = esiti_.take(qint64(id.toDouble()));
        if (!esito)
            return;
        const QJsonValue errore = m.value(QStringLiteral("errore"));
        if (errore.isObject()) {
            const QJsonObject e = errore.toObject();
            // An error number 5 with description "abc" reaches the callback as "Errore(5): abc".
            esito({}, QStringLiteral("Errore(%1): %2")
                          .arg(qint64(e.value(QStringLiteral("numero")).toDouble()))
                          .arg(e.value(QStringLiteral("descrizione")).toString()));
            return;
        }
        try {
            esito(menu::protocollo::decodifica(m.value(QStringLiteral("risposta"))), QString());
        } catch (const vb::ErroreVb& e) {
            esito({}, e.descrizione());
        }
        return;
    }
    if (tipo != QLatin1String("richiesta"))
        return;

    // The id goes back exactly as received, which lets the program match the answer to its
    // request.
    QJsonObject risposta{{QStringLiteral("tipo"), QStringLiteral("risposta")}, {QStringLiteral("id"), id}};
    auto errore = [&](long numero, const QString& descrizione) {
        risposta.insert(QStringLiteral("errore"), QJsonObject{{QStringLiteral("numero"), double(numero)},
                                                              {QStringLiteral("descrizione"), descrizione}});
    };
    // Decoding the arguments, serving and encoding the value all sit inside the try, so a standard
    // exception from any of them still produces an answer, with error 5 when it is not an
    // ErroreVb.
    try {
        vb::Variant::Array argomenti;
        for (const auto& a : m.value(QStringLiteral("argomenti")).toArray())
            argomenti.append(menu::protocollo::decodifica(a));
        const vb::Variant valore = servitore_(*this, m.value(QStringLiteral("membro")).toString(), argomenti);
        risposta.insert(QStringLiteral("valore"), menu::protocollo::codifica(valore));
    } catch (const vb::ErroreVb& e) {
        errore(e.numero(), e.descrizione());
    } catch (const std::exception&) {
        errore(5, vb::DescrizioneErrore(5));
    }
    invia(risposta);
}
