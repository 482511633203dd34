// Another process on a SQLite database file that a test holds open. It prints what it found:
// "esclusivo=negato" when it could not take the file for itself (someone holds it), else
// "esclusivo=preso"; "log=rimasto" when its connection, closing, left the write-ahead log in
// place (it was not the last one), else "log=cancellato". Exit status 2 when it cannot run.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

sqlite3* apri(const char* file)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "apertura non riuscita: %s\n", h ? sqlite3_errmsg(h) : "memoria");
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, 0);  // a lock held by another process answers at once
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s file-del-database\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];

    // A read joins the write-ahead log; the last connection to close checkpoints it and deletes it.
    sqlite3* h = apri(file.c_str());
    if (!h)
        return 2;
    if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "lettura non riuscita: %s\n", sqlite3_errmsg(h));
        sqlite3_close(h);
        return 2;
    }
    sqlite3_close(h);
    struct stat st {};
    const bool logRimasto = ::stat((file + "-wal").c_str(), &st) == 0;

    // Leaving the write-ahead log needs the database file to itself.
    h = apri(file.c_str());
    if (!h)
        return 2;
    std::string modo;
    sqlite3_stmt* pragma = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode=DELETE", -1, &pragma, nullptr) == SQLITE_OK &&
        sqlite3_step(pragma) == SQLITE_ROW)
        modo = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
    sqlite3_finalize(pragma);
    sqlite3_close(h);

    std::printf("esclusivo=%s log=%s\n", modo == "delete" ? "preso" : "negato", logRimasto ? "rimasto" : "cancellato");
    return 0;
}
