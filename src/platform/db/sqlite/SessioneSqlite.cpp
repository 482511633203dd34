#include "platform/db/sqlite/SessioneSqlite.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Field.h"
#include "platform/db/core/PorteScrittura.h"
#include "platform/db/sqlite/ConteggioFile.h"
#include "platform/db/sqlite/ConversioneNocase.h"
#include "platform/db/sqlite/FileSystemDiRete.h"
#include "platform/db/sqlite/FunzioniSql.h"
#include "platform/db/sqlite/SessioneFile.h"
#include "platform/db/sqlite/ValoriSqlite.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileRiservati.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace db::interno {
namespace {

constexpr int MassimoCache = 256;

// The watched tables that the statement being prepared writes, and how (PorteScrittura.h), while
// one is.
thread_local QList<TabellaScritta>* scritteInPreparazione = nullptr;

// SQLite's authorizer, installed only while the writes are watched: it hears each table a
// statement writes as the statement is compiled, and how, the writes of the triggers it fires
// included. It refuses nothing itself: the statement may be kept and run later, inside a scope or
// not. The layer sets no other authorizer that this one would have to call on.
int autorizza(void*, int azione, const char* tabella, const char*, const char*, const char*)
{
    if (!scritteInPreparazione || !tabella)
        return SQLITE_OK;
    const Scritture scrittura = azione == SQLITE_INSERT   ? Inserimenti
                                : azione == SQLITE_UPDATE ? Modifiche
                                : azione == SQLITE_DELETE ? Cancellazioni
                                                          : Scritture();
    if (scrittura.Vuote())
        return SQLITE_OK;
    const QString nome = QString::fromUtf8(tabella);
    if (!TabellaSorvegliata(nome))
        return SQLITE_OK;
    for (TabellaScritta& gia : *scritteInPreparazione)
        if (gia.tabella.compare(nome, Qt::CaseInsensitive) == 0) {
            gia.scritture = gia.scritture | scrittura;
            return SQLITE_OK;
        }
    *scritteInPreparazione << TabellaScritta{nome, scrittura};
    return SQLITE_OK;
}

[[noreturn]] void solleva(long numero, const QString& descrizione, const QString& sorgente)
{
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

QString testo16(const void* p)
{
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p)) : QString();
}

// A sort value as the engine holds it, so that binding it back compares as the sort does.
vb::Variant grezzo(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return vb::Variant::Null();
    case SQLITE_INTEGER:
        return Intero(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        // Bound back as a blob (an exact amount, see Lega), as the engine compares it.
        return LeggiValore(st, i, TipoColonna{dbLongBinary});
    default:
        return vb::Variant(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, i)),
                                              sqlite3_column_bytes16(st, i) / 2));
    }
}

class SessioneSqlite final : public SessioneMotore {
public:
    // Takes the connection `h` (closed with it) and reserves the file to the engine.
    SessioneSqlite(QString percorso, sqlite3* h) : percorso_(std::move(percorso)), h_(h)
    {
        vb::FileRiservati::Riserva(percorso_);
    }
    ~SessioneSqlite() override
    {
        sorvegliate_.clear();
        for (sqlite3_stmt* st : std::as_const(cache_))
            sqlite3_finalize(st);
        // A statement still held by a recordset keeps the connection until it is finalized.
        sqlite3_close_v2(h_);
        vb::FileRiservati::Rilascia(percorso_);
    }
    SessioneSqlite(const SessioneSqlite&) = delete;
    SessioneSqlite& operator=(const SessioneSqlite&) = delete;

    // Prepares one statement; raises 3142 when the text holds more than one.
    Istruzione prepara(const QString& sql, bool inCache = true,
                       const QString& sorgente = QStringLiteral("ConnessioneDb"));
    // Prepared from the cache, with `valori` bound to its parameters in order.
    Istruzione preparaLegata(const QString& sql, const QVector<vb::Variant>& valori)
    {
        Istruzione st = prepara(sql);
        for (int k = 0; k < valori.size(); ++k)
            Lega(st, k + 1, valori[k]);
        return st;
    }

    bool server() const override { return false; }
    QString descrizione() const override { return percorso_; }
    bool autocommit() const override { return sqlite3_get_autocommit(h_) != 0; }
    [[noreturn]] void sollevaPersa(const QString& sorgente) override
    {
        // A file has no session to lose.
        solleva(errore::Generico, QStringLiteral("Errore del database."), sorgente);
    }

    void comando(const char* sql, const QString& sorgente) override
    {
        // Kept prepared: a load begins and commits a transaction for each document.
        Istruzione st = prepara(QString::fromLatin1(sql), true, sorgente);
        const PrimaDellaChiamata prima(h_);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            SollevaSqlite(h_, rc, prima, sorgente);
    }
    // Takes the file's write lock at once: a transaction that first reads could not write later
    // once another connection has written.
    void avviaScrittura(const QString& sorgente) override { comando("BEGIN IMMEDIATE", sorgente); }
    // SQLite has one writer per file: holding the write transaction covers every name.
    void bloccaRisorsa(const QString&, const QString&) override {}
    QString contrassegno(const QString&) override { return ContrassegnoProcesso(); }
    bool sessioneFinita(const QString& contrassegno, const QString&) override { return ProcessoFinito(contrassegno); }

    Descrizione descrivi(const QString& sql, const QVector<vb::Variant>&, const QString&, const QString&) override
    {
        // Prepared, not run: the statement tells its columns.
        Istruzione st = prepara(sql);
        Descrizione d;
        const int n = sqlite3_column_count(st.get());
        for (int i = 0; i < n; ++i) {
            ColonnaDescritta c;
            // SQLite names a column as written unless it is qualified: declared, as on the server.
            c.nome = testo16(sqlite3_column_name16(st.get(), i));
            c.tabella = testo16(sqlite3_column_table_name16(st.get(), i));
            c.origine = testo16(sqlite3_column_origin_name16(st.get(), i));
            c.tipo = TipoDaDichiarazione(testo16(sqlite3_column_decltype16(st.get(), i)));
            d.colonne << c;
        }
        return d;
    }

    QVector<QVector<vb::Variant>> leggi(const QString& sql, const QVector<vb::Variant>& valori,
                                        const QVector<TipoColonna>& tipi, const QString& sorgente) override
    {
        Istruzione st = preparaLegata(sql, valori);
        if (sqlite3_column_count(st.get()) != tipi.size())
            solleva(errore::Generico, QStringLiteral("Errore del database: colonne della query inattese."), sorgente);
        QVector<QVector<vb::Variant>> righe;
        int rc;
        const PrimaDellaChiamata prima(h_);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            QVector<vb::Variant> r;
            r.reserve(tipi.size());
            for (int i = 0; i < tipi.size(); ++i)
                r << LeggiValore(st.get(), i, tipi[i]);
            righe << std::move(r);
        }
        if (rc != SQLITE_DONE)
            SollevaSqlite(h_, rc, prima, sorgente);
        return righe;
    }

    // The write transaction already holds the file: no row lock to take.
    std::optional<QVector<vb::Variant>> rileggi(const QString& sql, const QVector<vb::Variant>& chiave,
                                                const QVector<TipoColonna>& tipi, bool,
                                                const QString& sorgente) override
    {
        Istruzione st = preparaLegata(sql, chiave);
        const PrimaDellaChiamata prima(h_);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            SollevaSqlite(h_, rc, prima, sorgente);
        QVector<vb::Variant> riga;
        riga.reserve(tipi.size());
        for (int k = 0; k < tipi.size(); ++k)
            riga << LeggiValore(st.get(), k, tipi[k]);
        return riga;
    }

    Inserita inserisci(const QString& sql, const QVector<vb::Variant>& valori, const QStringList&,
                       const QVector<TipoColonna>&, const QString& sorgente) override
    {
        Inserita esito;
        esito.chiaveNumerata = Intero(modificaRiga(sql, valori, sorgente).second);
        return esito;
    }

    long modifica(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) override
    {
        return modificaRiga(sql, valori, sorgente).first;
    }

    long eseguiTesto(const QString& sql, const QString& sorgente) override
    {
        // Literal SQL rarely repeats: no cache.
        Istruzione st = prepara(sql, false);
        const sqlite3_int64 cambiatePrima = sqlite3_total_changes64(h_);
        int rc;
        const PrimaDellaChiamata prima(h_);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            SollevaSqlite(h_, rc, prima, sorgente);
        return long(sqlite3_total_changes64(h_) - cambiatePrima);
    }

    // The busy timeout at `attesaMs` for the statement, then as it was (SQLite has no getter but the
    // pragma). At 0 SQLite drops the busy handler: a lock another connection holds is SQLITE_BUSY at once.
    long eseguiTestoConAttesa(const QString& sql, int attesaMs, const QString& sorgente) override
    {
        int attesa = 0;
        {
            Istruzione st = prepara(QStringLiteral("PRAGMA busy_timeout"));
            const PrimaDellaChiamata prima(h_);
            const int rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW)
                SollevaSqlite(h_, rc, prima, sorgente);
            attesa = sqlite3_column_int(st.get(), 0);
        }
        sqlite3_busy_timeout(h_, attesaMs);
        const auto rimetti = qScopeGuard([this, attesa] { sqlite3_busy_timeout(h_, attesa); });
        return eseguiTesto(sql, sorgente);
    }

    long conta(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) override
    {
        Istruzione st = preparaLegata(sql, valori);
        const PrimaDellaChiamata prima(h_);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            SollevaSqlite(h_, rc, prima, sorgente);
        return long(sqlite3_column_int64(st.get(), 0));
    }

    QVector<RigaOrdinata> leggiOrdinate(const QString& sql, const QVector<vb::Variant>& valori,
                                        const QVector<TipoColonna>& tipi, int visibili, const QVector<int>& ordine,
                                        const QString& sorgente) override
    {
        Istruzione st = preparaLegata(sql, valori);
        const int nt = int(tipi.size());
        QVector<RigaOrdinata> righe;
        if (sqlite3_column_count(st.get()) != nt)
            return righe;
        int rc;
        const PrimaDellaChiamata prima(h_);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            QVector<vb::Variant> tutti;
            tutti.reserve(nt);
            for (int i = 0; i < nt; ++i)
                tutti << (i < visibili ? LeggiValore(st.get(), i, tipi[i]) : grezzo(st.get(), i));
            // The sort values of output columns are read as the engine holds them too.
            RigaOrdinata r;
            r.valori = tutti.mid(0, visibili);
            for (int i : ordine)
                r.ordine << (i < visibili ? grezzo(st.get(), i) : tutti[i]);
            righe << std::move(r);
        }
        if (rc != SQLITE_DONE)
            SollevaSqlite(h_, rc, prima, sorgente);
        return righe;
    }

    std::shared_ptr<InfoTabella> tabella(const QString& nome) override;

    QStringList nomiTabelle() override
    {
        QStringList nomi;
        Istruzione st = prepara(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                               "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            nomi << TestoColonna(st.get(), 0);
        return nomi;
    }

    std::optional<int> versioneSchema(int nota) override
    {
        Istruzione st = prepara(QStringLiteral("PRAGMA schema_version"));
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return std::nullopt;
        const int v = sqlite3_column_int(st.get(), 0);
        if (v != nota) {
            liberaCache();
            // The connection reads the new schema when a statement runs into it, not when one is
            // prepared: the next statements then have their new columns before they run (a failure
            // here leaves them to learn it as they run, as before).
            sqlite3_exec(h_, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
        }
        return v;
    }

    ConteggioSottofondo::Apertura aperturaConteggio(int attesaBlocco) const override
    {
        return [f = percorso_, attesaBlocco](const std::atomic_bool&) { return ConnessioneConteggioFile(f, attesaBlocco); };
    }

private:
    // Runs a statement with no rows: the rows it changed and the key the engine last numbered.
    std::pair<long, sqlite3_int64> modificaRiga(const QString& sql, const QVector<vb::Variant>& valori,
                                                const QString& sorgente)
    {
        Istruzione st = preparaLegata(sql, valori);
        const PrimaDellaChiamata prima(h_);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE)
            SollevaSqlite(h_, rc, prima, sorgente);
        return {long(sqlite3_changes(h_)), sqlite3_last_insert_rowid(h_)};
    }
    // Until a step, a prepared statement keeps the columns of the schema it was prepared on
    // ("SELECT *"): the cache is emptied when another connection changes the schema.
    void liberaCache();
    // Refuses a statement that writes a watched table outside every write scope, each time it is
    // taken to run.
    void controllaScritture(sqlite3_stmt* st, const QString& sql, const QString& sorgente) const
    {
        if (const auto it = sorvegliate_.constFind(st); it != sorvegliate_.cend())
            ControllaScrittura(it.value(), sql, sorgente);
    }

    const QString percorso_;
    sqlite3* const h_;
    TestiLegati testi_;  // the texts bound to the statements borrowed (Istruzione)
    QHash<QString, sqlite3_stmt*> cache_;
    // The statement last taken from the cache, known by its text's address: a recordset's rows
    // run one kept text, which then costs no hashing. The copy keeps that text unchanged.
    QString ultimoTesto_;
    sqlite3_stmt* ultima_ = nullptr;
    // The statements of the cache that write watched tables, with those tables.
    QHash<sqlite3_stmt*, QList<TabellaScritta>> sorvegliate_;
};

Istruzione SessioneSqlite::prepara(const QString& sql, bool inCache, const QString& sorgente)
{
    if (inCache) {
        sqlite3_stmt* trovata = nullptr;
        if (ultima_ && sql.constData() == ultimoTesto_.constData() && sql.size() == ultimoTesto_.size()) {
            trovata = ultima_;
        } else if (auto it = cache_.constFind(sql); it != cache_.cend()) {
            trovata = it.value();
            ultimoTesto_ = sql;
            ultima_ = trovata;
        }
        // A statement still stepping belongs to an outer caller: prepare another.
        if (trovata && !sqlite3_stmt_busy(trovata)) {
            Istruzione kept(trovata, true, testi_);
            if (!sorvegliate_.isEmpty())
                controllaScritture(trovata, sql, sorgente);
            return kept;
        }
        if (trovata)
            inCache = false;
    }
    sqlite3_stmt* st = nullptr;
    const void* coda = nullptr;
    QList<TabellaScritta> scritte;
    const PrimaDellaChiamata prima(h_);
    scritteInPreparazione = SorveglianzaAttiva() ? &scritte : nullptr;
    const int rc = sqlite3_prepare16_v2(h_, sql.utf16(), int(sql.size() * 2), &st, &coda);
    scritteInPreparazione = nullptr;
    if (rc != SQLITE_OK)
        SollevaSqlite(h_, rc, prima, sorgente);
    const qsizetype consumati = (static_cast<const char16_t*>(coda) - reinterpret_cast<const char16_t*>(sql.utf16()));
    if (!SoloSpazi(sql.mid(consumati))) {
        sqlite3_finalize(st);
        solleva(errore::CaratteriDopoIstruzione,
                QStringLiteral("Caratteri trovati dopo la fine dell'istruzione SQL: si può eseguire "
                               "una sola istruzione per volta."),
                sorgente);
    }
    if (!st)  // only blanks or comments
        solleva(errore::SintassiSql, QStringLiteral("Istruzione SQL vuota."), sorgente);
    if (!inCache) {
        Istruzione sola(st, false, testi_);
        if (!scritte.isEmpty())
            ControllaScrittura(scritte, sql, sorgente);
        return sola;
    }
    if (cache_.size() >= MassimoCache)
        liberaCache();
    cache_.insert(sql, st);
    Istruzione kept(st, true, testi_);
    if (!scritte.isEmpty()) {
        sorvegliate_.insert(st, scritte);
        ControllaScrittura(scritte, sql, sorgente);
    }
    return kept;
}

void SessioneSqlite::liberaCache()
{
    ultima_ = nullptr;
    ultimoTesto_.clear();
    // A statement still stepping belongs to a caller: it stays.
    for (auto i = cache_.begin(); i != cache_.end();) {
        if (sqlite3_stmt_busy(i.value())) {
            ++i;
        } else {
            sorvegliate_.remove(i.value());
            sqlite3_finalize(i.value());
            i = cache_.erase(i);
        }
    }
}

std::shared_ptr<InfoTabella> SessioneSqlite::tabella(const QString& nome)
{
    QString nomeVero;
    QString ddl;
    {
        Istruzione st = prepara(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        Lega(st.get(), 1, vb::Variant(nome));
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return nullptr;
        nomeVero = TestoColonna(st.get(), 0);
        ddl = TestoColonna(st.get(), 1);
    }
    auto info = std::make_shared<InfoTabella>();
    info->nome = nomeVero;
    QVector<std::pair<int, QString>> chiave;
    {
        Istruzione st = prepara(QStringLiteral("PRAGMA table_info(%1)").arg(NomeQuotato(nomeVero)), false);
        int rc;
        const PrimaDellaChiamata prima(h_);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            InfoColonnaTabella c;
            c.nome = TestoColonna(st.get(), 1);
            const QString dichiarato = TestoColonna(st.get(), 2);
            c.tipo = TipoDaDichiarazione(dichiarato);
            c.haPredefinito = sqlite3_column_type(st.get(), 4) != SQLITE_NULL;
            info->haPredefiniti = info->haPredefiniti || c.haPredefinito;
            const int pk = sqlite3_column_int(st.get(), 5);
            if (pk > 0)
                chiave.push_back({pk, c.nome});
            info->colonne.push_back(c);
            if (pk > 0 && dichiarato.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                info->autoNumero = true;
        }
        if (rc != SQLITE_DONE)
            SollevaSqlite(h_, rc, prima, QStringLiteral("ConnessioneDb"));
    }
    std::sort(chiave.begin(), chiave.end());
    for (const auto& [ordine, colonna] : chiave)
        info->chiave << colonna;
    // Only a single INTEGER PRIMARY KEY is numbered by the engine (an alias of the rowid).
    info->autoNumero = info->autoNumero && info->chiave.size() == 1 && !ddl.isEmpty();
    return info;
}

} // namespace

std::unique_ptr<SessioneMotore> ApriFileSqlite(const QString& percorso, int attesaBlocco)
{
    // Before anything opens the file or makes its log beside it.
    RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"));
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
    auto sessione = std::make_unique<SessioneSqlite>(file, h);
    try {
        sqlite3_busy_timeout(h, attesaBlocco);
        sqlite3_extended_result_codes(h, 1);
        {
            // Reading the catalogue tells a database from any other file.
            Istruzione st = sessione->prepara(QStringLiteral("SELECT count(*) FROM sqlite_master"), false);
            const PrimaDellaChiamata prima(h);
            const int rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW)
                SollevaSqlite(h, rc, prima, QStringLiteral("ConnessioneDb"));
        }
        // A write-ahead log with full synchronous commit: a load killed at any moment leaves every
        // committed document whole and nothing of the one in progress. The log syncs once per
        // commit where a rollback journal is created, synced and deleted for each; FULL keeps
        // every commit through a power loss. The file must therefore sit on a local disk of the
        // one machine that opens it. Set before the conversion, which compacts through the log.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            const PrimaDellaChiamata prima(h);
            if (const int rc = sqlite3_exec(h, pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK)
                SollevaSqlite(h, rc, prima, QStringLiteral("ConnessioneDb"));
        }
        // After the statement ends: a built-in cannot be redefined while one runs.
        const PrimaDellaChiamata funzioni(h);
        if (const int rc = RegistraFunzioni(h); rc != SQLITE_OK)
            SollevaSqlite(h, rc, funzioni, QStringLiteral("ConnessioneDb"));
        ConvertiNocase(h, percorso);
        if (SorveglianzaAttiva())
            sqlite3_set_authorizer(h, autorizza, nullptr);
    } catch (const vb::ErroreVb& e) {
        sessione.reset();
        if (e.numero() == errore::FormatoNonRiconosciuto)
            solleva(e.numero(), QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(percorso),
                    QStringLiteral("ConnessioneDb"));
        if (e.numero() == errore::SolaLettura || e.numero() == errore::FileNonTrovato)
            RifiutaSolaLetturaDaConvertire(percorso);  // an old file then says what it needs
        throw;
    }
    return sessione;
}

} // namespace db::interno
