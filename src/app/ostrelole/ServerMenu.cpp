/*
 * Serves the programs started by the menu over a local socket. nuovaConnessione() wraps each
 * accepted socket in a CollegamentoProgramma whose requests arrive at servi(); the first must be
 * Connetti, which spends a launch token, and only then are the other members answered from stato_
 * and archivio_. Windows are tied to their program by the link's id, which is how Programma() and
 * RitornaAlLanciatore find the right one. Answers of background jobs come the other way, from the
 * archive's signal through consegnaRispostaLavoro() to the launching program, or to the menu as
 * text.
 */
#include "ServerMenu.h"

#include "ArchivioMenu.h"
#include "StatoMenu.h"
#include "VociMenu.h"
#include "platform/menu/CanaleSicuro.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace {

const QString kSorgente = QStringLiteral("Ostrelole");

// An argument the program left out reads as an empty Variant, so servi() can index freely without
// checking how many arrived.
vb::Variant argomento(const vb::Variant::Array& a, int i)
{
    return i < a.size() ? a[i] : vb::Variant();
}

// Null becomes an empty string here, so servi() treats a missing, a Null and an empty text
// argument alike.
QString testo(const vb::Variant::Array& a, int i)
{
    const vb::Variant v = argomento(a, i);
    return v.IsNull() ? QString() : v.toString();
}

// The program receives these five values by position, so their order is part of the protocol.
vb::Variant datiInArray(const menu::DatiLancio& d)
{
    return vb::Variant(vb::Variant::Array{d.osParam, d.osChiLancia, d.osKeySecLancia, d.osParamLancia, d.osTipoForm});
}

// "FEAttesa", "FEInvio" or "FEInfo" for the command of a job's answer, else "".
QString comandoDelLavoro(const QString& comando)
{
    // Returns the spelling of the list, not that of the input: " feinvio x" gives "FEInvio".
    // Callers can therefore compare the result exactly.
    for (const QString& c : {QStringLiteral("FEAttesa"), QStringLiteral("FEInvio"), QStringLiteral("FEInfo")})
        if (comando.trimmed().startsWith(c, Qt::CaseInsensitive))
            return c;
    return {};
}

} // namespace

// The archive and the state are held by reference, not owned, so both must outlive the server.
ServerMenu::ServerMenu(ArchivioMenu& archivio, StatoMenu& stato, QObject* parent)
    : QObject(parent), archivio_(archivio), stato_(stato)
{
    connect(&archivio_, &ArchivioMenu::RispostaLavoro, this, [this](const vb::Variant& r) {
        // After the program's write has been answered.
        QTimer::singleShot(0, this, [this, r] { consegnaRispostaLavoro(r); });
    });
}

ServerMenu::~ServerMenu()
{
    Ferma();
}

bool ServerMenu::Avvia(const QString& cartella, const QString& nome, QString* errore)
{
    // Checked before Ferma(), so an unsuitable folder leaves a server that is already running
    // untouched.
    if (!menu::canale::PreparaCartellaPrivata(cartella, errore))
        return false;
    Ferma();
    nome_ = nome;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString percorso = QDir(cartella).filePath(nome);
    // A socket file left behind by a run that did not close properly would make listen() fail
    // because the address is in use.
    QLocalServer::removeServer(percorso);
    if (!server_->listen(percorso)) {
        if (errore)
            *errore = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &ServerMenu::nuovaConnessione);
    return true;
}

void ServerMenu::Ferma()
{
    // The list is emptied before the loop and each link is disconnected before it is closed, so
    // that a Chiuso signal cannot run chiuso() on it in the middle of the shutdown.
    for (auto* c : std::exchange(collegamenti_, {})) {
        c->disconnect(this);
        c->Chiudi();
        c->deleteLater();
    }
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

QString ServerMenu::Percorso() const
{
    return server_ ? server_->fullServerName() : QString();
}

QList<CollegamentoProgramma*> ServerMenu::Collegamenti() const
{
    // Links that have not passed Connetti, or have sent Disconnetti, stay in collegamenti_ but are
    // left out here.
    QList<CollegamentoProgramma*> l;
    for (auto* c : collegamenti_)
        if (c->collegato)
            l << c;
    return l;
}

CollegamentoProgramma* ServerMenu::Programma(const QString& chiavePrg, const QString& keySec) const
{
    CollegamentoProgramma* trovato = nullptr;
    for (auto* c : Collegamenti()) {
        if (c->chiavePrg.compare(chiavePrg, Qt::CaseInsensitive) != 0)
            continue;
        // Several copies of one program share the same key. If links 3 and 7 both match and the
        // window keySec was registered by 7, the answer is 7; with no keySec, or a window of
        // neither, it is the first in the list, 3.
        const StatoMenu::Finestra* f = keySec.isEmpty() ? nullptr : stato_.FinestraDi(keySec);
        if (f && f->collegamento == c->Id())
            return c;
        if (!trovato)
            trovato = c;
    }
    return trovato;
}

CollegamentoProgramma* ServerMenu::Collegamento(quint64 id) const
{
    // Finds links not yet bound to a launch too, so the caller must look at collegato before
    // sending a command.
    for (auto* c : collegamenti_)
        if (c->Id() == id)
            return c;
    return nullptr;
}

void ServerMenu::nuovaConnessione()
{
    // Takes every pending connection, until nextPendingConnection() gives null.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!menu::canale::StessoUtente(*socket)) {
            // The uid is read before abort(), which closes the descriptor it is taken from.
            const auto uid = menu::canale::UidInterlocutore(socket->socketDescriptor());
            emit Avviso(QStringLiteral("Rifiutato un collegamento di un altro utente (uid %1)")
                            .arg(uid ? QString::number(*uid) : QStringLiteral("?")));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Ids start at 1 and are not reused by this server, so the 0 of a default Finestra matches
        // no link, and an id kept by a window finds nothing once its link is gone.
        auto* c = new CollegamentoProgramma(
            socket, prossimoId_++,
            [this](CollegamentoProgramma& col, const QString& membro, const vb::Variant::Array& argomenti) {
                return servi(col, membro, argomenti);
            },
            this);
        connect(c, &CollegamentoProgramma::Chiuso, this, &ServerMenu::chiuso);
        collegamenti_ << c;
    }
}

void ServerMenu::ChiediFinestre(CollegamentoProgramma& c)
{
    if (c.collegato)
        c.InviaComando(QString(), QString(), QStringLiteral("preppassaa"), QString());
}

void ServerMenu::ChiediFinestre()
{
    for (CollegamentoProgramma* c : std::as_const(collegamenti_))
        ChiediFinestre(*c);
}

void ServerMenu::chiuso(CollegamentoProgramma* c)
{
    // The link leaves the list and its windows leave the state before StatoCambiato, so whoever
    // refreshes on that signal no longer sees them. It is deleted later because this runs inside
    // the link's own signal.
    collegamenti_.removeAll(c);
    stato_.RimuoviFinestreDi(c->Id());
    c->deleteLater();
    emit StatoCambiato();
}

// Runs one request and returns its answer; a refusal is thrown as vb::ErroreVb. Member names are
// matched with their exact case, while the service names of EseguiFunzione ignore it.
vb::Variant ServerMenu::servi(CollegamentoProgramma& c, const QString& membro, const vb::Variant::Array& a)
{
    if (membro == QLatin1String("Connetti")) {
        // Tested before PrendiLancio(), so that a repeated Connetti does not use up the token of
        // another launch.
        if (c.collegato)
            throw vb::ErroreVb(5, QStringLiteral("Programma già collegato"), kSorgente);
        const auto lancio = stato_.PrendiLancio(testo(a, 0));
        if (!lancio)
            throw vb::ErroreVb(5, QStringLiteral("Lancio non riconosciuto dal menu"), kSorgente);
        c.collegato = true;
        // The key the program declares wins over the one recorded at launch, which serves only
        // when the program sends none.
        c.chiavePrg = testo(a, 1).isEmpty() ? lancio->chiavePrg : testo(a, 1);
        c.chiaveSec = testo(a, 2);
        // Its first window registers once the program is idle again, its form loaded.
        QTimer::singleShot(0, &c, [&c] { ChiediFinestre(c); });
        emit StatoCambiato();
        return datiInArray(lancio->dati);
    }
    if (!c.collegato)
        throw vb::ErroreVb(5, QStringLiteral("Programma non collegato al menu"), kSorgente);

    if (membro == QLatin1String("Disconnetti")) {
        // Only the binding to the launch ends: the socket stays open, and another Connetti needs a
        // new token, since the first was consumed.
        c.collegato = false;
        stato_.RimuoviFinestreDi(c.Id());
        emit StatoCambiato();
        return {};
    }
    if (membro == QLatin1String("MostraMenu")) {
        emit MostraMenuRichiesto();
        return {};
    }
    if (membro == QLatin1String("RitornaAlLanciatore")) {
        const QString keySecLancia = testo(a, 1);
        const StatoMenu::Finestra* f = stato_.FinestraDi(keySecLancia);
        CollegamentoProgramma* lanciatore = f ? Collegamento(f->collegamento) : nullptr;
        if (lanciatore && lanciatore->collegato) {
            // The form name is copied because f points into the state's window list, which may
            // change before the timer fires. With lanciatore as context, the command is dropped if
            // that link is destroyed first.
            const QString form = f->nomeForm;
            QTimer::singleShot(0, lanciatore, [lanciatore, keySecLancia, form] {
                lanciatore->InviaComando(QString(), keySecLancia, QStringLiteral("ritornoa"), form);
            });
        } else {
            // The launcher has no registered window or is no longer connected, so the user is
            // brought back to the menu instead.
            emit MostraMenuRichiesto();
        }
        return {};
    }
    if (membro == QLatin1String("EseguiFunzione")) {
        const QString servizio = testo(a, 0);
        if (servizio.compare(QStringLiteral("MsgBox"), Qt::CaseInsensitive) == 0) {
            emit Messaggio(testo(a, 2));
            return {};
        }
        if (servizio.compare(QStringLiteral("TastiCtrl"), Qt::CaseInsensitive) == 0)
            return archivio_.RispostaTastoCtrl(argomento(a, 2));
        // An unknown service gets an empty answer, whereas an unknown member raises an error at
        // the end of this method.
        return {};
    }
    if (membro == QLatin1String("AggiungiFinestra")) {
        // The link's id comes from the connection and not from the arguments, so a program can
        // register windows only as its own. Registering an unchanged window again emits nothing.
        if (stato_.AggiungiFinestra({testo(a, 0), testo(a, 1), testo(a, 2), c.Id()}))
            emit StatoCambiato();
        return {};
    }
    if (membro == QLatin1String("RilasciaChiave")) {
        if (stato_.RilasciaChiave(testo(a, 0)))
            emit StatoCambiato();
        return {};
    }
    if (membro == QLatin1String("DataLavoro"))
        return vb::Variant(stato_.dataLavoro);
    if (membro == QLatin1String("NomeFileIni"))
        return stato_.fileIni;
    if (membro == QLatin1String("NomeTerminale"))
        return stato_.terminale;
    if (membro == QLatin1String("CodiceUtente"))
        return stato_.utente;
    if (membro == QLatin1String("CaricaDatiLancio"))
        return datiInArray(stato_.DatiLancio(testo(a, 0)));
    if (membro == QLatin1String("LeggiValoreTipizzato"))
        return archivio_.LeggiTipizzato(testo(a, 0));
    if (membro == QLatin1String("LeggiValoreParametro"))
        return archivio_.Leggi(testo(a, 0), testo(a, 1));
    if (membro == QLatin1String("ScriviValoreParametro")) {
        archivio_.Scrivi(testo(a, 0), argomento(a, 1));
        return {};
    }
    throw vb::ErroreVb(438, QStringLiteral("Il menu non conosce %1").arg(membro), kSorgente);
}

// Composes the text from the answer's positions: 0 command, 1 document, 2 outcome, 3 message, 6
// number sent. A missing or Null position reads as empty. For FEAttesa with outcome "12" and no
// message, the result is "Fatture passive in attesa: operazione non riuscita (codice 12)".
QString ServerMenu::TestoRispostaLavoro(const vb::Variant::Array& a)
{
    auto elemento = [&](int i) { return i < a.size() && !a[i].IsNull() ? a[i].toString() : QString(); };
    const QString comando = comandoDelLavoro(elemento(0));
    const QString stato = elemento(2);
    QString testo = elemento(3);
    // Line ends are unified first, otherwise a leading "\r\n" would stop the loop below from
    // stripping it.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (testo.startsWith(QLatin1Char('\n')))  // the send's error lines each begin with a new line
        testo.remove(0, 1);
    QString titolo;
    if (comando == QLatin1String("FEAttesa"))
        titolo = QStringLiteral("Fatture passive in attesa");
    else if (comando == QLatin1String("FEInvio"))
        titolo = QStringLiteral("Invio fatture");
    else
        titolo = QStringLiteral("Informazioni documento ") + elemento(1);
    // A failed job says what went wrong in words; the Hub's own code follows them, in brackets
    // (-1 is the program's own refusal, whose words say it all).
    const bool errore = stato != QLatin1String("0");
    // Anything but "0" is a failure, an empty outcome included; that one adds no code in brackets.
    if (errore) {
        if (testo.isEmpty())
            testo = QStringLiteral("operazione non riuscita");
        if (stato != QLatin1String("-1") && !stato.isEmpty())
            testo += QStringLiteral(" (codice ") + stato + QLatin1Char(')');
    }
    // The number sent is shown even when the job failed, with the error on the next line: "Invio
    // fatture: inviate 2", then the message.
    if (comando == QLatin1String("FEInvio")) {
        QString esito = titolo + QStringLiteral(": inviate ") + (elemento(6).isEmpty() ? QStringLiteral("0") : elemento(6));
        if (!testo.isEmpty())
            esito += QLatin1Char('\n') + testo;
        return esito;
    }
    if (comando == QLatin1String("FEInfo") && !errore)
        return titolo + QStringLiteral(":\n") + testo;
    return titolo + QStringLiteral(": ") + testo;
}

void ServerMenu::consegnaRispostaLavoro(const vb::Variant& risposta)
{
    // The elements up to 5 are read below without a bounds check, so a shorter answer must stop
    // here. Position 6 may be missing: TestoRispostaLavoro() checks for it.
    if (!risposta.IsArray() || risposta.toArray().size() < 6) {
        emit Avviso(QStringLiteral("Risposta di un lavoro in background non valida"));
        return;
    }
    const auto& a = risposta.toArray();
    auto elemento = [&](int i) { return a[i].IsNull() ? QString() : a[i].toString(); };
    const QString comando = comandoDelLavoro(elemento(0));
    const QString chiaveLancia = elemento(4);
    const QString keySecLancia = elemento(5);
    if (comando.isEmpty()) {
        emit Avviso(QStringLiteral("Risposta di un lavoro sconosciuto: %1").arg(elemento(0)));
        return;
    }
    // The menu launched this job itself, so no program is waiting: the answer becomes text for the
    // menu.
    if (chiaveLancia.compare(VociMenu::ChiaveMenu(), Qt::CaseInsensitive) == 0) {
        emit RispostaLavoroMenu(TestoRispostaLavoro(a));
        return;
    }
    CollegamentoProgramma* c = Programma(chiaveLancia, keySecLancia);
    if (!c) {
        emit Avviso(QStringLiteral("%1: nessun programma %2 collegato per la risposta").arg(comando, chiaveLancia));
        return;
    }
    // The program gets the whole answer array under the normalised command name. Its reply may
    // come after this server is destroyed, hence the QPointer; only an error is reported.
    c->InviaComando(QString(), keySecLancia, comando, risposta,
                    [io = QPointer<ServerMenu>(this), comando](const vb::Variant&, const QString& errore) {
                        if (io && !errore.isEmpty())
                            emit io->Avviso(QStringLiteral("%1: %2").arg(comando, errore));
                    });
}
