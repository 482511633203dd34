// A failure of Qt's SQLite driver on a file of the program, told in the layer's words.
#include "platform/db/public/ConnessioneQt.h"
#include "support/AltroProcesso.h"
#include "support/TestKit.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

using testkit::s;

// A commit that the disk refuses (a file-size limit here, as a full disk refuses it) is told as a
// full disk by that call's own system error: an earlier failure of the connection (an ATTACH that
// found no file) leaves its own noted, which SQLite never clears, and which is not this one's.
TEST(ConnessioneQt, UnDiscoPienoSiDiceDallErroreDellaChiamata)
{
    testkit::CartellaTemp cartella;
    const QString mancante = cartella.file(s("manca/altro.db"));
    for (const bool dopoUnAttach : {false, true}) {
        SCOPED_TRACE(dopoUnAttach ? "after an ATTACH that found no file" : "on a new connection");
        const QString file = cartella.file(dopoUnAttach ? s("dopo.db") : s("prima.db"));
        const QString esito = testkit::inProcessoConLimiteFile(1 << 20, [&]() -> QString {
            QSqlDatabase db = QSqlDatabase::addDatabase(s("QSQLITE"), s("prova"));
            db.setDatabaseName(file);
            QSqlQuery q(db);
            // Written ahead, as the company files are: nothing reaches a file before the commit.
            if (!db.open() || !q.exec(s("PRAGMA journal_mode = WAL")) || !q.exec(s("CREATE TABLE T (X TEXT)")))
                return s("file non preparato");
            db::ChiamataQt chiamata(db.driver()->handle());
            if (dopoUnAttach) {
                if (chiamata.Esegui([&] { return q.exec(s("ATTACH DATABASE '%1' AS altro").arg(mancante)); }))
                    return s("ATTACH riuscito");
                const QString attach = db::TestoErroreQt(chiamata, q.lastError().text());
                if (attach != s("Impossibile aprire il file del database."))
                    return s("ATTACH: ") + attach;
            }
            rlimit r{};
            ::getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = 0;  // from here no file grows
            ::setrlimit(RLIMIT_FSIZE, &r);
            const bool scritto = chiamata.Esegui([&] { return db.transaction(); })
                && chiamata.Esegui([&] { return q.exec(s("INSERT INTO T (X) VALUES ('%1')").arg(QString(8000, u'x'))); })
                && chiamata.Esegui([&] { return db.commit(); });
            return scritto ? s("scritto") : db::TestoErroreQt(chiamata, q.lastError().text() + db.lastError().text());
        });
        EXPECT_EQ(esito, s("Spazio su disco esaurito: il database non può crescere."));
    }
}

} // namespace
