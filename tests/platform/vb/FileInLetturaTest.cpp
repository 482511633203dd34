#include "platform/vb/FileInLettura.h"
#include "platform/vb/FileRiservati.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Esito = vb::FileInLettura::Esito;

constexpr qint64 Limite = 100;

class LetturaLimitata : public ::testing::Test {
protected:
    QString scrivi(const QString& nome, const QByteArray& dati)
    {
        const QString percorso = dir.filePath(nome);
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return percorso;
    }
    QString collegamento(const QString& nome, const QString& destinazione)
    {
        const QString percorso = dir.filePath(nome);
        EXPECT_TRUE(QFile::link(destinazione, percorso));
        return percorso;
    }

    QTemporaryDir dir;
};

// What the name leads to when the file is opened decides, and no more than the limit and one
// byte is ever read.
TEST_F(LetturaLimitata, EsitoSecondoCiòCheIlNomeAprePerDavvero)
{
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("tubo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cancellato = scrivi(QStringLiteral("cancellato.xml"), "x");
    const QString versoCancellato = collegamento(QStringLiteral("verso-cancellato.xml"), cancellato);
    QFile::remove(cancellato);

    struct Caso {
        const char* nome;
        QString percorso;
        Esito esito;
        qint64 letti;
    };
    const Caso casi[] = {
        {"al limite", scrivi(QStringLiteral("pieno.xml"), QByteArray(Limite, 'a')), Esito::Letto, Limite},
        {"vuoto", scrivi(QStringLiteral("vuoto.xml"), QByteArray()), Esito::Letto, 0},
        {"un byte oltre", scrivi(QStringLiteral("oltre.xml"), QByteArray(Limite + 1, 'a')), Esito::TroppoGrande, 0},
        {"collegamento a /dev/zero", collegamento(QStringLiteral("zero.xml"), QStringLiteral("/dev/zero")),
         Esito::NonOrdinario, 0},
        // Size 0 when looked at, more than the limit when read: a file that grew after the check.
        {"dimensione che mente", collegamento(QStringLiteral("proc.xml"), QStringLiteral("/proc/self/status")),
         Esito::TroppoGrande, 0},
        {"pipe senza scrittore", fifo, Esito::NonOrdinario, 0},
        {"cartella", dir.path(), Esito::Cartella, 0},
        {"mancante", dir.filePath(QStringLiteral("mai-esistito.xml")), Esito::Mancante, 0},
        {"collegamento a un file sparito", versoCancellato, Esito::Mancante, 0},
    };
    for (const Caso& c : casi) {
        const vb::FileInLettura file = vb::FileInLettura::Leggi(c.percorso, Limite);
        EXPECT_EQ(file.esito(), c.esito) << c.nome;
        EXPECT_EQ(file.dati().size(), c.letti) << c.nome;
    }
}

// A file of a database the process holds open is refused before it is opened (closing it would
// cancel the engine's locks on it), under any of its names; the others read as ever, and so does
// the database's once the engine has let it go.
TEST_F(LetturaLimitata, IFileDelDatabaseApertoRifiutatiSenzaAprirli)
{
    ASSERT_TRUE(dir.isValid());
    const QString database = scrivi(QStringLiteral("azienda.db"), "db");
    const QString log = scrivi(QStringLiteral("azienda.db-wal"), "log");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sotto")));
    const QString altroNome = dir.filePath(QStringLiteral("altro-nome.db"));
    ASSERT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(altroNome).constData()), 0);
    vb::FileRiservati::Riserva(database);
    const struct {
        const char* nome;
        QString percorso;
        Esito esito;
    } casi[] = {
        {"il database", database, Esito::DelDatabase},
        {"il suo log", log, Esito::DelDatabase},
        {"il suo indice, che ancora non c'è", dir.filePath(QStringLiteral("azienda.db-shm")), Esito::DelDatabase},
        {"un collegamento al database", collegamento(QStringLiteral("fattura.xml"), database), Esito::DelDatabase},
        {"un altro nome dello stesso file", altroNome, Esito::DelDatabase},
        {"un giro di cartelle", dir.filePath(QStringLiteral("sotto/../azienda.db")), Esito::DelDatabase},
        {"un altro file accanto", scrivi(QStringLiteral("azienda.xml"), "x"), Esito::Letto},
    };
    for (const auto& c : casi)
        EXPECT_EQ(vb::FileInLettura::Leggi(c.percorso, Limite).esito(), c.esito) << c.nome;
    vb::FileRiservati::Rilascia(database);
    EXPECT_EQ(vb::FileInLettura::Leggi(database, Limite).esito(), Esito::Letto);
}

TEST_F(LetturaLimitata, FileCresciutoDopoIlControlloRifiutatoSenzaLeggerloTutto)
{
    const QString percorso = scrivi(QStringLiteral("cresce.xml"), "<a/>");
    vb::FileInLettura file(percorso, Limite);
    ASSERT_EQ(file.esito(), Esito::Aperto);
    {
        QFile altro(percorso);
        ASSERT_TRUE(altro.open(QIODevice::Append));
        altro.write(QByteArray(Limite, 'b'));
    }
    EXPECT_EQ(file.leggi(), Esito::TroppoGrande);
    EXPECT_TRUE(file.dati().isEmpty());

    // Grown but still within the limit: read whole, beyond the size seen at the check.
    const QString piccolo = scrivi(QStringLiteral("piccolo.xml"), "<a/>");
    vb::FileInLettura entro(piccolo, Limite);
    {
        QFile altro(piccolo);
        ASSERT_TRUE(altro.open(QIODevice::Append));
        altro.write("<b/>");
    }
    EXPECT_EQ(entro.leggi(), Esito::Letto);
    EXPECT_EQ(entro.dati(), QByteArray("<a/><b/>"));
}

} // namespace
