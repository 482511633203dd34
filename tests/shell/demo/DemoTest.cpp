#include "FormProgramma.h"

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClientIpc.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaProva.h"
#include "support/AltroProcesso.h"
#include "support/MenuDemo.h"
#include "support/TestKit.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The program run in this process against the menu: its messages recorded, its end counted,
// and all of it put back however the test ends.
struct ProgrammaInProcesso {
    explicit ProgrammaInProcesso(const QString& cartellaSocket) : client(cartellaSocket)
    {
        auto ui = std::make_unique<InterfacciaProva>();
        dialoghi = ui.get();
        InterfacciaShell::Imposta(std::move(ui));
        DispatcherForm::ImpostaForm(FormProgramma());
        Chiusura::ImpostaFineEsecuzione([this] { ++fine; });
    }
    ~ProgrammaInProcesso()
    {
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        Avvio::Azzera();
    }
    ProgrammaInProcesso(const ProgrammaInProcesso&) = delete;
    ProgrammaInProcesso& operator=(const ProgrammaInProcesso&) = delete;

    InterfacciaProva* dialoghi = nullptr;
    int fine = 0;
    menu::MenuClientIpc client;
};

// The menu program on the demo company preparing the launch of the loading form.
class DemoTest : public ::testing::Test, protected testkit::MenuDemo {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral(OSTRELOLE_PROGRAMMA), QStringLiteral("menu-demo"),
                                      QStringLiteral("frmFECarXML")));
    }
};

TEST_F(DemoTest, IlMenuApreLaFormEDopoLaChiusuraRiprendeIlControllo)
{
    EXPECT_EQ(switchLancio[1], QStringLiteral("/PPLIMOR FECARXML"));
    EXPECT_EQ(switchLancio[2], QStringLiteral("/FfrmFECarXML"));

    ProgrammaInProcesso programma(cartellaSocket);
    InterfacciaProva* dialoghi = programma.dialoghi;
    const int& fine = programma.fine;
    menu::MenuClientIpc& client = programma.client;

    Avvio::Main(switchLancio.join(QLatin1Char(' ')), &client);
    EXPECT_FALSE(Avvio::AvvioFallito());
    EXPECT_TRUE(dialoghi->Messaggi().isEmpty()) << dialoghi->Messaggi().join(QLatin1Char('|')).toStdString();
    forms::Form* form = nullptr;
    for (forms::Form* f : forms::Forms())
        if (f->Name() == QLatin1String("frmFECarXML"))
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Caption(), QStringLiteral("Caricamento XML fatture passive - Azienda dimostrativa"));
    EXPECT_EQ(dynamic_cast<ContrattoLancio*>(form)->osKeySec(), QStringLiteral("FECARXML"));
    EXPECT_TRUE(client.Collegato());

    form->Unload();
    testkit::attendiFinche([&] { return fine != 0; });
    EXPECT_EQ(fine, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
    EXPECT_FALSE(client.Collegato());
    EXPECT_EQ(menu.state(), QProcess::Running);
    // The menu took control back: no "Il menu non è più disponibile", no other message.
    EXPECT_TRUE(dialoghi->Messaggi().isEmpty()) << dialoghi->Messaggi().join(QLatin1Char('|')).toStdString();
}

// Both programs, started with the signal of the file-size limit (ulimit -f) at its default, ignore
// it from their start: a save past the limit is then told as a full disk is (TransazioneTest),
// never the end of the program with nothing told.
TEST_F(DemoTest, IlProgrammaIgnoraIlLimiteDeiFileEFinisceAlComandoFineDelMenu)
{
    QProcess plimor;
    plimor.setProcessEnvironment(ambiente);
    testkit::ComeDaUnaShell(plimor);
    plimor.start(QStringLiteral(PLIMOR_PROGRAMMA), switchLancio);
    ASSERT_TRUE(plimor.waitForStarted(10000));
    // Connected, with its form open: the menu lists its window.
    ASSERT_TRUE(attendiFinestra(QStringLiteral("Caricamento XML fatture passive - Azienda dimostrativa"), plimor))
        << plimor.readAllStandardError().toStdString() << menu.readAllStandardError().toStdString();
    EXPECT_TRUE(testkit::SegnaleIgnorato(plimor.processId(), SIGXFSZ));
    EXPECT_TRUE(testkit::SegnaleIgnorato(menu.processId(), SIGXFSZ));

    // The menu closes as its window does: every program is told "fine".
    menu.terminate();
    ASSERT_TRUE(plimor.waitForFinished(120000));  // generous: a sanitizer build on a busy machine closes slowly
    EXPECT_EQ(plimor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plimor.exitCode(), 0);
}

// The menu gone before the program reached it: the start-up's message, and the program ends.
TEST_F(DemoTest, SenzaIlMenuIlProgrammaLoDiceEFinisce)
{
    menu.terminate();
    ASSERT_TRUE(menu.waitForFinished(60000));

    ProgrammaInProcesso programma(cartellaSocket);
    InterfacciaProva* dialoghi = programma.dialoghi;
    const int& fine = programma.fine;
    menu::MenuClientIpc& client = programma.client;

    Avvio::Main(switchLancio.join(QLatin1Char(' ')), &client);
    EXPECT_TRUE(Avvio::AvvioFallito());
    EXPECT_EQ(dialoghi->Messaggi(), QStringList{QStringLiteral("Il menu principale non è in esecuzione\r\n"
                                                               "Questo programma non può essere eseguito autonomamente")});
    EXPECT_TRUE(testkit::attendiFinche([&] { return fine != 0; }));
    EXPECT_TRUE(forms::Forms().isEmpty());
}

} // namespace
