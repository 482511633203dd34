#include "platform/db/core/Registro.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ConteggioSottofondo.h"
#include "platform/db/sqlite/ConteggioFile.h"
#include "platform/db/sqlite/ConversioneNocase.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/sqlite/FunzioniSql.h"
#include "platform/db/server/AttesaRisposta.h"
#include "platform/db/server/Postgres.h"
#include "platform/db/core/Recordset.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileRiservati.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace db::interno {
namespace {

constexpr int MassimoCache = 256;

QString messaggio(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

[[noreturn]] void solleva(long numero, const QString& descrizione, const QString& sorgente)
{
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

QString dopo(const QString& testo, const QString& prefisso)
{
    const int i = testo.indexOf(prefisso);
    return i < 0 ? testo : testo.mid(i + prefisso.size()).trimmed();
}

} // namespace

int InfoTabella::indice(const QString& colonna) const
{
    for (int i = 0; i < colonne.size(); ++i)
        if (colonne[i].nome.compare(colonna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SollevaSqlite(sqlite3* h, int rc, const QString& sorgente)
{
    const int esteso = h ? sqlite3_extended_errcode(h) : rc;
    const QString msg = h ? messaggio(h) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (esteso & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        solleva(errore::Bloccato, QStringLiteral("Impossibile aggiornare: il database è bloccato da un altro utente."),
                sorgente);
    case SQLITE_CONSTRAINT:
        switch (esteso) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            solleva(errore::ChiaveDuplicata,
                    QStringLiteral("Le modifiche richieste non sono state apportate perché creerebbero valori "
                                   "duplicati nell'indice o nella chiave primaria (%1).")
                        .arg(dopo(msg, QStringLiteral("failed:"))),
                    sorgente);
        case SQLITE_CONSTRAINT_NOTNULL:
            solleva(errore::CampoNonNullo,
                    QStringLiteral("Il campo '%1' non può contenere un valore Null.")
                        .arg(dopo(msg, QStringLiteral("failed:"))),
                    sorgente);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            solleva(errore::RecordCorrelatoRichiesto,
                    QStringLiteral("Impossibile aggiungere, modificare o eliminare il record: manca o esiste "
                                   "un record correlato."),
                    sorgente);
        case SQLITE_CONSTRAINT_TRIGGER:
            // RAISE in a trigger: the text is the schema's own message for the user, not SQLite's.
            solleva(errore::RegolaValidazione,
                    QStringLiteral("Un valore non rispetta le regole di validazione della tabella (%1).").arg(msg),
                    sorgente);
        default:
            SollevaDalMotore(errore::RegolaValidazione,
                             QStringLiteral("Un valore non rispetta le regole di validazione della tabella."), msg,
                             sorgente);
        }
    case SQLITE_NOTADB:
        solleva(errore::FormatoNonRiconosciuto, QStringLiteral("Formato di database non riconosciuto."), sorgente);
    case SQLITE_CORRUPT:
        SollevaDalMotore(errore::DatabaseDanneggiato, QStringLiteral("Il database è danneggiato."), msg, sorgente);
    case SQLITE_READONLY:
        solleva(errore::SolaLettura, QStringLiteral("Impossibile aggiornare. Il database è di sola lettura."),
                sorgente);
    case SQLITE_FULL:
        solleva(errore::SpazioEsaurito, QStringLiteral("Spazio su disco esaurito: il database non può crescere."),
                sorgente);
    case SQLITE_CANTOPEN:
        SollevaDalMotore(errore::FileNonTrovato, QStringLiteral("Impossibile aprire il file del database."), msg,
                         sorgente);
    case SQLITE_ERROR:
        if (msg.startsWith(QLatin1String("no such table")))
            solleva(errore::TabellaNonTrovata,
                    QStringLiteral("Il motore di database non trova la tabella '%1'.")
                        .arg(dopo(msg, QStringLiteral("table:"))),
                    sorgente);
        if (msg.startsWith(QLatin1String("no such column")))
            solleva(errore::ParametriInsufficienti,
                    QStringLiteral("Parametri insufficienti: il campo '%1' non esiste.")
                        .arg(dopo(msg, QStringLiteral("column:"))),
                    sorgente);
        if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input")))
            SollevaDalMotore(errore::SintassiSql, QStringLiteral("Errore di sintassi nell'istruzione SQL."), msg,
                             sorgente);
        break;
    default:
        break;
    }
    SollevaDalMotore(errore::Generico, QStringLiteral("Errore del database."), msg, sorgente);
}

Istruzione::~Istruzione()
{
    if (!st_)
        return;
    if (inCache_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        // The cache marks a statement free by its busy flag: see DatabaseAperto::prepara.
    } else {
        sqlite3_finalize(st_);
    }
}

DatabaseAperto::DatabaseAperto(QString id_, QString percorso_, sqlite3* h_)
    : id(std::move(id_)), percorso(std::move(percorso_)), h(h_)
{
    vb::FileRiservati::Riserva(percorso);
}

DatabaseAperto::DatabaseAperto(QString id_, std::unique_ptr<ConnessionePg> server)
    : id(std::move(id_)), percorso(server->descrizione()), h(nullptr), pg(std::move(server))
{
    // A table changed by another process: the layouts kept here are stale as well.
    const auto dimentica = [this] {
        tabelle_.clear();
        strutture_.clear();
        ++versioneSchema_;
    };
    pg->alCambioSchema(dimentica);
    // A lost session is replaced only outside a transaction of this database: inside one, what it
    // wrote went with the session, and every call says so until the caller ends it.
    pg->impostaSessione({[this] { return !inTransazione; }, [] { ++Registro::istanza().connessioniPerse; },
                         [this, dimentica] {
                             dimentica();
                             Registro::istanza().annunciaNuovaConnessione(id);
                         }});
}

bool DatabaseAperto::autocommit() const { return pg ? !pg->inTransazione() : sqlite3_get_autocommit(h) != 0; }

bool DatabaseAperto::sessioneAperta() const { return !pg || pg->sessioneAperta(); }

bool DatabaseAperto::riapribileOra() const { return pg && pg->riapribileOra(); }

QString DatabaseAperto::segnaposto(int n) const
{
    return (pg ? QStringLiteral("$") : QStringLiteral("?")) + QString::number(n);
}

DatabaseAperto::~DatabaseAperto()
{
    conteggio_.reset();  // its thread reads the file until it stops
    for (sqlite3_stmt* st : std::as_const(cache_))
        sqlite3_finalize(st);
    if (!h)
        return;
    // A statement still held by a recordset keeps the connection until it is finalized.
    sqlite3_close_v2(h);
    vb::FileRiservati::Rilascia(percorso);
}

Istruzione DatabaseAperto::prepara(const QString& sql, bool inCache)
{
    if (inCache) {
        auto it = cache_.constFind(sql);
        // A statement still stepping belongs to an outer caller: prepare another.
        if (it != cache_.cend() && !sqlite3_stmt_busy(it.value()))
            return Istruzione(it.value(), true);
        if (it != cache_.cend())
            inCache = false;
    }
    sqlite3_stmt* st = nullptr;
    const void* coda = nullptr;
    const int rc = sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &st, &coda);
    if (rc != SQLITE_OK)
        SollevaSqlite(h, rc, QStringLiteral("ConnessioneDb"));
    const qsizetype consumati = (static_cast<const char16_t*>(coda) - reinterpret_cast<const char16_t*>(sql.utf16()));
    if (!SoloSpazi(sql.mid(consumati))) {
        sqlite3_finalize(st);
        solleva(errore::CaratteriDopoIstruzione,
                QStringLiteral("Caratteri trovati dopo la fine dell'istruzione SQL: si può eseguire "
                               "una sola istruzione per volta."),
                QStringLiteral("ConnessioneDb"));
    }
    if (!st)  // only blanks or comments
        solleva(errore::SintassiSql, QStringLiteral("Istruzione SQL vuota."), QStringLiteral("ConnessioneDb"));
    if (!inCache)
        return Istruzione(st, false);
    if (cache_.size() >= MassimoCache)
        liberaCache();
    cache_.insert(sql, st);
    return Istruzione(st, true);
}

void DatabaseAperto::liberaCache()
{
    // A statement still stepping belongs to a caller: it stays.
    for (auto i = cache_.begin(); i != cache_.end();) {
        if (sqlite3_stmt_busy(i.value())) {
            ++i;
        } else {
            sqlite3_finalize(i.value());
            i = cache_.erase(i);
        }
    }
}

void DatabaseAperto::esegui(const char* sql, const QString& sorgente)
{
    if (pg) {
        pg->comando(QString::fromLatin1(sql), sorgente);
        return;
    }
    char* errore = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &errore);
    sqlite3_free(errore);
    if (rc != SQLITE_OK)
        SollevaSqlite(h, rc, sorgente);
}

void DatabaseAperto::verificaSchema()
{
    if (pg)
        return;  // the server's catalogue is read again after each change of schema made here
    // Another connection changes the schema only with the write lock, which a write
    // transaction of this one holds: read once in it (and again after a change made here).
    const bool scrivendo = inTransazione && !autocommit();
    if (scrivendo && schemaLettoInTransazione_ == transazioniScrittura)
        return;
    Istruzione st = prepara(QStringLiteral("PRAGMA schema_version"));
    if (sqlite3_step(st.get()) == SQLITE_ROW) {
        const int v = sqlite3_column_int(st.get(), 0);
        if (v != versioneSchema_) {
            tabelle_.clear();
            strutture_.clear();
            versioneSchema_ = v;
            liberaCache();
            // The connection reads the new schema when a statement runs into it, not when one is
            // prepared: the next statements then have their new columns before they run (a failure
            // here leaves them to learn it as they run, as before).
            sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
        }
        if (scrivendo)
            schemaLettoInTransazione_ = transazioniScrittura;
    }
}

ConteggioSottofondo& DatabaseAperto::conteggio()
{
    if (!conteggio_) {
        ConteggioSottofondo::Apertura apri;
        if (pg)
            apri = [p = pg->parametri()](const std::atomic_bool& fermata) { return ConnessioneConteggioServer(p, fermata); };
        else
            apri = [f = percorso, attesa = Registro::istanza().attesaBlocco](const std::atomic_bool&) {
                return ConnessioneConteggioFile(f, attesa);
            };
        conteggio_ = std::make_unique<ConteggioSottofondo>(std::move(apri));
    }
    return *conteggio_;
}

void DatabaseAperto::schemaCambiato()
{
    schemaLettoInTransazione_ = 0;
    tabelle_.clear();
    strutture_.clear();
    // The server keeps no version of its schema: the changes made here are counted instead,
    // as its catalogue is read again after each of them.
    versioneSchema_ = pg ? versioneSchema_ + 1 : -1;
    if (pg)
        pg->schemaCambiato();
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
    if (pg) {
        std::shared_ptr<InfoTabella> info = pg->tabella(nome);
        if (!info)
            return nullptr;
        tabelle_.insert(chiave, info);
        return info.get();
    }
    QString nomeVero;
    QString ddl;
    {
        Istruzione st = prepara(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        Lega(st.get(), 1, vb::Variant(nome));
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return nullptr;
        nomeVero = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        ddl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
    }
    auto info = std::make_shared<InfoTabella>();
    info->nome = nomeVero;
    QVector<std::pair<int, QString>> chiave_;
    {
        Istruzione st = prepara(QStringLiteral("PRAGMA table_info(%1)").arg(NomeQuotato(nomeVero)), false);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            InfoColonnaTabella c;
            c.nome = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            const QString dichiarato =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)));
            c.tipo = TipoDaDichiarazione(dichiarato);
            c.haPredefinito = sqlite3_column_type(st.get(), 4) != SQLITE_NULL;
            info->haPredefiniti = info->haPredefiniti || c.haPredefinito;
            const int pk = sqlite3_column_int(st.get(), 5);
            if (pk > 0)
                chiave_.push_back({pk, c.nome});
            info->colonne.push_back(c);
            if (pk > 0 && dichiarato.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                info->autoNumero = true;
        }
        if (rc != SQLITE_DONE)
            SollevaSqlite(h, rc, QStringLiteral("ConnessioneDb"));
    }
    std::sort(chiave_.begin(), chiave_.end());
    for (const auto& [ordine, colonna] : chiave_)
        info->chiave << colonna;
    // Only a single INTEGER PRIMARY KEY is numbered by the engine (an alias of the rowid).
    info->autoNumero = info->autoNumero && info->chiave.size() == 1 && !ddl.isEmpty();
    tabelle_.insert(chiave, info);
    return info.get();
}

QStringList DatabaseAperto::nomiTabelle()
{
    if (pg)
        return pg->nomiTabelle();
    QStringList nomi;
    Istruzione st = prepara(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        nomi << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return nomi;
}

Registro& Registro::istanza()
{
    static Registro r;
    return r;
}

Registro::Registro()
{
    // Close the databases before static destructors run (the lists' counting threads among them).
    qAddPostRoutine([] { Registro::istanza().chiudiTutti(); });
    // The layer's own listener: the lists show again the rows they could not read.
    ascoltatori_.push_back([this](const QString& idDb) { sessioneRiaperta(idDb); });
}

Registro::~Registro() = default;

QString Registro::apri(const QString& percorso)
{
    const QFileInfo fi(percorso);
    if (!fi.exists() || !fi.isFile())
        solleva(errore::FileNonTrovato, QStringLiteral("Impossibile trovare il file '%1'.").arg(percorso),
                QStringLiteral("ConnessioneDb"));
    // Opened with the same SQLite library as every other connection of the process (the lists'
    // counts): two copies of the library in one process would each close the file under the
    // other's locks.
    const QString file = fi.absoluteFilePath();
    PreparaLibreriaSqlite();
    sqlite3* h = nullptr;
    if (const int esito = sqlite3_open_v2(QFile::encodeName(file).constData(), &h,
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        esito != SQLITE_OK) {
        const QString testoMotore = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(esito));
        sqlite3_close_v2(h);
        SollevaDalMotore(errore::FileNonTrovato, QStringLiteral("Impossibile aprire il database '%1'.").arg(percorso),
                         testoMotore, QStringLiteral("ConnessioneDb"));
    }
    const QString id = QString::number(prossimoId_++);
    auto db = std::make_unique<DatabaseAperto>(id, file, h);
    try {
        sqlite3_busy_timeout(h, attesaBlocco);
        sqlite3_extended_result_codes(h, 1);
        {
            // Reading the catalogue tells a database from any other file.
            Istruzione st = db->prepara(QStringLiteral("SELECT count(*) FROM sqlite_master"), false);
            const int rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW)
                SollevaSqlite(h, rc, QStringLiteral("ConnessioneDb"));
        }
        // A write-ahead log with full synchronous commit: a load killed at any moment leaves every
        // committed document whole and nothing of the one in progress. The log syncs once per
        // commit where a rollback journal is created, synced and deleted for each; FULL keeps
        // every commit through a power loss. The file must therefore sit on a local disk of the
        // one machine that opens it. Set before the conversion, which compacts through the log.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
            if (const int rc = sqlite3_exec(h, pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK)
                SollevaSqlite(h, rc, QStringLiteral("ConnessioneDb"));
        // After the statement ends: a built-in cannot be redefined while one runs.
        if (const int rc = RegistraFunzioni(h); rc != SQLITE_OK)
            SollevaSqlite(h, rc, QStringLiteral("ConnessioneDb"));
        ConvertiNocase(h, percorso);
    } catch (const vb::ErroreVb& e) {
        db.reset();
        if (e.numero() == errore::FormatoNonRiconosciuto)
            solleva(e.numero(), QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(percorso),
                    QStringLiteral("ConnessioneDb"));
        if (e.numero() == errore::SolaLettura || e.numero() == errore::FileNonTrovato)
            RifiutaSolaLetturaDaConvertire(percorso);  // an old file then says what it needs
        throw;
    }
    databases_[id] = std::move(db);
    return id;
}

QString Registro::apriServer(const QString& nome, const QString& utente, const QString& password)
{
    const QString id = QString::number(prossimoId_++);
    databases_[id] = std::make_unique<DatabaseAperto>(id, ConnessionePg::apri(nome, utente, password, attesaBlocco));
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
    auto it = databases_.find(id);
    return it == databases_.end() ? nullptr : it->second.get();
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
    if (livello_ == 0)
        return;
    // What runs inside a wait for the server would write into the transaction of the statement
    // that waits.
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("ConnessioneDb"));
    if (db.inTransazione) {
        // The engine ends a transaction by itself on some failures (disk full, I/O), the server
        // with the session: writing on in autocommit would break the all-or-nothing promise.
        if (db.pg && db.pg->persa())
            db.pg->sollevaPersa({}, QStringLiteral("ConnessioneDb"));
        if (db.autocommit())
            solleva(errore::Generico,
                    QStringLiteral("La transazione è stata annullata dal motore del database: le modifiche "
                                   "precedenti non sono state salvate."),
                    QStringLiteral("ConnessioneDb"));
        return;
    }
    // The server reads committed data only and takes row locks as it writes.
    db.esegui(db.pg ? "BEGIN" : "BEGIN IMMEDIATE", QStringLiteral("ConnessioneDb"));
    db.inTransazione = true;
    ++db.transazioniScrittura;
    db.livelloIngresso = livello_;
}

void Registro::avvia()
{
    if (AttesaInCorso())
        SollevaAttesaInCorso(QStringLiteral("UtilGenerali"));
    const int nuovo = livello_ + 1;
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
    ConnessionePg* senzaSessione = nullptr;
    for (auto& [id, db] : databases_) {
        if (!db->inTransazione)
            continue;
        if (db->pg && db->pg->persa()) {
            senzaSessione = db->pg.get();
        } else if (db->autocommit()) {
            persa = true;
        } else {
            // A failed COMMIT leaves the transaction open: the caller may retry or roll back.
            db->esegui("COMMIT", QStringLiteral("UtilGenerali"));
        }
        db->inTransazione = false;
    }
    livello_ = 0;
    if (senzaSessione)
        senzaSessione->sollevaPersa({}, QStringLiteral("UtilGenerali"));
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

void Registro::sessioneRiaperta(const QString& idDb)
{
    for (const std::shared_ptr<Recordset>& rs : std::as_const(recordsets_))
        if (rs->idDb() == idDb)
            rs->sessioneRiaperta();
}

} // namespace db::interno
