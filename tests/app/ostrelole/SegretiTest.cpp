#include "ArchivioMenu.h"
#include "SegretiMenu.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString Segreto = QStringLiteral("Pa55-per-l'Hub");

QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder (the database and its journal) read as bytes.
QByteArray tuttiIFile(const QString& cartella)
{
    QByteArray tutto;
    for (const QFileInfo& f : QDir(cartella).entryInfoList(QDir::Files))
        tutto += contenuto(f.filePath());
    return tutto;
}

TEST(SegretiMenu, PasswordDellHubCifrataARiposo)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefiniti({{QStringLiteral("FEHubLogin"), QStringLiteral("mario")},
                                     {QStringLiteral("FEHubPwd"), Segreto},
                                     {QStringLiteral("FEHubUrl"), QStringLiteral("https://hub.example")}});
        EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), Segreto);
    }
    const QString chiave = cartella.file(QStringLiteral("chiave-segreti"));
    ASSERT_TRUE(QFileInfo::exists(chiave));
    EXPECT_EQ(QFileInfo(chiave).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                  | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(contenuto(chiave).size(), 32);
    const QByteArray byte = tuttiIFile(cartella.percorso());
    EXPECT_FALSE(byte.contains(Segreto.toUtf8()));
    EXPECT_TRUE(byte.contains("cifrato:1:"));
    EXPECT_TRUE(byte.contains("mario"));  // only the secret keys are encrypted

    // Read back in a later run; the company's Hub id stays too.
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), Segreto);
        archivio.Scrivi(QStringLiteral("FeHubIdCedente"), QStringLiteral("HUB-1"));
        archivio.Scrivi(QStringLiteral("AltroValore"), QStringLiteral("solo per la sessione"));
    }
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FeHubIdCedente")).toString(), QStringLiteral("HUB-1"));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("AltroValore")).toString(), QString());
}

TEST(SegretiMenu, PasswordDelDatabaseServerCifrataARiposo)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    const QString password = QStringLiteral("Sql-segreta-42");
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefiniti({{QStringLiteral("SqlLogin"), QStringLiteral("contab")},
                                     {QStringLiteral("SqlPwd"), password}});
    }
    const QByteArray byte = tuttiIFile(cartella.percorso());
    EXPECT_FALSE(byte.contains(password.toUtf8()));
    EXPECT_TRUE(byte.contains("contab"));
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("SqlPwd")).toString(), password);
}

TEST(SegretiMenu, PasswordEmailCifrataInOgniAmbitoSalvato)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    const QStringList chiavi{QStringLiteral("EmailPwd"), QStringLiteral("EmailPwd1"), QStringLiteral("EmailPwd2"),
                             QStringLiteral("EmailPwd3")};
    auto password = [](int i) { return QStringLiteral("Posta-segreta-%1").arg(i); };
    const QString marche = QString(66, u'S');  // positions 3-68
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        for (int i = 0; i < chiavi.size(); ++i)
            archivio.Scrivi(chiavi[i], password(i));
        archivio.Scrivi(QStringLiteral("EmailLogin"), QStringLiteral("posta.mario"));
        // Saved into this terminal's scope and into the common one.
        archivio.Scrivi(QStringLiteral("ScriviIniComuni"), QStringLiteral("+p") + marche + u'V');
        archivio.Scrivi(QStringLiteral("ScriviIniComuni"), QStringLiteral("+g") + marche + u'V');
    }
    const QByteArray byte = tuttiIFile(cartella.percorso());
    for (int i = 0; i < chiavi.size(); ++i)
        EXPECT_FALSE(byte.contains(password(i).toUtf8())) << chiavi[i].toStdString();
    EXPECT_TRUE(byte.contains("posta.mario"));

    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    archivio.Scrivi(QStringLiteral("LeggiIniComuni"), 1);
    for (int i = 0; i < chiavi.size(); ++i)
        EXPECT_EQ(archivio.LeggiTipizzato(chiavi[i]).toString(), password(i)) << chiavi[i].toStdString();
}

TEST(SegretiMenu, ChiaveRifiutataOAltraChiave)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), Segreto);
    }
    const QString chiave = cartella.file(QStringLiteral("chiave-segreti"));
    // Readable by the group: refused, the password reads as empty.
    QFile::setPermissions(chiave, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QString());
    }
    // Another key: the value cannot be opened.
    QFile::remove(chiave);
    {
        QFile nuova(chiave);
        ASSERT_TRUE(nuova.open(QIODevice::WriteOnly));
        nuova.write(QByteArray(32, 'k'));
    }
    QFile::setPermissions(chiave, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QString());

    // Two encryptions of one value differ (a fresh nonce each time).
    SegretiMenu segreti(comune);
    EXPECT_NE(segreti.Cifra(Segreto), segreti.Cifra(Segreto));
    EXPECT_EQ(segreti.Decifra(segreti.Cifra(Segreto)), Segreto);
}

// A missing key file with secrets stored under it: the store refuses to open (a new key would
// leave them unreadable for good), unless a new key is asked for; with no secret stored, a new
// key is made as on the first run.
TEST(SegretiMenu, ChiaveMancanteConSegretiSalvati)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    const QString chiave = cartella.file(QStringLiteral("chiave-segreti"));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefiniti({{QStringLiteral("FEHubLogin"), QStringLiteral("mario")}});
    }
    EXPECT_FALSE(QFileInfo::exists(chiave));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));  // nothing secret stored yet
        archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), Segreto);
    }
    ASSERT_TRUE(QFile::remove(chiave));
    QString errore;
    {
        ArchivioMenu archivio;
        EXPECT_FALSE(archivio.Apri(comune, QStringLiteral("T1"), &errore));
        EXPECT_EQ(errore, QStringLiteral("Chiave dei segreti mancante: i segreti salvati non si possono leggere (") + chiave
                              + QStringLiteral(")"));
        EXPECT_FALSE(QFileInfo::exists(chiave));
    }
    ArchivioMenu archivio;
    archivio.ConsentiNuovaChiave(true);
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1"), &errore)) << errore.toStdString();
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QString());
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubLogin")).toString(), QStringLiteral("mario"));
    archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), QStringLiteral("nuova"));
    EXPECT_TRUE(QFileInfo::exists(chiave));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QStringLiteral("nuova"));
}

} // namespace
