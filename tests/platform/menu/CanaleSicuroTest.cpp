#include "platform/menu/CanaleSicuro.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(CanaleSicuro, CreaLaCartellaPrivataERifiutaQuelleApertePerAltri)
{
    testkit::CartellaTemp t;
    const QString nuova = t.file(QStringLiteral("nuova"));
    QString errore;
    ASSERT_TRUE(menu::canale::PreparaCartellaPrivata(nuova, &errore)) << errore.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(nuova).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString aperta = t.file(QStringLiteral("aperta"));
    ASSERT_TRUE(QDir().mkdir(aperta));
    ::chmod(QFile::encodeName(aperta).constData(), 0755);
    EXPECT_FALSE(menu::canale::PreparaCartellaPrivata(aperta, &errore));
    EXPECT_FALSE(errore.isEmpty());

    // A link planted where the folder should be is not followed.
    const QString link = t.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(nuova, link));
    EXPECT_FALSE(menu::canale::PreparaCartellaPrivata(link, &errore));

    const QString file = t.file(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(menu::canale::PreparaCartellaPrivata(file, &errore));
}

TEST(CanaleSicuro, LeggeUidEPidDellInterlocutore)
{
    int coppia[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, coppia), 0);
    EXPECT_EQ(menu::canale::UidInterlocutore(coppia[0]), ::geteuid());
    EXPECT_EQ(menu::canale::PidInterlocutore(coppia[0]), ::getpid());
    ::close(coppia[0]);
    ::close(coppia[1]);
    EXPECT_FALSE(menu::canale::UidInterlocutore(-1).has_value());
}

// Without a runtime folder the socket folder is still the user's own, under their cache folder:
// another user who makes <temporary folder>/plimor-<uid> first stops nothing. A runtime or cache
// folder that others can write, or that is not absolute, is passed over; a path too long for a
// socket is refused with the reason.
TEST(CanaleSicuro, CartellaDelSocketSempreDellUtente)
{
    testkit::CartellaTemp t;
    const QString T = t.percorso();
    for (const char* c : {"run", "aperta", "cache", "casa", "tmp"})
        ASSERT_TRUE(QDir().mkdir(T + QLatin1Char('/') + QLatin1String(c)));
    ::chmod(QFile::encodeName(T + QStringLiteral("/aperta")).constData(), 0777);
    // The squatter's folder where the old fallback looked: a file of the name, or a link.
    ASSERT_TRUE(QFile::link(T, T + QStringLiteral("/tmp/plimor-%1").arg(::geteuid())));
    const QString lungo = T + QLatin1Char('/') + QString(90, QLatin1Char('x'));
    const QString nessuno;  // unset
    struct Caso {
        const char* nome;
        QString runtime, cache, casa;
        QString attesa;  // the folder; "" when refused
        const char* errore;
    };
    const Caso casi[] = {
        {"runtime", T + QStringLiteral("/run"), T + QStringLiteral("/cache"), T + QStringLiteral("/casa"), T + QStringLiteral("/run/plimor"), ""},
        {"senza runtime", nessuno, T + QStringLiteral("/cache"), T + QStringLiteral("/casa"), T + QStringLiteral("/cache/plimor"), ""},
        {"senza runtime né cache", nessuno, nessuno, T + QStringLiteral("/casa"), T + QStringLiteral("/casa/.cache/plimor"), ""},
        {"runtime aperto a tutti", T + QStringLiteral("/aperta"), T + QStringLiteral("/cache"), nessuno, T + QStringLiteral("/cache/plimor"), ""},
        {"runtime relativo", QStringLiteral("run"), nessuno, T + QStringLiteral("/casa"), T + QStringLiteral("/casa/.cache/plimor"), ""},
        {"runtime mancante", T + QStringLiteral("/manca"), T + QStringLiteral("/cache"), nessuno, T + QStringLiteral("/cache/plimor"), ""},
        {"troppo lungo", nessuno, lungo, nessuno, QString(), "troppo lungo"},
        {"nessuna", nessuno, nessuno, nessuno, QString(), "Nessuna cartella privata dell'utente"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::Ambiente ambiente;
        ambiente.imposta("XDG_RUNTIME_DIR", c.runtime);
        ambiente.imposta("XDG_CACHE_HOME", c.cache);
        ambiente.imposta("HOME", c.casa);
        ambiente.imposta("TMPDIR", T + QStringLiteral("/tmp"));
        QString errore;
        const QString cartella = menu::canale::CartellaSocket(&errore);
        EXPECT_EQ(cartella.toStdString(), c.attesa.toStdString());
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.errore))) << errore.toStdString();
        if (cartella.isEmpty())
            continue;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(cartella).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        QDir(cartella).removeRecursively();
    }
}
