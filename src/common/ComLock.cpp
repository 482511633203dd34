#include "common/ComLock.h"

#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/NuovaConnessione.h"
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
#include <vector>

namespace ComLock {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// A row this program inserted, with what marks it as this program's own: the user and the
// time it wrote (whole seconds, so that both engines keep it exactly).
struct ChiaveBlocco {
    QString tipo;
    std::int16_t anno = 0;
    std::int32_t numero = 0;
    QString utente;
    vb::Date ora;
    QString descrizione;  // as the caller named the record, for the user
};

// The module's state for the whole run.
struct StatoModulo {
    db::AccessoDati accesso;           // every lock recordset goes through it
    QString chiaveStandard;            // the standard lock handle
    std::int16_t numeroErrori = 0;     // the lock-error collector
    QString errori;
    long ultimoNumero = 0;             // the error the last BloccaRecord met
    QString ultimaDescrizione;
    std::map<QString, ChiaveBlocco> nostri;  // handles whose current row this program inserted
    std::vector<ChiaveBlocco> sospesi;       // rows of ours a lost connection kept from deleting
    bool inAscolto = false;                  // told when a new server connection is made
};

StatoModulo& modulo()
{
    static StatoModulo stato;
    return stato;
}

const QString Acapo = QStringLiteral("\r\n");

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

void mostraOccupato(const QString& testo)
{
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

QString condizioneBlocco(const QString& tipo, std::int16_t anno, std::int32_t numero, const QString& e)
{
    return QStringLiteral(" Where Tipo = ") + ug().FormattaSql(tipo, 8) + QLatin1Char(' ') + e
        + QStringLiteral(" Anno = ") + ug().FormattaSql(anno, 2) + QLatin1Char(' ') + e
        + QStringLiteral(" NumReg = ") + ug().FormattaSql(numero, 3);
}

QString sqlBlocco(const QString& tipo, std::int16_t anno, std::int32_t numero, const QString& e)
{
    return QStringLiteral("Select * from LockGest") + condizioneBlocco(tipo, anno, numero, e);
}

QString codiceUtente()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("ComLock"));
    return ggMenuClient->CodiceUtente();
}

// Rows this program inserted whose delete a lost connection stopped would keep their documents
// in use for good: they go as soon as they can (see RilasciaSospesi), each only while it is still
// the row written here. A delete the server did commit before the connection broke may have let
// the same user take the record again on another station: that row has another `Ora`.
void rilasciaSospesi(StatoModulo& m)
{
    if (m.sospesi.empty() || db::Transazione::Livello() > 0)
        return;
    for (auto it = m.sospesi.begin(); it != m.sospesi.end();) {
        try {
            ConnessioneDitta::ggConnessioneDb().EseguiSql(
                ConnessioneDitta::IdDb(),
                QStringLiteral("DELETE FROM LockGest") + condizioneBlocco(it->tipo, it->anno, it->numero, QStringLiteral("AND"))
                    + QStringLiteral(" AND Utente = ") + ug().FormattaSql(it->utente, 8) + QStringLiteral(" AND Ora = ")
                    + ug().FormattaSql(it->ora, 7));
            it = m.sospesi.erase(it);
        } catch (const vb::ErroreVb& e) {
            // 3151 (the server still away) and 3260 (the row held by another station's statement)
            // pass: the rows wait for the next try. Any other number is logged, and the row is
            // named to the user at the end if it is still there.
            if (e.numero() == db::errore::ConnessioneOdbc)
                return;  // the others would fail the same way
            if (e.numero() != db::errore::Bloccato)
                qWarning().noquote() << QStringLiteral("Blocco %1 %2/%3 non cancellato: errore %4 %5")
                                            .arg(it->tipo)
                                            .arg(it->numero)
                                            .arg(it->anno)
                                            .arg(e.numero())
                                            .arg(e.descrizione());
            ++it;
        }
    }
}

// The cleanup once the server answers again: posted, since the layer tells it in the middle of
// the call that made the new connection.
void ascoltaNuoveConnessioni(StatoModulo& m)
{
    if (m.inAscolto)
        return;
    m.inAscolto = true;
    db::AllaNuovaConnessione([](const QString& idDb) {
        if (modulo().sospesi.empty() || idDb != ConnessioneDitta::IdDb())
            return;
        forms::Posticipa([] { rilasciaSospesi(modulo()); });
    });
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
    if (flagTest == -1)
        modo = ModoPrendi;
    utente.clear();
    statoDetentore.clear();
    varie.clear();
    const bool standard = handle.compare(HandleStandard, Qt::CaseInsensitive) == 0;
    QString h = standard ? m.chiaveStandard : handle;
    std::int16_t esito = BloccoOccupato;
    m.ultimoNumero = 0;
    m.ultimaDescrizione.clear();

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
            h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), h, sqlBlocco(tipo, anno, numero, QStringLiteral("AND")), false,
                                 db::AccessoDati::Dynaset);
            if (ad.NessunRecord(h)) {
                if (flagTest == -1) {
                    esito = BloccoAssente;
                } else {
                    const QDateTime adesso = QDateTime::currentDateTime();
                    const ChiaveBlocco nostro{tipo, anno, numero, codiceUtente(),
                                              vb::Date(adesso.addMSecs(-adesso.time().msec())), descrizione};
                    ad.NuovoRecord(h);
                    ad.ScriviCampo(h, QStringLiteral("Tipo"), tipo);
                    ad.ScriviCampo(h, QStringLiteral("Anno"), anno);
                    ad.ScriviCampo(h, QStringLiteral("NumReg"), numero);
                    ad.ScriviCampo(h, QStringLiteral("Utente"), nostro.utente);
                    ad.ScriviCampo(h, QStringLiteral("Stato"), stato);
                    ad.ScriviCampo(h, QStringLiteral("Ora"), nostro.ora);
                    ad.ScriviCampo(h, QStringLiteral("Gestione"), gestione);
                    ad.ScriviCampo(h, QStringLiteral("Varie"), QString());
                    ad.ScriviCampo(h, QStringLiteral("PadreTipo"), padreTipo);
                    ad.ScriviCampo(h, QStringLiteral("PadreAnno"), padreAnno);
                    ad.ScriviCampo(h, QStringLiteral("PadreNumReg"), padreNumero);
                    ad.AggiornaRecord(h);
                    ad.VaiUltimoModificato(h);
                    m.nostri[h] = nostro;
                    esito = BloccoPreso;
                }
            } else {
                utente = ad.LeggiCampo(h, QStringLiteral("Utente")).toString();
                varie = ad.LeggiCampo(h, QStringLiteral("Varie")).toString();
                statoDetentore = ad.LeggiCampo(h, QStringLiteral("Stato")).toString();
                gestione = ad.LeggiCampo(h, QStringLiteral("Gestione")).toString();
                if (flagStessoUtente > 0 && utente.compare(codiceUtente(), Qt::CaseInsensitive) == 0) {
                    esito = BloccoStessoUtente;
                } else if (flagMessaggi != 0 && flagTest == 0) {
                    mostraOccupato(descrizione + QStringLiteral(" (anno: ") + QString::number(anno)
                                   + QStringLiteral(" - Num.: ") + QString::number(numero)
                                   + QStringLiteral(") è in uso da:") + Acapo + utente + Acapo
                                   + QStringLiteral("Impossibile effettuare variazioni") + Acapo
                                   + QStringLiteral("Se nessuno lo sta usando sbloccare con l'utility: ") + Acapo
                                   + QStringLiteral("Gestione ") + testoGestione(gestione));
                }
                if (flagTest == -1)
                    esito = BloccoPreso;
            }
        }
    } catch (const vb::ErroreVb& e) {
        m.ultimoNumero = e.numero();
        m.ultimaDescrizione = e.descrizione();
        const bool conteso = e.numero() == db::errore::ChiaveDuplicata || e.numero() == db::errore::ChiamataOdbc;
        esito = conteso ? BloccoConteso : BloccoErrore;
        if (flagMessaggi != 0) {
            if (conteso)
                forms::MsgBox(descrizione + QStringLiteral(" è in uso") + Acapo
                                  + QStringLiteral("Impossibile effettuare variazioni"),
                              forms::vbOKOnly | forms::vbCritical);
            else
                MsgErrore(e);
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
            const int risposta = chiediRiprova(descrizione + QStringLiteral(" in uso da ") + utente);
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
    std::optional<ChiaveBlocco> daCancellare;
    try {
        const auto it = m.nostri.find(h);
        if (it != m.nostri.end()) {
            const ChiaveBlocco chiave = it->second;
            m.nostri.erase(it);
            db::AccessoDati& ad = m.accesso;
            daCancellare = chiave;
            // Delete the row only when it is still the one inserted here.
            if (ad.LeggiCampo(h, QStringLiteral("Tipo")).toString().compare(chiave.tipo, Qt::CaseInsensitive) == 0
                && ad.LeggiCampo(h, QStringLiteral("Anno")).toLong() == chiave.anno
                && ad.LeggiCampo(h, QStringLiteral("NumReg")).toLong() == chiave.numero)
                ad.CancellaRecord(h);
        }
    } catch (const vb::ErroreVb& e) {
        // A release never fails (the row may already be gone); a row the lost connection kept
        // goes once the server is back.
        if (e.numero() == db::errore::ConnessioneOdbc && daCancellare) {
            m.sospesi.push_back(*daCancellare);
            ascoltaNuoveConnessioni(m);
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
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sqlBlocco(tipo, anno, numero, QStringLiteral("and")),
                                       false, db::AccessoDati::Snapshot);
    bool bloccato = false;
    try {
        bloccato = !ad.NessunRecord(h);
    } catch (...) {
        ad.ChiudiRecordset(h);
        throw;
    }
    ad.ChiudiRecordset(h);
    return bloccato;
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

QString ChiaveBloccoStandard()
{
    return modulo().chiaveStandard;
}

QStringList RilasciaSospesi()
{
    StatoModulo& m = modulo();
    rilasciaSospesi(m);
    QStringList restano;
    for (const ChiaveBlocco& c : m.sospesi)
        restano << c.descrizione + QStringLiteral(" (anno: ") + QString::number(c.anno) + QStringLiteral(" - Num.: ")
                + QString::number(c.numero) + u')';
    return restano;
}

void RilasciaSospesiAllaFine()
{
    for (QStringList restano = RilasciaSospesi(); !restano.isEmpty(); restano = RilasciaSospesi()) {
        QStringList utenti;
        for (const ChiaveBlocco& c : modulo().sospesi)
            if (!utenti.contains(c.utente))
                utenti << c.utente;
        const int risposta = chiediRiprova(
            QStringLiteral("Per l'interruzione della connessione con il server del database restano in uso da ")
            + utenti.join(QStringLiteral(", ")) + u':' + Acapo + restano.join(Acapo) + Acapo
            + QStringLiteral("Riprova: quando il server sarà di nuovo raggiungibile, il programma li libera.") + Acapo
            + QStringLiteral("Esci: restano in uso finché non vengono sbloccati con l'utility di sblocco."));
        if (risposta == 2 || risposta == 0) {  // "Esci", or no answer possible: never loop blindly
            qWarning().noquote() << QStringLiteral("Blocchi rimasti in LockGest alla chiusura: %1")
                                        .arg(restano.join(QStringLiteral("; ")));
            return;
        }
    }
}

} // namespace ComLock
