/*
 * Carries the calls to the menu program over a local socket, as framed JSON messages. chiama sends
 * a numbered request and blocks until its answer arrives, the link drops or the time runs out;
 * elabora sorts what comes in, storing answers by id and running or queueing commands. No command
 * starts while a call waits or, except those a hold lets through, during a hold; consegnaInCoda
 * delivers the queued ones later from the event loop. All the work rests on one socket, which
 * chiudi drops together with everything received through it.
 */
#include "platform/menu/MenuClientIpc.h"

#include "platform/menu/CanaleSicuro.h"
#include "platform/vb/ErroreVb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace menu {

namespace {

// With number 5 this is the pair EMenuAssente recognises, so the text must stay equal to the one
// tested there.
const QString kSorgente = QStringLiteral("MenuClient");

[[noreturn]] void menuAssente(const QString& descrizione)
{
    throw vb::ErroreVb(5, descrizione, kSorgente);
}

// The name is joined to the socket folder, so it must be a single path component: "menu-1" passes,
// while "../menu" fails at the slash. Empty names, "." and "..", and names over 100 characters are
// refused too.
bool nomeSocketValido(const QString& nome)
{
    if (nome.isEmpty() || nome.size() > 100 || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return false;
    for (const QChar c : nome)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.'))
            return false;
    return true;
}

} // namespace

MenuClientIpc::MenuClientIpc(const QString& cartellaSocket, QObject* parent)
    : MenuClient(parent), cartella_(cartellaSocket)
{
}

MenuClientIpc::~MenuClientIpc()
{
    // Must happen here, while this part of the object still exists: the base class has no link to
    // close. It can block for as long as a call may wait.
    disconnetti();
}

bool MenuClientIpc::Collegato() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void MenuClientIpc::connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg)
{
    // Connecting again starts from nothing: the old link goes, with its queued commands and stored
    // answers.
    chiudi();
    // Only the first colon divides: "menu1:a:b" gives the name "menu1" and "a:b" for the menu.
    // Without a colon the whole text is the name.
    const qsizetype duepunti = switchM.indexOf(u':');
    const QString nome = duepunti < 0 ? switchM : switchM.left(duepunti);
    const QString gettone = duepunti < 0 ? QString() : switchM.mid(duepunti + 1);
    if (!nomeSocketValido(nome))
        menuAssente(QStringLiteral("Menu non indicato"));

    QString cartella = cartella_;
    QString errore;
    // A folder given to the constructor is prepared before use; otherwise the default one is asked
    // for. Either failure ends with an empty folder and its reason in errore.
    if (cartella.isEmpty())
        cartella = canale::CartellaSocket(&errore);
    else if (!canale::PreparaCartellaPrivata(cartella, &errore))
        cartella.clear();
    if (cartella.isEmpty())
        menuAssente(errore);

    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::readyRead, this, &MenuClientIpc::leggi);
    socket_->connectToServer(QDir(cartella).filePath(nome));
    // The connection alone gets at most 5 seconds: a limit of 2000 ms stays 2000, one of 30000
    // becomes 5000.
    if (!socket_->waitForConnected(qMin(attesaMassima_, 5000))) {
        chiudi();
        menuAssente(QStringLiteral("Il menu non risponde"));
    }
    // The menu must run under our own user: another user's socket is not our menu.
    if (!canale::StessoUtente(*socket_)) {
        chiudi();
        menuAssente(QStringLiteral("Il menu appartiene a un altro utente"));
    }
    // When the link drops by itself, the commands still queued are discarded, as their outcome
    // could no longer be sent. chiudi cuts this connection and clears the queue itself.
    connect(socket_, &QLocalSocket::disconnected, this, [this] { comandiInCoda_.clear(); });
    // The answer to the first request already holds the launch data, which datiLancio then gives
    // without asking again.
    dati_ = datiDa(chiama(QStringLiteral("Connetti"), {gettone, chiavePrg, chiaveSecPrg}));
}

void MenuClientIpc::disconnetti()
{
    // With no live link there is nobody to tell, but a dead socket may remain to be cleaned up.
    if (!Collegato()) {
        chiudi();
        return;
    }
    try {
        chiama(QStringLiteral("Disconnetti"), {});
    } catch (const vb::ErroreVb&) {  // any number: the link ends anyway
    }
    chiudi();
}

void MenuClientIpc::chiudi()
{
    if (!socket_)
        return;
    // The member is cleared first, so that code further up the stack, such as the loop in elabora,
    // sees that the link is gone and stops.
    QLocalSocket* s = socket_;
    socket_ = nullptr;
    // Before abort, so that closing does not call back into this object.
    s->disconnect(this);
    s->abort();
    // Not deleted at once: chiudi can run inside the socket's own readyRead signal, through leggi
    // and elabora.
    s->deleteLater();
    comandiInCoda_.clear();
    risposte_.clear();
    // A half-received message of the old link must not be joined to the first bytes of the next
    // one.
    lettore_ = protocollo::Lettore();
}

void MenuClientIpc::invia(const QJsonObject& messaggio)
{
    if (!Collegato())
        menuAssente(QStringLiteral("Il menu non è collegato"));
    socket_->write(protocollo::incornicia(messaggio));
    socket_->flush();
}

// Blocks without running the event loop. Raises the "MenuClient" error 5 when no answer comes, and
// the menu's own error when it refuses.
vb::Variant MenuClientIpc::chiama(const QString& membro, const QList<vb::Variant>& argomenti)
{
    // chiudi does not restart the count, so an id is not used again after a reconnection.
    const qint64 id = prossimoId_++;
    QJsonArray args;
    for (const auto& a : argomenti)
        args.append(protocollo::codifica(a));
    invia(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("richiesta")},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("membro"), membro},
                      {QStringLiteral("argomenti"), args}});

    // Watches the socket the request went out on: chiudi may clear socket_ during the wait, and
    // the guarded pointer turns null if the object is deleted.
    QPointer<QLocalSocket> socket = socket_;
    // While this is above zero elabora queues the commands, so none runs inside the caller's code.
    ++chiamateInCorso_;
    QDeadlineTimer scadenza(attesaMassima_);
    while (!risposte_.contains(id) && socket && socket->state() == QLocalSocket::ConnectedState
           && !scadenza.hasExpired()) {
        // The request must leave before an answer can come. At least 1 ms is asked for, even if
        // the deadline passes between the loop's test and this line.
        if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(int(qMax<qint64>(1, scadenza.remainingTime())));
        // Bytes already received are read first, since waitForReadyRead waits for new ones and
        // could sleep on an answer that is already here.
        if (socket->bytesAvailable() > 0)
            leggi();
        else
            socket->waitForReadyRead(int(qMax<qint64>(1, scadenza.remainingTime())));
    }
    --chiamateInCorso_;
    // Commands that came during the wait run from the event loop, after the caller has finished.
    // The flag keeps a single timer pending.
    if (!comandiInCoda_.isEmpty() && !consegnaPrevista_) {
        consegnaPrevista_ = true;
        QTimer::singleShot(0, this, &MenuClientIpc::consegnaInCoda);
    }

    if (!risposte_.contains(id)) {
        // A socket still connected means that time ran out; otherwise the link broke, or elabora
        // closed it.
        const bool scaduta = socket && socket->state() == QLocalSocket::ConnectedState;
        if (scaduta)
            chiudi();  // a late answer would be taken for the next call's
        menuAssente(scaduta ? QStringLiteral("Il menu non risponde") : QStringLiteral("Collegamento col menu interrotto"));
    }
    // Taken out, not just read, so that answered calls do not pile up.
    const QJsonObject risposta = risposte_.take(id);
    const QJsonValue errore = risposta.value(QStringLiteral("errore"));
    if (errore.isObject()) {
        // A missing number counts as 5, and the source "Menu" keeps EMenuAssente false even then.
        const QJsonObject e = errore.toObject();
        // The menu's own refusal: whatever its number, the menu is there.
        throw vb::ErroreVb(long(e.value(QStringLiteral("numero")).toDouble(5)),
                           e.value(QStringLiteral("descrizione")).toString(), QStringLiteral("Menu"));
    }
    return protocollo::decodifica(risposta.value(QStringLiteral("valore")));
}

// Reached from the readyRead signal and from the loop in chiama; a read may bring part of a
// message or several.
void MenuClientIpc::leggi()
{
    if (!socket_)
        return;
    lettore_.aggiungi(socket_->readAll());
    elabora();
}

void MenuClientIpc::elabora()
{
    // Tested at each turn because a command run below can close the link.
    while (socket_) {
        const std::optional<QJsonObject> m = lettore_.prossimo();
        if (!m) {
            if (lettore_.guasto())
                chiudi();  // a menu that speaks garbage is not our menu
            return;
        }
        const QString tipo = m->value(QStringLiteral("tipo")).toString();
        if (tipo == QLatin1String("risposta")) {
            // Stored whatever its id; the chiama waiting for that id finds it when its loop tests
            // again.
            risposte_.insert(qint64(m->value(QStringLiteral("id")).toDouble()), *m);
        } else if (tipo == QLatin1String("comando")) {
            // Without a hold a command runs at once only if the queue is empty, or it would
            // overtake earlier ones. With a hold, "fine" runs at once and "esiste" is queued.
            // While a call waits, both are queued.
            const bool trattenuti = ComandiTrattenuti::Attivi();
            // During a hold the commands it does not keep waiting go past the queue.
            const bool subito = chiamateInCorso_ == 0
                && (trattenuti ? !ComandiTrattenuti::Trattiene(nomeComando(*m)) : comandiInCoda_.isEmpty());
            if (subito) {
                eseguiComando(*m);
            } else {
                comandiInCoda_.append(*m);
                // In the other cases someone else empties the queue: chiama when it ends,
                // comandiRilasciati when the last hold does.
                if (chiamateInCorso_ == 0 && !trattenuti && !consegnaPrevista_) {
                    consegnaPrevista_ = true;
                    QTimer::singleShot(0, this, &MenuClientIpc::consegnaInCoda);
                }
            }
        }
    }
}

void MenuClientIpc::consegnaInCoda()
{
    // Cleared before delivering, so that a command arriving meanwhile can schedule a new round.
    consegnaPrevista_ = false;
    // A command may itself begin an operation that holds the ones behind it.
    while (chiamateInCorso_ == 0) {
        const qsizetype i = prossimoDaConsegnare(comandiInCoda_, &MenuClientIpc::nomeComando);
        if (i < 0)
            break;
        // Removed from the queue before it runs, because its receivers may run the event loop and
        // come back here.
        eseguiComando(comandiInCoda_.takeAt(i));
    }
}

// A message without a name gives an empty text, which a hold keeps waiting like an ordinary
// command.
QString MenuClientIpc::nomeComando(const QJsonObject& messaggio)
{
    return messaggio.value(QStringLiteral("comando")).toString();
}

void MenuClientIpc::comandiRilasciati()
{
    consegnaInCoda();
}

// Runs one command and sends back an "esito" message with either "risposta" or "errore".
void MenuClientIpc::eseguiComando(const QJsonObject& messaggio)
{
    // Returned to the menu just as it came, so that it can match the outcome to its command; only
    // inAttesa gets it as an integer.
    const QJsonValue id = messaggio.value(QStringLiteral("id"));
    QJsonObject esito{{QStringLiteral("tipo"), QStringLiteral("esito")}, {QStringLiteral("id"), id}};
    auto errore = [&](long numero, const QString& descrizione) {
        esito.insert(QStringLiteral("errore"), QJsonObject{{QStringLiteral("numero"), double(numero)},
                                                           {QStringLiteral("descrizione"), descrizione}});
    };
    // An error of the program ends the command and goes back to the menu; it must never
    // leave through the event loop.
    try {
        const vb::Variant parametro = protocollo::decodifica(messaggio.value(QStringLiteral("parametro")));
        const vb::Variant risposta = consegnaComando(messaggio.value(QStringLiteral("testo")).toString(),
                                                     messaggio.value(QStringLiteral("chiave")).toString(),
                                                     nomeComando(messaggio), parametro, qint64(id.toDouble()));
        // Inside the try as well: an answer that cannot be encoded goes back as an error.
        esito.insert(QStringLiteral("risposta"), protocollo::codifica(risposta));
    } catch (const vb::ErroreVb& e) {
        errore(e.numero(), e.descrizione());
    } catch (const std::exception&) {
        // Other standard exceptions carry no number, so they are reported as 5 with its usual
        // description.
        errore(5, vb::DescrizioneErrore(5));
    }
    // The command may have closed the link itself, or lasted longer than it; the outcome is then
    // dropped without raising.
    if (Collegato()) {
        socket_->write(protocollo::incornicia(esito));
        socket_->flush();
    }
}

void MenuClientIpc::inAttesa(qint64 id, const QString& /*comando*/, Attesa attesa)
{
    // Returns quietly instead of using invia, which would raise. Nessuna is sent as both flags
    // false, which ends an earlier wait.
    if (!Collegato())
        return;
    socket_->write(protocollo::incornicia(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("attesa")},
                                                      {QStringLiteral("id"), id},
                                                      {QStringLiteral("utente"), attesa == Attesa::Utente},
                                                      {QStringLiteral("server"), attesa == Attesa::Server}}));
    socket_->flush();
}

// Reads the fields by position from index 0. An array of two texts fills osParam and osChiLancia
// and leaves the others blank; Null elements also give blanks, and a value that is not an array
// gives default data.
menu::DatiLancio MenuClientIpc::datiDa(const vb::Variant& valore)
{
    menu::DatiLancio d;
    if (!valore.IsArray())
        return d;
    const auto& a = valore.toArray();
    auto testo = [&](int i) { return i < a.size() && !a[i].IsNull() ? a[i].toString() : QString(); };
    d.osParam = testo(0);
    d.osChiLancia = testo(1);
    d.osKeySecLancia = testo(2);
    d.osParamLancia = testo(3);
    d.osTipoForm = testo(4);
    return d;
}

void MenuClientIpc::mostraMenu(const QString& gruppo)
{
    // Waits for the menu's answer although it carries nothing used here, so a refusal still
    // reaches the caller.
    chiama(QStringLiteral("MostraMenu"), {gruppo});
}

void MenuClientIpc::ritornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                                        const QString& paramLancia)
{
    chiama(QStringLiteral("RitornaAlLanciatore"), {keyLancia, keySecLancia, paramLancia});
}

vb::Variant MenuClientIpc::eseguiFunzione(const QString& servizio, const QString& gruppo,
                                          const vb::Variant& parametro)
{
    return chiama(QStringLiteral("EseguiFunzione"), {servizio, gruppo, parametro});
}

void MenuClientIpc::aggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec)
{
    chiama(QStringLiteral("AggiungiFinestra"), {caption, nomeForm, keySec});
}

vb::Date MenuClientIpc::dataLavoro()
{
    return chiama(QStringLiteral("DataLavoro"), {}).toDate();
}

QString MenuClientIpc::nomeFileIni()
{
    return chiama(QStringLiteral("NomeFileIni"), {}).toString();
}

menu::DatiLancio MenuClientIpc::datiLancio()
{
    // The data is a local copy that outlives the link; without this test a program whose menu is
    // gone would get old launch data instead of the error.
    if (!Collegato())
        menuAssente(QStringLiteral("Il menu non è collegato"));
    return dati_;
}

QString MenuClientIpc::nomeTerminale()
{
    return chiama(QStringLiteral("NomeTerminale"), {}).toString();
}

QString MenuClientIpc::codiceUtente()
{
    return chiama(QStringLiteral("CodiceUtente"), {}).toString();
}

vb::Variant MenuClientIpc::leggiValoreTipizzato(const QString& nome, int tipo, bool flag)
{
    return chiama(QStringLiteral("LeggiValoreTipizzato"), {nome, tipo, flag});
}

void MenuClientIpc::caricaDatiLancio(const QString& chiave)
{
    // If the call raises, nothing is assigned and the data loaded before stays current.
    dati_ = datiDa(chiama(QStringLiteral("CaricaDatiLancio"), {chiave}));
}

void MenuClientIpc::rilasciaChiave(const QString& keySec)
{
    chiama(QStringLiteral("RilasciaChiave"), {keySec});
}

vb::Variant MenuClientIpc::leggiValoreParametro(const QString& chiave, const QString& predefinito)
{
    // The default travels with the request. It does not replace a missing menu: with no link this
    // raises.
    return chiama(QStringLiteral("LeggiValoreParametro"), {chiave, predefinito});
}

void MenuClientIpc::scriviValoreParametro(const QString& chiave, const vb::Variant& valore)
{
    chiama(QStringLiteral("ScriviValoreParametro"), {chiave, valore});
}

} // namespace menu
