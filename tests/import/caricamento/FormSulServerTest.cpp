// The loading form on a company of the tests' server whose COMMIT is held: what the user reads in
// each window, from the wait for the COMMIT to the report.
#include "import/form_caricamento/ProvaForm.h"
#include "import/supporto/ConfermaTrattenuta.h"

#include "platform/forms/runtime/Modali.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class FormSulServer : public provaform::FormCaricamento {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        FormCaricamento::SetUp();
    }
    bool sulServer() const override { return true; }
};

// The seconds a declared wait's text says are left ("Attende ancora al più 45 secondi").
int secondiRimasti(const QString& testo)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("al più (\\d+) second")).match(testo);
    return m.hasMatch() ? m.captured(1).toInt() : 1000;
}

// The user stops waiting for the load's COMMIT, which the server then carries out while the load
// asks a new session what it kept: the COMMIT's wait says that the outcome will be told; the check's
// wait is one window through the check's tries, its seconds counting down; the report lists the
// document among the loaded, with its number and what happened.
TEST_F(FormSulServer, UnDocumentoTrovatoDopoLaConfermaPersaEElencatoTraICaricati)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    const QString file = copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    form->txt(10).setText(file);
    provaimport::ConfermaTrattenuta conferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta);
    ASSERT_EQ(conferma.errore(), QString());

    int finestre = 0;
    QObject contesto;
    QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta, &contesto,
                     [&](QWidget* w) { finestre += w->objectName() == QLatin1String("AttesaServer"); });
    QStringList attese, testi;
    std::optional<testkit::Quando> rilascio;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        // The rows go back once the check has asked more than once (each try ends with the
        // server's lock wait, 5 s) with the window still up.
        risposte.attesaServer([&](QWidget& w) {
            attese << testkit::testoAttesa(w);
            QPointer<QWidget> finestra(&w);
            rilascio.emplace([finestra] { return !finestra || secondiRimasti(testkit::testoAttesa(*finestra)) <= 48; },
                             [&] { conferma.rilascia(); });
        });
        risposte.form(testkit::rispondi(&testi));
        testkit::clic(*form->ComEstrai);
    }
    EXPECT_EQ(finestre, 2);
    ASSERT_EQ(attese.size(), 2);
    EXPECT_EQ(attese[0], QStringLiteral("Il server del database non risponde ancora alla conferma delle modifiche.\n"
                                        "Il programma continua ad attendere e prosegue da solo appena arriva la risposta."
                                        "\n\nCon \"Interrompi\" smette di attendere, ma il server potrebbe salvare "
                                        "ugualmente le modifiche: il programma dirà poi se risultano salvate o se non "
                                        "è noto."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^Verifica in corso: il programma controlla se il server del database ha "
                                       "registrato il caricamento del documento, la cui conferma è rimasta senza "
                                       "risposta.\nAttende ancora al più 5\\d secondi.\n\nCon \"Interrompi\" smette di "
                                       "attendere: il documento sarà da controllare quando il server sarà di nuovo "
                                       "raggiungibile.$"))
                    .match(attese[1])
                    .hasMatch())
        << attese[1].toStdString();
    ASSERT_TRUE(rilascio && rilascio->eseguita());
    EXPECT_EQ(testi, QStringList{QStringLiteral("Fatture caricate (P.iva - File - Num. riferimento)") + testkit::CrLf
                                 + QStringLiteral("01234567890 - ") + file
                                 + QStringLiteral(" - 1 (La connessione con il server del database si è interrotta "
                                                  "durante la conferma del caricamento: il documento risulta caricato.)")
                                 + testkit::CrLf + QStringLiteral("Caricamento completato")});
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 1);
}

} // namespace
