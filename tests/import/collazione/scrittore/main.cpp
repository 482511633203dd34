// Opens a database file, begins a write transaction (BEGIN IMMEDIATE), runs the statement it is
// given, prints "pronto" and waits for a line on its standard input; then commits, prints
// "fatto" and ends. Exit status 2, with SQLite's message, when a step fails.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool esegui(sqlite3* h, const char* sql)
{
    char* errore = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &errore) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, errore ? errore : sqlite3_errmsg(h));
    sqlite3_free(errore);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s file-del-database istruzione\n", argv[0]);
        return 2;
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(argv[1], &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "apertura non riuscita\n");
        sqlite3_close(h);
        return 2;
    }
    sqlite3_busy_timeout(h, 60000);
    if (!esegui(h, "BEGIN IMMEDIATE") || !esegui(h, argv[2])) {
        sqlite3_close(h);
        return 2;
    }
    std::printf("pronto\n");
    std::fflush(stdout);
    std::string riga;
    std::getline(std::cin, riga);
    const bool fatto = esegui(h, "COMMIT");
    sqlite3_close(h);
    if (!fatto)
        return 2;
    std::printf("fatto\n");
    return 0;
}
