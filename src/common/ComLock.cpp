#include "common/ComLock.h"

#include "common/ConnessioneDitta.h"
#include "common/RilasciSospesi.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/AttesaServer.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/NuovaConnessione.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ComLock {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// The module's state for the whole run.
struct StatoModulo {
    db::AccessoDati accesso;           // every lock recordset goes through it
    QString chiaveStandard;            // the standard lock handle
    std::int16_t numeroErrori = 0;     // the lock-error collector
    QString errori;
    long ultimoNumero = 0;             // the error the last BloccaRecord met
    QString ultimaDescrizione;
    bool presaInterrotta = false;      // the last take's wait for the server stopped by the user
    Detentore detentore;               // the row the last take or test found holding the record
    std::map<QString, ChiaveBlocco> nostri;  // handles whose current row this program inserted
    RilasciSospesi sospesi;                  // rows of ours whose release is kept until they are gone
    struct Perso {
        QString tipo;
        std::int16_t anno = 0;
        std::int32_t numero = 0;
        QString testo;  // as the box names it
    };
    std::vector<Perso> persi;                // rows of ours another station took, not told yet
    QStringList colonneProvate;              // databases whose LockGest this run tried to complete
    bool inAscolto = false;                  // told when a new server connection is made
    bool daRiprendere = false;               // a row of ours still carries an earlier session's mark
    bool riprovaInCoda = false;              // the quiet try of the releases kept is posted
    unsigned giroRiprova = 0;                // which posted try is the one to run
    QDeadlineTimer riprovaFitta;             // until when the quiet tries come at the short pause
    std::optional<QStringList> allaFine;     // the rows the box at the program's end names, while it shows
    bool allaFineRitirata = false;           // that box taken away: what it names went meanwhile
};

StatoModulo& modulo()
{
    static StatoModulo stato;
    return stato;
}

const QString Acapo = QStringLiteral("\r\n");

// What leggiAltro read of the record's row: whether there was one, and its session's mark.
struct RigaLetta {
    bool presente = false;
    QString sessione;
};

std::optional<Detentore> leggiAltro(StatoModulo& m, const QString& tipo, std::int16_t anno, std::int32_t numero,
                                    RigaLetta* letta = nullptr);
void riprendiNostri(StatoModulo& m);
void riprovaPiuTardi(StatoModulo& m, bool daCapo = false);

constexpr int LarghezzaPostazione = 64;  // LockGest.Postazione

// A row of a live session of this program with this user's code and this station's terminal, not
// this program's own: another window of the program (another process) on this same station.
bool altraFinestra(const Detentore& d)
{
    if (d.stato != Detentore::Stato::InUso || d.postazione.isEmpty() || !ggMenuClient)
        return false;
    return d.utente.compare(ggMenuClient->CodiceUtente(), Qt::CaseInsensitive) == 0
           && d.postazione == ggMenuClient->NomeTerminale().left(LarghezzaPostazione);
}

const QString InAltraFinestra = QStringLiteral(" in un'altra finestra del programma su questa postazione");

QString testoDetentore(const QString& utente, const QString& postazione)
{
    return postazione.isEmpty() ? utente : utente + QStringLiteral(" sul terminale ") + postazione;
}

// The line added for a row no session ends: whose it is, which it is, and the way out.
QString notaSenzaSessione(const Detentore& d)
{
    return QStringLiteral("Il blocco (LockGest: Tipo %1, Anno %2, NumReg %3) è di un altro programma o di una "
                          "versione precedente di questo: se il documento non è in uso, l'amministratore lo "
                          "cancella ")
               .arg(d.tipo)
               .arg(d.anno)
               .arg(d.numero)
        + ComeDiceIlReadme + u'.';
}

QString testoGestione(const QString& codice)
{
    static const std::pair<const char*, const char*> testi[] = {
        {"M", "Movimenti Interrotti"},
        {"D", "DDT Interrotti"},
        {"F", "Fatture Interrotte"},
        {"O", "Ordini Vendita Interrotti"},
        {"A", "Ordini Acquisto Interrotti"},
        {"P", "Preventivi Interrotti"},
        {"E", "Evasione Ddt in fattura: Interrotta"},
        {"0", "Evasione Ddt in fattura: Interrotta"},
        {"1", "Ripristino Ddt da stampa: Interrotto"},
        {"C", "Prima Nota Interrotti"},
    };
    for (const auto& [c, t] : testi) {
        if (codice.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(t);
    }
    return QString();
}

// The busy message of BloccaRecord, for a row found in use and for one inserted at the same moment.
void mostraOccupato(const QString& descrizione, const Detentore& d, const QString& gestione)
{
    const QString testo = descrizione + QStringLiteral(" (anno: ") + QString::number(d.anno)
        + QStringLiteral(" - Num.: ") + QString::number(d.numero)
        + (altraFinestra(d) ? QStringLiteral(") è in uso") + InAltraFinestra
                            : QStringLiteral(") è in uso da:") + Acapo + testoDetentore(d.utente, d.postazione))
        + Acapo + QStringLiteral("Impossibile effettuare variazioni") + Acapo
        // A row of a session of this program goes with its session: only the others need removing.
        + (d.stato == Detentore::Stato::SenzaSessione ? notaSenzaSessione(d) + Acapo : QString())
        + QStringLiteral("Gestione ")
        + testoGestione(gestione);
    frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600,
                      std::nullopt, 1, std::nullopt, false);
}

// "Riprova" / "Esci": the button pressed, 0 when the dialog was already showing.
int chiediRiprova(const QString& testo)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("Riprova"), QStringLiteral("Esci"), std::nullopt, std::nullopt, 80,
                             false, 600, std::nullopt, 1, std::nullopt, false);
}

// The silent wait for a holder doing the same short operation. The event loop runs, so the
// window repaints and the menu link reads; but no menu command starts (they wait for the
// operation), the hourglass shows, and keys, clicks and the windows' close box are dropped,
// except Esc, which ends the wait at once so that the user is asked straight away.
class AttesaSilenziosa : public QObject {
public:
    explicit AttesaSilenziosa(const QDeadlineTimer& scadenza) : scadenza_(scadenza)
    {
        QCoreApplication* app = QCoreApplication::instance();
        interfaccia_ = app && QThread::currentThread() == app->thread();
        finestre_ = interfaccia_ && app->inherits("QGuiApplication");
        if (!finestre_)
            return;
        puntatore_ = forms::Screen::MousePointer();
        forms::Screen::setMousePointer(forms::vbHourglass);
        app->installEventFilter(this);
    }
    ~AttesaSilenziosa() override
    {
        if (!finestre_)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        forms::Screen::setMousePointer(puntatore_);
    }
    AttesaSilenziosa(const AttesaSilenziosa&) = delete;
    AttesaSilenziosa& operator=(const AttesaSilenziosa&) = delete;

    // One pause, each one longer up to 100 ms. False once the wait is over: deadline passed or Esc.
    bool pausa()
    {
        if (scadenza_.hasExpired() || interrotta_)
            return false;
        const int ms = int(std::min<qint64>(passo_, scadenza_.remainingTime() + 1));
        if (interfaccia_) {
            QEventLoop ciclo;
            ciclo_ = &ciclo;
            QTimer::singleShot(ms, &ciclo, &QEventLoop::quit);
            ciclo.exec();
            ciclo_ = nullptr;
        } else {
            QThread::msleep(static_cast<unsigned long>(ms));
        }
        passo_ = std::min(passo_ * 2, 100);
        return !interrotta_;
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        // A key about to become a shortcut stays a plain key, which the wait drops or takes.
        if (evento->type() == QEvent::ShortcutOverride) {
            evento->accept();
            return true;
        }
        if (evento->type() == QEvent::Shortcut)
            return true;
        if (!evento->spontaneous())  // the program's own events are not the user's input
            return QObject::eventFilter(oggetto, evento);
        switch (evento->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
                interrotta_ = true;
                if (ciclo_)
                    ciclo_->quit();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:  // the close box and Alt+F4: the form must outlive the operation it waits in
            evento->ignore();
            return true;
        default:
            return QObject::eventFilter(oggetto, evento);
        }
    }

private:
    QDeadlineTimer scadenza_;
    int passo_ = 5;
    bool interrotta_ = false;
    bool interfaccia_ = false;  // on the application's thread: the event loop runs
    bool finestre_ = false;     // and it has windows: hourglass and keys
    int puntatore_ = forms::vbDefault;
    QEventLoop* ciclo_ = nullptr;
};

const QString InterrompiSenzaPresa =
    QStringLiteral("\n\nCon \"Interrompi\" smette di attendere: il programma non prende il documento e non modifica "
                   "nulla.");

// The wait for the server of a take, as long as the server has not shown what holds it up.
QString testoAttesaPresa(const QString& descrizione, std::int16_t anno, std::int32_t numero)
{
    return Soggetto(descrizione, anno, numero)
        + QStringLiteral(": il server del database non risponde ancora. Il programma attende per prendere il documento e "
                         "prosegue da solo appena arriva la risposta.")
        + InterrompiSenzaPresa;
}

// The same once the server has shown that another session's lock holds the take up: another
// station's transaction writing the row (a load replacing the document).
QString testoAttesaScrittura(const QString& descrizione, std::int16_t anno, std::int32_t numero)
{
    return Soggetto(descrizione, anno, numero)
        + QStringLiteral(" è in scrittura da un'altra postazione: il programma attende che la scrittura finisca e "
                         "prosegue da solo.")
        + InterrompiSenzaPresa;
}

// A take whose wait for the server the user stopped, as the last error's description says it.
const QString DescrizionePresaInterrotta =
    QStringLiteral("Attesa del server interrotta: il documento non è stato preso e nulla è stato modificato.");

QString sqlBlocco(const QString& tipo, std::int16_t anno, std::int32_t numero, const QString& e)
{
    return QStringLiteral("Select * from LockGest") + condizioneBlocco(tipo, anno, numero, e);
}

// A row of ours that another station took or freed, as the busy messages name the record: who holds
// it now, or that nobody does. Raises nothing: a holder that cannot be read is not named.
QString testoPerso(StatoModulo& m, const ChiaveBlocco& c)
{
    const QString soggetto = Soggetto(c.descrizione, c.anno, c.numero);
    try {
        const std::optional<Detentore> d = leggiAltro(m, c.tipo, c.anno, c.numero);
        if (d && d->stato != Detentore::Stato::Sparito && d->stato != Detentore::Stato::InVerifica)
            return TestoInUso(soggetto, QStringLiteral("è in uso"), *d);
    } catch (const vb::ErroreVb& e) {
        annota(QStringLiteral("chi lo ha preso non è stato letto: errore ") + QString::number(e.numero()) + u' '
                   + e.descrizione(),
               c);
        return soggetto;
    }
    return soggetto + QStringLiteral(" non è più in uso");
}

QString codiceUtente()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("ComLock"));
    return ggMenuClient->CodiceUtente();
}

QString postazione()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("ComLock"));
    return ggMenuClient->NomeTerminale();
}

// Rows this program inserted whose release has not gone through yet (a lost connection, another
// program writing the company file, an earlier session of this program still alive), or whose
// insert a lost connection left unknown: this program
// keeps them until they are gone, tried at every lock operation, once the program has a new
// connection to the server, by themselves a few times a second, when a form closes (RilasciaSospesi)
// and at the program's end. Each waits for the end of a transaction in course. Until then they are
// this program's: taken again by its next take, never told as another station's. None of these tries
// waits for a lock another connection holds, but the user's "Riprova" at the end (`attesa`).
void rilasciaSospesi(StatoModulo& m, Attesa attesa = Attesa::Nessuna)
{
    m.sospesi.Prova(attesa);
    // The box at the program's end names what is left when the user answers: once that has changed,
    // it goes, to show again with what is left (RilasciaSospesiAllaFine).
    if (m.allaFine && !m.allaFineRitirata && m.sospesi.Restano() != *m.allaFine) {
        m.allaFineRitirata = true;
        frmMsgCom::Ritira();
    }
    riprovaPiuTardi(m);
}

// Tells the user once which records this program no longer holds. Only ever run as posted work
// (forms::Posticipa), which the runtime holds while the server is waited for: the box then shows
// once the wait is over, never over the wait.
void avvisaPersi(StatoModulo& m)
{
    if (m.persi.empty())
        return;
    QStringList persi;
    for (const StatoModulo::Perso& p : std::exchange(m.persi, {}))
        persi << p.testo;
    const bool uno = persi.size() == 1;
    forms::MsgBox(QStringLiteral("Durante l'interruzione della connessione con il server del database un'altra "
                                 "postazione ha preso o sbloccato ")
                      + (uno ? QStringLiteral("un documento che il programma teneva in uso:")
                             : QStringLiteral("%1 documenti che il programma teneva in uso:").arg(persi.size()))
                      + Acapo + persi.join(Acapo) + Acapo
                      + (uno ? QStringLiteral("Il programma non lo tiene più in uso.")
                             : QStringLiteral("Il programma non li tiene più in uso.")),
                  forms::vbOKOnly | forms::vbExclamation);
}

// After a new server session the rows this program holds carry the mark of the session that
// ended, and count as free: each one still as written here takes the new session's mark; one that
// another station took meanwhile (or the administrator removed) is no longer this program's, and
// the user is told. Outside a transaction only: a mark rolled back would leave the row unmarked. A
// row another statement holds (an earlier session of this program still committing) is not waited
// for (ConnessioneDb::SenzaAttesa): it is tried again by itself a little later.
void riprendiNostri(StatoModulo& m)
{
    if (m.nostri.empty())
        m.daRiprendere = false;
    if (m.nostri.empty() || db::Transazione::Livello() > 0)
        return;
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    const size_t giaPersi = m.persi.size();
    m.daRiprendere = false;
    for (auto it = m.nostri.begin(); it != m.nostri.end();) {
        ChiaveBlocco& c = it->second;
        QString corrente;
        try {
            corrente = c.sessione.isEmpty() ? QString() : connessione.ContrassegnoSessione(c.idDb);
            if (c.sessione == corrente) {
                ++it;
                continue;
            }
            connessione.EseguiSql(c.idDb,
                                  QStringLiteral("UPDATE LockGest SET Sessione = ") + ug().FormattaSql(corrente, 8)
                                      + condizioneNostra(c),
                                  db::ConnessioneDb::SenzaAttesa);
            if (connessione.DatabaseDao(c.idDb).RecordsAffected() != 1) {
                annota(QStringLiteral("preso da un'altra postazione durante l'interruzione della connessione"), c);
                if (!c.detto)
                    m.persi.push_back({c.tipo, c.anno, c.numero, testoPerso(m, c)});
                it = m.nostri.erase(it);
                continue;
            }
            if (c.precedente.isEmpty())
                c.precedente = c.sessione;  // it may still commit under the lock: the release waits for its end
            c.sessione = corrente;
            c.detto = false;
            c.sessioniIncerte.clear();
            annota(QStringLiteral("tenuto dalla nuova sessione"), c);
            // The handle reads the row as it is now, for a later change of state.
            m.accesso.ApriRecordset(connessione, c.idDb, it->first,
                                    sqlBlocco(c.tipo, c.anno, c.numero, QStringLiteral("AND")), false,
                                    db::AccessoDati::Dynaset);
            ++it;
        } catch (const vb::ErroreVb& e) {
            // The server still away (3151): the next lock operation or new session tries again. A
            // mark whose outcome is not known may be on the row: the row is still ours with it.
            if (db::errore::EsitoIgnoto(e) && !corrente.isEmpty())
                c.sessioniIncerte << corrente;
            if (e.numero() == db::errore::ConnessioneOdbc) {
                m.daRiprendere = true;
                break;
            }
            if (e.numero() == db::errore::OggettoNonValido) {  // its database is closed: nothing is held there
                it = m.nostri.erase(it);
                continue;
            }
            // 3260, the row held by another statement, or any other error: tried again later.
            if (e.numero() != db::errore::Bloccato && e.numero() != c.erroreAnnotato)
                annota(QStringLiteral("non ripreso dalla nuova sessione: errore ") + QString::number(e.numero()) + u' '
                           + e.descrizione(),
                       c);
            c.erroreAnnotato = e.numero();
            m.daRiprendere = true;
            ++it;
        }
    }
    if (m.persi.size() > giaPersi)
        forms::Posticipa([] { avvisaPersi(modulo()); });
    riprovaPiuTardi(m);
}

// The pauses before the quiet tries. They run on the window's thread and never wait for a lock, so
// each costs the window nothing; while a row is kept they come often enough that one kept by
// another station's saves goes within a second of its form's close: a try finds the file free only
// between two saves (about a third of the time for a station that saves without pause), and the
// thirty-odd tries left of that second after the close's own wait all miss about once in a hundred
// thousand. After the first second, with the file or the row held longer (another program's long
// write), a try every tenth of a second lets the row go as soon as it can without keeping the
// server busy. A server away, or an earlier session of ours still alive, is not a lock that goes
// between two saves: tried every two seconds, and at once when a new session is made.
constexpr int PausaRiprovaFitta = 25;  // ms, in the first second after a release is kept
constexpr int PausaRiprova = 100;
constexpr int PausaSenzaBlocco = 2000;
constexpr int DurataRiprovaFitta = 1000;

// The releases kept, and the rows of ours still under an earlier session's mark, tried again by
// themselves a little later while some are left: posted work, so never while the program waits for
// the server, and a transaction in course is waited for. `daCapo` (a release just kept) brings back
// the short pauses, with the next try at the first of them in place of one posted for later.
void riprovaPiuTardi(StatoModulo& m, bool daCapo)
{
    if ((m.sospesi.Vuoto() && !m.daRiprendere) || !QCoreApplication::instance())
        return;
    if (daCapo)
        m.riprovaFitta.setRemainingTime(DurataRiprovaFitta);
    else if (m.riprovaInCoda)
        return;
    m.riprovaInCoda = true;
    const unsigned giro = ++m.giroRiprova;  // a try posted earlier and overtaken does nothing
    forms::Posticipa(
        [giro] {
            StatoModulo& stato = modulo();
            if (giro != stato.giroRiprova)
                return;
            stato.riprovaInCoda = false;
            riprendiNostri(stato);
            rilasciaSospesi(stato);
        },
        !m.sospesi.AttendeUnBlocco() && !m.daRiprendere ? PausaSenzaBlocco
        : m.riprovaFitta.hasExpired()                   ? PausaRiprova
                                                        : PausaRiprovaFitta);
}

// The work once the server answers again: posted, since the layer tells it in the middle of the
// call that made the new connection.
void ascoltaNuoveConnessioni(StatoModulo& m)
{
    if (m.inAscolto)
        return;
    m.inAscolto = true;
    db::AllaNuovaConnessione([](const QString& idDb) {
        const StatoModulo& stato = modulo();
        if ((stato.sospesi.Vuoto() && stato.nostri.empty()) || idDb != ConnessioneDitta::IdDb())
            return;
        forms::Posticipa([] {
            StatoModulo& m = modulo();
            rilasciaSospesi(m);
            riprendiNostri(m);
            avvisaPersi(m);
        });
    });
}

const QString ColonnaSessione = QStringLiteral("Sessione");
const QString ColonnaPostazione = QStringLiteral("Postazione");

// The session's columns the lock recordset `h` lacks.
QStringList colonneMancanti(db::AccessoDati& ad, const QString& h)
{
    QStringList mancanti{ColonnaSessione, ColonnaPostazione};
    const db::RecordsetModel* rs = ad.RecordsetDao(h);
    for (int i = 0; i < rs->FieldCount(); ++i)
        mancanti.removeIf([&](const QString& c) { return c.compare(rs->Fields(i).Name(), Qt::CaseInsensitive) == 0; });
    return mancanti;
}

// Opens the lock recordset `sql` on `h`; true when LockGest has the columns that tie a row to its
// session. A database made before them gets them here, once a run, outside any transaction; where
// that is refused (a server role that may not alter the suite's table) the rows are written
// without them, as before, and stay until deleted: the log says why.
bool apriBlocco(StatoModulo& m, QString& h, const QString& sql, int tipoRecordset)
{
    db::AccessoDati& ad = m.accesso;
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    const QString& idDb = ConnessioneDitta::IdDb();
    h = ad.ApriRecordset(connessione, idDb, h, sql, false, tipoRecordset);
    QStringList mancanti = colonneMancanti(ad, h);
    if (mancanti.isEmpty())
        return true;
    if (m.colonneProvate.contains(idDb) || db::Transazione::Livello() > 0)
        return false;
    m.colonneProvate << idDb;
    try {
        for (const QString& colonna : std::as_const(mancanti))
            connessione.EseguiSql(idDb, QStringLiteral("ALTER TABLE LockGest ADD COLUMN ") + colonna
                                            + (colonna == ColonnaSessione ? QStringLiteral(" VARCHAR(160)")
                                                                          : QStringLiteral(" VARCHAR(64)")));
        qWarning().noquote() << QStringLiteral("LockGest: aggiunte le colonne %1").arg(mancanti.join(QStringLiteral(", ")));
    } catch (const vb::ErroreVb& e) {
        qWarning().noquote() << QStringLiteral("LockGest: colonne %1 non aggiunte (errore %2 %3): i blocchi presi da "
                                               "questo programma restano finché non vengono cancellati")
                                    .arg(mancanti.join(QStringLiteral(", ")))
                                    .arg(e.numero())
                                    .arg(e.descrizione());
    }
    h = ad.ApriRecordset(connessione, idDb, h, sql, false, tipoRecordset);
    return colonneMancanti(ad, h).isEmpty();
}

// A row whose holder's session has ended for sure counts as free, unless this program holds it
// and has not marked it with its new session yet. A row without a mark (another program's, or one
// written before the column existed) keeps its meaning: in use.
bool rigaLibera(const StatoModulo& m, const QString& tipo, std::int16_t anno, std::int32_t numero,
                const QString& sessione)
{
    if (sessione.isEmpty())
        return false;
    for (const auto& [h, c] : m.nostri)
        if ((c.sessione == sessione || c.sessioniIncerte.contains(sessione)) && c.anno == anno && c.numero == numero
            && c.tipo.compare(tipo, Qt::CaseInsensitive) == 0)
            return false;
    return ConnessioneDitta::ggConnessioneDb().SessioneFinita(ConnessioneDitta::IdDb(), sessione);
}

// The holder's columns of the current row of `h` (a row found in use), into the caller's
// arguments and the module's holder.
void leggiDetentore(StatoModulo& m, const QString& h, bool sessioni, QString& utente, QString& gestione,
                    QString& varie, QString& statoDetentore)
{
    db::AccessoDati& ad = m.accesso;
    utente = ad.LeggiCampo(h, QStringLiteral("Utente")).toString();
    varie = ad.LeggiCampo(h, QStringLiteral("Varie")).toString();
    statoDetentore = ad.LeggiCampo(h, QStringLiteral("Stato")).toString();
    gestione = ad.LeggiCampo(h, QStringLiteral("Gestione")).toString();
    m.detentore.utente = utente;
    m.detentore.postazione = sessioni ? ad.LeggiCampo(h, ColonnaPostazione).toString() : QString();
    m.detentore.stato = !sessioni || ad.LeggiCampo(h, ColonnaSessione).toString().isEmpty()
                            ? Detentore::Stato::SenzaSessione
                            : Detentore::Stato::InUso;
}

// After this program's insert lost to another station's (a duplicate key, a lock wait), the row
// that won, read on a handle of its own as a row found in use is read. Not there after a lock wait
// that ended first (`attesaFinita`), it is still being written by another station's transaction:
// in use now. Gone after a duplicate key, or its session ended, it is told as in use a moment ago:
// a new try may take it. Raises nothing: a row that cannot be read is told the same way, and the
// log says why.
void leggiVincitore(StatoModulo& m, bool attesaFinita, QString& utente, QString& gestione, QString& varie,
                    QString& statoDetentore)
{
    Detentore& d = m.detentore;
    d.stato = attesaFinita ? Detentore::Stato::InScrittura : Detentore::Stato::Sparito;
    QString h;
    try {
        const bool sessioni =
            apriBlocco(m, h, sqlBlocco(d.tipo, d.anno, d.numero, QStringLiteral("AND")), db::AccessoDati::Snapshot);
        if (!m.accesso.NessunRecord(h)
            && !(sessioni
                 && rigaLibera(m, d.tipo, d.anno, d.numero, m.accesso.LeggiCampo(h, ColonnaSessione).toString())))
            leggiDetentore(m, h, sessioni, utente, gestione, varie, statoDetentore);
    } catch (const vb::ErroreVb& e) {
        qWarning().noquote() << QStringLiteral("Blocco %1 %2/%3: chi lo ha preso non è stato letto (errore %4 %5)")
                                    .arg(d.tipo)
                                    .arg(d.numero)
                                    .arg(d.anno)
                                    .arg(e.numero())
                                    .arg(e.descrizione());
    }
    if (!h.isEmpty()) {
        try {
            m.accesso.ChiudiRecordset(h);
        } catch (const vb::ErroreVb&) {
            // 3420: a handle the failed open left unknown has nothing to close.
        }
    }
}

// Inserts the lock row of `nostro` (its key, user, time and, with `sessioni`, its session's mark and
// this station's `terminale`) through the lock recordset `h`, opened on its key by apriBlocco.
void scriviRiga(db::AccessoDati& ad, const QString& h, bool sessioni, const ChiaveBlocco& nostro,
                const QString& terminale, const QString& stato, const QString& gestione, const QString& padreTipo,
                std::int16_t padreAnno, std::int32_t padreNumero)
{
    ad.NuovoRecord(h);
    ad.ScriviCampo(h, QStringLiteral("Tipo"), nostro.tipo);
    ad.ScriviCampo(h, QStringLiteral("Anno"), nostro.anno);
    ad.ScriviCampo(h, QStringLiteral("NumReg"), nostro.numero);
    ad.ScriviCampo(h, QStringLiteral("Utente"), nostro.utente);
    ad.ScriviCampo(h, QStringLiteral("Stato"), stato);
    ad.ScriviCampo(h, QStringLiteral("Ora"), nostro.ora);
    ad.ScriviCampo(h, QStringLiteral("Gestione"), gestione);
    ad.ScriviCampo(h, QStringLiteral("Varie"), QString());
    ad.ScriviCampo(h, QStringLiteral("PadreTipo"), padreTipo);
    ad.ScriviCampo(h, QStringLiteral("PadreAnno"), padreAnno);
    ad.ScriviCampo(h, QStringLiteral("PadreNumReg"), padreNumero);
    if (sessioni) {
        ad.ScriviCampo(h, ColonnaSessione, nostro.sessione);
        ad.ScriviCampo(h, ColonnaPostazione, terminale.left(LarghezzaPostazione));
    }
    ad.AggiornaRecord(h);
}

// The time a row is written, in whole seconds, as both engines keep it.
vb::Date oraBlocco()
{
    const QDateTime adesso = QDateTime::currentDateTime();
    return vb::Date(adesso.addMSecs(-adesso.time().msec()));
}

// The take of a record whose row is one this program keeps for its release (a busy file, an earlier
// session of its own still alive), found by the lock recordset `h`: the row is held again through
// `h` as it is, never told as another's. False when the row is not such a one.
bool riprendiSospeso(StatoModulo& m, const QString& h, bool sessioni, const QString& tipo, std::int16_t anno,
                     std::int32_t numero, const QString& descrizione)
{
    db::AccessoDati& ad = m.accesso;
    if (ad.NessunRecord(h))
        return false;
    const QString sessione = sessioni ? ad.LeggiCampo(h, ColonnaSessione).toString() : QString();
    const QString utente = ad.LeggiCampo(h, QStringLiteral("Utente")).toString();
    const vb::Variant ora = ad.LeggiCampo(h, QStringLiteral("Ora"));
    std::optional<ChiaveBlocco> ripreso =
        m.sospesi.Riprendi(ConnessioneDitta::IdDb(), tipo, anno, numero, sessione, utente, ora);
    if (!ripreso)
        return false;
    ripreso->descrizione = descrizione;
    annota(QStringLiteral("tenuto di nuovo prima che il rilascio riuscisse"), *ripreso);
    m.nostri[h] = std::move(*ripreso);
    // The present session's mark, where the row can take it now; later by itself otherwise.
    m.daRiprendere = true;
    riprendiNostri(m);
    riprovaPiuTardi(m);
    return true;
}

// The record's holder other than this program, as AltroDetentore says, without first marking this
// program's rows with a new session.
std::optional<Detentore> leggiAltro(StatoModulo& m, const QString& tipo, std::int16_t anno, std::int32_t numero,
                                    RigaLetta* letta)
{
    db::AccessoDati& ad = m.accesso;
    Detentore d;
    d.tipo = tipo;
    d.anno = anno;
    d.numero = numero;
    d.stato = Detentore::Stato::Sparito;
    QString h;
    bool nostra = false;
    try {
        const bool sessioni = apriBlocco(m, h, sqlBlocco(tipo, anno, numero, QStringLiteral("AND")),
                                         db::AccessoDati::Snapshot);
        if (!ad.NessunRecord(h)) {
            const QString sessione = sessioni ? ad.LeggiCampo(h, ColonnaSessione).toString() : QString();
            if (letta)
                *letta = {true, sessione};
            db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
            // The row held here, or kept here for its release, that the row read is.
            ChiaveBlocco* nostro = nullptr;
            const auto cerca = [&](ChiaveBlocco& c) {
                if (nostro || c.anno != anno || c.numero != numero || c.tipo.compare(tipo, Qt::CaseInsensitive) != 0)
                    return;
                // Without the session's columns no station takes another's row: the rows written here are ours.
                if (!sessioni || (!sessione.isEmpty() && (c.sessione == sessione || c.sessioniIncerte.contains(sessione))))
                    nostro = &c;
            };
            for (auto& [chiave, c] : m.nostri)
                cerca(c);
            for (ChiaveBlocco& c : m.sospesi)
                cerca(c);
            // Ours: this session's mark, or the mark of the session that wrote it here when that
            // session has ended and no station took the row since (it is marked anew outside a
            // transaction), or a row whose release is kept.
            nostra = nostro
                     || (sessioni && !sessione.isEmpty()
                         && sessione == connessione.ContrassegnoSessione(ConnessioneDitta::IdDb()));
            // While an earlier session of this program may still commit under the lock, nobody writes.
            if (nostro && sessionePrecedenteViva(*nostro)) {
                d.stato = Detentore::Stato::InVerifica;
                nostra = false;
            }
            if (!nostra && d.stato != Detentore::Stato::InVerifica
                && !(sessioni && !sessione.isEmpty()
                     && connessione.SessioneFinita(ConnessioneDitta::IdDb(), sessione))) {
                QString utente, gestione, varie, stato;
                const Detentore prima = std::exchange(m.detentore, d);
                leggiDetentore(m, h, sessioni, utente, gestione, varie, stato);
                d = std::exchange(m.detentore, prima);
            }
        }
    } catch (...) {
        if (!h.isEmpty())
            ad.ChiudiRecordset(h);
        throw;
    }
    ad.ChiudiRecordset(h);
    if (nostra)
        return std::nullopt;
    return d;
}

// AltroDetentore, with what it read of the row.
std::optional<Detentore> altroDetentore(StatoModulo& m, const QString& tipo, std::int16_t anno, std::int32_t numero,
                                        RigaLetta* letta = nullptr)
{
    rilasciaSospesi(m);
    riprendiNostri(m);
    if (db::Transazione::Livello() > 0) {
        // The row written unchanged first: on a file the read is then under the transaction's
        // write lock, on the server the row stays as read until the transaction ends (a station
        // that would take it over or delete it waits). A row that is not there locks nothing.
        ConnessioneDitta::ggConnessioneDb().EseguiSql(
            ConnessioneDitta::IdDb(),
            QStringLiteral("UPDATE LockGest SET Tipo = Tipo") + condizioneBlocco(tipo, anno, numero, QStringLiteral("AND")));
    }
    return leggiAltro(m, tipo, anno, numero, letta);
}

void verificaIdentificatore(const QString& nome)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!valido.match(nome).hasMatch())
        vb::SollevaErrore(5, QStringLiteral("ProssimoNumero"), QStringLiteral("Nome non valido: %1").arg(nome));
}

} // namespace

std::int16_t BloccaRecord(const QString& stato,
                          const QString& tipo, std::int16_t anno, std::int32_t numero, std::int16_t& modo,
                          std::int16_t flagMessaggi, QString& handle, const QString& descrizione, QString& utente,
                          QString& gestione, QString& varie, std::int16_t flagTest, const QString& padreTipo,
                          std::int16_t padreAnno, std::int32_t padreNumero, std::int16_t flagStessoUtente,
                          QString& statoDetentore)
{
    StatoModulo& m = modulo();
    db::AccessoDati& ad = m.accesso;
    rilasciaSospesi(m);
    riprendiNostri(m);
    if (flagTest == -1)
        modo = ModoPrendi;
    utente.clear();
    statoDetentore.clear();
    varie.clear();
    m.detentore = Detentore();
    m.detentore.tipo = tipo;
    m.detentore.anno = anno;
    m.detentore.numero = numero;
    const bool standard = handle.compare(HandleStandard, Qt::CaseInsensitive) == 0;
    QString h = standard ? m.chiaveStandard : handle;
    std::int16_t esito = BloccoOccupato;
    m.ultimoNumero = 0;
    m.ultimaDescrizione.clear();
    m.presaInterrotta = false;
    const bool presa = modo == ModoPrendi && flagTest == 0;
    std::optional<ChiaveBlocco> inserita;  // the row being inserted, until it is known saved
    bool attesaFinita = false;             // the take's lock wait ended before the other writer did
    // A take's statements may wait for another station's write: the wait for the server says whose.
    std::optional<db::MotivoAttesa> motivo;

    try {
        if (modo != ModoPrendi) {
            // Only the lock row this program holds on the handle may change state.
            if (m.nostri.find(h) == m.nostri.end())
                vb::SollevaErrore(db::errore::NessunRecordCorrente, QStringLiteral("ComLock"),
                                  QStringLiteral("Nessun blocco di questo programma sul riferimento indicato"));
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, QStringLiteral("Stato"), stato);
            ad.AggiornaRecord(h);
            esito = BloccoPreso;
        } else {
            m.nostri.erase(h);
            db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
            const QString& idDb = ConnessioneDitta::IdDb();
            const QString sql = sqlBlocco(tipo, anno, numero, QStringLiteral("AND"));
            const bool sessioni = apriBlocco(m, h, sql, db::AccessoDati::Dynaset);
            const bool ripreso = presa && riprendiSospeso(m, h, sessioni, tipo, anno, numero, descrizione);
            // A row whose session has ended is free: in take mode it goes while it is still that
            // row, and the key is looked for again, so that of two stations finding it one takes it.
            // Its delete and the insert wait for another station's transaction that writes the row.
            if (presa)
                motivo.emplace(testoAttesaPresa(descrizione, anno, numero),
                               testoAttesaScrittura(descrizione, anno, numero));
            bool libera = false;
            for (int ripresa = 0; !ripreso && sessioni && !libera && ripresa < 3 && !ad.NessunRecord(h); ++ripresa) {
                ChiaveBlocco finito{idDb, tipo, anno, numero, ad.LeggiCampo(h, QStringLiteral("Utente")).toString(),
                                    {}, ad.LeggiCampo(h, ColonnaSessione).toString(), descrizione};
                if (!rigaLibera(m, tipo, anno, numero, finito.sessione))
                    break;
                if (flagTest == -1) {
                    libera = true;
                    break;
                }
                const QString postazioneFinita = ad.LeggiCampo(h, ColonnaPostazione).toString();
                connessione.EseguiSql(idDb, QStringLiteral("DELETE FROM LockGest") + condizioneNostra(finito));
                if (connessione.DatabaseDao(idDb).RecordsAffected() == 1)
                    annota(QStringLiteral("ripreso da ") + testoDetentore(finito.utente, postazioneFinita)
                               + QStringLiteral(": la sessione che lo teneva è finita"),
                           finito);
                h = ad.ApriRecordset(connessione, idDb, h, sql, false, db::AccessoDati::Dynaset);
            }
            if (ripreso) {
                // Another station that took it between the read and the new mark is told as one
                // that took it at the same moment.
                esito = m.nostri.count(h) != 0 ? BloccoPreso : BloccoConteso;
            } else if (libera || ad.NessunRecord(h)) {
                if (flagTest == -1) {
                    esito = BloccoAssente;
                } else {
                    ChiaveBlocco nostro{idDb, tipo, anno, numero, codiceUtente(), oraBlocco(), {}, descrizione};
                    if (sessioni)
                        nostro.sessione = connessione.ContrassegnoSessione(idDb);
                    const QString terminale = postazione();
                    inserita = nostro;
                    scriviRiga(ad, h, sessioni, nostro, terminale, stato, gestione, padreTipo, padreAnno, padreNumero);
                    inserita.reset();
                    ad.VaiUltimoModificato(h);
                    m.nostri[h] = nostro;
                    ascoltaNuoveConnessioni(m);
                    // A session replaced between the mark and the insert left the row with the old
                    // mark, free to others: it takes the new one, or it was taken meanwhile.
                    riprendiNostri(m);
                    esito = m.nostri.count(h) != 0 ? BloccoPreso : BloccoConteso;
                }
            } else {
                leggiDetentore(m, h, sessioni, utente, gestione, varie, statoDetentore);
                if (flagStessoUtente > 0 && utente.compare(codiceUtente(), Qt::CaseInsensitive) == 0)
                    esito = BloccoStessoUtente;
                else if (flagMessaggi != 0 && flagTest == 0)
                    mostraOccupato(descrizione, m.detentore, gestione);
                if (flagTest == -1)
                    esito = BloccoPreso;
            }
            motivo.reset();
        }
    } catch (const vb::ErroreVb& e) {
        // The user stopped the wait: nothing taken; an insert that went out is kept below to go.
        m.presaInterrotta = motivo && motivo->Abbandonata();
        motivo.reset();
        m.ultimoNumero = e.numero();
        m.ultimaDescrizione = m.presaInterrotta ? DescrizionePresaInterrotta : e.descrizione();
        // An insert whose outcome is not known may have left the row: it goes as soon as it can.
        if (inserita && db::errore::EsitoIgnoto(e)) {
            m.sospesi.Tieni(*inserita);
            ascoltaNuoveConnessioni(m);
            riprovaPiuTardi(m, true);
        }
        // Another station's insert of the same key won: it was there first (a duplicate key) or is
        // still being written (the wait for its row ended). A file another program is writing to
        // is no station's row: told as it is.
        attesaFinita = presa && e.numero() == db::errore::Bloccato && !db::errore::FileOccupato(e);
        const bool conteso = db::errore::ChiaveDoppia(e.numero()) || attesaFinita;
        esito = conteso ? BloccoConteso : BloccoErrore;
        if (!conteso && flagMessaggi != 0)
            MsgErrore(m.presaInterrotta ? vb::ErroreVb(e.numero(), DescrizionePresaInterrotta, e.sorgente()) : e);
    }
    if (esito == BloccoConteso) {
        if (presa)
            leggiVincitore(m, attesaFinita, utente, gestione, varie, statoDetentore);
        else
            m.detentore.stato = Detentore::Stato::Sparito;
        if (flagMessaggi != 0) {
            if (m.detentore.stato == Detentore::Stato::InUso || m.detentore.stato == Detentore::Stato::SenzaSessione)
                mostraOccupato(descrizione, m.detentore, gestione);
            else
                forms::MsgBox(TestoInUso(descrizione, QStringLiteral("è in uso"), m.detentore) + Acapo
                                  + QStringLiteral("Impossibile effettuare variazioni"),
                              forms::vbOKOnly | forms::vbCritical);
        }
    }
    if (standard)
        m.chiaveStandard = h;
    else
        handle = h;
    return esito;
}

std::int16_t BloccaConRiprova(std::int16_t& stop,
                              const QString& stato, const QString& tipo, std::int16_t anno, std::int32_t numero,
                              std::int16_t& modo, std::int16_t flagMessaggi, QString& handle,
                              const QString& descrizione, QString& utente, QString& gestione, QString& varie,
                              std::int16_t flagTest, const QString& padreTipo, std::int16_t padreAnno,
                              std::int32_t padreNumero, std::int16_t& numeroErrori, QString& testoErrori,
                              int attesaMs)
{
    StatoModulo& m = modulo();
    // Each operation reports its own errors, not those of earlier ones.
    m.numeroErrori = 0;
    m.errori.clear();

    std::int16_t esito = BloccoPreso;
    QString statoDetentore;
    const QDeadlineTimer scadenza(std::max(attesaMs, 0));
    bool attesaFinita = attesaMs <= 0;
    std::optional<AttesaSilenziosa> attesa;
    // Once the wait has begun, menu commands wait until this call returns, also through the question.
    std::optional<menu::MenuClient::ComandiTrattenuti> comandi;
    // BloccaRecord answers the holder's Gestione in it: every attempt writes the caller's own.
    const QString gestionePropria = gestione;
    for (;;) {
        gestione = gestionePropria;
        esito = BloccaRecord(stato, tipo, anno, numero, modo, flagMessaggi, handle, descrizione,
                             utente, gestione, varie, flagTest, padreTipo, padreAnno, padreNumero, 0, statoDetentore);
        if (esito == BloccoOccupato || esito == BloccoConteso) {
            // Only a holder doing the same short operation (or one inserting at this very moment)
            // is waited for; a lock held by anyone else's session is asked about at once.
            const bool momentaneo = esito == BloccoConteso
                || (!gestionePropria.isEmpty() && gestione.compare(gestionePropria, Qt::CaseInsensitive) == 0);
            if (momentaneo && !attesaFinita) {
                if (!attesa) {
                    comandi.emplace();
                    attesa.emplace(scadenza);
                }
                if (attesa->pausa())
                    continue;
                attesaFinita = true;  // after Esc or the deadline, each "Riprova" asks again
            }
            attesa.reset();
            const int risposta = chiediRiprova(TestoInUso(descrizione, QStringLiteral("in uso"), m.detentore));
            if (risposta == 2 || risposta == 0) {  // "Esci", or no answer possible: never loop blindly
                stop = -1;
                break;
            }
            continue;
        }
        if (esito == BloccoErrore) {
            AccodaErroreBlocco(std::int32_t(m.ultimoNumero),
                               descrizione + QStringLiteral(" n.rif ") + QString::number(numero)
                                   + QStringLiteral(" anno ") + QString::number(anno)
                                   + QStringLiteral(" errore nel loccaggio: ") + m.ultimaDescrizione);
            stop = -1;
            esito = BloccoPreso;
        }
        break;
    }
    numeroErrori = m.numeroErrori;
    testoErrori = m.errori;
    return esito;
}

void SbloccaRecord(QString* handle, std::int16_t chiudi)
{
    StatoModulo& m = modulo();
    const bool standard = !handle || handle->compare(HandleStandard, Qt::CaseInsensitive) == 0;
    const QString h = standard ? m.chiaveStandard : *handle;
    rilasciaSospesi(m);
    if (const auto it = m.nostri.find(h); it != m.nostri.end()) {
        ChiaveBlocco chiave = it->second;
        m.nostri.erase(it);
        // A release never fails: one that does not go through now is kept until the row is gone.
        if (!m.sospesi.Rilascia(std::move(chiave))) {
            ascoltaNuoveConnessioni(m);
            riprovaPiuTardi(m, true);
        }
    }
    if (chiudi == -1) {
        try {
            m.accesso.ChiudiRecordset(h);
        } catch (const vb::ErroreVb&) {
            // An already closed handle: nothing to close.
        }
        if (standard)
            m.chiaveStandard.clear();
        else
            handle->clear();
    }
}

bool RecordBloccato(std::int16_t anno, std::int32_t numero,
                    const QString& tipo)
{
    StatoModulo& m = modulo();
    rilasciaSospesi(m);
    riprendiNostri(m);
    QString h;
    bool bloccato = false;
    try {
        const bool sessioni = apriBlocco(m, h, sqlBlocco(tipo, anno, numero, QStringLiteral("and")),
                                         db::AccessoDati::Snapshot);
        bloccato = !m.accesso.NessunRecord(h)
            && !(sessioni && rigaLibera(m, tipo, anno, numero, m.accesso.LeggiCampo(h, ColonnaSessione).toString()));
    } catch (...) {
        if (!h.isEmpty())
            m.accesso.ChiudiRecordset(h);
        throw;
    }
    m.accesso.ChiudiRecordset(h);
    return bloccato;
}

bool Detiene(const QString& handle)
{
    StatoModulo& m = modulo();
    riprendiNostri(m);
    return m.nostri.count(handle.compare(HandleStandard, Qt::CaseInsensitive) == 0 ? m.chiaveStandard : handle) != 0;
}

std::optional<Detentore> AltroDetentore(const QString& tipo, std::int16_t anno, std::int32_t numero)
{
    return altroDetentore(modulo(), tipo, anno, numero);
}

std::optional<Detentore> TieniNellaTransazione(const QString& tipo, std::int16_t anno, std::int32_t numero,
                                               RigaTenuta& tenuta)
{
    if (db::Transazione::Livello() <= 0)
        vb::SollevaErrore(5, QStringLiteral("TieniNellaTransazione"), QStringLiteral("Nessuna transazione aperta"));
    tenuta = {};
    StatoModulo& m = modulo();
    // Read first without writing: the write would wait for an earlier session of ours that holds the row.
    if (std::optional<Detentore> prima = leggiAltro(m, tipo, anno, numero);
        prima && prima->stato == Detentore::Stato::InVerifica)
        return prima;
    RigaLetta letta;
    std::optional<Detentore> altro = altroDetentore(m, tipo, anno, numero, &letta);
    if (!altro || altro->stato != Detentore::Stato::Sparito)
        return altro;
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    const QString& idDb = ConnessioneDitta::IdDb();
    // Another station's row where the read found none or the one read: its holder, untouched.
    const auto detentoreOra = [&] {
        std::optional<Detentore> ora = leggiAltro(m, tipo, anno, numero);
        if (!ora) {
            ora = Detentore{};
            ora->tipo = tipo;
            ora->anno = anno;
            ora->numero = numero;
            ora->stato = Detentore::Stato::Sparito;
        }
        return ora;
    };
    if (letta.presente) {
        // The row of an ended session that was read goes, only while it is still that row (held by
        // the check's write since it was read); any other row is a holder.
        connessione.EseguiSql(idDb, QStringLiteral("DELETE FROM LockGest")
                                        + condizioneBlocco(tipo, anno, numero, QStringLiteral("AND"))
                                        + QStringLiteral(" AND Sessione = ") + ug().FormattaSql(letta.sessione, 8));
        if (connessione.DatabaseDao(idDb).RecordsAffected() != 1)
            return detentoreOra();
    }
    ChiaveBlocco nostra{idDb, tipo, anno, numero, ggMenuClient ? ggMenuClient->CodiceUtente() : QString(),
                        oraBlocco(), {}, QString()};
    db::AccessoDati& ad = m.accesso;
    QString h;
    try {
        const bool sessioni = apriBlocco(m, h, sqlBlocco(tipo, anno, numero, QStringLiteral("AND")), db::AccessoDati::Dynaset);
        if (sessioni)
            nostra.sessione = connessione.ContrassegnoSessione(idDb);
        scriviRiga(ad, h, sessioni, nostra, ggMenuClient ? ggMenuClient->NomeTerminale() : QString(),
                   QStringLiteral("0"), QString(), QString(), 0, 0);
    } catch (const vb::ErroreVb& e) {
        if (!h.isEmpty())
            ad.ChiudiRecordset(h);
        // Another station inserted the row since the read, or is inserting it now: its holder.
        const bool attesaFinita = e.numero() == db::errore::Bloccato && !db::errore::FileOccupato(e);
        if (!db::errore::ChiaveDoppia(e.numero()) && !attesaFinita)
            throw;
        altro = detentoreOra();
        if (attesaFinita && altro->stato == Detentore::Stato::Sparito)
            altro->stato = Detentore::Stato::InScrittura;
        return altro;
    }
    ad.ChiudiRecordset(h);
    tenuta = {idDb, condizioneNostra(nostra)};
    return std::nullopt;
}

void LasciaNellaTransazione(RigaTenuta& tenuta)
{
    if (tenuta.condizione.isEmpty())
        return;
    const RigaTenuta c = std::exchange(tenuta, {});
    ConnessioneDitta::ggConnessioneDb().EseguiSql(c.idDb, QStringLiteral("DELETE FROM LockGest") + c.condizione);
}

void DettoDalChiamante(const QString& tipo, std::int16_t anno, std::int32_t numero)
{
    // Told before the new session found it taken (the refusal came from inside a write's
    // transaction, where rows are not marked anew): that finding tells it no more.
    for (auto& [h, c] : modulo().nostri)
        if (c.anno == anno && c.numero == numero && c.tipo.compare(tipo, Qt::CaseInsensitive) == 0)
            c.detto = true;
    auto& persi = modulo().persi;
    persi.erase(std::remove_if(persi.begin(), persi.end(),
                               [&](const StatoModulo::Perso& p) {
                                   return p.anno == anno && p.numero == numero
                                          && p.tipo.compare(tipo, Qt::CaseInsensitive) == 0;
                               }),
                persi.end());
}

Detentore UltimoDetentore()
{
    return modulo().detentore;
}

QString Soggetto(const QString& descrizione, std::int16_t anno, std::int32_t numero)
{
    return descrizione + u' ' + QString::number(numero) + u'/' + QString::number(anno);
}

QString TestoInUso(const QString& soggetto, const QString& inUso, const Detentore& detentore)
{
    if (detentore.stato == Detentore::Stato::Sparito)
        return soggetto + QStringLiteral(" era in uso un momento fa: riprovare.");
    if (altraFinestra(detentore))
        return soggetto + u' ' + inUso + InAltraFinestra;
    const QString chi = testoDetentore(detentore.utente, detentore.postazione);
    if (detentore.stato == Detentore::Stato::InScrittura)
        return soggetto + u' ' + inUso + QStringLiteral(" da ")
            + (chi.isEmpty() ? QStringLiteral("un'altra postazione") : chi)
            + QStringLiteral(" (in scrittura in questo momento)");
    return soggetto + u' ' + inUso + (chi.isEmpty() ? QString() : QStringLiteral(" da ") + chi)
        + (detentore.stato == Detentore::Stato::SenzaSessione ? Acapo + notaSenzaSessione(detentore) : QString());
}

std::int32_t ProssimoNumero(std::int16_t anno,
                            const QString& tabella, const QString& colonna, std::int16_t finestra,
                            std::int16_t massimo)
{
    verificaIdentificatore(tabella);
    verificaIdentificatore(colonna);
    QString sql = massimo != 0 ? QStringLiteral("Select max(") + colonna + QStringLiteral(") as MaxNum from ") + tabella
                               : QStringLiteral("Select ") + colonna + QStringLiteral(" from ") + tabella;
    QStringList sequenza;  // the years that share the numbering
    if (finestra != 0) {
        const std::int16_t azzera = ug().ValoreIntero(Parametri::LeggiParametro(QStringLiteral("Coge.AnnoAzzera")));
        if (azzera != 0) {
            const QString confronto = anno < azzera ? QStringLiteral("<") : QStringLiteral(">=");
            sql += QStringLiteral(" where anno ") + confronto + ug().FormattaSql(azzera, 2);
            sequenza << confronto + QString::number(azzera);
        }
    } else {
        sql += QStringLiteral(" where anno = ") + ug().FormattaSql(anno, 2);
        sequenza << QString::number(anno);
    }
    ConnessioneDitta::ggConnessioneDb().BloccaProgressivo(ConnessioneDitta::IdDb(), tabella, colonna, sequenza);
    if (massimo == 0)
        sql += QStringLiteral(" order by ") + colonna + QStringLiteral(" DESC LIMIT 1");

    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql, false, db::AccessoDati::Snapshot);
    std::int32_t prossimo = 1;
    try {
        if (massimo != 0) {
            const vb::Variant v = ad.ValoreCampo(h, QStringLiteral("MaxNum"));
            if (!v.IsNull())
                prossimo = v.toLong() + 1;
        } else if (!ad.NessunRecord(h)) {
            prossimo = ad.LeggiCampo(h, colonna).toLong() + 1;
        }
    } catch (...) {
        ad.ChiudiRecordset(h);
        throw;
    }
    ad.ChiudiRecordset(h);
    return prossimo;
}

void AccodaErroreBlocco(std::int32_t numero, const QString& testo)
{
    StatoModulo& m = modulo();
    // One entry per line, so that the list can be read.
    const QString aCapo = m.errori.isEmpty() ? QString() : Acapo;
    if (m.numeroErrori < 30)
        m.errori += aCapo + QStringLiteral("Errore n°") + ug().NumeroInTesto(numero) + QStringLiteral(" : ") + testo;
    else if (m.numeroErrori == 30)
        m.errori += aCapo + QStringLiteral("..............");
    if (m.numeroErrori < INT16_MAX)
        ++m.numeroErrori;
}

std::int16_t NumeroErroriBlocco()
{
    return modulo().numeroErrori;
}

QString ErroriBlocco()
{
    return modulo().errori;
}

long NumeroUltimoErrore()
{
    return modulo().ultimoNumero;
}

QString DescrizioneUltimoErrore()
{
    return modulo().ultimaDescrizione;
}

bool PresaInterrotta()
{
    return modulo().presaInterrotta;
}

QString ChiaveBloccoStandard()
{
    return modulo().chiaveStandard;
}

QStringList RilasciaSospesi()
{
    StatoModulo& m = modulo();
    rilasciaSospesi(m);
    return m.sospesi.Restano();
}

void RilasciaSospesiAllaFine()
{
    StatoModulo& m = modulo();
    // The last tries, each the user's own: they wait for another station's save, as a close does.
    // Meanwhile the quiet tries go on, and a row that goes takes the box away (rilasciaSospesi).
    for (rilasciaSospesi(m, Attesa::Breve); !m.sospesi.Vuoto();) {
        m.allaFine = m.sospesi.Restano();
        m.allaFineRitirata = false;
        const int risposta = chiediRiprova(m.sospesi.TestoAllaFine());
        const bool ritirata = std::exchange(m.allaFineRitirata, false);
        m.allaFine.reset();
        if (ritirata)
            continue;
        if (risposta == 2 || risposta == 0) {  // "Esci", or no answer possible: never loop blindly
            qWarning().noquote() << QStringLiteral("Blocchi rimasti in LockGest alla chiusura: %1")
                                        .arg(m.sospesi.Restano().join(QStringLiteral("; ")));
            m.sospesi.Abbandona();  // left to the administrator: nothing tries them again
            return;
        }
        rilasciaSospesi(m, Attesa::Breve);
    }
}

} // namespace ComLock
