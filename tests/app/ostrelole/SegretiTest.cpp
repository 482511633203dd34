/*
 * Checks that the menu's store keeps passwords on disk only in encrypted form, and reads them back
 * in clear with the key held in a file beside the database. The store tests share one shape: an
 * ArchivioMenu in an inner block writes values and is destroyed, the folder is inspected or
 * altered, and a new ArchivioMenu opens the same database. Searches for clear text run over the
 * raw bytes of the files, not through SQL, and are paired with a login that must be found, so that
 * an empty read cannot pass for success. Each test has its own temporary folder, so no key or
 * value passes between them.
 */
#include "ArchivioMenu.h"
#include "SegretiMenu.h"
#include "platform/db/public/ConnessioneQt.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The apostrophe is SQL's quote character: a value pasted unescaped into a statement would fail
// here.
const QString Segreto = QStringLiteral("Pa55-per-l'Hub");

// A path that cannot be opened gives the same empty array as an empty file, so a caller that
// checks for the absence of a text also needs a check that something was read.
QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder (the database and its journal) read as bytes.
QByteArray tuttiIFile(const QString& cartella)
{
    // The key file sits in the same folder and is read too. Subfolders are left out by
    // QDir::Files.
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
        // The block destroys the store before its files are read, so the checks below see what
        // stays on disk after a run.
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefiniti({{QStringLiteral("FEHubLogin"), QStringLiteral("mario")},
                                     {QStringLiteral("FEHubPwd"), Segreto},
                                     {QStringLiteral("FEHubUrl"), QStringLiteral("https://hub.example")}});
        // The caller still gets the clear text in the session that stored it; encryption concerns
        // only the file.
        EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), Segreto);
    }
    const QString chiave = cartella.file(QStringLiteral("chiave-segreti"));
    ASSERT_TRUE(QFileInfo::exists(chiave));
    // Masks out the owner's read and write bits, which Qt on Unix also reports as the current
    // user's, and expects nothing left. A key file of mode 0640 would leave ReadGroup and fail.
    EXPECT_EQ(QFileInfo(chiave).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                  | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(contenuto(chiave).size(), 32);
    // Three searches that hold each other up: the password is absent, the marker of an encrypted
    // value is present, so the password was stored and not just dropped, and the login shows that
    // clear text can be found this way.
    const QByteArray byte = tuttiIFile(cartella.percorso());
    EXPECT_FALSE(byte.contains(Segreto.toUtf8()));
    EXPECT_TRUE(byte.contains("cifrato:1:"));
    EXPECT_TRUE(byte.contains("mario"));  // only the secret keys are encrypted

    // Read back in a later run; the company's Hub id stays too.
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), Segreto);
        // Scrivi alone does not save every key: the next opening finds FeHubIdCedente again, while
        // AltroValore reads as empty.
        archivio.Scrivi(QStringLiteral("FeHubIdCedente"), QStringLiteral("HUB-1"));
        archivio.Scrivi(QStringLiteral("AltroValore"), QStringLiteral("solo per la sessione"));
    }
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FeHubIdCedente")).toString(), QStringLiteral("HUB-1"));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("AltroValore")).toString(), QString());
}

// The database passwords: the server login's and the file databases' (company, menu).
TEST(SegretiMenu, PasswordDeiDatabaseCifrateARiposo)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    const QStringList chiavi{QStringLiteral("SqlPwd"), QStringLiteral("PwdDbAzie"), QStringLiteral("AccMenuPwd")};
    // Each key gets its own clear text, as in "SqlPwd-segreta-42", so values swapped between two
    // keys would show up.
    auto password = [](const QString& chiave) { return chiave + QStringLiteral("-segreta-42"); };
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        // The login goes in with the passwords as the control value: it must turn up in clear in
        // the files.
        QList<QPair<QString, vb::Variant>> valori{{QStringLiteral("SqlLogin"), QStringLiteral("contab")}};
        for (const QString& c : chiavi)
            valori.append({c, password(c)});
        archivio.ImpostaPredefiniti(valori);
    }
    const QByteArray byte = tuttiIFile(cartella.percorso());
    for (const QString& c : chiavi)
        EXPECT_FALSE(byte.contains(password(c).toUtf8())) << c.toStdString();
    EXPECT_TRUE(byte.contains("contab"));
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    for (const QString& c : chiavi)
        EXPECT_EQ(archivio.Leggi(c).toString(), password(c)) << c.toStdString();
}

// A store of an older version holds these passwords in clear: they still read, and the store
// keeps them encrypted from its next opening on, with no clear copy left in the file.
TEST(SegretiMenu, PasswordInChiaroDiUnArchivioPrecedenteCifrataAllApertura)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    {
        // This first opening leaves a database with its ParametriMenu table, which the plain SQL
        // inserts below need.
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        archivio.ImpostaPredefinito(QStringLiteral("SqlLogin"), QStringLiteral("contab"));
    }
    const QString nome = QStringLiteral("archivio-precedente");
    {
        // A named connection stays apart from Qt's default one. The db and q objects must be gone
        // before removeDatabase is called with that name, or Qt warns that the connection is still
        // in use; hence the block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(comune);
        ASSERT_TRUE(db.open());
        // Returns an error text, empty on success. The raw connection is prepared before its first
        // statement.
        ASSERT_EQ(db::PreparaConnessioneQt(db.driver()->handle(), false), QString());
        QSqlQuery q(db);
        // The rows bypass ArchivioMenu, so nothing encrypts them. They cover two scopes, the empty
        // one and 'g', since a conversion limited to one of them would leave a password in clear.
        for (const char* riga : {"('', 'PwdDbAzie', 'Azienda-in-chiaro')", "('', 'AccMenuPwd', 'Menu-in-chiaro')",
                                 "('g', 'EmailPwd1', 'Posta-in-chiaro')"})
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ")
                               + QString::fromLatin1(riga)));
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // Proves that the clear text is really in the files and that the byte search can find it;
    // without this the absence checked below would mean nothing.
    ASSERT_TRUE(tuttiIFile(cartella.percorso()).contains("Azienda-in-chiaro"));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("PwdDbAzie")).toString(), QStringLiteral("Azienda-in-chiaro"));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("AccMenuPwd")).toString(), QStringLiteral("Menu-in-chiaro"));
        EXPECT_EQ(archivio.Leggi(QStringLiteral("EmailPwd1")).toString(), QStringLiteral("Posta-in-chiaro"));
    }
    // SQLite can leave old content in freed pages after a row is rewritten. A query would not show
    // it, a search of the bytes does.
    const QByteArray byte = tuttiIFile(cartella.percorso());
    for (const char* chiaro : {"Azienda-in-chiaro", "Menu-in-chiaro", "Posta-in-chiaro"})
        EXPECT_FALSE(byte.contains(chiaro)) << chiaro;
    EXPECT_TRUE(byte.contains("contab"));
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("PwdDbAzie")).toString(), QStringLiteral("Azienda-in-chiaro"));
}

TEST(SegretiMenu, PasswordEmailCifrataInOgniAmbitoSalvato)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
    const QStringList chiavi{QStringLiteral("EmailPwd"), QStringLiteral("EmailPwd1"), QStringLiteral("EmailPwd2"),
                             QStringLiteral("EmailPwd3")};
    auto password = [](int i) { return QStringLiteral("Posta-segreta-%1").arg(i); };
    // After the two characters of "+p" or "+g", the 66 marks fill up to position 68 and the final
    // 'V' is the 69th character.
    const QString marche = QString(66, u'S');  // positions 3-68
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
        // The values have to be in place before the two writes to ScriviIniComuni, which save
        // them.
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

// A key file that is not safe is refused when the store opens, saying why, and nothing is
// read or changed; the store never opens with every password read as empty.
TEST(SegretiMenu, FileDellaChiaveNonSicuroRifiutato)
{
    // One way to spoil the key file and what the opening must then give. In errore, %1 stands for
    // the key's path; password counts only when errore is empty.
    struct Caso {
        const char* nome;
        std::function<void(const QString& chiave, const QString& altrove)> prepara;
        QString errore;  // empty: the store opens
        QString password;
    };
    const auto permessi = [](int modo) {
        // The mode is captured by value because the inner function is kept in the table and runs
        // after permessi has returned.
        return [modo](const QString& chiave, const QString&) { ::chmod(QFile::encodeName(chiave).constData(), mode_t(modo)); };
    };
    const Caso casi[] = {
        {"mancante", [](const QString& chiave, const QString&) { QFile::remove(chiave); },
         QStringLiteral("Chiave dei segreti mancante: i segreti salvati non si possono leggere (%1)"), {}},
        {"leggibile da tutti", permessi(0644),
         QStringLiteral("Chiave dei segreti rifiutata: permessi troppo aperti (0644, ammesso solo 0600) (%1)"), {}},
        {"leggibile dal gruppo", permessi(0640),
         QStringLiteral("Chiave dei segreti rifiutata: permessi troppo aperti (0640, ammesso solo 0600) (%1)"), {}},
        {"collegamento",
         [](const QString& chiave, const QString& altrove) {
             // The link leads to the untouched key, with its right size and permissions, so only
             // the link itself can be the reason for the refusal.
             QFile::rename(chiave, altrove);
             QFile::link(altrove, chiave);
         },
         QStringLiteral("Chiave dei segreti rifiutata: è un collegamento simbolico, non il file della chiave (%1)"), {}},
        {"dimensione errata", [](const QString& chiave, const QString&) { QFile::resize(chiave, 31); },
         QStringLiteral("Chiave dei segreti rifiutata: dimensione errata (deve essere di 32 byte) (%1)"), {}},
        {"cartella", [](const QString& chiave, const QString&) { QFile::remove(chiave); QDir().mkdir(chiave); },
         QStringLiteral("Chiave dei segreti rifiutata: non è un file regolare (%1)"), {}},
        // Another key of the right form: the store opens, the value it cannot open reads as empty.
        {"altra chiave",
         [](const QString& chiave, const QString&) {
             // Truncating in place keeps the file's permissions, so only the key's bytes change
             // and the opening passes the checks on the file's form.
             QFile f(chiave);
             if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                 f.write(QByteArray(32, 'k'));
         },
         {}, {}},
        {"buona", [](const QString&, const QString&) {}, {}, Segreto},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::CartellaTemp cartella;
        const QString comune = cartella.file(QStringLiteral("comune.sqlite"));
        {
            // Storing a secret makes the key file that prepara then alters; with a login alone
            // there would be none.
            ArchivioMenu archivio;
            ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));
            archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), Segreto);
        }
        const QString chiave = cartella.file(QStringLiteral("chiave-segreti"));
        c.prepara(chiave, cartella.file(QStringLiteral("altrove")));
        // Taken after prepara and before the new opening, so the comparisons below show only what
        // the opening itself changes.
        const QByteArray primaComune = contenuto(comune);
        const QByteArray primaChiave = contenuto(chiave);
        ArchivioMenu archivio;
        QString errore;
        const bool aperto = archivio.Apri(comune, QStringLiteral("T1"), &errore);
        // Both sides become std::string so that a failure prints readable text. An accepted key
        // must leave the error empty.
        EXPECT_EQ(errore.toStdString(), (c.errore.isEmpty() ? QString() : c.errore.arg(chiave)).toStdString());
        EXPECT_EQ(aperto, c.errore.isEmpty());
        // An accepted opening is judged by the value it reads, a refused one by a database left
        // the same byte for byte.
        if (aperto)
            EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString().toStdString(), c.password.toStdString());
        else
            EXPECT_EQ(contenuto(comune), primaComune);
        // For the missing key both sides are empty, so a new key quietly made by the refused
        // opening would fail here.
        EXPECT_EQ(contenuto(chiave), primaChiave);
    }
}

// Two encryptions of one value differ (a fresh nonce each time).
TEST(SegretiMenu, OgniCifraturaHaIlSuoNonce)
{
    testkit::CartellaTemp cartella;
    // Works on its own, with just a database path in an empty folder: no ArchivioMenu is opened
    // first.
    SegretiMenu segreti(cartella.file(QStringLiteral("comune.sqlite")));
    EXPECT_NE(segreti.Cifra(Segreto), segreti.Cifra(Segreto));
    // This decrypts a third, separate encryption, so the varying output must still lead back to
    // the same text.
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
    // The key is made only when a secret is first stored, so a store with just a login has no key
    // file.
    EXPECT_FALSE(QFileInfo::exists(chiave));
    {
        ArchivioMenu archivio;
        ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1")));  // nothing secret stored yet
        archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), Segreto);
    }
    // QFile::remove fails on a missing file, so this also proves that storing the password made
    // the key.
    ASSERT_TRUE(QFile::remove(chiave));
    QString errore;
    {
        ArchivioMenu archivio;
        EXPECT_FALSE(archivio.Apri(comune, QStringLiteral("T1"), &errore));
        EXPECT_EQ(errore, QStringLiteral("Chiave dei segreti mancante: i segreti salvati non si possono leggere (") + chiave
                              + QStringLiteral(")"));
        // The refusal must not leave a new key behind, or the next opening would find a
        // well-formed key that does not fit the saved secret.
        EXPECT_FALSE(QFileInfo::exists(chiave));
    }
    ArchivioMenu archivio;
    // Must come before Apri, because it is Apri that refuses a missing key.
    archivio.ConsentiNuovaChiave(true);
    ASSERT_TRUE(archivio.Apri(comune, QStringLiteral("T1"), &errore)) << errore.toStdString();
    // The old password is lost with its key and reads as empty, while the login, stored in clear,
    // survives.
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QString());
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubLogin")).toString(), QStringLiteral("mario"));
    // A password stored now is encrypted under the new key, and the entry that read as empty is
    // usable again.
    archivio.ImpostaPredefinito(QStringLiteral("FEHubPwd"), QStringLiteral("nuova"));
    EXPECT_TRUE(QFileInfo::exists(chiave));
    EXPECT_EQ(archivio.Leggi(QStringLiteral("FEHubPwd")).toString(), QStringLiteral("nuova"));
}

} // namespace
