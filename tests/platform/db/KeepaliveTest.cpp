// A station switched off or unplugged loses its server session within minutes: every session of
// the program asks the server to probe its station (the server's own keepalives), as the README
// says. They exist on TCP only: a test server listening on loopback shows them.
#include "DbFixture.h"

namespace {

using testkit::s;

// The server's keepalive settings of the session of `id`: idle, interval, count (seconds and
// probes) and the timeout of unacknowledged data (ms), as the server reads them on its socket.
QStringList impostazioni(db::ConnessioneDb& c, const QString& id)
{
    db::AccessoDati a;
    const QString h = a.ApriRecordset(
        c, id, {},
        s("SELECT current_setting('tcp_keepalives_idle') || ' ' || current_setting('tcp_keepalives_interval') || ' ' "
          "|| current_setting('tcp_keepalives_count') || ' ' || current_setting('tcp_user_timeout') AS v"),
        false, db::AccessoDati::Snapshot);
    const QString v = a.LeggiCampo(h, s("v")).toString();
    a.ChiudiRecordset(h);
    return v.split(u' ');
}

TEST(KeepaliveDelServer, LaSessioneDiUnaPostazioneSpentaFinisceInPochiMinuti)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    testkit::ServerPostgres server;
    server.ascoltaSuLoopback();
    const QString errore = server.avvia();
    ASSERT_EQ(errore, QString()) << "PostgreSQL non disponibile";
    testkit::CartellaTemp cartella;
    QString motivo;
    const QString perSocket = testkit::NuovoDatabase(cartella, {}, &motivo, &server);
    ASSERT_FALSE(perSocket.isEmpty()) << motivo.toStdString();
    const QString database = perSocket.section(s("DATABASE="), 1).section(u';', 0, 0);

    db::ConnessioneDb c;
    const QString tcp = c.ApriDatabase(server.connessioneTcp(database));
    const QStringList valori = impostazioni(c, tcp);
    ASSERT_EQ(valori.size(), 4) << valori.join(u' ').toStdString();
    const int inattivo = valori[0].toInt(), intervallo = valori[1].toInt(), sonde = valori[2].toInt(),
              senzaRisposta = valori[3].toInt();
    EXPECT_EQ(valori, (QStringList{s("60"), s("10"), s("6"), s("120000")}));
    // A silent station's session ends after the idle time and the missed probes: about two minutes.
    EXPECT_GT(inattivo + intervallo * sonde, 0);
    EXPECT_LE(inattivo + intervallo * sonde, 180);
    EXPECT_LE(senzaRisposta, 180000);

    // The README gives the same figures.
    const QString readme = QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/README.md")));
    for (const QString& figura : {s("`tcp_keepalives_idle` %1 s").arg(inattivo),
                                  s("`tcp_keepalives_interval` %1 s").arg(intervallo),
                                  s("`tcp_keepalives_count` %1").arg(sonde),
                                  s("`tcp_user_timeout` %1 s").arg(senzaRisposta / 1000)})
        EXPECT_TRUE(readme.contains(figura)) << figura.toStdString();
    EXPECT_TRUE(readme.contains(s("about two minutes")));

    // Through the Unix socket there is no TCP to probe: the server shows none.
    const QString socket = c.ApriDatabase(perSocket);
    EXPECT_EQ(impostazioni(c, socket), (QStringList{s("0"), s("0"), s("0"), s("0")}));
    c.ChiudiDatabase(socket);
    c.ChiudiDatabase(tcp);
}

} // namespace
