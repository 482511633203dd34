#pragma once

// The COMMIT of a load held on the server until the test lets it go: a deferred foreign key of
// the test's own, from the header's year to a table whose rows another session (psql) is
// deleting, makes the COMMIT wait for that session; the loading connection's lock wait is long
// enough for the wait window to show first. Header only, for the import's server tests.

#include "platform/db/public/ConnessioneDb.h"
#include "support/ServerPostgres.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace provaimport {

class ConfermaTrattenuta {
public:
    // `connessione` and `idDb`: the loading connection, open on the server database named by the
    // connect string `percorso`.
    ConfermaTrattenuta(db::ConnessioneDb& connessione, const QString& idDb, const QString& percorso)
    {
        for (const char* istruzione :
             {"CREATE TABLE AnniAmmessi (Anno SMALLINT PRIMARY KEY)",
              "INSERT INTO AnniAmmessi (Anno) SELECT pg_catalog.generate_series(1990, 2100)",
              "ALTER TABLE FatXmlTest ADD CONSTRAINT AnnoAmmesso FOREIGN KEY (XmlAnno) REFERENCES AnniAmmessi (Anno) "
              "DEFERRABLE INITIALLY DEFERRED"})
            connessione.EseguiSql(idDb, QString::fromLatin1(istruzione));
        errore_ = testkit::TrattieniConferma(connessione, idDb, percorso, altra_, "DELETE FROM AnniAmmessi;");
    }
    ~ConfermaTrattenuta()
    {
        rilascia();
        altra_.closeWriteChannel();
        EXPECT_TRUE(altra_.waitForFinished(60000));
    }
    ConfermaTrattenuta(const ConfermaTrattenuta&) = delete;
    ConfermaTrattenuta& operator=(const ConfermaTrattenuta&) = delete;

    // Why the other session could not hold the rows; empty once it does.
    const QString& errore() const { return errore_; }

    // The other session gives the rows back: a COMMIT waiting for it goes through.
    void rilascia()
    {
        if (!rilasciata_)
            altra_.write("ROLLBACK;\n");
        rilasciata_ = true;
    }

private:
    QProcess altra_;
    QString errore_;
    bool rilasciata_ = false;
};

} // namespace provaimport
