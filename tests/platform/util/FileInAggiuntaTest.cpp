#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/FileInAggiunta.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using util::FileInAggiunta;

// What stands at a log's name decides: a file is added to, a missing one made; a link, a pipe
// (without waiting for a reader), a folder and an open database's file are refused, and what
// they lead to stays as it was.
TEST(FileInAggiunta, SoloUnFileOrdinarioAlSuoNome)
{
    enum class Prima { Niente, File, Collegamento, Tubo, Cartella, Database };
    const struct {
        Prima prima;
        bool aperto;
        const char* contenuto;  // of the log afterwards
    } casi[] = {
        {Prima::Niente, true, "riga\r\n"},     {Prima::File, true, "vecchia\r\nriga\r\n"}, {Prima::Collegamento, false, ""},
        {Prima::Tubo, false, ""},              {Prima::Cartella, false, ""},               {Prima::Database, false, ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.prima));
        testkit::CartellaTemp cartella;
        const QString nome = cartella.file(QStringLiteral("log.txt"));
        const QString vittima = cartella.file(QStringLiteral("vittima"));
        ASSERT_TRUE(testkit::scriviFile(vittima, "vittima"));
        db::ConnessioneDb connessione;
        QString id;
        switch (c.prima) {
        case Prima::Niente:
            break;
        case Prima::File:
            ASSERT_TRUE(testkit::scriviFile(nome, "vecchia\r\n"));
            break;
        case Prima::Collegamento:
            ASSERT_TRUE(QFile::link(vittima, nome));
            break;
        case Prima::Tubo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(nome).constData(), 0600), 0);
            break;
        case Prima::Cartella:
            ASSERT_TRUE(QDir().mkpath(nome));
            break;
        case Prima::Database:
            ASSERT_TRUE(testkit::scriviFile(nome, {}));
            id = connessione.ApriDatabase(nome);
            connessione.EseguiSql(id, QStringLiteral("CREATE TABLE Prova (N INTEGER)"));
            break;
        }
        FileInAggiunta log(nome);
        EXPECT_EQ(log.Apri(), c.aperto) << log.Errore().toStdString();
        if (c.aperto) {
            EXPECT_TRUE(log.Scrivi("riga\r\n"));
            log.Chiudi();
            EXPECT_EQ(testkit::leggiFile(nome), QByteArray(c.contenuto));
        } else {
            EXPECT_FALSE(log.Scrivi("riga\r\n"));
            EXPECT_NE(log.Motivo(), 0);
            if (c.prima == Prima::Database) {  // its file was never opened here: the engine's locks hold
                EXPECT_NO_THROW(connessione.EseguiSql(id, QStringLiteral("INSERT INTO Prova VALUES (1)")));
            }
        }
        EXPECT_EQ(testkit::leggiFile(vittima), QByteArray("vittima"));
        if (!id.isEmpty())
            connessione.ChiudiDatabase(id);
    }
}

} // namespace
