/*
 * Checks, from one table of cases, how Windows paths and a base folder become Linux paths, then
 * which forms count as absolute.
 */
#include "platform/ini/PercorsoLinux.h"

#include <gtest/gtest.h>

TEST(PercorsoLinux, TabellaDeiCasi)
{
    struct Caso {
        const char* percorso;
        const char* base;
        // The base goes in front of paths with a drive or a server share. For a share the server
        // and share names go first, so \\server\share\fe\in under /mnt/zub gives /mnt/zub/fe/in.
        const char* atteso;
    } casi[] = {
        {"X:\\dati\\fe", "", "/dati/fe"},
        {"x:/dati/fe/", "", "/dati/fe/"},
        {"X:\\dati\\fe", "/srv/zubarno", "/srv/zubarno/dati/fe"},
        {"X:", "/srv/zubarno/", "/srv/zubarno/"},
        {"X:", "", "/"},
        {"\\\\server\\share\\fe\\in", "", "/fe/in"},
        {"\\\\server\\share\\fe\\in", "/mnt/zub", "/mnt/zub/fe/in"},
        {"\\\\server", "", "/"},
        {"\\fe\\in", "/srv/z", "/fe/in"},  // rooted, no drive: a Linux root too
        {"fe\\in", "/srv/z", "fe/in"},     // relative paths stay relative
        {"/home/u/zubarno.ini", "", "/home/u/zubarno.ini"},
        {"//home//u/", "", "/home/u/"},
        {"", "/srv/z", ""},
        {"X:\\dati", "Y:", "/dati"},  // a Windows base is no Linux folder: dropped
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ini::PercorsoLinux(QString::fromUtf8(c.percorso), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.atteso))
            << c.percorso << " | " << c.base;
    }
    // Drive, share and Linux root forms are absolute; a relative or empty path is not.
    EXPECT_TRUE(ini::PercorsoAssoluto("C:\\a"));
    EXPECT_TRUE(ini::PercorsoAssoluto("\\\\s\\a"));
    EXPECT_TRUE(ini::PercorsoAssoluto("/a"));
    EXPECT_FALSE(ini::PercorsoAssoluto("a/b"));
    EXPECT_FALSE(ini::PercorsoAssoluto(""));
}
