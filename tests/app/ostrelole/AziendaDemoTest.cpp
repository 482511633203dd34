#include "ArchivioMenu.h"
#include "AziendaDemo.h"
#include "platform/ini/PrivateProfile.h"
#include "support/TestKit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

// A new demo company holds issued invoices queued for the Hub; preparing it again adds none.
TEST(AziendaDemo, FattureEmesseInCodaUnaVolta)
{
    testkit::CartellaTemp t;
    const QString cartella = t.file(QStringLiteral("demo"));
    for (int volta = 0; volta < 2; ++volta) {
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(AziendaDemo::Prepara(cartella, archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore))
            << errore.toStdString();
    }
    QStringList righe;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prova-demo"));
        db.setDatabaseName(AziendaDemo::FileAzienda(cartella));
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("Select t.FattDocumento, t.Stato, t.DataDoc, e.FEHubInvio, e.FEHubTermInvio, e.FEFileXML, d.Segno "
                                   "From FatTest t Join FatTestFE e On e.Anno = t.Anno And e.NumRif = t.NumRif "
                                   "Left Join FattDocumenti d On d.FattDocumento = t.FattDocumento Order By t.NumRif"),
                    db);
        while (q.next()) {
            const QDate data = QDate::fromString(q.value(2).toString(), Qt::ISODate);
            EXPECT_TRUE(data.isValid() && data < QDate::currentDate() && data > QDate::currentDate().addDays(-30))
                << q.value(2).toString().toStdString();
            const QString file = q.value(5).toString();
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
            EXPECT_TRUE(file.startsWith(cartella + QStringLiteral("/fe/")));
            righe << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(3).toString(), q.value(4).toString(),
                                 q.value(6).toString()}
                         .join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prova-demo"));
    EXPECT_EQ(righe, (QStringList{QStringLiteral("FT|S|A|MARIO|+"), QStringLiteral("FT|S|A|MARIO|+"),
                                  QStringLiteral("NC|S|A|MARIO|-"), QStringLiteral("FT|S|A|ALTRO|+"),
                                  QStringLiteral("FT||A|MARIO|+")}));
}

// Every PDF of the demo's prints goes where `make demo` says: the received-invoice print's
// automatic names ("DirFatPas", else "DirPdf"), a bare name of the PDF printer ("DirPdf") and
// the automatic name of the other prints ("PdfNomeFile"). A demo made before is brought there.
TEST(AziendaDemo, IPdfVannoDoveDiceLaDemo)
{
    QFile script(testkit::cartellaSorgenti() + QStringLiteral("/scripts/demo"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << script.fileName().toStdString();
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
        EXPECT_EQ((base("DirFatPas").isEmpty() ? base("DirPdf") : base("DirFatPas")).toStdString(), cartellaPdf);
        EXPECT_EQ(base("DirPdf").toStdString(), cartellaPdf);
        EXPECT_EQ(QFileInfo(archivio.Leggi(QStringLiteral("PdfNomeFile")).toString()).path().toStdString(), cartellaPdf);
        EXPECT_TRUE(QFileInfo(attesa).isDir());
    }
}
