/*
 * Answers the client operations and the control commands over local HTTP, turning each into calls
 * on the model. Requests arrive through the handler given to `http_`, are sorted by path prefix,
 * and work on the model on this object's own thread; the pool `calcoli_` gets only copied data and
 * posts its results back. Answers that may follow a change go through `rispondi`, which holds them
 * while the model has unsaved changes, so a client hears of a change after the save. Planned
 * faults are looked up before the normal path and replace, delay or alter the answer.
 */
#include "ServerHub.h"

#include "platform/hub/OperazioniHub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QRunnable>
#include <QTimer>
#include <memory>
#include <utility>

namespace hublocale {

namespace {

QByteArray json(const QJsonObject& oggetto)
{
    return QJsonDocument(oggetto).toJson(QJsonDocument::Compact);
}

QJsonObject busta(const hub::HubRisposta& r)
{
    return {{QStringLiteral("codiceStato"), r.CodiceStato},
            {QStringLiteral("descrizioneErrore"), r.DescrizioneErrore},
            {QStringLiteral("testoRisposta"), r.TestoRisposta},
            {QStringLiteral("token"), r.Token}};
}

// Applies a planned fault that alters a real answer.
void altera(hub::HubRisposta& r, const Guasto& g)
{
    // The fixed digest takes the place of the computed one and the rest of the XML stays as it
    // was. An answer without a `<sha256>` element passes unchanged.
    if (g.tipo == QLatin1String("sha256")) {
        static const QRegularExpression digest(QStringLiteral("<sha256>[^<]*</sha256>"));
        r.TestoRisposta.replace(digest, QStringLiteral("<sha256>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=</sha256>"));
    } else if (g.tipo == QLatin1String("base64vuoto")) {
        // The element stays but loses its content, so a reader finds the tag and no document in
        // it.
        static const QRegularExpression contenuto(QStringLiteral("<base64>[^<]*</base64>"));
        r.TestoRisposta.replace(contenuto, QStringLiteral("<base64/>"));
    } else if (g.tipo == QLatin1String("inverti")) {
        // The children of the root in reverse order (a Hub that reorders its answer).
        static const QRegularExpression figlio(QStringLiteral("<documento[ >].*?</documento>|<documento[^>]*/>"));
        QStringList figli;
        for (auto it = figlio.globalMatch(r.TestoRisposta); it.hasNext();)
            figli.prepend(it.next().captured());
        // For `<documenti><documento>1</documento><documento>2</documento></documenti>`, `inizio`
        // is 11, just past the root's opening tag, and `fine` is 59, where its closing tag starts;
        // the children go between them as 2, 1. With no `<documento` at all, `inizio` is -1 and
        // the text is left alone.
        const int inizio = r.TestoRisposta.indexOf(QLatin1String("<documento"));
        const int fine = r.TestoRisposta.lastIndexOf(QLatin1String("</"));
        if (inizio > 0 && fine > inizio)
            r.TestoRisposta = r.TestoRisposta.left(inizio) + figli.join(QString()) + r.TestoRisposta.mid(fine);
    }
}

// A download's answer whose document is sent as its Base64 is made, a piece at a time: the
// JSON with the digest in its place, split where the Base64 goes (Base64 needs no escaping in
// JSON). Empty when the JSON has no place for it.
CorpoAPezzi jsonAPezzi(QByteArray json, const QByteArray& sha256, const QByteArray& dati)
{
    // The digest goes in first because it changes the text's length: `posto`, looked up
    // afterwards, is then right for the final JSON.
    json.replace(PostoSha256, "<sha256>" + sha256 + "</sha256>");
    const qsizetype posto = json.indexOf(PostoBase64);
    // The returned value has a null `pezzo`, which is what the caller tests to fall back to a
    // whole answer.
    if (posto < 0)
        return {};
    const QByteArray prima = json.left(posto) + "<base64>";
    // `sizeof` counts the terminating zero of the placeholder, hence the one taken off.
    const QByteArray dopo = "</base64>" + json.mid(posto + qsizetype(sizeof PostoBase64) - 1);
    // Four characters for every three bytes begun: 3 bytes give 4, 4 bytes give 8. The division
    // must come before the multiplication. `lunghezza` has to match what the pieces add up to,
    // since it is the length of the answer's body.
    const qint64 base64 = (dati.size() + 2) / 3 * 4;
    CorpoAPezzi corpo;
    corpo.lunghezza = prima.size() + base64 + dopo.size();
    // `fatti` counts the bytes handed out so far across the three parts, so the closure is mutable
    // and each copy of it keeps its own count. Holding `dati` by value shares the bytes and keeps
    // them alive until the last piece is made.
    corpo.pezzo = [prima, dati, dopo, base64, fatti = qint64(0)](qint64 massimo) mutable {
        QByteArray pezzo;
        // A piece stops at the end of its part even when shorter than `massimo`; the next call
        // starts the next part.
        if (fatti < prima.size()) {
            pezzo = prima.mid(fatti, massimo);
        } else if (fatti < prima.size() + base64) {
            // Whole groups of four from a group's start: padding only at the very end.
            const qint64 inizio = (fatti - prima.size()) / 4 * 3;
            // With `massimo` at 65536 this takes 16384 groups, 49152 bytes, which make exactly
            // 65536 characters; the next call then finds `inizio` at 49152. The minimum of one
            // group keeps a `massimo` below 4 from giving an empty piece before the end.
            const qint64 quanti = std::min<qint64>(std::max<qint64>(massimo / 4, 1) * 3, dati.size() - inizio);
            // `fromRawData` wraps the slice without copying it; `toBase64` builds a new array, so
            // nothing returned points into `dati`.
            pezzo = QByteArray::fromRawData(dati.constData() + inizio, quanti).toBase64();
        } else {
            pezzo = dopo.mid(fatti - prima.size() - base64, massimo);
        }
        fatti += pezzo.size();
        return pezzo;
    };
    return corpo;
}

QDateTime dataOra(const QString& testo)
{
    QDateTime t = QDateTime::fromString(testo, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime(QDate::fromString(testo, Qt::ISODate), QTime(9, 0));
    // Text that cannot be read as a date gives an invalid QDateTime, not an error: callers that
    // reckon with the result test `isValid` first.
    return t;
}

// `testo` wins over `base64` when an attachment has both. A missing or non-array `allegati` gives
// an empty list, and an attachment with neither key gets empty content.
QList<Allegato> allegati(const QJsonObject& o)
{
    QList<Allegato> elenco;
    for (const QJsonValue& v : o.value(QLatin1String("allegati")).toArray())
        elenco.append({v[QLatin1String("nome")].toString(),
                       v.toObject().contains(QLatin1String("testo"))
                           ? v[QLatin1String("testo")].toString().toUtf8()
                           : QByteArray::fromBase64(v[QLatin1String("base64")].toString().toLatin1())});
    return elenco;
}

} // namespace

ServerHub::ServerHub(ModelloHub& modello, QObject* parent)
    : QObject(parent), modello_(modello),
      http_(LimitiHttp{.corpo = MassimoCorpo()},
            [this](const RichiestaHttp& r, const std::shared_ptr<RispostaHttp>& risposta) { richiesta(r, risposta); }, this)
{
    // Made anew for each server object: 24 bytes become 32 URL-safe characters, which can travel
    // in the `X-Controllo` header as they are. `controllo` compares that header with this value.
    QByteArray casuale(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(casuale.begin(), casuale.end());
    segreto_ = QString::fromLatin1(casuale.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

ServerHub::~ServerHub()
{
    // The pool's tasks capture `this` and post back to it, so none may still be running when the
    // object goes. Calls they have already queued are discarded with their receiver.
    calcoli_.waitForDone();
}

qint64 ServerHub::MassimoCorpo()
{
    // Documents arrive as Base64 inside JSON, a third larger than their bytes; the further 4 MiB
    // leave room for the other fields and for the remainder the division drops. A limit of 3 MiB
    // on documents would give 8 MiB here.
    return hub::protocollo::MassimoDocumento / 3 * 4 + 4 * 1024 * 1024;
}

quint16 ServerHub::Avvia(quint16 porta)
{
    // With 0 asked, the port is the free one chosen by `Ascolta`; 0 returned means that listening
    // failed. `Indirizzo` is of use only after this has succeeded.
    porta_ = http_.Ascolta(porta);
    return porta_;
}

QString ServerHub::Indirizzo() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(porta_);
}

void ServerHub::richiesta(const RichiestaHttp& r, const std::shared_ptr<RispostaHttp>& risposta)
{
    const QString api = hub::protocollo::PercorsoApi;
    const QString control = QStringLiteral("/controllo/");
    // What follows the prefix is passed on whole as the name of the operation or command, and is
    // judged there.
    if (r.percorso.startsWith(api))
        operazione(r.percorso.mid(api.size()), r, risposta);
    else if (r.percorso.startsWith(control))
        controllo(r.percorso.mid(control.size()), r, risposta);
    else
        risposta->Scrivi(404);
}

void ServerHub::rispondi(const std::shared_ptr<RispostaHttp>& risposta, const QJsonObject& oggetto, int codice)
{
    // The object becomes text now, so changes made to the model while the answer waits do not show
    // in it.
    rispondi({risposta, json(oggetto), {}, codice});
}

void ServerHub::rispondi(RispostaInAttesa a)
{
    // The test is on the whole model, not on this request: an answer that changed nothing also
    // waits when an earlier change is still unsaved, since it may already reflect that change.
    // Without a `salva_` function nothing waits.
    if (!salva_ || !modello_.Modificato()) {
        scrivi(a);
        return;
    }
    // The answers that follow changes wait for one save of them all, made once the requests
    // already here have been served: one sync of the folder for many answers.
    inAttesa_.append(std::move(a));
    // One timer serves the whole batch: if three answers arrive before it fires, the first starts
    // it and the other two only join the list.
    if (salvataggioPrevisto_)
        return;
    salvataggioPrevisto_ = true;
    QTimer::singleShot(0, this, &ServerHub::salvaERispondi);
}

void ServerHub::salvaERispondi()
{
    // Cleared before saving and writing, so that an answer queued from here on starts a timer of
    // its own.
    salvataggioPrevisto_ = false;
    QString errore;
    const bool salvato = !modello_.Modificato() || salva_(errore);
    // The list is emptied before anything is written: an answer added meanwhile joins the next
    // batch instead of changing the list being walked.
    const QList<RispostaInAttesa> attese = std::exchange(inAttesa_, {});
    for (const RispostaInAttesa& a : attese) {
        // One save covers the whole batch, so its failure is told to everyone in it. The 500 is
        // written directly, because `rispondi` would queue it again while the model is still
        // marked as changed.
        if (salvato)
            scrivi(a);
        else
            a.risposta->Scrivi(500, json({{QStringLiteral("errore"), QStringLiteral("Salvataggio non riuscito: ") + errore}}));
    }
}

void ServerHub::scrivi(const RispostaInAttesa& a)
{
    // A set `pezzo` marks an answer made in pieces; otherwise `corpo` is the whole of it. `a` is
    // const, so the maker is copied and starts from its first byte.
    if (a.pezzi.pezzo)
        a.risposta->Scrivi(a.codice, a.pezzi);
    else
        a.risposta->Scrivi(a.codice, a.corpo);
}

// A small document goes into the answer text at once. A large one is sent as its Base64 is
// made, and its digest is worked out off the thread that serves the other clients: a hundred
// clients downloading it hold a piece each, not a copy, and do not hold up a login.
void ServerHub::rispondiConDocumento(const std::shared_ptr<RispostaHttp>& responder, hub::HubRisposta r, const QByteArray& documento)
{
    constexpr qint64 DocumentoGrande = 1024 * 1024;
    // A document of exactly 1 MiB already takes the path in pieces.
    if (documento.size() < DocumentoGrande) {
        r.TestoRisposta = InnestaDocumento(r.TestoRisposta, documento);
        rispondi(responder, busta(r));
        return;
    }
    // The task holds its own copies of the answer and the document and never touches the model.
    // The shared `responder` keeps the answer's handle alive until the work is done, even if the
    // client has left.
    calcoli_.start([this, responder, r, documento] {
        const QByteArray sha256 = Sha256Base64(documento);
        // Queued to this object, so the answer is built and written on the server's thread, where
        // the model and the connections may be used.
        QMetaObject::invokeMethod(this, [this, responder, r, sha256, documento]() mutable {
            if (!responder->Aperta())
                return;
            CorpoAPezzi pezzi = jsonAPezzi(json(busta(r)), sha256, documento);
            // When the JSON offers no place for the Base64, the document is put into the text
            // whole, as for a small one. Both ways go through `rispondi`, because the download
            // itself may have changed the model and must then wait for the save.
            if (pezzi.pezzo) {
                rispondi({responder, {}, std::move(pezzi), 200});
                return;
            }
            r.TestoRisposta = InnestaDocumento(r.TestoRisposta, documento);
            rispondi(responder, busta(r));
        }, Qt::QueuedConnection);
    });
}

void ServerHub::operazione(const QString& nome, const RichiestaHttp& richiesta, const std::shared_ptr<RispostaHttp>& responder)
{
    // A wrong method and an unknown operation get the same 404. Past this point the name is a
    // known one.
    if (richiesta.metodo != "POST" || !hub::protocollo::TrovaOperazione(nome)) {
        responder->Scrivi(404);
        return;
    }
    QJsonParseError analisi;
    const QJsonDocument documento = QJsonDocument::fromJson(richiesta.corpo, &analisi);
    if (analisi.error != QJsonParseError::NoError || !documento.isObject()) {
        responder->Scrivi(400);
        return;
    }
    const QJsonObject campi = documento.object();
    const QString token = campi.value(QLatin1String("token")).toString();
    // Looked up only once the request has proved well formed, so one refused with 404 or 400 never
    // meets a fault.
    const std::optional<Guasto> guasto = modello_.GuastoPer(nome);

    if (guasto) {
        const QString& tipo = guasto->tipo;
        // This fault and the next two answer outside the envelope and leave the model alone, so
        // they write directly instead of passing through `rispondi`.
        if (tipo == QLatin1String("chiudi")) {
            responder->Chiudi();
            return;
        }
        if (tipo == QLatin1String("nonbusta")) {
            responder->Scrivi(200, QByteArray("<html>errore</html>"), "text/html");
            return;
        }
        if (tipo == QLatin1String("http")) {
            responder->Scrivi(guasto->codice);
            return;
        }
        hub::HubRisposta r;
        // The fault answers below give back the token they received, so that only the part meant
        // to be wrong differs.
        r.Token = token;
        if (tipo == QLatin1String("stato") || tipo == QLatin1String("scaduta")) {
            r.CodiceStato = tipo == QLatin1String("scaduta") ? 100 : guasto->codice;
            r.DescrizioneErrore = tipo == QLatin1String("scaduta") ? QStringLiteral("Sessione scaduta") : guasto->testo;
            rispondi(responder, busta(r));
            return;
        }
        if (tipo == QLatin1String("vuoto")) {
            rispondi(responder, busta(r));
            return;
        }
        if (tipo == QLatin1String("malformato")) {
            // The envelope stays valid JSON; it is the XML inside that breaks off within an
            // element.
            r.TestoRisposta = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><documenti><documento id=\"1\"><numero>");
            rispondi(responder, busta(r));
            return;
        }
        // The operation runs when the delay ends, not before it: its changes appear only then, and
        // not at all if the client has closed in the meantime. A delayed `Accedi` also goes
        // through `Esegui` here, not through `accedi`.
        if (tipo == QLatin1String("ritardo")) {
            // Answered later, so that the server goes on serving other requests meanwhile.
            QTimer::singleShot(guasto->ritardoMs, this, [this, responder, nome, campi] {
                if (responder->Aperta())
                    rispondi(responder, busta(modello_.Esegui(nome, campi)));
            });
            return;
        }
        // What is left of the kinds accepted by the `guasto` command is `sha256`, `base64vuoto`
        // and `inverti`. The operation really runs and its effects stay; only the text sent is
        // altered.
        hub::HubRisposta vera = modello_.Esegui(nome, campi);
        altera(vera, *guasto);
        rispondi(responder, busta(vera));
        return;
    }
    if (nome == QLatin1String("Accedi")) {
        accedi(campi, responder);
        return;
    }
    QByteArray scaricato;
    const hub::HubRisposta r = modello_.Esegui(nome, campi, &scaricato);
    // `scaricato` is filled apart from the answer, so that a large document need not be put into
    // its text. When it stays empty the answer goes out as it is.
    if (!scaricato.isEmpty()) {
        rispondiConDocumento(responder, r, scaricato);
        return;
    }
    // An unknown or expired token: HTTP 401, as the client contract expects.
    rispondi(responder, busta(r), r.CodiceStato == 100 ? 401 : 200);
}

// The password's hash takes a good part of a second: it is worked out off the thread that
// serves the other clients.
void ServerHub::accedi(const QJsonObject& campi, const std::shared_ptr<RispostaHttp>& responder)
{
    const QString password = campi.value(QLatin1String("password")).toString();
    // Read on this thread, so the worker needs nothing from the model. The salt goes back to
    // `Accedi` with the hash made from it, as the account may have been changed while the hash was
    // being worked out.
    const QByteArray sale = modello_.account().sale;
    // Ahead of the digests of large downloads waiting for a thread: a login is never held up
    // by other clients' downloads.
    calcoli_.start(QRunnable::create([this, password, sale, campi, responder] {
        const QByteArray hash = HashPassword(password, sale);
        QMetaObject::invokeMethod(this, [this, hash, sale, campi, responder] {
            if (responder->Aperta())
                rispondi(responder, busta(modello_.Accedi(campi, hash, sale)));
        }, Qt::QueuedConnection);
    }), 1);
}

void ServerHub::controllo(const QString& comando, const RichiestaHttp& richiesta, const std::shared_ptr<RispostaHttp>& responder)
{
    const QByteArray dato = richiesta.valore("X-Controllo");
    const QByteArray atteso = segreto_.toLatin1();
    // A missing header reads as an empty array and is refused like a wrong one. This comes before
    // any command, `stato` included.
    if (!UgualiTempoCostante(dato, atteso)) {
        responder->Scrivi(403);
        return;
    }
    // Only a read, so it is answered without waiting for a save. It is the one command taken with
    // GET; any other gets 405 unless sent with POST.
    if (comando == QLatin1String("stato") && richiesta.metodo == "GET") {
        responder->Scrivi(200, json(modello_.Stato()));
        return;
    }
    if (richiesta.metodo != "POST") {
        responder->Scrivi(405);
        return;
    }
    // A body that is not a JSON object becomes an empty one, and the command runs with its
    // defaults: `avanza-sdi` then moves by one step.
    const QJsonObject corpo = QJsonDocument::fromJson(richiesta.corpo).object();
    QString errore;
    const QJsonObject esito = eseguiControllo(comando, corpo, errore);
    // `errore` alone decides between success and failure; the object returned is ignored when it
    // is set. The 400 also goes through `rispondi`, since part of the command may already have
    // changed the model.
    if (!errore.isEmpty()) {
        rispondi(responder, {{QStringLiteral("errore"), errore}}, 400);
        return;
    }
    rispondi(responder, esito);
}

// Only files under the folders given at start: the command must not read what it likes.
QByteArray ServerHub::leggiContenuto(const QJsonObject& o, const QString& chiaveTesto, const QString& chiaveFile,
                                     const QString& chiaveBase64, QString& errore) const
{
    // The presence of a key chooses the source, even if its value is empty: text first, then
    // Base64, then file. With none of them the content is empty and that is no error. `errore` is
    // set but never cleared here, so a caller may read several contents and test it once.
    if (o.contains(chiaveTesto))
        return o.value(chiaveTesto).toString().toUtf8();
    if (o.contains(chiaveBase64))
        return QByteArray::fromBase64(o.value(chiaveBase64).toString().toLatin1());
    if (o.contains(chiaveFile)) {
        const QString percorso = o.value(chiaveFile).toString();
        // The canonical path has links and `..` resolved, so the comparison is on where the file
        // really is. It is empty for a file that does not exist, which is then refused.
        const QString vero = QFileInfo(percorso).canonicalFilePath();
        bool ammesso = false;
        for (const QString& cartella : cartelleFile_) {
            const QString radice = QFileInfo(cartella).canonicalFilePath();
            // The added slash makes the match end at a folder's name: with `/a/dati` allowed,
            // `/a/dati/x.xml` passes and `/a/dati2/x.xml` does not. A listed folder that does not
            // exist has an empty root and admits nothing.
            ammesso |= !radice.isEmpty() && !vero.isEmpty() && vero.startsWith(radice + QLatin1Char('/'));
        }
        QFile f(vero);
        if (!ammesso || !QFileInfo(vero).isFile() || !f.open(QIODevice::ReadOnly)) {
            errore = QStringLiteral("File non leggibile: ") + percorso;
            return QByteArray();
        }
        return f.readAll();
    }
    return QByteArray();
}

QJsonObject ServerHub::eseguiControllo(const QString& comando, const QJsonObject& c, QString& errore)
{
    // Returned as it stands by commands with nothing to add. Those that fail set `errore`,
    // whatever this object says.
    QJsonObject esito{{QStringLiteral("ok"), true}};
    if (comando == QLatin1String("account")) {
        Account& a = modello_.account();
        // The fields below are changed through a reference, which the model cannot notice, so the
        // mark for saving is set by hand.
        modello_.indiceModificato = true;
        if (c.contains(QLatin1String("utente")) || c.contains(QLatin1String("password")))
            modello_.ImpostaPassword(c.value(QLatin1String("utente")).toString(a.utente),
                                     c.value(QLatin1String("password")).toString());
        // Each default is the current value: a key left out, or of the wrong type, leaves its
        // field unchanged.
        a.codiceInstallazione = c.value(QLatin1String("codice")).toString(a.codiceInstallazione);
        a.ragioneSociale = c.value(QLatin1String("ragioneSociale")).toString(a.ragioneSociale);
        a.fattureAcquistate = c.value(QLatin1String("acquistate")).toInt(a.fattureAcquistate);
        a.fattureUtilizzate = c.value(QLatin1String("utilizzate")).toInt(a.fattureUtilizzate);
        // Dates need the test on the key, because parsing an absent one would overwrite the stored
        // date with an invalid one.
        if (c.contains(QLatin1String("dataInizio")))
            a.dataInizio = QDate::fromString(c.value(QLatin1String("dataInizio")).toString(), Qt::ISODate);
        if (c.contains(QLatin1String("dataFine")))
            a.dataFine = QDate::fromString(c.value(QLatin1String("dataFine")).toString(), Qt::ISODate);
        // The list is replaced, not extended: an empty array removes every service.
        if (c.contains(QLatin1String("servizi"))) {
            a.servizi.clear();
            for (const QJsonValue& s : c.value(QLatin1String("servizi")).toArray())
                a.servizi.append({s[QLatin1String("codice")].toString(), s[QLatin1String("descrizione")].toString()});
        }
    } else if (comando == QLatin1String("azienda")) {
        Azienda nuova;
        nuova.partitaIva = c.value(QLatin1String("partitaIva")).toString();
        // Without an `id` a new one is made, even when the company replaces an existing one; the
        // answer carries it back. `partitaIva` is read earlier because it also stands in for a
        // missing `codiceFiscale`.
        nuova.id = c.value(QLatin1String("id")).toString(ModelloHub::NuovoId());
        nuova.codiceFiscale = c.value(QLatin1String("codiceFiscale")).toString(nuova.partitaIva);
        nuova.denominazione = c.value(QLatin1String("denominazione")).toString();
        nuova.progressivoInvio = c.value(QLatin1String("progressivoInvio")).toString();
        nuova.attivazione = QDate::fromString(c.value(QLatin1String("dataAttivazione")).toString(), Qt::ISODate);
        nuova.scadenza = QDate::fromString(c.value(QLatin1String("dataScadenza")).toString(), Qt::ISODate);
        nuova.master = c.value(QLatin1String("master")).toBool(true);
        for (const QJsonValue& k : c.value(QLatin1String("consumi")).toArray())
            nuova.consumi[k[QLatin1String("anno")].toInt()] = {k[QLatin1String("acquistati")].toInt(),
                                                               k[QLatin1String("utilizzati")].toInt()};
        // There is one company for each `partitaIva`: sending it again replaces the former entry
        // whole, and the new one goes to the end of the list.
        modello_.aziende().removeIf([&](const Azienda& a) { return a.partitaIva == nuova.partitaIva; });
        modello_.aziende().append(nuova);
        modello_.indiceModificato = true;
        esito.insert(QStringLiteral("id"), nuova.id);
    } else if (comando == QLatin1String("passive") || comando == QLatin1String("attive")) {
        QJsonArray ids;
        for (const QJsonValue& v : c.value(QLatin1String("documenti")).toArray()) {
            const QJsonObject o = v.toObject();
            QString id;
            if (comando == QLatin1String("passive")) {
                DocumentoRicevuto d;
                d.xml = leggiContenuto(o, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
                d.firmato = leggiContenuto(o, QStringLiteral("testoFirmato"), QStringLiteral("fileFirmato"),
                                           QStringLiteral("base64Firmato"), errore);
                d.allegati = allegati(o);
                d.id = o.value(QLatin1String("id")).toString();
                d.nomeFile = o.value(QLatin1String("nomeFile")).toString();
                d.partitaIvaAzienda = o.value(QLatin1String("partitaIvaAzienda")).toString();
                d.stato = o.value(QLatin1String("stato")).toString(d.stato);
                d.storicizzato = o.value(QLatin1String("storicizzato")).toBool();
                d.identificativoSdi = o.value(QLatin1String("identificativoSdi")).toString();
                if (o.contains(QLatin1String("dataRicezione")))
                    d.ricezioneSdi = dataOra(o.value(QLatin1String("dataRicezione")).toString());
                // Either of the two reads above may have failed; the document is added only if
                // both succeeded.
                if (errore.isEmpty())
                    id = modello_.AggiungiRicevuto(d, &errore);
            } else {
                DocumentoEmesso d;
                d.contenuto = leggiContenuto(o, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
                d.allegati = allegati(o);
                d.id = o.value(QLatin1String("id")).toString();
                d.nomeHub = o.value(QLatin1String("nomeHub")).toString();
                d.stato = o.value(QLatin1String("stato")).toString();
                d.partitaIvaAzienda = o.value(QLatin1String("partitaIvaAzienda")).toString();
                if (errore.isEmpty())
                    id = modello_.AggiungiEmesso(d, &errore);
            }
            // The command stops at the first error. If the third document fails, the first two are
            // already in the model and their ids are not returned.
            if (!errore.isEmpty())
                return {};
            ids.append(id);
        }
        esito.insert(QStringLiteral("ids"), ids);
    } else if (comando == QLatin1String("genera-passive")) {
        const QByteArray modello = leggiContenuto(c, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
        if (!errore.isEmpty())
            return {};
        const int n = c.value(QLatin1String("n")).toInt();
        const QDateTime da = dataOra(c.value(QLatin1String("da")).toString());
        const QDateTime a = dataOra(c.value(QLatin1String("a")).toString());
        static const QRegularExpression numero(QStringLiteral("<Numero>[^<]*</Numero>"));
        const QString testo = QString::fromUtf8(modello);
        // The dates are spread evenly with both ends included: 5 documents over 4 days are 345600
        // / 4 = 86400 seconds apart. With a single document the step is 0, which also avoids
        // dividing by zero. Whole seconds are kept, so 4 documents over 10 seconds fall at 0, 3, 6
        // and 9.
        const qint64 passo = n > 1 && da.isValid() && a.isValid() ? da.secsTo(a) / (n - 1) : 0;
        for (int i = 1; i <= n; ++i) {
            DocumentoRicevuto d;
            QString copia = testo;
            // Each copy starts again from the template and gets its own number, B1, B2 and so on,
            // matching the one in its file name.
            copia.replace(numero, QStringLiteral("<Numero>B%1</Numero>").arg(i));
            d.xml = copia.toUtf8();
            d.ricezioneSdi = da.isValid() ? da.addSecs(passo * (i - 1)) : QDateTime();
            d.partitaIvaAzienda = c.value(QLatin1String("partitaIvaAzienda")).toString();
            d.nomeFile = QStringLiteral("IT%1_B%2.xml").arg(c.value(QLatin1String("prefisso")).toString(QStringLiteral("00000000000"))).arg(i);
            if (modello_.AggiungiRicevuto(d, &errore).isEmpty())
                return {};
        }
        esito.insert(QStringLiteral("generati"), n);
    } else if (comando == QLatin1String("stato-documento")) {
        const QString id = c.value(QLatin1String("id")).toString();
        bool trovato = false;
        // Sent and received documents are both searched by the same id, and `trovato` stays false
        // only when neither list has it.
        for (DocumentoEmesso& d : modello_.emessi())
            if (d.id == id) {
                trovato = true;
                if (c.contains(QLatin1String("stato")))
                    d.stato = c.value(QLatin1String("stato")).toString();
                // Updated even when neither `stato` nor `notifica` is given, so the command can
                // also just mark the document as changed.
                d.modifica = modello_.adesso();
                modello_.SegnaEmesso(id);
                if (c.contains(QLatin1String("notifica"))) {
                    const QJsonObject n = c.value(QLatin1String("notifica")).toObject();
                    d.notifiche.append({n.value(QLatin1String("tipo")).toString(), modello_.adesso(),
                                        n.value(QLatin1String("nomeFile")).toString(),
                                        n.value(QLatin1String("testo")).toString().toUtf8()});
                }
            }
        for (DocumentoRicevuto& d : modello_.ricevuti())
            if (d.id == id) {
                trovato = true;
                if (c.contains(QLatin1String("stato")))
                    d.stato = c.value(QLatin1String("stato")).toString();
                // May also be set back to false, to make a document count as not yet downloaded.
                if (c.contains(QLatin1String("scaricato")))
                    d.scaricato = c.value(QLatin1String("scaricato")).toBool();
                modello_.SegnaRicevuto(id);
            }
        if (!trovato)
            errore = QStringLiteral("Documento inesistente");
    } else if (comando == QLatin1String("scadi-sessioni")) {
        modello_.ScadiSessioni();
    } else if (comando == QLatin1String("avanza-sdi")) {
        modello_.AvanzaSdi(c.value(QLatin1String("passi")).toInt(1));
    } else if (comando == QLatin1String("guasto")) {
        Guasto g;
        g.operazione = c.value(QLatin1String("operazione")).toString();
        g.dopo = c.value(QLatin1String("dopo")).toInt(0);
        g.volte = c.value(QLatin1String("volte")).toInt(1);
        g.tipo = c.value(QLatin1String("tipo")).toString();
        g.codice = c.value(QLatin1String("codice")).toInt();
        g.testo = c.value(QLatin1String("testo")).toString();
        g.ritardoMs = c.value(QLatin1String("ritardoMs")).toInt();
        static const QStringList tipi{QStringLiteral("stato"), QStringLiteral("vuoto"), QStringLiteral("malformato"),
                                      QStringLiteral("sha256"), QStringLiteral("base64vuoto"), QStringLiteral("ritardo"),
                                      QStringLiteral("chiudi"), QStringLiteral("http"), QStringLiteral("scaduta"),
                                      QStringLiteral("inverti"), QStringLiteral("nonbusta")};
        // An HTTP status is a number of three digits.
        const bool statoHttp = g.tipo != QLatin1String("http") || (g.codice >= 100 && g.codice <= 599);
        // Checked before it joins the list: an operation unknown to `operazione` would never meet
        // its fault, and an unknown kind would reach `altera` and change nothing. A missing
        // `codice` reads as 0, so an `http` fault without one is refused.
        if (!hub::protocollo::TrovaOperazione(g.operazione) || !tipi.contains(g.tipo) || !statoHttp)
            errore = QStringLiteral("Guasto non valido");
        else
            modello_.guasti().append(g);
    } else if (comando == QLatin1String("azzera")) {
        modello_.Azzera();
    } else {
        errore = QStringLiteral("Comando sconosciuto: ") + comando;
    }
    return esito;
}

} // namespace hublocale
