#include "platform/db/core/Registro.h"

#include "platform/db/core/AttesaInCorso.h"
#include "platform/db/core/ConteggioSottofondo.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Recordset.h"
#include "platform/vb/ErroreVb.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace db::interno {
namespace {

[[noreturn]] void solleva(long numero, const QString& descrizione, const QString& sorgente)
{
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

} // namespace

int InfoTabella::indice(const QString& colonna) const
{
    for (int i = 0; i < colonne.size(); ++i)
        if (colonne[i].nome.compare(colonna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

DatabaseAperto::DatabaseAperto(QString id_, std::unique_ptr<SessioneMotore> sessione)
    : id(std::move(id_)), percorso(sessione->descrizione()), motore_(std::move(sessione))
{
    // A table changed by another process: the layouts kept here are stale as well.
    const auto dimentica = [this] {
        tabelle_.clear();
        strutture_.clear();
        ++versioneSchema_;
    };
    // A lost session is replaced only outside a transaction of this database: inside one, what it
    // wrote went with the session, and every call says so until the caller ends it.
    motore_->ascolta({[this] { return !inTransazione; }, [] { ++Registro::istanza().connessioniPerse; },
                      [this, dimentica] {
                          dimentica();
                          Registro::istanza().annunciaNuovaConnessione(id);
                      },
                      dimentica,
                      [this](QString sql, QVector<vb::Variant> valori, std::shared_ptr<const std::atomic_bool> annullato,
                             ConteggioSottofondo::Risposta risposta) {
                          conteggio().chiedi(std::move(sql), std::move(valori), std::move(annullato),
                                             std::move(risposta));
                      }});
}

bool DatabaseAperto::autocommit() const { return motore_->autocommit(); }

bool DatabaseAperto::sessioneAperta() const { return motore_->sessioneAperta(); }

bool DatabaseAperto::riapribileOra() const { return motore_->riapribileOra(); }

QString DatabaseAperto::segnaposto(int n) const
{
    return (motore_->server() ? QStringLiteral("$") : QStringLiteral("?")) + QString::number(n);
}

DatabaseAperto::~DatabaseAperto()
{
    conteggio_.reset();  // its thread reads the database until it stops
}

void DatabaseAperto::esegui(const char* sql, const QString& sorgente) { motore_->comando(sql, sorgente); }

void DatabaseAperto::verificaSchema()
{
    // Another connection changes the schema only with the write lock, which a write
    // transaction of this one holds: read once in it (and again after a change made here).
    const bool scrivendo = inTransazione && !autocommit();
    if (scrivendo && schemaLettoInTransazione_ == transazioniScrittura)
        return;
    // Nothing where the engine keeps no version (the server's catalogue is read again after each
    // change of schema).
    const std::optional<int> v = motore_->versioneSchema(versioneSchema_);
    if (!v)
        return;
    if (*v != versioneSchema_) {
        tabelle_.clear();
        strutture_.clear();
        versioneSchema_ = *v;
    }
    if (scrivendo)
        schemaLettoInTransazione_ = transazioniScrittura;
}

ConteggioSottofondo& DatabaseAperto::conteggio()
{
    if (!conteggio_)
        conteggio_ = std::make_unique<ConteggioSottofondo>(motore_->aperturaConteggio(Registro::istanza().attesaBlocco));
    return *conteggio_;
}

void DatabaseAperto::schemaCambiato()
{
    schemaLettoInTransazione_ = 0;
    tabelle_.clear();
    strutture_.clear();
    // The server keeps no version of its schema: the changes made here are counted instead,
    // as its catalogue is read again after each of them.
    versioneSchema_ = motore_->server() ? versioneSchema_ + 1 : -1;
    motore_->schemaCambiato();
}

std::shared_ptr<StrutturaRecordset> DatabaseAperto::struttura(const QString& chiave) const
{
    return strutture_.value(chiave);
}

void DatabaseAperto::conservaStruttura(const QString& chiave, std::shared_ptr<StrutturaRecordset> struttura)
{
    // Queries that paste values into their text are many: the cache starts over when full.
    constexpr int Massimo = 256;
    if (strutture_.size() >= Massimo)
        strutture_.clear();
    strutture_.insert(chiave, std::move(struttura));
}

const InfoTabella* DatabaseAperto::tabella(const QString& nome)
{
    const QString chiave = nome.toLower();
    if (auto it = tabelle_.constFind(chiave); it != tabelle_.cend())
        return it.value().get();
    std::shared_ptr<InfoTabella> info = motore_->tabella(nome);
    if (!info)
        return nullptr;
    tabelle_.insert(chiave, info);
    return info.get();
}

QStringList DatabaseAperto::nomiTabelle() { return motore_->nomiTabelle(); }

Registro::Registro()
{
    // Close the databases before static destructors run (the lists' counting threads among them).
    qAddPostRoutine([] { Registro::istanza().chiudiTutti(); });
    // The layer's own listener: the lists show again the rows they could not read.
    ascoltatori_.push_back([this](const QString& idDb) { sessioneRiaperta(idDb); });
}

Registro::~Registro() = default;

QString Registro::aggiungi(std::unique_ptr<SessioneMotore> sessione)
{
    const QString id = QString::number(prossimoId_++);
    databases_[id] = std::make_unique<DatabaseAperto>(id, std::move(sessione));
    return id;
}

void Registro::chiudi(const QString& id)
{
    auto it = databases_.find(id);
    if (it == databases_.end())
        return;
    dimenticaUltimo();
    for (auto r = recordsets_.begin(); r != recordsets_.end();) {
        if (r.value()->idDb() == id) {
            r.value()->chiudi();
            r = recordsets_.erase(r);
        } else {
            ++r;
        }
    }
    DatabaseAperto& db = *it->second;
    if (db.inTransazione && !db.autocommit()) {
        try {
            db.esegui("ROLLBACK", QStringLiteral("ConnessioneDb"));  // closing drops the open writes
        } catch (const vb::ErroreVb&) {
            // the connection closes anyway, and with it the transaction
        }
    }
    databases_.erase(it);
    scritteInTransazione_.removeIf([&](const RigaScritta& r) { return r.idDb == id; });
    // Forgotten with it, also when found again during the roll-back (a wait for the server).
    ultimoDb_ = nullptr;
    ultimoIdDb_.clear();
    if (databases_.empty())
        livello_ = 0;
}

void Registro::chiudiTutti()
{
    while (!databases_.empty())
        chiudi(databases_.begin()->first);
    dimenticaUltimo();
    for (auto& rs : recordsets_)
        rs->chiudi();
    recordsets_.clear();
    livello_ = 0;
}

DatabaseAperto* Registro::trova(const QString& id)
{
    if (ultimoDb_ && id == ultimoIdDb_)
        return ultimoDb_;
    auto it = databases_.find(id);
    if (it == databases_.end())
        return nullptr;
    ultimoIdDb_ = id;
    ultimoDb_ = it->second.get();
    return ultimoDb_;
}

DatabaseAperto& Registro::database(const QString& id)
{
    if (DatabaseAperto* db = trova(id))
        return *db;
    solleva(errore::OggettoNonValido,
            QStringLiteral("Oggetto non valido o non più impostato: il database '%1' non è aperto.").arg(id),
            QStringLiteral("ConnessioneDb"));
}

void Registro::primaDiScrivere(DatabaseAperto& db)
{
    if (std::any_of(guardie_.cbegin(), guardie_.cend(), [this](quint64 t) { return t != transazione(); }))
        throw errore::TransazioneFinita(QStringLiteral("ConnessioneDb"), false);
    if (livello_ == 0)
        return;
    // What runs inside a wait for the server would write into the transaction of the statement
    // that waits.
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("ConnessioneDb"));
    if (db.inTransazione) {
        // The engine ends a transaction by itself on some failures (disk full, I/O), the server
        // with the session: writing on in autocommit would break the all-or-nothing promise.
        if (db.motore().persa())
            db.motore().sollevaPersa(QStringLiteral("ConnessioneDb"));
        if (db.autocommit())
            solleva(errore::Generico,
                    QStringLiteral("La transazione è stata annullata dal motore del database: le modifiche "
                                   "precedenti non sono state salvate."),
                    QStringLiteral("ConnessioneDb"));
        return;
    }
    db.motore().avviaScrittura(QStringLiteral("ConnessioneDb"));
    db.inTransazione = true;
    ++db.transazioniScrittura;
    db.livelloIngresso = livello_;
}

void Registro::avvia()
{
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("UtilGenerali"));
    const int nuovo = livello_ + 1;
    if (nuovo == 1)
        ++transazione_;
    if (nuovo > 1) {
        const QByteArray sql = "SAVEPOINT livello" + QByteArray::number(nuovo);
        for (auto& [id, db] : databases_)
            if (db->inTransazione && !db->autocommit())
                db->esegui(sql.constData(), QStringLiteral("UtilGenerali"));
    }
    livello_ = nuovo;
}

void Registro::consolida()
{
    if (livello_ == 0)
        return;
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("UtilGenerali"));
    if (livello_ > 1) {
        const QByteArray sql = "RELEASE livello" + QByteArray::number(livello_);
        for (auto& [id, db] : databases_)
            if (db->inTransazione && db->livelloIngresso < livello_ && !db->autocommit())
                db->esegui(sql.constData(), QStringLiteral("UtilGenerali"));
        --livello_;
        return;
    }
    bool persa = false;
    SessioneMotore* senzaSessione = nullptr;
    for (auto& [id, db] : databases_) {
        if (!db->inTransazione)
            continue;
        if (db->motore().persa()) {
            senzaSessione = &db->motore();
        } else if (db->autocommit()) {
            persa = true;
        } else {
            // A failed COMMIT leaves the transaction open: the caller may retry or roll back. A
            // session the server has closed is noticed before the COMMIT goes out (nothing is
            // committed, the plain 3151); one lost after it went out leaves the outcome unknown.
            const bool inviata = db->sessioneAperta();
            try {
                const ConfermaInviata conferma;
                db->esegui("COMMIT", QStringLiteral("UtilGenerali"));
            } catch (const vb::ErroreVb& e) {
                if (inviata && e.numero() == errore::ConnessioneOdbc && db->motore().persa())
                    throw errore::ConsolidaSenzaRisposta(e.sorgente(), e.database());
                throw;
            }
            db->inTransazione = false;
            continue;
        }
        db->inTransazione = false;
        // Its writes went with the transaction the engine lost.
        scritteInTransazione_.removeIf([&, &idPerso = id](const RigaScritta& r) { return r.idDb == idPerso; });
    }
    livello_ = 0;
    if (!senzaSessione && !persa && std::find(guardie_.cbegin(), guardie_.cend(), transazione_) != guardie_.cend())
        consolidate_.push_back(transazione_);
    annunciaScritte();
    if (senzaSessione)
        senzaSessione->sollevaPersa(QStringLiteral("UtilGenerali"));
    if (persa)
        solleva(errore::Generico,
                QStringLiteral("La transazione è stata annullata dal motore del database: le modifiche non sono "
                               "state salvate."),
                QStringLiteral("UtilGenerali"));
}

void Registro::ripristina()
{
    if (livello_ == 0)
        return;
    // The transaction is the waiting statement's: code run inside the wait ends nothing of it.
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("UtilGenerali"));
    scritteInTransazione_.clear();
    std::optional<vb::ErroreVb> primo;
    for (auto& [id, db] : databases_) {
        if (!db->inTransazione)
            continue;
        db->inTransazione = false;
        if (db->autocommit())
            continue;
        try {
            db->esegui("ROLLBACK", QStringLiteral("UtilGenerali"));
        } catch (const vb::ErroreVb& e) {
            if (!primo)
                primo = e;
        }
    }
    livello_ = 0;
    if (primo)
        throw *primo;
}

void Registro::chiudiGuardia(quint64 transazione)
{
    const auto g = std::find(guardie_.begin(), guardie_.end(), transazione);
    if (g != guardie_.end())
        guardie_.erase(g);
    if (std::find(guardie_.cbegin(), guardie_.cend(), transazione) == guardie_.cend())
        std::erase(consolidate_, transazione);
}

bool Registro::consolidata(quint64 transazione) const
{
    return std::find(consolidate_.cbegin(), consolidate_.cend(), transazione) != consolidate_.cend();
}

QString Registro::nuovoHandle()
{
    QString h;
    do
        h = QStringLiteral("RS%1").arg(prossimoHandle_++);
    while (recordsets_.contains(h));
    return h;
}

std::shared_ptr<Recordset> Registro::trovaRecordset(const QString& h) { return recordsets_.value(h); }

std::shared_ptr<Recordset> Registro::recordset(const QString& h)
{
    // A caller reads and writes many fields of one recordset in a row: the last one found
    // saves hashing the handle each time. Only an open one is kept (closing drops it).
    if (ultimo_ && !ultimo_->chiuso() && h == ultimoHandle_)
        return ultimo_;
    if (auto rs = recordsets_.value(h)) {
        ultimoHandle_ = h;
        ultimo_ = rs;
        return rs;
    }
    solleva(errore::OggettoNonValido,
            QStringLiteral("Oggetto non valido o non più impostato: il recordset '%1' non è aperto.").arg(h),
            QStringLiteral("AccessoDati"));
}

void Registro::registra(const QString& h, std::shared_ptr<Recordset> rs)
{
    dimenticaUltimo();
    recordsets_.insert(h, std::move(rs));
}

void Registro::dimenticaUltimo()
{
    ultimo_.reset();
    ultimoHandle_.clear();
}

void Registro::chiudiRecordset(const QString& h)
{
    dimenticaUltimo();
    // 3426: a bound grid keeps what is typed in it, and the handle stays open. Its message may
    // let other events run: the recordset is held meanwhile.
    if (const std::shared_ptr<Recordset> aperto = recordsets_.value(h))
        aperto->lasciaViste();
    auto rs = recordsets_.take(h);
    if (rs)
        rs->chiudi();
}

void Registro::ascoltaNuoveConnessioni(std::function<void(const QString&)> f) { ascoltatori_.push_back(std::move(f)); }

void Registro::annunciaNuovaConnessione(const QString& idDb)
{
    // A copy: a listener may add another while the list is told.
    const auto ascoltatori = ascoltatori_;
    for (const auto& f : ascoltatori)
        f(idDb);
}

quint64 Registro::ascoltaScritture(const QString& tabella, std::function<void(const RigaScritta&)> f)
{
    const quint64 numero = prossimoAscolto_++;
    ascoltiScritture_.push_back({numero, tabella.toLower(), std::move(f)});
    return numero;
}

void Registro::togliAscoltoScritture(quint64 numero)
{
    std::erase_if(ascoltiScritture_, [numero](const AscoltoScritture& a) { return a.numero == numero; });
}

bool Registro::ascoltata(const QString& tabella) const
{
    return std::any_of(ascoltiScritture_.cbegin(), ascoltiScritture_.cend(), [&](const AscoltoScritture& a) {
        return a.tabella.compare(tabella, Qt::CaseInsensitive) == 0;
    });
}

void Registro::scritta(RigaScritta riga)
{
    scritteInTransazione_.push_back(std::move(riga));
    if (livello_ == 0)
        annunciaScritte();
}

void Registro::annunciaScritte()
{
    // Each listener found again by its number: one taken off meanwhile is not told.
    const QVector<RigaScritta> scritte = std::exchange(scritteInTransazione_, {});
    QVector<quint64> numeri;
    for (const AscoltoScritture& a : ascoltiScritture_)
        numeri << a.numero;
    for (const RigaScritta& r : scritte)
        for (quint64 n : numeri) {
            auto a = std::find_if(ascoltiScritture_.cbegin(), ascoltiScritture_.cend(),
                                  [n](const AscoltoScritture& x) { return x.numero == n; });
            if (a != ascoltiScritture_.cend() && a->tabella.compare(r.tabella, Qt::CaseInsensitive) == 0) {
                const auto f = a->f;  // the listener may take itself off while it runs
                f(r);
            }
        }
}

void Registro::sessioneRiaperta(const QString& idDb)
{
    for (const std::shared_ptr<Recordset>& rs : std::as_const(recordsets_))
        if (rs->idDb() == idDb)
            rs->sessioneRiaperta();
}

} // namespace db::interno
