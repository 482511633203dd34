// The received-invoice print mails each automatic PDF it writes when the print asks for it,
// through the real transport to the STARTTLS server of the test kit: what the server received
// carries the PDF's own bytes.

#include "ProvaStampa.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "support/EmailDiProva.h"

using namespace provastampa;

namespace {

class EmailStampa : public ProvaStampa {
protected:
    void SetUp() override
    {
        ProvaStampa::SetUp();
        if (!email.Prepara(menu, cartella))
            GTEST_SKIP() << "openssl non disponibile";
        menu.ImpostaParametro(s("PdfNomeFile"), cartellaPdf + s("/§CodSta§_§DataRov§"));
        UtilStampe::ImpostaOrologio([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5)); });
        opzioni.CodSta = s("StFatPas");
        opzioni.ImpostaOpzione(s("StampaCaption"), 12, s("Stampa Fatture Passive"));
        // "Invia per Email" ticked in the destination dialog.
        opzioni.ImpostaOpzione(s("EmailInvia"), 12, true);
    }
    void TearDown() override
    {
        UtilStampe::ImpostaOrologio({});
        ProvaStampa::TearDown();
    }

    testkit::EmailDiProva email;
};

// The print's own automatic names and the framework's template name (the print's box unticked,
// the dialog's ticked): every PDF of the run reaches the server once, attached whole, to the
// recipient of the parameters, with the subject's placeholders filled.
TEST_F(EmailStampa, OgniPdfAutomaticoInviatoConIlSuoAllegato)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2);
    struct Caso {
        const char* nome;
        bool nomiDellaStampa;
        QStringList file;
    };
    const Caso casi[] = {
        {"nomi della stampa", true, {s("20240301N1.pdf"), s("20240301N2.pdf")}},
        {"nome del modello", false, {s("StFatPas_20260307.pdf"), s("StFatPas_20260307_2.pdf")}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const QString& f : filePdf())
            QFile::remove(cartellaPdf + u'/' + f);
        email.server->messaggi.clear();
        email.server->accettati.clear();
        st.obPdfAutom = c.nomiDellaStampa;
        testkit::RisposteModali risposte;
        avvia(0);
        EXPECT_EQ(risposte.testi(), QStringList());
        EXPECT_EQ(filePdf(), c.file);
        QStringList attesi;
        for (const QString& f : c.file)
            attesi << f + s(" = pdf scritto | Stampa Fatture Passive del 07/03/2026");
        EXPECT_EQ(email.Ricevuti(cartellaPdf), attesi);
        EXPECT_EQ(email.server->accettati, QStringList(c.file.size(), s("acquisti@cliente.it")));
        EXPECT_TRUE(email.server->cifrato);
        EXPECT_TRUE(testoPdf(cartellaPdf + u'/' + c.file.value(1)).contains(s("Articolo della fattura 2")));
        EXPECT_EQ(stampato(2024, 1), s("S"));
        esegui(s("UPDATE FatXmlTest SET Stampato = NULL"));
    }
}

// Data the sending needs is missing: the run stops before its first page with one line that says
// which, never a PDF mailed nowhere and a message for each, nor a claim that the range is empty.
TEST_F(EmailStampa, DatiMancantiDettiUnaVoltaPrimaDiStampare)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2);
    menu.ImpostaParametro(s("EmailTo"), QString());
    for (const bool nomiDellaStampa : {true, false}) {
        SCOPED_TRACE(nomiDellaStampa);
        testi.clear();
        st.obPdfAutom = nomiDellaStampa;
        avvia(1);
        ASSERT_EQ(testi.size(), 1);
        EXPECT_TRUE(testi[0].startsWith(s("Errore n°123 : (Stampa Fattura Passiva) Errore durante la stampa: "
                                          "Mancano dati necessari per l'invio dell'email")))
            << testi[0].toStdString();
        EXPECT_TRUE(testi[0].contains(s(" - Emailto:  - Ind.Temp: "))) << testi[0].toStdString();
        EXPECT_FALSE(testi[0].contains(s("segreta")));
        EXPECT_EQ(filePdf(), QStringList());
        EXPECT_TRUE(email.server->messaggi.isEmpty());
        EXPECT_EQ(stampato(2024, 1), s("<null>"));
    }
}

// The server refuses the sender of every PDF of a print: the user is told once, in Italian, and
// each PDF is still written.
TEST_F(EmailStampa, UnRifiutoDelServerDettoUnaVoltaPerStampa)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2);
    email.server->risposte.insert("MAIL", "550 5.7.1 Sender rejected");
    st.obPdfAutom = true;
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    // From the print's button, as the user starts it.
    forms::Intercetta([&] { st.AvviaStampa(); });
    EXPECT_EQ(risposte.testi(),
              QStringList{s("Errore nell'invio dell'email: mittente rifiutato dal server di posta: studio@esempio.it")});
    EXPECT_EQ(filePdf(), (QStringList{s("20240301N1.pdf"), s("20240301N2.pdf")}));
    EXPECT_EQ(email.server->comandi.filter(s("MAIL FRO")).size(), 2);
    EXPECT_TRUE(email.server->messaggi.isEmpty());
}

} // namespace
