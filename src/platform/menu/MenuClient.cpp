/*
 * Passes the program's calls on to the implementation's virtuals and keeps what the
 * implementations share for the menu's commands. Holds are counted in one process-wide counter,
 * and when it falls to zero a notice is queued to each registered client, to run on that client's
 * thread. consegnaComando keeps a stack of the commands being delivered, and DomandeAperte
 * compares the current counts with those each command began with to tell the implementation what
 * it waits for.
 */
#include "platform/menu/MenuClient.h"

#include "platform/vb/ErroreVb.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace menu {

namespace {

// Atomic because holds may begin and end on different threads; Attivi reads it without taking the
// registry's mutex.
std::atomic<int> comandiTrattenuti{0};

// The live clients, told when the last hold ends; a client may live on another thread.
struct RegistroClienti {
    QMutex mutex;
    QList<MenuClient*> clienti;
};

RegistroClienti& registro()
{
    // Built at first use, so a client created during static initialisation still finds the
    // registry ready.
    static RegistroClienti r;
    return r;
}

} // namespace

QString MarcatoreAssente()
{
    return QStringLiteral("§ç~$!^");
}

bool EMarcatoreAssente(const vb::Variant& valore)
{
    // Null, Empty and arrays are ruled out before any conversion to text; a number or a date is
    // not the marker either, whatever its text.
    if (valore.IsNull() || valore.IsEmpty() || valore.IsArray())
        return false;
    if (valore.tipo() != vb::TipoVar::String)
        return false;
    return valore.toString().compare(MarcatoreAssente(), Qt::CaseInsensitive) == 0;
}

bool EMenuAssente(long numero, const QString& sorgente)
{
    // Both parts must match: a 5 with source "Menu" is a refusal by a menu that did answer.
    return numero == 5 && sorgente == QLatin1String("MenuClient");
}

MenuClient::MenuClient(QObject* parent) : QObject(parent)
{
    QMutexLocker lock(&registro().mutex);
    registro().clienti.append(this);
}

MenuClient::~MenuClient()
{
    // Takes the mutex the last hold's end walks the list under, so that walk never meets a pointer
    // to a destroyed client. A notice already queued is dropped by Qt together with the object.
    QMutexLocker lock(&registro().mutex);
    registro().clienti.removeOne(this);
}

MenuClient::ComandiTrattenuti::ComandiTrattenuti() { ++comandiTrattenuti; }

MenuClient::ComandiTrattenuti::~ComandiTrattenuti()
{
    // Holds nest: with two alive, the first to end takes the count from 2 to 1 and tells nobody;
    // the second takes it to 0 and tells the clients.
    if (--comandiTrattenuti > 0)
        return;
    QMutexLocker lock(&registro().mutex);
    for (MenuClient* c : std::as_const(registro().clienti))
        QMetaObject::invokeMethod(
            c,
            [c] {
                if (!Attivi())  // a new hold began meanwhile: its end tells again
                    c->comandiRilasciati();
            },
            Qt::QueuedConnection);
}

bool MenuClient::ComandiTrattenuti::Attivi() { return comandiTrattenuti.load() > 0; }

bool MenuClient::ComandiTrattenuti::Trattiene(const QString& comando)
{
    return comando.compare(QLatin1String("fine"), Qt::CaseInsensitive) != 0;
}

// A command's wait is judged against the counts at its start, questions before server waits. For a
// command begun at 0 and 0, (1, 1) gives Utente, (0, 1) gives Server and (0, 0) gives Nessuna; one
// begun with a question already open needs 2 to count as waiting for the user.
void MenuClient::DomandeAperte(int quante, int atteseServer)
{
    domande_ = quante;
    atteseServer_ = atteseServer;
    for (qsizetype i = 0; i < inCorso_.size(); ++i) {
        const Attesa attesa = domande_ > inCorso_[i].domandeAllInizio               ? Attesa::Utente
                              : atteseServer_ > inCorso_[i].atteseServerAllInizio ? Attesa::Server
                                                                                    : Attesa::Nessuna;
        // Only changes are told, so repeated calls with the same counts send nothing.
        if (attesa == inCorso_[i].attesa)
            continue;
        // Stored before the call: if inAttesa raises, the same state is not tried again at the
        // next call.
        inCorso_[i].attesa = attesa;
        try {
            inAttesa(inCorso_[i].id, inCorso_[i].comando, attesa);
        } catch (const vb::ErroreVb&) {  // any number: the menu is gone, the command's answer will say so
        }
    }
}

void MenuClient::Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg,
                          vb::Variant& /*uscita*/)
{
    connetti(switchM, chiavePrg, chiaveSecPrg);
}

void MenuClient::Connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg)
{
    connetti(switchM, chiavePrg, chiaveSecPrg);
}

void MenuClient::Disconnetti()
{
    disconnetti();
}

void MenuClient::MostraMenu(const QString& gruppo)
{
    mostraMenu(gruppo);
}

void MenuClient::RitornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                                     const QString& paramLancia)
{
    ritornaAlLanciatore(keyLancia, keySecLancia, paramLancia);
}

vb::Variant MenuClient::EseguiFunzione(const QString& servizio, const QString& gruppo, vb::Variant& parametro,
                                       vb::Variant& /*uscita*/)
{
    return eseguiFunzione(servizio, gruppo, parametro);
}

vb::Variant MenuClient::EseguiFunzione(const QString& servizio, const QString& gruppo,
                                       const vb::Variant& parametro)
{
    return eseguiFunzione(servizio, gruppo, parametro);
}

void MenuClient::AggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec)
{
    aggiungiFinestra(caption, nomeForm, keySec);
}

vb::Date MenuClient::DataLavoro()
{
    return dataLavoro();
}

QString MenuClient::NomeFileIni()
{
    return nomeFileIni();
}

menu::DatiLancio MenuClient::DatiLancio()
{
    return datiLancio();
}

QString MenuClient::NomeTerminale()
{
    return nomeTerminale();
}

QString MenuClient::CodiceUtente()
{
    return codiceUtente();
}

vb::Variant MenuClient::LeggiValoreTipizzato(const QString& nome, int tipo, bool flag, vb::Variant& /*uscita*/)
{
    return leggiValoreTipizzato(nome, tipo, flag);
}

vb::Variant MenuClient::LeggiValoreTipizzato(const QString& nome, int tipo, bool flag)
{
    return leggiValoreTipizzato(nome, tipo, flag);
}

void MenuClient::CaricaDatiLancio(const QString& chiave, vb::Variant& /*uscita*/)
{
    caricaDatiLancio(chiave);
}

void MenuClient::CaricaDatiLancio(const QString& chiave)
{
    caricaDatiLancio(chiave);
}

void MenuClient::RilasciaChiave(const QString& keySec)
{
    rilasciaChiave(keySec);
}

vb::Variant MenuClient::LeggiValoreParametro(const QString& chiave, QString& predefinito, vb::Variant& /*uscita*/)
{
    return leggiValoreParametro(chiave, predefinito);
}

vb::Variant MenuClient::LeggiValoreParametro(const QString& chiave, const QString& predefinito)
{
    return leggiValoreParametro(chiave, predefinito);
}

void MenuClient::ScriviValoreParametro(const QString& chiave, QString& /*vuoto*/, const vb::Variant& valore)
{
    scriviValoreParametro(chiave, valore);
}

void MenuClient::ScriviValoreParametro(const QString& chiave, const vb::Variant& valore)
{
    scriviValoreParametro(chiave, valore);
}

// Needs a direct connection, because the receivers write into locals of this method through
// references.
vb::Variant MenuClient::consegnaComando(const QString& testo, const QString& chiave, const QString& comando,
                                        const vb::Variant& parametro, qint64 id)
{
    // The signal takes a modifiable reference; the copy keeps a receiver's changes away from the
    // caller's value.
    vb::Variant param = parametro;
    vb::Variant risposta;
    // The counts of this moment become the command's baseline for DomandeAperte.
    inCorso_.append({id, comando, domande_, atteseServer_, Attesa::Nessuna});
    struct Fine {
        QList<InCorso>& l;
        // Runs also when a receiver raises. A delivery started inside this one ends first, so the
        // last entry is this command's own.
        ~Fine() { l.removeLast(); }
    } fine{inCorso_};
    emit EseguiComando(testo, chiave, comando, param, risposta);
    return risposta;
}

} // namespace menu
