/*
 * Runs the real menu program as a child process and talks to it through MenuClientIpc over a Unix
 * socket. The fixture starts the menu in its own folder, reads the four switches it prints, and
 * builds a client whose handler records the commands the menu sends back. Each test that needs the
 * link calls connetti(), which takes the server name, token and program keys from those switches.
 * The tests then check values, queries, saved settings, commands in both directions, the orderly
 * end, and the refusal of callers with a wrong token or another user id.
 */
#include "platform/menu/MenuClientIpc.h"
#include "platform/menu/ProtocolloMenu.h"
#include "platform/vb/ErroreVb.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <cstring>
#include <QProcess>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using vb::TipoVar;
using vb::Variant;

namespace {

// One command as the handler got it. The parameter is copied, because the signal passes it by
// reference and it is only good during the call.
struct Comando {
    QString chiave;
    QString comando;
    Variant parametro;
};

// The menu program, headless, on a socket folder of its own; stopped by the fixture.
class IpcOstrelole : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is called plimor inside the one given as XDG_RUNTIME_DIR, so menu and client
        // meet at the same socket. Both levels are set to 0700, as the menu's folder must be
        // private to its user.
        cartellaSocket_ = t_.file(QStringLiteral("run/plimor"));
        ASSERT_TRUE(QDir().mkpath(cartellaSocket_));
        ::chmod(QFile::encodeName(t_.file(QStringLiteral("run"))).constData(), 0700);
        ::chmod(QFile::encodeName(cartellaSocket_).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), t_.file(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The environment has to be in place before start(); later changes do not reach a running
        // process.
        menu_.setProcessEnvironment(env);
        // Standard output must carry nothing but the switches, which are read line by line;
        // standard error is kept apart for the failure message.
        menu_.setProcessChannelMode(QProcess::SeparateChannels);
        // The server name, terminal, user and work date are fixed here, and the tests expect
        // exactly these values back, such as T07 and 15 March 2017.
        menu_.start(QStringLiteral(OSTRELOLE_PROGRAMMA),
                    {QStringLiteral("--demo"), QStringLiteral("--cartella"), t_.file(QStringLiteral("demo")),
                     QStringLiteral("--nome-server"), QStringLiteral("menu-prova"), QStringLiteral("--prepara-lancio"),
                     QStringLiteral("frmFELisPas"), QStringLiteral("--terminale"), QStringLiteral("T07"),
                     QStringLiteral("--utente"), QStringLiteral("U9"), QStringLiteral("--data-lavoro"),
                     QStringLiteral("15/03/2017")});
        // However long a loaded machine takes to start it: a menu that ends is told below, one
        // that hangs ends at ctest's limit.
        ASSERT_TRUE(menu_.waitForStarted(-1));
        // The four switches may arrive in pieces, so whole lines are gathered with waits of half a
        // second. The state is checked on each round, so a menu that ended early fails the test
        // instead of leaving it waiting.
        while (switch_.size() < 4) {
            if (!menu_.canReadLine())
                menu_.waitForReadyRead(500);
            while (menu_.canReadLine())
                switch_ << QString::fromUtf8(menu_.readLine()).trimmed();
            ASSERT_NE(menu_.state(), QProcess::NotRunning) << menu_.readAllStandardError().toStdString();
        }
        // Several lines can be read in one round, so a fifth line would pass the loop and is
        // caught here.
        ASSERT_EQ(switch_.size(), 4);
        client_ = std::make_unique<menu::MenuClientIpc>(cartellaSocket_);
        QObject::connect(client_.get(), &menu::MenuClient::EseguiComando,
                         [this](const QString&, const QString& chiave, const QString& comando, Variant& p, Variant& r) {
                             // The menu's requests for the window list are counted apart.
                             if (comando.compare(QStringLiteral("preppassaa"), Qt::CaseInsensitive) == 0) {
                                 // These requests come when the menu chooses. Counted in ricevuti_
                                 // they would shift the positions the tests rely on.
                                 ++richiesteFinestre_;
                                 return;
                             }
                             ricevuti_ << Comando{chiave, comando, p};
                             // The menu waits for this answer: "esiste" gets True, everything else
                             // an empty string, which is also what lets "fine" close the menu.
                             r = comando.compare(QStringLiteral("esiste"), Qt::CaseInsensitive) == 0 ? Variant(true)
                                                                                                    : Variant(QString());
                         });
    }

    void TearDown() override
    {
        // The client goes first, while the fixture is whole: its handler uses ricevuti_, which is
        // declared after client_ and would otherwise be destroyed before it.
        client_.reset();
        if (menu_.state() != QProcess::NotRunning) {
            // A test may stop halfway with the menu still running, so it is killed and waited for
            // before the folder goes away.
            menu_.kill();
            menu_.waitForFinished(5000);
        }
    }

    // Finds a switch by the letter after the slash and returns the rest: for F, "/FfrmFELisPas"
    // gives "frmFELisPas". An unknown letter gives an empty string.
    QString valore(QChar lettera) const
    {
        for (const QString& s : switch_)
            if (s.size() > 1 && s.at(1) == lettera)
                return s.mid(2);
        return {};
    }

    void connetti()
    {
        // The P switch holds two keys split by the first space: "PLIMOR FELISPAS" gives PLIMOR and
        // FELISPAS.
        const QString p = valore(u'P');
        client_->Connetti(valore(u'M'), p.section(u' ', 0, 0), p.section(u' ', 1));
    }

    // Commands arrive on their own time, so tests wait for a total count since the start, not for
    // new ones. Asserting the result protects the indexing that follows.
    bool attendiComandi(int quanti)
    {
        return testkit::attendiFinche([&] { return ricevuti_.size() >= quanti; });
    }

    testkit::CartellaTemp t_;
    QString cartellaSocket_;
    QProcess menu_;
    QStringList switch_;
    std::unique_ptr<menu::MenuClientIpc> client_;
    QList<Comando> ricevuti_;
    int richiesteFinestre_ = 0;
};

} // namespace

TEST_F(IpcOstrelole, LanciaConGliSwitchEServeIlLancio)
{
    // The part after the colon is a token that differs from run to run, so only the start is
    // compared.
    ASSERT_TRUE(switch_[0].startsWith(QStringLiteral("/Mmenu-prova:")));
    EXPECT_EQ(switch_[1], QStringLiteral("/PPLIMOR FELISPAS"));
    EXPECT_EQ(switch_[2], QStringLiteral("/FfrmFELisPas"));
    EXPECT_EQ(valore(u'I'), t_.file(QStringLiteral("demo/zubarno.ini")));
    connetti();

    EXPECT_EQ(client_->DatiLancio().osParam, QStringLiteral("/FfrmFELisPas"));
    EXPECT_TRUE(client_->DatiLancio().osChiLancia.isEmpty());
    EXPECT_TRUE(client_->DataLavoro() == vb::Date(2017, 3, 15));
    EXPECT_EQ(client_->NomeTerminale(), QStringLiteral("T07"));
    EXPECT_EQ(client_->CodiceUtente(), QStringLiteral("U9"));
    EXPECT_EQ(client_->NomeFileIni(), t_.file(QStringLiteral("demo/zubarno.ini")));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("ditta.PARTIVA")).toString(), QStringLiteral("09876543210"));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("NomeDBAzie")).toString(),
              t_.file(QStringLiteral("demo/azienda.db")));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("MenuProcId")).toLong(), menu_.processId());
    // As in the store, a missing Personal key gives the marker, a missing plain key reads as "",
    // and the typed read below gives Empty.
    EXPECT_TRUE(menu::EMarcatoreAssente(client_->LeggiValoreParametro(QStringLiteral("Personal.Plimor.§Nessuna"))));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("NessunaChiave")).toString(), QString());
    EXPECT_TRUE(client_->LeggiValoreTipizzato(QStringLiteral("FatPasProgramma")).IsEmpty());

    // The menu's database, read only.
    const Variant voce = client_->LeggiValoreParametro(
        QStringLiteral("GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='PLIMOR' AND ChiaveSec='FELISPAS'§~Caption,DescPrg"));
    ASSERT_TRUE(voce.IsArray());
    EXPECT_EQ(voce.toArray()[1].toString(), QStringLiteral("Lista Fatture Passive"));
    // A query that finds no row answers Empty and does not raise an error, unlike the refused
    // queries below.
    EXPECT_TRUE(client_
                    ->LeggiValoreParametro(QStringLiteral(
                        "GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='NESSUNO' AND ChiaveSec='X'§~Caption,DescPrg"))
                    .IsEmpty());
    // Only that shape of query is answered.
    for (const char* altra : {"GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='PLIMOR'§~Caption",
                              "GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='PLIMOR' AND ChiaveSec='A' OR 1=1§~Caption",
                              "GetParamDbMenu§~SELECT * From sqlite_master WHERE Chiave='a' AND ChiaveSec='b'§~Caption"})
        EXPECT_THROW(client_->LeggiValoreParametro(QString::fromUtf8(altra)), vb::ErroreVb) << altra;
    EXPECT_THROW(client_->LeggiValoreParametro(QStringLiteral("GetParamDbMenu§~DELETE FROM MenuDett§~Caption")),
                 vb::ErroreVb);
    // A second statement after the semicolon is refused even though the first only reads.
    EXPECT_THROW(client_->LeggiValoreParametro(
                     QStringLiteral("GetParamDbMenu§~SELECT 1 AS Caption; DELETE FROM MenuDett§~Caption")),
                 vb::ErroreVb);
    // Running after the two DELETE attempts, this also shows that the row is still there. One
    // field asked for gives two elements, so the array is not sized by the field list alone.
    EXPECT_EQ(client_
                  ->LeggiValoreParametro(QStringLiteral(
                      "GetParamDbMenu§~SELECT * From MenuDett WHERE Chiave='PLIMOR' AND ChiaveSec='FELISPAS'§~Caption"))
                  .toArray()
                  .size(),
              2);

    // Values keep their types both ways.
    const Variant::Array prova{Variant(std::int16_t(7)), Variant(70000), Variant(vb::Currency::fromRaw(12345)),
                               Variant(vb::Date(2017, 1, 18)), Variant(true), QStringLiteral("testo")};
    // The values are chosen to differ in type: 7 is a 16-bit Integer, while 70000 is too large for
    // one.
    client_->ScriviValoreParametro(QStringLiteral("Prova"), Variant(prova));
    const Variant letto = client_->LeggiValoreParametro(QStringLiteral("PROVA"));
    ASSERT_TRUE(letto.IsArray());
    for (int i = 0; i < prova.size(); ++i) {
        // The type is checked apart from the value, so a 7 that came back as a Long would fail
        // here.
        EXPECT_EQ(letto.toArray()[i].tipo(), prova[i].tipo()) << i;
        EXPECT_TRUE(letto.toArray()[i] == prova[i]) << i;
    }

    // Services.
    client_->ScriviValoreParametro(QStringLiteral("Personal.Tutti.§TastiCtrl"), QStringLiteral("65=Buongiorno;-66=Saluti"));
    // The list pairs codes with texts: -66 finds "Saluti", which comes back with a D in front. The
    // code 67 has no entry and gives an empty string.
    EXPECT_EQ(client_->EseguiFunzione(QStringLiteral("TastiCtrl"), QStringLiteral("Tutti"), Variant(-66)).toString(),
              QStringLiteral("DSaluti"));
    EXPECT_EQ(client_->EseguiFunzione(QStringLiteral("TastiCtrl"), QStringLiteral("Tutti"), Variant(67)).toString(),
              QString());
    EXPECT_TRUE(client_->EseguiFunzione(QStringLiteral("MsgBox"), QStringLiteral("Tutti"), QStringLiteral("Errore(5): prova"))
                    .IsEmpty());
    client_->MostraMenu(QStringLiteral("Tutti"));
}

TEST_F(IpcOstrelole, ParametriPdfEmailSalvatiERiletti)
{
    connetti();
    // The number picks which configuration the plain names stand for: with 2, reading EmailLogin
    // gives the value of EmailLogin2.
    client_->ScriviValoreParametro(QStringLiteral("EmailTipoNum"), Variant(2));
    client_->ScriviValoreParametro(QStringLiteral("EmailLogin2"), QStringLiteral("utente2"));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("EmailLogin")).toString(), QStringLiteral("utente2"));

    // Save only the login of configuration 2 for this terminal, change it, reload.
    QString maschera = QStringLiteral("+p") + QString(22, u'N') + QString(21, u'N') + QStringLiteral("X")
        + QString(21, u'N') + QStringLiteral("XV");
    // The length is 2 + 22 + 21 + 1 + 21 + 2 = 69. A miscount in building the mask would put the S
    // below on the wrong parameter.
    ASSERT_EQ(maschera.size(), 69);
    // Configuration 2 starts at index 24, after the 2 leading characters and the 22 before it.
    // Parameter 14 is 13 places further, at index 37.
    maschera[24 + 13] = u'S';  // configuration 2, parameter 14 ("EmailLogin")
    client_->ScriviValoreParametro(QStringLiteral("ScriviIniComuni"), maschera);
    // This changes only the current value; the reload then brings back the saved "utente2" over
    // "cambiato".
    client_->ScriviValoreParametro(QStringLiteral("EmailLogin2"), QStringLiteral("cambiato"));
    client_->ScriviValoreParametro(QStringLiteral("LeggiIniComuni"), Variant(1));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("EmailLogin2")).toString(), QStringLiteral("utente2"));

    // Deleted from the terminal's scope: a reload drops it.
    maschera[0] = u'-';
    // The same mask with a minus in front removes what the plus had saved, so the selected
    // parameter must stay the same.
    client_->ScriviValoreParametro(QStringLiteral("ScriviIniComuni"), maschera);
    client_->ScriviValoreParametro(QStringLiteral("LeggiIniComuni"), Variant(1));
    EXPECT_EQ(client_->LeggiValoreParametro(QStringLiteral("EmailLogin2")).toString(), QString());
    // A mask of the wrong length raises an error.
    EXPECT_THROW(client_->ScriviValoreParametro(QStringLiteral("ScriviIniComuni"), QStringLiteral("+pSSV")), vb::ErroreVb);
}

TEST_F(IpcOstrelole, ComandiDelMenuArrivanoEFineLoChiude)
{
    connetti();
    // Connected, the program is asked for its windows, so that the menu's list shows them.
    EXPECT_TRUE(testkit::attendiFinche([&] { return richiesteFinestre_ >= 1; }));
    client_->AggiungiFinestra(QStringLiteral("Lista Fatture Passive"), QStringLiteral("frmFELisPas"), QStringLiteral("FELISPAS"));

    // A background job's answer goes back to its launcher as a command, types intact.
    client_->ScriviValoreParametro(
        QStringLiteral("FEAppo"),
        Variant(Variant::Array{QStringLiteral("FEInvio"), QStringLiteral("T07"), Variant(std::int16_t(0)), QString(),
                               QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS"), Variant(1250)}));
    ASSERT_TRUE(attendiComandi(1));
    EXPECT_EQ(ricevuti_[0].comando, QStringLiteral("FEInvio"));
    // The key is the sixth element of the array sent above, and the first element became the
    // command name.
    EXPECT_EQ(ricevuti_[0].chiave, QStringLiteral("FELISPAS"));
    ASSERT_TRUE(ricevuti_[0].parametro.IsArray());
    // The whole array arrives with its positions unchanged: the 16-bit zero is still an Integer
    // and 1250 still a Long.
    EXPECT_EQ(ricevuti_[0].parametro.toArray()[2].tipo(), TipoVar::Integer);
    EXPECT_EQ(ricevuti_[0].parametro.toArray()[6].tipo(), TipoVar::Long);

    // Back to the launcher's window.
    client_->RitornaAlLanciatore(QStringLiteral("PLIMOR"), QStringLiteral("FELISPAS"), QString());
    ASSERT_TRUE(attendiComandi(2));
    EXPECT_EQ(ricevuti_[1].comando, QStringLiteral("ritornoa"));
    // The caller passed only the two keys; the form name was filled in by the menu.
    EXPECT_EQ(ricevuti_[1].parametro.toString(), QStringLiteral("frmFELisPas"));

    // Asked to end, the menu tells the program "fine" and closes once it answered "".
    menu_.terminate();
    ASSERT_TRUE(attendiComandi(3));
    EXPECT_EQ(ricevuti_[2].comando, QStringLiteral("fine"));
    // The result is not used, since the check on the next line reports the state if the wait ran
    // out.
    testkit::attendiFinche([&] { return menu_.state() == QProcess::NotRunning; });
    EXPECT_EQ(menu_.state(), QProcess::NotRunning);
    // On Unix terminate() sends SIGTERM. A normal exit means the menu handled it and was not ended
    // by the signal.
    EXPECT_EQ(menu_.exitStatus(), QProcess::NormalExit);
    // The socket file must go too, or it would stay behind under a name no process serves.
    EXPECT_FALSE(QFile::exists(QDir(cartellaSocket_).filePath(QStringLiteral("menu-prova"))));
}

TEST_F(IpcOstrelole, GettoniSconosciutiOUsatiSonoRifiutati)
{
    // A second client with the right server name but not the token printed by the menu. It gets
    // error 5 and cannot read values afterwards either.
    menu::MenuClientIpc estraneo(cartellaSocket_);
    try {
        estraneo.Connetti(QStringLiteral("menu-prova:00000000000000000000000000000000"), QStringLiteral("PLIMOR"), QString());
        ADD_FAILURE();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
    EXPECT_THROW(estraneo.LeggiValoreParametro(QStringLiteral("SqlPwd")), vb::ErroreVb);
    connetti();
    menu::MenuClientIpc secondo(cartellaSocket_);
    // The token is good for one connection: connetti() has just used it, so the same M switch is
    // refused the second time.
    EXPECT_THROW(secondo.Connetti(valore(u'M'), QStringLiteral("PLIMOR"), QString()), vb::ErroreVb);
    // A server name with path parts is refused, and so is the name of a menu that does not run;
    // both raise the same kind of error as a bad token.
    EXPECT_THROW(secondo.Connetti(QStringLiteral("../menu-prova:x"), QStringLiteral("PLIMOR"), QString()), vb::ErroreVb);
    EXPECT_THROW(secondo.Connetti(QStringLiteral("nessun-menu:x"), QStringLiteral("PLIMOR"), QString()), vb::ErroreVb);
}

// Only a test run as root can become another user to try.
TEST_F(IpcOstrelole, UnAltroUtenteNonSiCollega)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "serve root per provare con un altro utente";
    const QByteArray percorso = QFile::encodeName(QDir(cartellaSocket_).filePath(QStringLiteral("menu-prova")));
    // Makes one connection attempt as another user in a child process and returns its exit code: 0
    // closed without an answer, 1 answered, 2 could not connect, 3 could not change user, 4
    // nothing within five seconds. A child that did not exit normally gives -1.
    auto prova = [&]() -> int {
        const pid_t figlio = ::fork();
        if (figlio == 0) {
            // The group has to change first: once setuid has given up root, setgid would no longer
            // be allowed.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            // The structure starts zeroed and at most its size less one byte is copied, so the
            // path stays terminated.
            std::strncpy(a.sun_path, percorso.constData(), sizeof a.sun_path - 1);
            if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                ::_exit(2);  // the folder keeps it out
            // A well-formed request, so that a menu which accepted this user would have something
            // to answer.
            const QByteArray cornice = menu::protocollo::incornicia(QJsonObject{
                {QStringLiteral("tipo"), QStringLiteral("richiesta")}, {QStringLiteral("id"), 1},
                {QStringLiteral("membro"), QStringLiteral("NomeTerminale")}, {QStringLiteral("argomenti"), QJsonArray()}});
            [[maybe_unused]] auto n = ::write(s, cornice.constData(), size_t(cornice.size()));
            // poll also wakes when the other side closes, so a closed link is noticed at once;
            // only silence runs into the limit.
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                ::_exit(4);
            char c;
            ::_exit(::read(s, &c, 1) > 0 ? 1 : 0);  // 0: closed without an answer
        }
        int stato = 0;
        ::waitpid(figlio, &stato, 0);
        return WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
    };
    // With the folders at 0700 the other user cannot reach the socket, so connect itself fails.
    EXPECT_EQ(prova(), 2);

    // Even past the folder, the menu closes the link of another user.
    ::chmod(QFile::encodeName(t_.percorso()).constData(), 0711);
    ::chmod(QFile::encodeName(t_.file(QStringLiteral("run"))).constData(), 0711);
    ::chmod(QFile::encodeName(cartellaSocket_).constData(), 0711);
    ::chmod(percorso.constData(), 0777);
    // The folders now let others pass through and the socket accepts them, so the connection
    // succeeds. The code 0 therefore comes from the menu closing the link by itself.
    EXPECT_EQ(prova(), 0);
}
