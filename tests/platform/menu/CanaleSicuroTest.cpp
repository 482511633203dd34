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
