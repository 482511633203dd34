/*
 * Checks how the terminal session number and the client address are derived from environment
 * variables. Each test installs a made-up environment through Windll::ImpostaAmbiente, then
 * queries Windll, and TearDown removes it again.
 */
#include "common/Windll.h"

#include <gtest/gtest.h>

namespace {

class SessioniTest : public ::testing::Test {
protected:
    void TearDown() override { Windll::ImpostaAmbiente(std::nullopt); }

    // Built from nothing but HOME and the given variables, so an SSH session running the tests
    // cannot influence the outcome.
    static QProcessEnvironment ambiente(std::initializer_list<std::pair<const char*, const char*>> variabili)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QStringLiteral("/home/utente"));
        for (const auto& [nome, valore] : variabili)
            env.insert(QString::fromLatin1(nome), QString::fromLatin1(valore));
        return env;
    }
};

TEST_F(SessioniTest, LocalDesktopHasNoSession)
{
    // A session id alone does not count as remote: without an SSH variable the number is 0.
    Windll::ImpostaAmbiente(ambiente({{"XDG_SESSION_ID", "2"}, {"DISPLAY", ":0"}}));
    QString indirizzo = QStringLiteral("x");
    EXPECT_EQ(Windll::SessioneTerminale(indirizzo), 0);
    EXPECT_EQ(indirizzo, QString());
    // Starts with one entry to show that the list is emptied.
    QList<Windll::InfoSessione> elenco{Windll::InfoSessione{}};
    EXPECT_FALSE(Windll::ElencoSessioni(elenco));
    EXPECT_TRUE(elenco.isEmpty());
}

TEST_F(SessioniTest, RemoteSessionNumberAndClientAddress)
{
    struct Caso {
        std::initializer_list<std::pair<const char*, const char*>> variabili;
        long sessione;
        const char* indirizzo;
    };
    // The address is the first field of the SSH variable, stripped of an IPv4-mapped prefix. A
    // missing or non-numeric id such as c2 gives 0, and a host name gives the all-zero address.
    const Caso casi[] = {
        {{{"SSH_CONNECTION", "192.168.1.20 52114 10.0.0.5 22"}, {"XDG_SESSION_ID", "7"}}, 7, "192.168.1.20"},
        {{{"SSH_CLIENT", "10.1.2.3 40000 22"}, {"XDG_SESSION_ID", "3"}}, 3, "10.1.2.3"},
        {{{"SSH_CONNECTION", "::ffff:10.9.8.7 52114 ::ffff:10.0.0.5 22"}, {"XDG_SESSION_ID", "12"}}, 12, "10.9.8.7"},
        {{{"SSH_CONNECTION", "fe80::1 52114 fe80::2 22"}}, 0, "fe80::1"},
        {{{"SSH_CONNECTION", "cliente 52114 server 22"}, {"XDG_SESSION_ID", "c2"}}, 0, "0.0.0.0"},
    };
    for (const Caso& c : casi) {
        Windll::ImpostaAmbiente(ambiente(c.variabili));
        QString indirizzo;
        EXPECT_EQ(Windll::SessioneTerminale(indirizzo), c.sessione) << c.indirizzo;
        EXPECT_EQ(indirizzo, QString::fromLatin1(c.indirizzo));
        EXPECT_EQ(Windll::SessioneLetta(), c.sessione);

        QList<Windll::InfoSessione> elenco;
        ASSERT_TRUE(Windll::ElencoSessioni(elenco));
        // A remote session is listed even when its number is 0.
        ASSERT_EQ(elenco.size(), 1);
        EXPECT_EQ(elenco[0].SessionId, c.sessione);
    }
}

} // namespace
