/*
 * Registers a SQLite VFS that wraps the default one and changes only how write-ahead logs are
 * written. Writes that follow one another in a log are gathered in memory and reach the file in
 * larger pieces. Reading, truncating, syncing, sizing, controlling or closing through the same
 * handle first writes out what is gathered, so an error from an earlier write can surface in one
 * of these later calls. Other files go straight to the default VFS. VfsLogRaccolto() must have
 * succeeded first, because the callbacks depend on the pointer it sets.
 */
#include "platform/db/LogRaccolto.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <vector>

namespace db::interno {
namespace {

// Past this, the pages gathered so far go to the file: a transaction spilling a large cache
// does not hold it all twice.
constexpr std::size_t MassimoRaccolto = 1 << 20;
// SQLite's own VFS writes less than 128 KiB a call (it masks the length): longer runs go in
// pieces of this size.
constexpr std::size_t Pezzo = 124 * 1024;

// A log file: this header, then the file SQLite's own VFS opened, at `Scostamento`.
struct FileLog {
    // Must stay first: SQLite holds a sqlite3_file pointer, and fileLog() casts that same address
    // to FileLog.
    sqlite3_file base;
    // A raw pointer because SQLite supplies the handle as plain memory and runs no constructors;
    // apri allocates the vector and chiudi deletes it.
    std::vector<char>* raccolti;  // bytes not yet written, from `inizio` on
    // File offset of the first gathered byte; it has meaning only while something is gathered.
    sqlite3_int64 inizio;
};

// Rounds the header up to the strictest alignment, so the inner handle starts properly aligned.
// With a 24-byte header and 16-byte alignment, (24 + 15) / 16 * 16 gives 32.
constexpr std::size_t Scostamento = (sizeof(FileLog) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                                    * alignof(std::max_align_t);

sqlite3_vfs* proprio = nullptr;  // SQLite's own VFS
// Static because SQLite keeps the pointer after registration.
sqlite3_vfs vfs{};

FileLog* fileLog(sqlite3_file* f) { return reinterpret_cast<FileLog*>(f); }

sqlite3_file* vero(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + Scostamento); }

// Writes what is gathered; afterwards nothing is, whatever the outcome.
int scarica(sqlite3_file* f)
{
    FileLog* l = fileLog(f);
    if (l->raccolti->empty())
        return SQLITE_OK;
    sqlite3_file* v = vero(f);
    int rc = SQLITE_OK;
    // 300 KiB gathered go out as 124, 124 and 52 KiB, each at the start offset plus what is
    // already done. The first error stops the loop.
    for (std::size_t fatto = 0; rc == SQLITE_OK && fatto < l->raccolti->size(); fatto += Pezzo) {
        const std::size_t quanti = std::min(Pezzo, l->raccolti->size() - fatto);
        rc = v->pMethods->xWrite(v, l->raccolti->data() + fatto, int(quanti), l->inizio + sqlite3_int64(fatto));
    }
    // Clearing keeps the vector's capacity, so the next run reuses the memory.
    l->raccolti->clear();
    return rc;
}

// What is gathered, then these bytes, written now.
int scriviSubito(sqlite3_file* f, const void* dati, int quanti, sqlite3_int64 da)
{
    // Older bytes go first, so a later flush cannot put them over these newer ones.
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xWrite(v, dati, quanti, da);
}

// Last chance to write the gathered bytes. The vector and the inner file are released even if that
// fails, and the write error takes precedence over the closing one.
int chiudi(sqlite3_file* f)
{
    const int rc = scarica(f);
    delete fileLog(f)->raccolti;
    sqlite3_file* v = vero(f);
    const int rcChiusura = v->pMethods->xClose(v);
    return rc != SQLITE_OK ? rc : rcChiusura;
}

int leggi(sqlite3_file* f, void* dati, int quanti, sqlite3_int64 da)
{
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xRead(v, dati, quanti, da);
}

int scrivi(sqlite3_file* f, const void* dati, int quanti, sqlite3_int64 da)
{
    FileLog* l = fileLog(f);
    std::vector<char>& r = *l->raccolti;
    // A write joins the run only if it starts exactly where the run ends: with 4096 bytes gathered
    // from offset 32, the next must start at 4128.
    const bool segue = !r.empty() && da == l->inizio + sqlite3_int64(r.size());
    if (!segue || r.size() + std::size_t(quanti) > MassimoRaccolto) {
        if (std::size_t(quanti) > MassimoRaccolto)
            return scriviSubito(f, dati, quanti, da);
        if (const int rc = scarica(f); rc != SQLITE_OK)
            return rc;
        // Set only after the flush, which still needs the old start to place the old bytes.
        l->inizio = da;
    }
    const char* p = static_cast<const char*>(dati);
    try {
        // A failed allocation leaves the vector unchanged, so the fallback still finds the earlier
        // bytes and writes them first.
        r.insert(r.end(), p, p + quanti);
    } catch (const std::bad_alloc&) {  // no room to gather: written as it comes
        return scriviSubito(f, dati, quanti, da);
    }
    return SQLITE_OK;
}

// Flushing after the cut instead could make the file grow again past the new size.
int tronca(sqlite3_file* f, sqlite3_int64 dimensione)
{
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xTruncate(v, dimensione);
}

// A sync covers only bytes already handed to the file, hence the flush before it.
int sincronizza(sqlite3_file* f, int modo)
{
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xSync(v, modo);
}

int dimensione(sqlite3_file* f, sqlite3_int64* d)
{
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xFileSize(v, d);
}

int blocca(sqlite3_file* f, int livello)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->xLock(v, livello);
}

int sblocca(sqlite3_file* f, int livello)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->xUnlock(v, livello);
}

int riservato(sqlite3_file* f, int* esito)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->xCheckReservedLock(v, esito);
}

int controllo(sqlite3_file* f, int operazione, void* argomento)
{
    // Some change or report the file's size: none sees it without the gathered pages.
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->xFileControl(v, operazione, argomento);
}

int settore(sqlite3_file* f)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->xSectorSize(v);
}

int caratteristiche(sqlite3_file* f)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->xDeviceCharacteristics(v);
}

// The method table declares version 3 whatever the inner file supports, so the shared-memory calls
// check the inner version before using members that exist only from version 2.
int mappaShm(sqlite3_file* f, int pagina, int dimensione, int estendi, void volatile** p)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->iVersion >= 2 ? v->pMethods->xShmMap(v, pagina, dimensione, estendi, p) : SQLITE_IOERR;
}

int bloccaShm(sqlite3_file* f, int da, int quanti, int modo)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->iVersion >= 2 ? v->pMethods->xShmLock(v, da, quanti, modo) : SQLITE_IOERR;
}

void barrieraShm(sqlite3_file* f)
{
    sqlite3_file* v = vero(f);
    if (v->pMethods->iVersion >= 2)
        v->pMethods->xShmBarrier(v);
}

int smappaShm(sqlite3_file* f, int elimina)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->iVersion >= 2 ? v->pMethods->xShmUnmap(v, elimina) : SQLITE_OK;
}

// A null pointer with SQLITE_OK tells SQLite that no mapping is available, and it reads the
// ordinary way.
int prendi(sqlite3_file* f, sqlite3_int64 da, int quanti, void** p)
{
    *p = nullptr;
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    sqlite3_file* v = vero(f);
    return v->pMethods->iVersion >= 3 ? v->pMethods->xFetch(v, da, quanti, p) : SQLITE_OK;
}

int lascia(sqlite3_file* f, sqlite3_int64 da, void* p)
{
    sqlite3_file* v = vero(f);
    return v->pMethods->iVersion >= 3 ? v->pMethods->xUnfetch(v, da, p) : SQLITE_OK;
}

// The entries are positional and must follow the member order of sqlite3_io_methods.
const sqlite3_io_methods metodiLog = {
    3,        chiudi,       leggi,     scrivi,     tronca,      sincronizza, dimensione, blocca,  sblocca, riservato,
    controllo, settore,     caratteristiche, mappaShm, bloccaShm, barrieraShm, smappaShm, prendi,  lascia,
};

// A file that is not a log is opened directly in SQLite's buffer, without the header, so its later
// calls bypass the wrappers above.
int apri(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int modi, int* modiAperti)
{
    // Every other file is SQLite's own, where SQLite put it.
    if (!(modi & SQLITE_OPEN_WAL))
        return proprio->xOpen(proprio, nome, f, modi, modiAperti);
    // SQLite closes a handle only when its methods are set. They stay null until all has
    // succeeded, so the failure paths below must close the inner file themselves.
    f->pMethods = nullptr;
    sqlite3_file* v = vero(f);
    v->pMethods = nullptr;
    const int rc = proprio->xOpen(proprio, nome, v, modi, modiAperti);
    if (rc != SQLITE_OK) {
        if (v->pMethods)
            v->pMethods->xClose(v);
        return rc;
    }
    FileLog* l = fileLog(f);
    l->raccolti = new (std::nothrow) std::vector<char>;
    if (!l->raccolti) {
        v->pMethods->xClose(v);
        return SQLITE_NOMEM;
    }
    l->inizio = 0;
    f->pMethods = &metodiLog;
    return SQLITE_OK;
}

// This and the following wrappers pass the default VFS as the first argument, since its functions
// expect their own object.
int elimina(sqlite3_vfs*, const char* nome, int sincronizzaCartella)
{
    return proprio->xDelete(proprio, nome, sincronizzaCartella);
}

int accesso(sqlite3_vfs*, const char* nome, int modo, int* esito)
{
    return proprio->xAccess(proprio, nome, modo, esito);
}

int percorsoCompleto(sqlite3_vfs*, const char* nome, int n, char* uscita)
{
    return proprio->xFullPathname(proprio, nome, n, uscita);
}

void* apriLibreria(sqlite3_vfs*, const char* nome) { return proprio->xDlOpen(proprio, nome); }

void erroreLibreria(sqlite3_vfs*, int n, char* testo) { proprio->xDlError(proprio, n, testo); }

void (*simboloLibreria(sqlite3_vfs*, void* libreria, const char* simbolo))(void)
{
    return proprio->xDlSym(proprio, libreria, simbolo);
}

void chiudiLibreria(sqlite3_vfs*, void* libreria) { proprio->xDlClose(proprio, libreria); }

int casuale(sqlite3_vfs*, int n, char* uscita) { return proprio->xRandomness(proprio, n, uscita); }

int dormi(sqlite3_vfs*, int microsecondi) { return proprio->xSleep(proprio, microsecondi); }

int ora(sqlite3_vfs*, double* giorno) { return proprio->xCurrentTime(proprio, giorno); }

int ultimoErrore(sqlite3_vfs*, int n, char* testo) { return proprio->xGetLastError(proprio, n, testo); }

int oraIntera(sqlite3_vfs*, sqlite3_int64* ms) { return proprio->xCurrentTimeInt64(proprio, ms); }

} // namespace

// Registers once, even with concurrent callers, and returns the name to open connections with, or
// null if registration failed.
const char* VfsLogRaccolto()
{
    static std::once_flag una;
    static bool registrato = false;
    std::call_once(una, [] {
        proprio = sqlite3_vfs_find(nullptr);
        // Version 2 is the first with xCurrentTimeInt64, which oraIntera calls unchecked.
        if (!proprio || proprio->iVersion < 2)
            return;
        vfs.iVersion = 2;
        // SQLite allocates this many bytes per handle: room for the header and the inner file
        // behind it.
        vfs.szOsFile = int(Scostamento) + proprio->szOsFile;
        vfs.mxPathname = proprio->mxPathname;
        vfs.zName = "plimor-log-raccolto";
        vfs.xOpen = apri;
        vfs.xDelete = elimina;
        vfs.xAccess = accesso;
        vfs.xFullPathname = percorsoCompleto;
        vfs.xDlOpen = apriLibreria;
        vfs.xDlError = erroreLibreria;
        vfs.xDlSym = simboloLibreria;
        vfs.xDlClose = chiudiLibreria;
        vfs.xRandomness = casuale;
        vfs.xSleep = dormi;
        vfs.xCurrentTime = ora;
        vfs.xGetLastError = ultimoErrore;
        vfs.xCurrentTimeInt64 = oraIntera;
        // The 0 leaves the default VFS in place, so a connection gets this one only by naming it.
        registrato = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return registrato ? vfs.zName : nullptr;
}

} // namespace db::interno
