/*
 * Runs AziendaDemo::Prepara on throwaway folders and checks what it leaves behind: rows in the
 * company database, PDF folders in the ini and the menu's archive, invoice files on disk, or the
 * error text. Each test makes its own temporary folder, so the tests share no files. The
 * ArchivioMenu handed to Prepara is not opened here first, and one test reads a setting from it
 * afterwards. The first two tests prepare the same folder twice, because a repeat must neither add
 * rows nor leave old settings. The last two look at failure: a link in an invoice's place and a
 * server that does not answer.
 */
#include "ArchivioMenu.h"
#include "AziendaDemo.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/ini/PrivateProfile.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

// A new demo company holds issued invoices queued for the Hub and the accounting years of today
// and the year before; preparing it again adds none. On a server the company is an empty
// database that the demo fills (under PLIMOR_TEST_MOTORE=pg), else the folder's file.
TEST(AziendaDemo, FattureEmesseInCodaUnaVolta)
{
    testkit::CartellaTemp t;
    const QString cartella = t.file(QStringLiteral("demo"));
    // Empty means the company is a file in the demo folder. The same value later chooses which
    // database is opened for reading, so the checks look at the company Prepara filled.
    QString server;
    if (testkit::SuPostgres()) {
        QString errore;
        server = testkit::NuovoDatabase(t, {}, &errore);
        ASSERT_FALSE(server.isEmpty()) << errore.toStdString();
    }
    // Both passes use the same folder and server but a new ArchivioMenu. The checks come after the
    // second pass, so a repeat that added its invoices again would show ten rows instead of five.
    for (int volta = 0; volta < 2; ++volta) {
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(AziendaDemo::Prepara(cartella, archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore, server))
            << errore.toStdString();
    }
    // The file must exist exactly when no server is used: a company on a server must not leave a
    // local one too.
    EXPECT_EQ(QFileInfo::exists(AziendaDemo::FileAzienda(cartella)), server.isEmpty());

    db::ConnessioneDb connessione;
    const QString idDb = connessione.ApriDatabase(server.isEmpty() ? AziendaDemo::FileAzienda(cartella) : server);
    db::AccessoDati accesso;
    const auto righe = [&](const QString& sql, int colonne) {
        const QString h = accesso.ApriRecordset(connessione, idDb, QString(), sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        QStringList r;
        for (; !accesso.FineRecordset(h); accesso.RecordSuccessivo(h)) {
            // Fields are read by alias, c0, c1 and so on, so a query must name its columns that
            // way and have at least as many as colonne says.
            QStringList campi;
            for (int i = 0; i < colonne; ++i)
                campi << accesso.ValoreCampo(h, QStringLiteral("c%1").arg(i)).toString();
            r << campi.join(u'|');
        }
        return r;
    };
    QStringList fatture;
    // The order by NumRif makes the list comparable row by row. The left join keeps an invoice
    // whose document type is missing from FattDocumenti, so it would show as a wrong row, not
    // vanish.
    for (const QString& riga :
         righe(QStringLiteral("Select t.FattDocumento As c0, t.Stato As c1, e.FEHubInvio As c2, e.FEHubTermInvio As c3, "
                              "d.Segno As c4, t.DataDoc As c5, e.FEFileXML As c6 "
                              "From FatTest t Join FatTestFE e On e.Anno = t.Anno And e.NumRif = t.NumRif "
                              "Left Join FattDocumenti d On d.FattDocumento = t.FattDocumento Order By t.NumRif"),
               7)) {
        // The date and the XML path change with the day and the temporary folder, so they are
        // checked here on their own; the first five fields are fixed and go to the exact
        // comparison below.
        const QStringList campi = riga.split(u'|');
        const auto data = vb::Date::parse(campi[5]);
        ASSERT_TRUE(data) << riga.toStdString();
        const QDate giorno = data->toQDate();
        // Both bounds are strict: on 31 March the accepted dates run from 2 March to 30 March.
        EXPECT_TRUE(giorno < QDate::currentDate() && giorno > QDate::currentDate().addDays(-30)) << riga.toStdString();
        EXPECT_TRUE(QFileInfo(campi[6]).isFile()) << riga.toStdString();
        EXPECT_TRUE(campi[6].startsWith(cartella + QStringLiteral("/fe/")));
        fatture << campi.mid(0, 5).join(u'|');
    }
    EXPECT_EQ(fatture, (QStringList{QStringLiteral("FT|S|A|MARIO|+"), QStringLiteral("FT|S|A|MARIO|+"),
                                    QStringLiteral("NC|S|A|MARIO|-"), QStringLiteral("FT|S|A|ALTRO|+"),
                                    QStringLiteral("FT||A|MARIO|+")}));
    const int anno = QDate::currentDate().year();
    // There is no upper limit in the query, so a year after the current one would fail too; years
    // before the last one are ignored.
    EXPECT_EQ(righe(QStringLiteral("Select Anno As c0 From TabEseCoge Where Anno >= %1 Order By Anno").arg(anno - 1), 1),
              (QStringList{QString::number(anno - 1), QString::number(anno)}));
    connessione.ChiudiDatabase(idDb);
}

// Every PDF of the demo's prints goes where `make demo` says: the received-invoice print's
// automatic names ("DirFatPas", else "DirPdf"), a bare name of the PDF printer ("DirPdf") and
// the automatic name of the other prints ("PdfNomeFile"). A demo made before is brought there.
TEST(AziendaDemo, IPdfVannoDoveDiceLaDemo)
{
    QFile script(testkit::cartellaSorgenti() + QStringLiteral("/scripts/demo"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << script.fileName().toStdString();
    // The expected folder is taken from the script's own text, so script and set-up cannot drift
    // apart. A line ending in "$demo/stampe" would give "stampe", which is then joined to this
    // test's folder.
    const QRegularExpressionMatch annunciata =
        QRegularExpression(QStringLiteral("PDF delle stampe:\\s+\\$demo/(\\S+)")).match(QString::fromUtf8(script.readAll()));
    ASSERT_TRUE(annunciata.hasMatch());

    testkit::CartellaTemp t;
    const QString cartella = t.file(QStringLiteral("demo"));
    const QString attesa = QDir(cartella).filePath(annunciata.captured(1));
    const QString ini = AziendaDemo::FileIni(cartella);
    const auto base = [&ini](const char* chiave) {
        return ini::PrivateProfile::GetString(QStringLiteral("Base"), QString::fromLatin1(chiave), QString(), ini);
    };
    // The new demo must come first: the second pass changes the ini that the first one made, then
    // prepares the same folder again.
    for (const bool vecchia : {false, true}) {
        SCOPED_TRACE(vecchia ? "demo fatta prima" : "demo nuova");
        if (vecchia) {
            ASSERT_TRUE(ini::PrivateProfile::WriteString(ini, QStringLiteral("Base"), QStringLiteral("DirFatPas"),
                                                         QDir(cartella).filePath(QStringLiteral("fatture-passive"))));
        }
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(AziendaDemo::Prepara(cartella, archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore))
            << errore.toStdString();
        const std::string cartellaPdf = attesa.toStdString();
        // DirFatPas wins when it is set, else DirPdf counts. An old value left in place would show
        // here as the "fatture-passive" folder.
        EXPECT_EQ((base("DirFatPas").isEmpty() ? base("DirPdf") : base("DirFatPas")).toStdString(), cartellaPdf);
        EXPECT_EQ(base("DirPdf").toStdString(), cartellaPdf);
        EXPECT_EQ(QFileInfo(archivio.Leggi(QStringLiteral("PdfNomeFile")).toString()).path().toStdString(), cartellaPdf);
        EXPECT_TRUE(QFileInfo(attesa).isDir());
    }
}

// The demo's files go through the safe writer: a regular file at an issued invoice's name is
// replaced whole; a link there is never followed (the set-up fails and what it points at stays).
TEST(AziendaDemo, IFileDellaDemoMaiAttraversoUnCollegamento)
{
    const struct {
        const char* nome;
        bool collegamento;
        bool riuscita;
    } casi[] = {{"a longer file", false, true}, {"a link", true, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::CartellaTemp t;
        const QString cartella = t.file(QStringLiteral("demo"));
        const QString fattura = cartella + QStringLiteral("/fe/IT09876543210_DEM01.xml");
        const QString vittima = t.file(QStringLiteral("vittima"));
        ASSERT_TRUE(QDir().mkpath(cartella + QStringLiteral("/fe")));
        // Much longer than an invoice, so a write over the old bytes without cutting the file
        // would leave a tail of x, which the "xxx" check finds.
        const QByteArray lungo(100000, 'x');
        ASSERT_TRUE(testkit::scriviFile(vittima, lungo));
        if (c.collegamento)
            ASSERT_TRUE(QFile::link(vittima, fattura));
        else
            ASSERT_TRUE(testkit::scriviFile(fattura, lungo));
        ArchivioMenu archivio;
        QString errore;
        EXPECT_EQ(AziendaDemo::Prepara(cartella, archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore), c.riuscita)
            << errore.toStdString();
        EXPECT_EQ(testkit::leggiFile(vittima), lungo);
        // After the refusal the link must still be there: replacing it with a regular file would
        // leave the target whole but fail here.
        EXPECT_EQ(QFileInfo(fattura).isSymLink(), c.collegamento);
        if (c.riuscita) {
            EXPECT_TRUE(testkit::leggiFile(fattura).startsWith("<?xml")) << testkit::leggiFile(fattura).left(40).toStdString();
            EXPECT_FALSE(testkit::leggiFile(fattura).contains("xxx"));
        } else {
            EXPECT_TRUE(errore.contains(fattura)) << errore.toStdString();
        }
        // Checked after success and failure alike, hidden files included: no temporary file may
        // stay beside the invoices.
        for (const QString& f : QDir(cartella + QStringLiteral("/fe")).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << f.toStdString();
    }
}

// A company database on a server that cannot be reached (no server behind its socket): the
// set-up fails in the opening's words, which name the database; nothing was being created.
TEST(AziendaDemo, UnServerIrraggiungibileSiDiceComeLaConnessione)
{
    testkit::CartellaTemp t;
    // A SERVER value that is a folder path makes the PostgreSQL client look for a Unix socket in
    // it. The folder exists but is empty, so the connection fails without touching the network.
    const QString nessunServer = t.file(QStringLiteral("socket"));
    ASSERT_TRUE(QDir().mkpath(nessunServer));
    ArchivioMenu archivio;
    QString errore;
    EXPECT_FALSE(AziendaDemo::Prepara(
        t.file(QStringLiteral("demo")), archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore,
        QStringLiteral("ODBC;DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=5432;DATABASE=ditta_remota;UID=plimor")
            .arg(nessunServer)));
    EXPECT_EQ(errore.toStdString(), "Connessione ODBC non riuscita: impossibile raggiungere il database "
                                    "'ditta_remota' sul server.");
}
