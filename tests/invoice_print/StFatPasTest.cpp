#include "ProvaStampa.h"

#include "platform/db/public/ConnessioneDb.h"
#include "printing/FrmVStampa.h"
#include "printing/frmStampaInCorso.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

using namespace provastampa;

namespace {

using Stampa = ProvaStampa;

TEST_F(Stampa, UnPdfPerFatturaConNomiAutomaticiESegni)
{
    fatturaConRiga(2024, 1);
    fatturaConRiga(2024, 2, s(", DGD_Numero = 'N/1'"));
    fatturaConRiga(2024, 3, s(", DGD_Numero = 'N1'"));  // same name as the first: numbered
    avvia(0);
    EXPECT_EQ(testi, QStringList());
    EXPECT_EQ(filePdf(), (QStringList{s("20240301N1.pdf"), s("20240301N1_2.pdf"), s("20240301N_1.pdf")}));
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N1.pdf")).contains(s("Articolo della fattura 1")));
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N_1.pdf")).contains(s("Articolo della fattura 2")));
    const QString terzo = testoPdf(cartellaPdf + s("/20240301N1_2.pdf"));
    EXPECT_TRUE(terzo.contains(s("Articolo della fattura 3")));
    EXPECT_FALSE(terzo.contains(s("Articolo della fattura 1")));
    for (int n : {1, 2, 3})
        EXPECT_EQ(stampato(2024, n), s("S")) << n;
}

TEST_F(Stampa, UnSoloPdfPerTutteLeFatture)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    st.obPdfUno = true;
    st.osPdfNomeRiep = s("Fatture");
    avvia(0);
    ASSERT_EQ(filePdf(), QStringList{s("Fatture.pdf")});
    const QString testo = testoPdf(cartellaPdf + s("/Fatture.pdf"));
    for (int n : {1, 2, 3}) {
        EXPECT_TRUE(testo.contains(s("Articolo della fattura %1").arg(n))) << n;
        EXPECT_EQ(stampato(2024, n), s("S"));
    }
    // A second run from the same object gives the same text.
    esegui(s("UPDATE FatXmlTest SET Stampato = NULL"));
    QFile::remove(cartellaPdf + s("/Fatture.pdf"));
    avvia(0);
    EXPECT_EQ(testoPdf(cartellaPdf + s("/Fatture.pdf")), testo);
    // The one PDF of a later run holds invoices not known when it opens: it never replaces the
    // earlier one, which may hold others.
    fatturaConRiga(2024, 4);
    avvia(0);
    EXPECT_EQ(filePdf(), (QStringList{s("Fatture.pdf"), s("Fatture_2.pdf")}));
    EXPECT_EQ(testoPdf(cartellaPdf + s("/Fatture.pdf")), testo);
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/Fatture_2.pdf")).contains(s("Articolo della fattura 4")));
}

TEST_F(Stampa, SelezioneVuotaOSenzaDettagli)
{
    st.olNumRifDa = 999;
    avvia(1);
    EXPECT_EQ(testi, QStringList{s("Non ci sono dati nell'intervallo richiesto")});
    EXPECT_TRUE(filePdf().isEmpty());

    testi.clear();
    fattura(2024, 1);
    fattura(2024, 2);
    st.olNumRifDa = 0;
    avvia(2);
    ASSERT_EQ(testi.size(), 2);
    EXPECT_EQ(testi[0], s("Errore n°0 : La fattura 2024 1 è senza dettagli in AvviaStampa di StFatPas\r\n"
                          "Errore n°0 : La fattura 2024 2 è senza dettagli in AvviaStampa di StFatPas\r\n"));
    EXPECT_EQ(testi[1], s("Non ci sono dati nell'intervallo richiesto"));
    EXPECT_EQ(stampato(2024, 1), s("<null>"));
    EXPECT_TRUE(filePdf().isEmpty());
}

TEST_F(Stampa, AlPiuCinquantaErroriMostrati)
{
    for (int n = 1; n <= 53; ++n)
        fattura(2024, n);
    avvia(2);
    ASSERT_EQ(testi.size(), 2);
    EXPECT_EQ(testi[0].count(s("è senza dettagli")), 50);
    EXPECT_TRUE(testi[0].endsWith(s("... e altri 3 errori")));
}

TEST_F(Stampa, CartellaPdfMancanteNonStampaNulla)
{
    fatturaConRiga(2024, 1);
    const QString mancante = cartella.file(s("manca"));
    scriviIni(s("[Base]\r\nDirFatPas=") + mancante + s("\r\n"));
    avvia(1);
    EXPECT_EQ(testi, QStringList{s("Cartella per i file pdf non impostata o inesistente: ") + mancante});
    EXPECT_EQ(stampato(2024, 1), s("<null>"));
    EXPECT_FALSE(QFileInfo::exists(mancante));

    testi.clear();
    scriviIni(s("[Base]\r\n"));
    avvia(1);
    EXPECT_EQ(testi, QStringList{s("Cartella per i file pdf non impostata o inesistente: ")});
}

TEST_F(Stampa, PdfNonScrittoNonSegnaLaFatturaELaStampaProsegue)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    // The second file's name is an open database's file: no file mode stops root, and a name
    // taken otherwise is numbered past; that one nothing but the database engine writes.
    const QString nome = cartellaPdf + s("/20240301N2.pdf");
    ASSERT_TRUE(testkit::scriviFile(nome, {}));
    db::ConnessioneDb altra;
    const QString id = altra.ApriDatabase(nome);
    avvia(1, [](testkit::RisposteModali& r) { r.msgBox(forms::vbOK); });
    altra.ChiudiDatabase(id);
    EXPECT_EQ(testi, QStringList{s("Errore nella chiusura del pdf")});
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("S"));
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N3.pdf")).contains(s("Articolo della fattura 3")));
}

TEST_F(Stampa, InterruzioneDuranteLaSecondaFattura)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    // The user presses "Interrompi la stampa" once the first invoice's file is written.
    QTimer utente;
    bool premuto = false;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        if (!premuto && QFileInfo::exists(cartellaPdf + s("/20240301N1.pdf")) && frmStampaInCorso::Esistente() &&
            frmStampaInCorso::Esistente()->ogStampa_) {
            premuto = true;
            frmStampaInCorso::Esistente()->ComSTampa_Click();
        }
    });
    utente.start(0);
    avvia(1);
    EXPECT_TRUE(premuto);
    EXPECT_EQ(testi, QStringList{s("Stampa interrotta: 1 fattura su 3 stampata e segnata come stampata")});
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("<null>"));
    EXPECT_FALSE(testoPdf(cartellaPdf + s("/20240301N1.pdf")).isEmpty());
}

TEST_F(Stampa, SegnoGiaPresenteNonRiscrittoESegnoImpossibile)
{
    // A second connection holds the database while the print runs: the marks cannot be written.
    const auto conIlFileOccupato = [&] {
        testi.clear();
        {
            QSqlDatabase altra = QSqlDatabase::addDatabase(s("QSQLITE"), s("altra"));
            altra.setDatabaseName(cartella.file(s("ditta.sqlite")));
            altra.setConnectOptions(s("QSQLITE_BUSY_TIMEOUT=0"));
            ASSERT_TRUE(altra.open());
            QSqlQuery q(altra);
            ASSERT_TRUE(q.exec(s("BEGIN EXCLUSIVE")));
            avvia(1);
            q.exec(s("ROLLBACK"));
            q = QSqlQuery();
            altra.close();
        }
        QSqlDatabase::removeDatabase(s("altra"));
    };
    // The failure names the busy file as every other write does, once for the marks it stopped.
    const QString occupato = s(": Impossibile aggiornare: il file del database è occupato da un altro programma che vi "
                               "sta scrivendo. Riprovare quando avrà finito. in AvviaStampa di StFatPas\r\n");
    fatturaConRiga(2024, 1, s(", Stampato = 's'"));
    fatturaConRiga(2024, 2);
    conIlFileOccupato();
    EXPECT_EQ(testi, QStringList{s("Errore n°3260 : Impossibile segnare come stampata la fattura 2024 2") + occupato});
    EXPECT_EQ(stampato(2024, 1), s("s"));
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N2.pdf")).contains(s("Articolo della fattura 2")));

    // One file for all: its invoices are marked together, and their failure is one line.
    fatturaConRiga(2024, 3);
    st.obPdfUno = true;
    st.osPdfNomeRiep = s("Fatture");
    conIlFileOccupato();
    EXPECT_EQ(testi, QStringList{s("Errore n°3260 : Impossibile segnare come stampate le fatture 2024 2, 2024 3") + occupato});
    EXPECT_EQ(stampato(2024, 2), s("<null>"));
    EXPECT_EQ(stampato(2024, 3), s("<null>"));
}

TEST_F(Stampa, AnnoNonNumericoERigaDiErrore)
{
    fatturaConRiga(2024, 1);
    st.osAnnoRifDa = s("2O24");
    // The error says why nothing was printed: no claim that the range is empty follows it.
    avvia(1);
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(s("Errore n°-13 : (Stampa Fattura Passiva) Errore durante la stampa: "))) << testi[0].toStdString();
    EXPECT_TRUE(testi[0].endsWith(s(" in AvviaStampa di StFatPas\r\n")));
    EXPECT_EQ(stampato(2024, 1), s("<null>"));
}

// The preview: one job, a page per invoice, the user going on page by page; the marks follow the
// end of the job.
TEST_F(Stampa, AnteprimaDiTreFatturePaginaPerPagina)
{
    for (int n : {1, 2, 3})
        fatturaConRiga(2024, n);
    opzioni.oiStaVid = 1;
    QStringList pagine;
    // The user looks at each page the preview waits on, then goes to the next one.
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        FrmVStampa* f = FrmVStampa::Esistente();
        if (!f || !f->ogStampa() || !f->Attende() || f->LabMsg().Caption() == s("Stampa Terminata"))
            return;
        pagine << f->labPage().Caption();
        EXPECT_EQ(stampato(2024, 1), s("<null>"));  // nothing is marked before the job ends
        testkit::clic(f->imaMuovi(3));
    });
    utente.start(1);
    avvia(0);
    utente.stop();
    ASSERT_NE(FrmVStampa::Esistente(), nullptr);
    EXPECT_EQ(FrmVStampa::Esistente()->LabMsg().Caption(), s("Stampa Terminata"));
    EXPECT_EQ(FrmVStampa::Esistente()->labPage().Caption(), s("Pag.003"));
    EXPECT_EQ(pagine, (QStringList{s("Pag.001"), s("Pag.002")}));
    for (int n : {1, 2, 3})
        EXPECT_EQ(stampato(2024, n), s("S")) << n;
    EXPECT_TRUE(filePdf().isEmpty());
    EXPECT_TRUE(frmStampaInCorso::Esistente() == nullptr || !frmStampaInCorso::Esistente()->Visible());
}

// The last page of the options' range ends the run: the words say so, and name the invoices of
// the selection printed and marked.
TEST_F(Stampa, UltimaPaginaRichiestaFermaLaStampaEDiceQuanteFatture)
{
    for (int n : {1, 2, 3, 4})
        fatturaConRiga(2024, n);
    opzioni.oiStaVid = 1;
    opzioni.ImpostaOpzione(s("PaginaA"), 2, 2);
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        if (FrmVStampa* f = FrmVStampa::Esistente(); f && f->ogStampa() && f->Attende())
            testkit::clic(f->imaMuovi(3));
    });
    utente.start(1);
    avvia(1);
    utente.stop();
    EXPECT_EQ(testi, QStringList{s("Stampa fermata all'ultima pagina richiesta: 2 fatture su 4 stampate e segnate come stampate")});
    for (int n : {1, 2, 3, 4})
        EXPECT_EQ(stampato(2024, n), n <= 2 ? s("S") : s("<null>")) << n;
}

// One invoice on one page: the preview shows it once the job ends, and the progress window,
// shown while the job ran, is no longer over its buttons.
TEST_F(Stampa, AnteprimaDiUnaFatturaNonCopertaDallAvanzamento)
{
    fatturaConRiga(2024, 3);
    opzioni.oiStaVid = 1;
    bool avanzamentoVisto = false;
    QTimer osserva;
    QObject::connect(&osserva, &QTimer::timeout, [&] {
        if (frmStampaInCorso* f = frmStampaInCorso::Esistente())
            avanzamentoVisto = avanzamentoVisto || f->Visible();
    });
    osserva.start(0);
    avvia(0);
    osserva.stop();
    EXPECT_TRUE(avanzamentoVisto);
    ASSERT_NE(FrmVStampa::Esistente(), nullptr);
    EXPECT_EQ(FrmVStampa::Esistente()->labPage().Caption(), s("Pag.001"));
    EXPECT_EQ(FrmVStampa::Esistente()->LabMsg().Caption(), s("Stampa Terminata"));
    EXPECT_TRUE(frmStampaInCorso::Esistente() == nullptr || !frmStampaInCorso::Esistente()->Visible());
}

} // namespace
