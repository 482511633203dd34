#include "ArchivioMenu.h"
#include "AvvioProgrammi.h"
#include "FinestraMenu.h"
#include "ParametriPdfEmail.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "VociMenu.h"
#include "platform/menu/MenuClientIpc.h"
#include "platform/menu/ProtocolloMenu.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

TEST(FinestraMenu, OttoVociEAttivarneUnaAvviaIlProgrammaConGliSwitch)
{
    testkit::CartellaTemp t;
    // A program that writes down its command line.
    const QString programma = t.file(QStringLiteral("programma.sh"));
    const QString argomenti = t.file(QStringLiteral("argomenti.txt"));
    {
        QFile f(programma);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(argomenti).toUtf8());
    }
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(t.file(QStringLiteral("comune.db")), QStringLiteral("T01")));
    StatoMenu stato;
    stato.fileIni = t.file(QStringLiteral("zubarno.ini"));
    ServerMenu server(archivio, stato);
    ASSERT_TRUE(server.Avvia(t.file(QStringLiteral("run")), QStringLiteral("menu-f")));
    AvvioProgrammi avvio(server, stato, programma);
    FinestraMenu finestra(server, stato, avvio, QStringLiteral("Azienda dimostrativa"));
    finestra.show();

    QStringList captions;
    for (int i = 0; i < finestra.Voci()->count(); ++i)
        captions << finestra.Voci()->item(i)->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Lista Fatture Passive"), QStringLiteral("Lista Fatture Attive"),
                                     QStringLiteral("Trasferimento dati per fattura elettronica"),
                                     QStringLiteral("Caricamento XML fatture passive"),
                                     QStringLiteral("Informazioni fatturazione elettronica per azienda corrente"),
                                     QStringLiteral("Stampa Fatture Passive"),
                                     QStringLiteral("Contabilizzazione Fatture Passive"),
                                     QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive")}));

    // Enter on an entry activates it as a double click does.
    finestra.Voci()->setCurrentRow(4);
    QTest::keyClick(finestra.Voci(), Qt::Key_Return);

    testkit::attendiFinche([&] { return QFile::exists(argomenti); });
    QFile f(argomenti);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(righe.size(), 4);
    EXPECT_TRUE(righe[0].startsWith(QStringLiteral("/Mmenu-f:")));
    EXPECT_EQ(righe[1], QStringLiteral("/PPLIMOR FEINFO"));
    EXPECT_EQ(righe[2], QStringLiteral("/FfrmFEInfo"));
    EXPECT_EQ(righe[3], QStringLiteral("/I") + stato.fileIni);
    EXPECT_EQ(stato.DatiLancio(QStringLiteral("feinfo")).osParam, QStringLiteral("/FfrmFEInfo"));
}

// A program the menu started ends: killed (SIGKILL, as the system's memory killer or a user does),
// crashed, or with an exit code other than 0, "Messaggi" says so with the signal or the code after
// "Avviato"; a normal end adds nothing; a program that refused to start has told its user why, and
// is no abnormal end.
TEST(FinestraMenu, UnProgrammaTerminatoInModoAnomaloLoDiceNeiMessaggi)
{
    testkit::CartellaTemp t;
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(t.file(QStringLiteral("comune.db")), QStringLiteral("T01")));
    StatoMenu stato;
    ServerMenu server(archivio, stato);
    ASSERT_TRUE(server.Avvia(t.file(QStringLiteral("run")), QStringLiteral("menu-t")));
    const QByteArray rifiutato = "exit " + QByteArray::number(menu::protocollo::UscitaAvvioRifiutato);
    const struct {
        const char* nome;
        QByteArray corpo;  // of the program's script
        int segnale;       // sent by the test once it runs; 0: none
        const char* riga;  // after "Terminato in modo anomalo <caption> (<pid>): "; nullptr: none
        bool avvioRifiutato;  // the program refused to start, after its own message
    } casi[] = {
        {"ucciso", "exec sleep 600", SIGKILL, "segnale 9 (SIGKILL)", false},
        {"caduto", "exec sleep 600", SIGSEGV, "segnale 11 (SIGSEGV)", false},
        {"codice di uscita", "exit 3", 0, "codice di uscita 3", false},
        {"fine normale", "exit 0", 0, nullptr, false},
        {"avvio rifiutato", rifiutato, 0, nullptr, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString programma = t.file(QStringLiteral("programma-%1.sh").arg(&c - casi));
        {
            QFile f(programma);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("#!/bin/sh\n") + c.corpo + '\n');
        }
        QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AvvioProgrammi avvio(server, stato, programma);
        FinestraMenu finestra(server, stato, avvio, QStringLiteral("Azienda dimostrativa"));
        avvio.Apri(*VociMenu::PerForm(QStringLiteral("frmFEInfo")));
        const QStringList avviati = finestra.Registro().filter(QStringLiteral("Avviato "));
        ASSERT_EQ(avviati.size(), 1) << finestra.Registro().join(u'\n').toStdString();
        const QString pid = avviati[0].section(u'(', -1).chopped(1);
        ASSERT_GT(pid.toLong(), 0) << avviati[0].toStdString();
        if (c.segnale) {
            ASSERT_EQ(::kill(pid_t(pid.toLong()), c.segnale), 0);
        }
        const QString attesa = QStringLiteral("Terminato in modo anomalo Informazioni fatturazione elettronica per "
                                              "azienda corrente (%1): ")
                                   .arg(pid);
        if (c.riga) {
            ASSERT_TRUE(testkit::attendiFinche([&] { return !finestra.Registro().filter(attesa).isEmpty(); }))
                << finestra.Registro().join(u'\n').toStdString();
            EXPECT_EQ(finestra.Registro().filter(attesa).value(0).section(QStringLiteral(" "), 1),
                      attesa + QString::fromLatin1(c.riga));
        } else if (c.avvioRifiutato) {
            // Its user has read why: the menu only notes that it did not start.
            const QString nota = QStringLiteral("Non avviato Informazioni fatturazione elettronica per azienda corrente "
                                                "(%1): il programma ha mostrato il motivo")
                                     .arg(pid);
            ASSERT_TRUE(testkit::attendiFinche([&] { return finestra.Registro().join(u'\n').contains(nota); }))
                << finestra.Registro().join(u'\n').toStdString();
            EXPECT_EQ(finestra.Registro().size(), 2) << finestra.Registro().join(u'\n').toStdString();
            EXPECT_TRUE(finestra.Registro().filter(QStringLiteral("Terminato in modo anomalo")).isEmpty());
        } else {
            // Ended and reaped by the menu: nothing more to say of it.
            ASSERT_TRUE(testkit::attendiFinche([&] { return !QFile::exists(QStringLiteral("/proc/") + pid); }));
            testkit::eseguiEventi();
            EXPECT_EQ(finestra.Registro().size(), 1) << finestra.Registro().join(u'\n').toStdString();
        }
    }
}

TEST(ParametriPdfEmail, LaMascheraNominaLeChiaviSegnate)
{
    QString m = QStringLiteral("+g") + QString(22, u'N') + QString(21, u'X') + QStringLiteral("X") + QString(21, u'X')
        + QStringLiteral("XV");
    m[2 + 0] = u'S';    // parameter 1 "UsaPdfCreator"
    m[2 + 14] = u'S';   // parameter 15 "EmailPwd", per configuration
    m[23] = u'S';       // parameter 22 "EmailTipoNum"
    m[46 + 5] = u'S';   // configuration 3, parameter 6 "EmailTipoInvio"
    const auto l = ParametriPdfEmail::LeggiMaschera(m);
    ASSERT_TRUE(l.has_value());
    EXPECT_TRUE(l->salva);
    EXPECT_TRUE(l->comune);
    EXPECT_EQ(l->chiavi, (QStringList{QStringLiteral("UsaPdfCreator"), QStringLiteral("EmailPwd"),
                                      QStringLiteral("EmailPwd1"), QStringLiteral("EmailTipoInvio3"),
                                      QStringLiteral("EmailTipoNum")}));
    EXPECT_FALSE(ParametriPdfEmail::LeggiMaschera(m.left(68)).has_value());
    m[1] = u'x';
    EXPECT_FALSE(ParametriPdfEmail::LeggiMaschera(m).has_value());
}

// The menu's own jobs: the transfer form is launched with the menu as launcher and the command
// as launch parameter, and the answer stored under "FEAppo" comes back to the menu's window.
TEST(FinestraMenu, LavoriDelMenuELeLoroRisposte)
{
    testkit::CartellaTemp t;
    const QString programma = t.file(QStringLiteral("programma.sh"));
    const QString argomenti = t.file(QStringLiteral("argomenti.txt"));
    {
        QFile f(programma);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(argomenti).toUtf8());
    }
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(t.file(QStringLiteral("comune.db")), QStringLiteral("T01")));
    StatoMenu stato;
    ServerMenu server(archivio, stato);
    ASSERT_TRUE(server.Avvia(t.file(QStringLiteral("run")), QStringLiteral("menu-l")));
    AvvioProgrammi avvio(server, stato, programma);
    FinestraMenu finestra(server, stato, avvio, QString());

    finestra.LavoroInfo(QStringLiteral("ID-7"));
    testkit::attendiFinche([&] { return QFile::exists(argomenti); });
    QFile f(argomenti);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(righe.size(), 3);
    EXPECT_EQ(righe[1], QStringLiteral("/PPLIMOR FEAPPO"));
    EXPECT_EQ(righe[2], QStringLiteral("/FfrmFEAppo"));
    const menu::DatiLancio dati = stato.DatiLancio(QStringLiteral("FEAPPO"));
    EXPECT_EQ(dati.osChiLancia, QStringLiteral("OSTRELOLE"));
    EXPECT_EQ(dati.osParamLancia, QStringLiteral("FEInfo ID-7§*§*ID-7"));

    using A = vb::Variant::Array;
    const vb::Variant menu(QStringLiteral("OSTRELOLE")), sec(QStringLiteral("OSTRELOLE"));
    const auto n16 = [](int v) { return vb::Variant(std::int16_t(v)); };
    const auto n32 = [](int v) { return vb::Variant(std::int32_t(v)); };
    struct Caso {
        A risposta;
        QString atteso;
    };
    const Caso casi[] = {
        {{vb::Variant(QStringLiteral("FEAttesa")), vb::Variant(QString()), n16(0), vb::Variant(QStringLiteral("3")), menu, sec},
         QStringLiteral("Fatture passive in attesa: 3")},
        {{vb::Variant(QStringLiteral("FEInvio")), vb::Variant(QString()), n16(0),
          vb::Variant(QStringLiteral("\r\nX - Errore non identificato")), menu, sec, n32(2)},
         QStringLiteral("Invio fatture: inviate 2\nX - Errore non identificato")},
        {{vb::Variant(QStringLiteral("FEInvio")), vb::Variant(QString()), n32(401),
          vb::Variant(QStringLiteral("Hub non partito - Credenziali errate")), menu, sec, n16(0)},
         QStringLiteral("Invio fatture: inviate 0\nHub non partito - Credenziali errate (codice 401)")},
        // The program's own refusal (-1) has words only.
        {{vb::Variant(QStringLiteral("FEInvio")), vb::Variant(QString()), n16(-1),
          vb::Variant(QStringLiteral("Non ci sono fatture da inviare per il terminale T1")), menu, sec, n16(0)},
         QStringLiteral("Invio fatture: inviate 0\nNon ci sono fatture da inviare per il terminale T1")},
        {{vb::Variant(QStringLiteral("FEInvio")), vb::Variant(QString()), n16(-1), vb::Variant(), menu, sec, n16(0)},
         QStringLiteral("Invio fatture: inviate 0\noperazione non riuscita")},
        {{vb::Variant(QStringLiteral("FEInfo")), vb::Variant(QStringLiteral("ID-7")), n16(0), vb::Variant(QStringLiteral("<info/>")),
          menu, sec},
         QStringLiteral("Informazioni documento ID-7:\n<info/>")},
        {{vb::Variant(QStringLiteral("FEInfo")), vb::Variant(QStringLiteral("ID-7")), n32(5),
          vb::Variant(QStringLiteral("Errore nella richiesta dati - no")), menu, sec},
         QStringLiteral("Informazioni documento ID-7: Errore nella richiesta dati - no (codice 5)")},
    };
    for (const Caso& c : casi) {
        archivio.Scrivi(QStringLiteral("FEAppo"), vb::Variant(c.risposta));
        EXPECT_TRUE(testkit::attendiFinche([&] { return finestra.Registro().join(u'\n').endsWith(c.atteso); }))
            << finestra.Registro().join(u'\n').toStdString();
    }
    // Another launcher's answer is not the menu's.
    archivio.Scrivi(QStringLiteral("FEAppo"),
                    vb::Variant(A{vb::Variant(QStringLiteral("FEAttesa")), vb::Variant(QString()), n16(0),
                                  vb::Variant(QStringLiteral("4")), vb::Variant(QStringLiteral("ALTRO")), sec}));
    EXPECT_TRUE(testkit::attendiFinche([&] {
        return finestra.Registro().last().endsWith(QStringLiteral("FEAttesa: nessun programma ALTRO collegato per la risposta"));
    }));
}

namespace {

// The program on a thread of its own: its calls wait for the menu, which answers on the test's
// thread meanwhile. Its client goes on that thread, then the thread, whatever check stops a test.
class ProgrammaSuThread {
public:
    using Comandi = std::function<void(menu::MenuClientIpc& client, const QString& comando, vb::Variant& risposta)>;

    ProgrammaSuThread()
    {
        thread_.start();
        contesto_.moveToThread(&thread_);
    }
    ~ProgrammaSuThread()
    {
        esegui([this] { delete client_; });
        thread_.quit();
        thread_.wait();
    }
    ProgrammaSuThread(const ProgrammaSuThread&) = delete;
    ProgrammaSuThread& operator=(const ProgrammaSuThread&) = delete;

    // Runs `azione` on the program's thread; true once it has run.
    bool esegui(std::function<void()> azione)
    {
        auto fatto = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(&contesto_, [azione = std::move(azione), fatto] {
            azione();
            *fatto = true;
        });
        return testkit::attendiFinche([fatto] { return fatto->load(); });
    }

    // Connects to the menu at `indirizzo` as PLIMOR `form`; `comandi` answers the menu's commands
    // on the program's thread.
    bool connetti(const QString& indirizzo, const QString& switchM, const QString& form, Comandi comandi)
    {
        return esegui([=, this] {
            client_ = new menu::MenuClientIpc(indirizzo);
            QObject::connect(
                client_, &menu::MenuClient::EseguiComando, client_,
                [this, comandi](const QString&, const QString&, const QString& comando, vb::Variant&, vb::Variant& risposta) {
                    comandi(*client_, comando, risposta);
                },
                Qt::DirectConnection);
            client_->Connetti(switchM, QStringLiteral("PLIMOR"), form);
        });
    }

    menu::MenuClientIpc& client() { return *client_; }

private:
    QThread thread_;
    QObject contesto_;
    menu::MenuClientIpc* client_ = nullptr;
};

QStringList righe(const QListWidget& lista)
{
    QStringList r;
    for (int i = 0; i < lista.count(); ++i)
        r << lista.item(i)->text();
    return r;
}

// The menu on a socket folder of its own, shown, with no program of its own to launch: the
// programs of a test connect to it themselves.
struct MenuDiProva {
    explicit MenuDiProva(const QString& nomeSocket)
    {
        avviato = archivio.Apri(t.file(QStringLiteral("comune.db")), QStringLiteral("T01"))
            && server.Avvia(t.file(QStringLiteral("run")), nomeSocket);
        finestra.show();
    }
    // Connects `programma` as PLIMOR with the launch key `chiave`; true once connected.
    bool collega(ProgrammaSuThread& programma, const QString& chiave, ProgrammaSuThread::Comandi comandi)
    {
        const QString gettone = stato.PreparaLancio(QStringLiteral("PLIMOR"), chiave, menu::DatiLancio());
        return programma.connetti(t.file(QStringLiteral("run")), server.SwitchM(gettone), chiave, std::move(comandi));
    }

    testkit::CartellaTemp t;
    ArchivioMenu archivio;
    StatoMenu stato;
    ServerMenu server{archivio, stato};
    AvvioProgrammi avvio{server, stato, t.file(QStringLiteral("nessuno"))};
    FinestraMenu finestra{server, stato, avvio, QStringLiteral("Azienda dimostrativa")};
    bool avviato = false;
};

} // namespace

// "Finestre aperte" shows the captions of the forms a connected program has open: asked for them
// when it connects, it lists what the program registers, drops a window whose key is released
// and every window of a program that leaves.
TEST(FinestraMenu, FinestreAperteMostraLeCaptionDelleFormAperte)
{
    MenuDiProva m(QStringLiteral("menu-w"));
    ASSERT_TRUE(m.avviato);
    FinestraMenu& finestra = m.finestra;

    // Asked for its windows, the program registers its two forms as each form's PassaA does.
    ProgrammaSuThread programma;
    ASSERT_TRUE(m.collega(programma, QStringLiteral("FELISPAS"),
                          [](menu::MenuClientIpc& client, const QString& comando, vb::Variant&) {
                              if (comando.compare(QStringLiteral("preppassaa"), Qt::CaseInsensitive) != 0)
                                  return;
                              client.AggiungiFinestra(QStringLiteral("Lista Fatture Passive - Azienda dimostrativa"),
                                                      QStringLiteral("frmFELisPas"), QStringLiteral("W001"));
                              client.AggiungiFinestra(QStringLiteral("Gestione fatture passive - Azienda dimostrativa"),
                                                      QStringLiteral("frmFEPassTest"), QStringLiteral("W002"));
                          }));
    const QStringList attese{QStringLiteral("Lista Fatture Passive - Azienda dimostrativa"),
                             QStringLiteral("Gestione fatture passive - Azienda dimostrativa")};
    EXPECT_TRUE(testkit::attendiFinche([&] { return righe(*finestra.Finestre()) == attese; }))
        << righe(*finestra.Finestre()).join(u'|').toStdString();

    ASSERT_TRUE(programma.esegui([&] { programma.client().RilasciaChiave(QStringLiteral("W001")); }));
    EXPECT_TRUE(testkit::attendiFinche([&] { return righe(*finestra.Finestre()) == attese.mid(1); }))
        << righe(*finestra.Finestre()).join(u'|').toStdString();

    ASSERT_TRUE(programma.esegui([&] { programma.client().Disconnetti(); }));
    EXPECT_TRUE(testkit::attendiFinche([&] { return finestra.Finestre()->count() == 0; }))
        << righe(*finestra.Finestre()).join(u'|').toStdString();
}

namespace {

// The message boxes the menu shows now.
QStringList boxAperti()
{
    QStringList testi;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            testi << box->text();
    return testi;
}

} // namespace

// Closing the menu while the program refuses to end: "No Chiudi" (a window of the program
// refused, and the program tells its user which, above it) is only noted, so that no box opens
// behind the program's windows; any other refusal is shown, in words. An operation of the
// program that holds the menu's commands (a posting, a batch run) does not hold the close: the
// program answers it at once with the operation's reason, and no "fine" reaches it afterwards.
TEST(FinestraMenu, ChiusuraRifiutataDalProgramma)
{
    MenuDiProva m(QStringLiteral("menu-c"));
    ASSERT_TRUE(m.avviato);
    ServerMenu& server = m.server;
    FinestraMenu& finestra = m.finestra;

    // The program answers "fine" with `rispostaFine`; `fineRicevuti` counts them.
    auto rispostaFine = std::make_shared<QString>();
    auto fineRicevuti = std::make_shared<std::atomic<int>>(0);
    ProgrammaSuThread programma;
    ASSERT_TRUE(m.collega(programma, QStringLiteral("FEPASSTEST"),
                          [rispostaFine, fineRicevuti](menu::MenuClientIpc&, const QString& comando, vb::Variant& risposta) {
                              if (comando != QLatin1String("fine"))
                                  return;
                              ++*fineRicevuti;
                              risposta = *rispostaFine;
                          }));
    ASSERT_TRUE(testkit::attendiFinche([&] { return server.Collegamenti().size() == 1; }));

    struct Caso {
        QString risposta;
        QString riga;  // the refusal's line
        bool box;
        bool operazione;  // an operation of the program holds the menu's commands meanwhile
    };
    const Caso casi[] = {
        {QStringLiteral("No Chiudi"), QStringLiteral("PLIMOR: una sua finestra non si è chiusa"), false, false},
        {QStringLiteral("Maschera Modal"), QStringLiteral("PLIMOR: una sua finestra di dialogo è aperta"), true, false},
        {QStringLiteral("Ci sono elaborazioni in corso"), QStringLiteral("PLIMOR: Ci sono elaborazioni in corso"), true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta.toStdString());
        *rispostaFine = c.risposta;
        *fineRicevuti = 0;
        std::optional<menu::MenuClient::ComandiTrattenuti> operazione;
        if (c.operazione)
            operazione.emplace();
        const qsizetype righePrima = finestra.Registro().size();
        const QString testo = QStringLiteral("Il menu non può chiudersi:\n") + c.riga;
        finestra.close();
        // The log's lines begin with the time.
        const auto registro = [&] { return finestra.Registro().mid(righePrima).join(u'\n'); };
        EXPECT_TRUE(testkit::attendiFinche([&] { return registro().contains(QStringLiteral("Il menu non può chiudersi")); }));
        EXPECT_TRUE(registro().contains(testo)) << registro().toStdString();
        EXPECT_EQ(fineRicevuti->load(), 1);
        // The operation ends: nothing is left to reach the program later.
        operazione.reset();
        testkit::eseguiEventi();
        EXPECT_TRUE(programma.esegui([] {}));
        EXPECT_EQ(fineRicevuti->load(), 1) << "a held close reached the program after its operation";
        EXPECT_EQ(boxAperti(), c.box ? QStringList{testo} : QStringList());
        EXPECT_TRUE(finestra.isVisible());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }
}

// Programs that do not answer the close in time: the menu stops waiting and says how many.
TEST(FinestraMenu, ProgrammiCheNonRispondonoAllaChiusura)
{
    MenuDiProva m(QStringLiteral("menu-n"));
    ASSERT_TRUE(m.avviato);
    ServerMenu& server = m.server;
    FinestraMenu& finestra = m.finestra;
    finestra.ImpostaAttesaRisposte(300);

    struct Caso {
        int programmi;
        QString riga;
    };
    const Caso casi[] = {
        {1, QStringLiteral("nessuna risposta da 1 programma")},
        {2, QStringLiteral("nessuna risposta da 2 programmi")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.programmi);
        // Each program sits in its answer until the test lets it go.
        auto via = std::make_shared<QSemaphore>();
        std::vector<std::unique_ptr<ProgrammaSuThread>> programmi;
        for (int i = 0; i < c.programmi; ++i) {
            programmi.push_back(std::make_unique<ProgrammaSuThread>());
            ASSERT_TRUE(m.collega(*programmi.back(), QStringLiteral("FEPASSTEST%1").arg(i),
                                  [via](menu::MenuClientIpc&, const QString& comando, vb::Variant&) {
                                      if (comando == QLatin1String("fine"))
                                          via->tryAcquire(1, 30000);
                                  }));
        }
        ASSERT_TRUE(testkit::attendiFinche([&] { return server.Collegamenti().size() == c.programmi; }));
        const qsizetype righePrima = finestra.Registro().size();
        const QString testo = QStringLiteral("Il menu non può chiudersi:\n") + c.riga;
        finestra.close();
        EXPECT_TRUE(testkit::attendiFinche([&] { return finestra.Registro().mid(righePrima).join(u'\n').contains(testo); }))
            << finestra.Registro().mid(righePrima).join(u'\n').toStdString();
        EXPECT_EQ(boxAperti(), QStringList{testo});
        EXPECT_TRUE(finestra.isVisible());
        via->release(c.programmi);
        programmi.clear();
        ASSERT_TRUE(testkit::attendiFinche([&] { return server.Collegamenti().isEmpty(); }));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }
}

// Closing the menu while the close makes a program ask its user a question ("Salvare le
// modifiche?"): the program tells the menu that its answer waits for the user. The menu says so
// in "Messaggi" and waits past its time to answer, as long as the question shows; it closes once
// the user answered and the program ended, stays when the user chose to stay ("Annulla"), and
// still gives up on a program that, once its user answered, does not answer the menu. A close
// that waits for the database server is told as such, never as a question to the user.
TEST(FinestraMenu, ChiusuraMentreUnProgrammaChiedeAllUtente)
{
    enum class Poi { Termina, Resta, NonRisponde };
    struct Caso {
        const char* nome;
        Poi poi;
        const char* riga;  // what the menu says of its close; nullptr: it closed
        bool server;  // the close waits for the database server, not for the user
    };
    const Caso casi[] = {
        {"l'utente risponde e il programma termina", Poi::Termina, nullptr, false},
        {"l'utente annulla", Poi::Resta, "Il menu non può chiudersi:\nPLIMOR: una sua finestra non si è chiusa", false},
        {"risposto, il programma non risponde più", Poi::NonRisponde,
         "Il menu non può chiudersi:\nnessuna risposta da 1 programma", false},
        {"il server risponde e il programma termina", Poi::Termina, nullptr, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        MenuDiProva m(QStringLiteral("menu-d%1").arg(&c - casi));
        ASSERT_TRUE(m.avviato);
        FinestraMenu& finestra = m.finestra;
        constexpr int attesaRisposte = 300;
        finestra.ImpostaAttesaRisposte(attesaRisposte);
        bool chiusa = false;
        QObject::connect(&finestra, &FinestraMenu::Chiusa, [&] { chiusa = true; });

        auto utente = std::make_shared<QSemaphore>();     // the user's answer to the question
        auto bloccato = std::make_shared<QSemaphore>();   // lets a program that stopped answering go
        const Poi poi = c.poi;
        const bool server = c.server;
        ProgrammaSuThread programma;
        ASSERT_TRUE(m.collega(programma, QStringLiteral("FEPASSTEST"),
                              [utente, bloccato, poi, server](menu::MenuClientIpc& client, const QString& comando,
                                                              vb::Variant& risposta) {
                                  if (comando != QLatin1String("fine"))
                                      return;
                                  // "Salvare le modifiche?" shows, or the wait for the server
                                  client.DomandeAperte(server ? 0 : 1, server ? 1 : 0);
                                  utente->tryAcquire(1, 30000);
                                  client.DomandeAperte(0);
                                  if (poi == Poi::NonRisponde)
                                      bloccato->tryAcquire(1, 30000);
                                  risposta = poi == Poi::Resta ? QStringLiteral("No Chiudi") : QString();
                              }));
        ASSERT_TRUE(testkit::attendiFinche([&] { return m.server.Collegamenti().size() == 1; }));
        const auto registro = [&] { return finestra.Registro().join(u'\n'); };

        finestra.close();
        const QString attesa = c.server ? QStringLiteral("PLIMOR attende la risposta del server del database")
                                        : QStringLiteral("PLIMOR attende la risposta dell'utente");
        EXPECT_TRUE(testkit::attendiFinche([&] {
            return registro().contains(attesa + QStringLiteral(": il menu si chiuderà al termine del programma"));
        })) << registro().toStdString();
        if (c.server) {
            EXPECT_FALSE(registro().contains(QStringLiteral("dell'utente"))) << registro().toStdString();
        }
        // The menu's time to answer passes many times over while the question shows.
        EXPECT_FALSE(testkit::attendiFinche([&] { return registro().contains(QStringLiteral("nessuna risposta")); },
                                            5 * attesaRisposte))
            << registro().toStdString();
        EXPECT_TRUE(finestra.isVisible());
        EXPECT_FALSE(chiusa);

        utente->release();
        if (!c.riga) {
            EXPECT_TRUE(testkit::attendiFinche([&] { return chiusa; })) << registro().toStdString();
            EXPECT_FALSE(finestra.isVisible());
        } else {
            EXPECT_TRUE(testkit::attendiFinche([&] { return registro().contains(QString::fromUtf8(c.riga)); }))
                << registro().toStdString();
            EXPECT_TRUE(finestra.isVisible());
            EXPECT_FALSE(chiusa);
        }
        if (poi != Poi::NonRisponde) {
            EXPECT_FALSE(registro().contains(QStringLiteral("nessuna risposta"))) << registro().toStdString();
        }
        bloccato->release();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }
}
