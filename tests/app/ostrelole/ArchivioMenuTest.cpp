#include "ArchivioMenu.h"
#include "AziendaDemo.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "support/AltroProcesso.h"
#include "support/FileConNocase.h"
#include "support/FileSystemFinto.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <linux/magic.h>

namespace {

using testkit::s;

// A common file the menu made while the program's collation went under SQLite's name: the menu
// converts it when it opens it, its keys then compare as the program compares them, and another
// program is refused.
TEST(ArchivioMenu, IlFileComuneDiPrimaVieneConvertitoDalMenu)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(s("comune.db"));
    ASSERT_EQ(testkit::CreaFileConNocase(comune, {schema::TestoScript(s("common.sql"))},
                                         {s("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES "
                                            "('', 'Città_1', 'uno'), ('', 'Z_1', 'due')")}),
              QString());
    {
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(archivio.Apri(comune, s("T1"), &errore)) << errore.toStdString();
        // The same keys by the program's collation: replaced, not added.
        archivio.ImpostaPredefinito(s("CITTÀ_1"), s("tre"));
        archivio.ImpostaPredefinito(s("z_1"), s("quattro"));
    }
    EXPECT_EQ(testkit::LeggiComeAltroProgramma(comune, s("SELECT count(*) FROM ParametriMenu NOT INDEXED")), s("2"));
    EXPECT_EQ(testkit::LeggiComeAltroProgramma(
                  comune, s("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%'")),
              s("0"));
    EXPECT_EQ(testkit::EseguiComeAltroProgramma(
                  comune, s("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'città_1', 'x')")),
              s("no such collation sequence: PLIMOR_NOCASE"));
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, s("T1")));
    EXPECT_EQ(archivio.Leggi(s("città_1")).toString(), s("tre"));
    EXPECT_EQ(archivio.Leggi(s("Z_1")).toString(), s("quattro"));
}

// A write of the common database that the file's size limit refuses is told as a full disk is,
// in the layer's words, on each road: a write inside a transaction, a write on its own, the first
// set-up of a new file.
TEST(ArchivioMenu, UnaScritturaCheNonPuoCrescereLoDice)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(s("comune.db"));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, s("T1")));
    }
    const auto bloccaCrescita = [] {
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = 0;  // from here no file grows
        ::setrlimit(RLIMIT_FSIZE, &r);
    };
    const auto scrivi = [&](const std::function<void(ArchivioMenu&)>& scrittura) -> QString {
        ArchivioMenu archivio;
        QString errore;
        if (!archivio.Apri(comune, s("T1"), &errore))
            return errore;
        bloccaCrescita();
        try {
            scrittura(archivio);
        } catch (const vb::ErroreVb& e) {
            return QString::number(e.numero()) + u'|' + e.descrizione();
        }
        return s("scritto");
    };
    const QString pieno = s("Spazio su disco esaurito: il database non può crescere.");
    const QString lungo(4096, u'x');
    const struct {
        const char* strada;
        std::function<QString()> corpo;
        QString atteso;
    } casi[] = {
        {"in una transazione",
         [&] { return scrivi([&](ArchivioMenu& a) { a.ImpostaPredefinito(s("Prova"), vb::Variant(lungo)); }); },
         s("3146|Errore del database comune: ") + pieno},
        {"da sola",
         [&] { return scrivi([&](ArchivioMenu& a) { a.ImpostaVoceMenu(s("FE"), s("1"), lungo, lungo); }); },
         s("3146|Errore del database comune: ") + pieno},
        {"un file nuovo",
         [&] {
             bloccaCrescita();
             ArchivioMenu archivio;
             QString errore;
             return archivio.Apri(cartella.file(s("nuovo.db")), s("T1"), &errore) ? s("aperto") : errore;
         },
         pieno},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.strada);
        EXPECT_EQ(testkit::inProcessoConLimiteFile(QFileInfo(comune).size() * 4, c.corpo), c.atteso);
    }
}

// A common file the menu cannot open, or that is no database, is told in the layer's Italian words,
// never SQLite's or Qt's, and is left as it was.
TEST(ArchivioMenu, UnFileComuneCheNonSiApreLoDiceInItaliano)
{
    testkit::CartellaTemp cartella;
    const QString nonDatabase = cartella.file(s("comune.db"));
    ASSERT_TRUE(testkit::scriviFile(nonDatabase, QByteArray(8192, 'x')));
    const QString cartellaComeFile = cartella.file(s("cartella.db"));
    ASSERT_TRUE(QDir().mkpath(cartellaComeFile));
    const QString inCartellaMancante = cartella.file(s("manca/comune.db"));
    const auto nonSiApre = [](const QString& file) {
        return s("Impossibile aprire il database comune '") + file + s("': Impossibile aprire il file del database.");
    };
    const struct {
        const char* cosa;
        QString file;
        QString atteso;
    } casi[] = {
        {"un file che non è un database", nonDatabase, s("Formato di database non riconosciuto.")},
        {"una cartella", cartellaComeFile, nonSiApre(cartellaComeFile)},
        {"in una cartella che non c'è", inCartellaMancante, nonSiApre(inCartellaMancante)},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.cosa);
        ArchivioMenu archivio;
        QString errore;
        EXPECT_FALSE(archivio.Apri(c.file, s("T1"), &errore));
        EXPECT_EQ(errore, c.atteso) << errore.toStdString();
    }
    EXPECT_EQ(testkit::leggiFile(nonDatabase), QByteArray(8192, 'x'));
    EXPECT_FALSE(QFileInfo::exists(inCartellaMancante));
}

// The common database (every station's set-up, the company's path, the Hub account, the secrets'
// key beside it) only where its locks hold: on a network disk the menu neither opens it nor makes
// it, nor prepares a demo company there, and writes nothing, not even a folder.
TEST(ArchivioMenu, SuUnDiscoDiReteIlDatabaseComuneNonSiApreENonSiCrea)
{
    using db::interno::TipoFileSystem;
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(s("comune.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseComune(comune, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
    const QByteArray contenuto = testkit::leggiFile(comune);
    const QString vuota = cartella.file(s("vuota"));
    ASSERT_TRUE(QDir().mkpath(vuota));
    const QString nuovo = QDir(vuota).filePath(s("comune.db"));
    const auto elenco = [](const QString& c) {
        return QDir(c).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    const struct {
        const char* cosa;
        TipoFileSystem tipo;
        const char* nome;
    } casi[] = {
        {"sshfs", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse.sshfs")}, "sshfs"},
        {"davfs2", TipoFileSystem{FUSE_SUPER_MAGIC, s("fuse"), s("https://dav.esempio.it/dati"), s("rw")}, "davfs"},
        {"NFS", TipoFileSystem{NFS_SUPER_MAGIC, {}}, "NFS"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        testkit::FileSystemFinto finto(caso.tipo);
        const QString suRete = s(" su un disco di rete (%1). ").arg(s(caso.nome));
        {
            ArchivioMenu archivio;
            EXPECT_FALSE(archivio.Apri(comune, s("T1"), &errore));
            EXPECT_TRUE(errore.startsWith(s("Impossibile aprire il database comune '") + comune + s("': si trova") + suRete))
                << errore.toStdString();
        }
        {
            ArchivioMenu archivio;
            EXPECT_FALSE(archivio.Apri(nuovo, s("T1"), &errore));
            EXPECT_TRUE(errore.startsWith(s("Impossibile creare il database comune '") + nuovo
                                          + s("': la sua cartella si trova") + suRete))
                << errore.toStdString();
        }
        EXPECT_FALSE(schema::CreaDatabaseComune(nuovo, schema::Contenuto::ConDemo, &errore));
        EXPECT_TRUE(errore.contains(suRete)) << errore.toStdString();
        // A demo folder there, and one not made yet: not even the folder is made.
        for (const QString& demo : {vuota, QDir(vuota).filePath(s("nuova/demo"))}) {
            ArchivioMenu archivio;
            EXPECT_FALSE(AziendaDemo::Prepara(demo, archivio, s("T1"), s("MARIO"), &errore, QString()));
            EXPECT_TRUE(errore.contains(suRete)) << errore.toStdString();
        }
        EXPECT_EQ(elenco(cartella.percorso()), (QStringList{s("comune.db"), s("vuota")})) << "no log or shared memory";
        EXPECT_EQ(testkit::leggiFile(comune), contenuto);
        EXPECT_EQ(elenco(vuota), QStringList()) << "no database, key or company made";
    }
}

} // namespace
