#include "printing/FrmVStampa.h"
#include "printing/GuardiaStampaAttiva.h"
#include "printing/StampaAttivaChiamante.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"

#include "platform/forms/runtime/Costanti.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <functional>
#include <new>
#include <gtest/gtest.h>

namespace {

// A video job of `pagine` pages through the real windows; `utente` runs at every page the
// preview waits on, as the user's clicks.
class AnteprimaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        opzioni.oiStaVid = 1;
        nuovoLavoro();
    }
    // A fresh print job on the test's folder, caller and options, in place of the one before.
    void nuovoLavoro()
    {
        delete job;
        job = new stampa::MotoreStampa;
        UtilStampe::InizializzaStampa(*job);
        job->CartellaTemp = cartella.percorso() + QStringLiteral("/");
        job->Chiamante = &chiamante;
        job->ogOpzSta = &opzioni;
    }
    void TearDown() override
    {
        StampaAttiva = 0;
        if (FrmVStampa* f = FrmVStampa::Esistente())
            f->Unload();
        testkit::eseguiEventi();
        delete job;
    }

    int stampa(int pagine, std::function<void(int)> utente)
    {
        GuardiaStampaAttiva guardia;
        std::int16_t r = 0;
        job->ApriStampa(0, r);
        if (r != 0)
            return r;
        guardia.Attiva();
        stampa::DescrittoreFont font;
        UtilStampe::DefinisciFontTestata(*job, font);
        UtilStampe::DefinisciFontCorpo(*job, font);
        job->IniziaDocumento();
        int attese = 0;
        for (int n = 1; n <= pagine; ++n) {
            if (job->VerificaInterruzione() != 0)
                break;
            job->SelezionaFont(QStringLiteral("TestaTitolo"));
            job->XInizioCampo = 0;
            job->XFineCampo = 190;
            job->StampaTesto(0, QStringLiteral("Pagina %1").arg(n));
            if (n < pagine) {
                // The user acts once the preview waits on the page (a message box the page
                // brings comes first).
                testkit::Quando quando([] { return FrmVStampa::Esistente() && FrmVStampa::Esistente()->Attende(); },
                                       [&, n] { utente(n); ++attese; });
                job->NuovaPagina();
            }
        }
        job->FineStampa();
        return attese;
    }

    QStringList filePagine() const
    {
        const QFileInfo prefisso(cartella.percorso() + QLatin1Char('/') + job->NomeFilePagine());
        return QDir(prefisso.absolutePath()).entryList(QDir::Files);
    }

    testkit::CartellaTemp cartella;
    stampa::OpzioniStampa opzioni;
    StampaAttivaChiamante chiamante;
    stampa::MotoreStampa* job = nullptr;
};

TEST_F(AnteprimaTest, PaginaDopoPaginaPoiIndietroAllaPrimaEUscita)
{
    FrmVStampa& f = FrmVStampa::Programma();
    QStringList etichette;
    stampa(3, [&](int) {
        etichette << f.labPage().Caption();
        testkit::clic(f.imaMuovi(3));
    });
    EXPECT_EQ(etichette, (QStringList{QStringLiteral("Pag.001"), QStringLiteral("Pag.002")}));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
    EXPECT_EQ(f.LabMsg().Caption(), QStringLiteral("Stampa Terminata"));
    EXPECT_EQ(StampaAttiva, 0);
    EXPECT_TRUE(f.ComEsci().Enabled());
    EXPECT_EQ(filePagine().size(), 2);  // saved on leaving pages 1 and 2

    testkit::clic(f.imaMuovi(3));  // the print has ended: the page stays
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
    testkit::clic(f.imaMuovi(1));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.001"));
    EXPECT_EQ(filePagine().size(), 3);
    testkit::clic(f.imaMuovi(2));  // no page before the first
    EXPECT_EQ(job->PaginaVideo, 1);
    testkit::clic(f.imaMuovi(4));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
    QImage pagina = f.PicSec().Image();
    EXPECT_GT(pagina.width(), 700);

    // A file of someone else's beside the job's folder is never touched.
    QFile piantato(cartella.file(QStringLiteral("pag0000.001")));
    ASSERT_TRUE(piantato.open(QIODevice::WriteOnly));
    piantato.close();
    QPointer<FrmVStampa> finestra(&f);
    testkit::clic(f.ComEsci());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finestra.isNull());
    EXPECT_TRUE(filePagine().isEmpty());
    EXPECT_FALSE(QFileInfo(QFileInfo(cartella.percorso() + QLatin1Char('/') + job->NomeFilePagine()).absolutePath()).exists());
    EXPECT_TRUE(QFile::exists(cartella.file(QStringLiteral("pag0000.001"))));
}

TEST_F(AnteprimaTest, UscitaDuranteLaStampaFermaIlLavoroMaLaFinestraResta)
{
    FrmVStampa& f = FrmVStampa::Programma();
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    int pagineChieste = 0;
    stampa(5, [&](int n) {
        ++pagineChieste;
        if (n == 2) {
            testkit::clic(f.ComEsci());  // StampaAttiva is 1: the window stays
            f.Unload();                  // and refuses to close
        } else {
            testkit::clic(f.imaMuovi(3));
        }
    });
    EXPECT_EQ(pagineChieste, 2);
    EXPECT_EQ(risposte.testi(), (QStringList{QStringLiteral("Non si puo' uscire\r\nStampa ancora attiva")}));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.002"));
    EXPECT_EQ(StampaAttiva, 0);
    EXPECT_NE(FrmVStampa::Esistente(), nullptr);
}

// Every page can be scrolled to its bottom and right edge, at any zoom, from the first page on;
// the progress window is out of the preview's way while the preview waits.
TEST_F(AnteprimaTest, OgniPaginaSiScorreFinoInFondoAdOgniZoom)
{
    for (const float zoom : {1.0f, 2.6f}) {
        opzioni.Fatt = zoom;
        // At 2.6 the page passes the bars' 16-bit range: the message once for the job.
        testkit::RisposteModali risposte;
        if (zoom > 2)
            risposte.msgBox(forms::vbOK);
        // Windows unloaded by the tests before are gone for good first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrmVStampa& f = FrmVStampa::Programma();
        QPointer<frmStampaInCorso> avanzamento(&frmStampaInCorso::Programma());
        avanzamento->Load();
        avanzamento->Show();
        job->ofrmStampaInCorso = avanzamento.data();
        int controllate = 0;
        auto finoInFondo = [&] {
            SCOPED_TRACE(zoom);
            ASSERT_FALSE(avanzamento.isNull());
            EXPECT_FALSE(avanzamento->Visible());
            ASSERT_TRUE(f.vscPosVert->Visible());
            f.vscPosVert->setValue(f.vscPosVert->Max());
            EXPECT_LE(f.PicSec().Top() + f.PicSec().Height(), f.PicPrinc->Height() + 1);
            testkit::fotografa(f, QStringLiteral("Anteprima-zoom%1-pagina%2-fondo.png").arg(std::lround(zoom * 100)).arg(controllate + 1));
            f.vscPosVert->setValue(f.vscPosVert->Min());
            EXPECT_GE(f.PicSec().Top(), 0);
            if (f.PicSec().Width() > f.PicPrinc->Width()) {
                ASSERT_TRUE(f.hscPosOri->Visible());
                f.hscPosOri->setValue(f.hscPosOri->Max());
                EXPECT_LE(f.PicSec().Left() + f.PicSec().Width(), f.PicPrinc->Width() + 1);
                f.hscPosOri->setValue(0);
            }
            ++controllate;
        };
        stampa(3, [&](int) {
            finoInFondo();
            testkit::clic(f.imaMuovi(3));
        });
        finoInFondo();  // the last page, once the print has ended
        EXPECT_EQ(controllate, 3);
        EXPECT_EQ(risposte.testi(),
                  zoom > 2 ? QStringList{QStringLiteral("La lunghezza del foglio può essere al massimo di 32.666 mmm. "
                                                        "(vedi parametri stampante selezionata)")}
                           : QStringList());
        EXPECT_EQ(risposte.titoli(), zoom > 2 ? QStringList{QStringLiteral("Stampa a video")} : QStringList());
        EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
        f.Unload();
        if (avanzamento)
            avanzamento->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (zoom > 2)
            break;
        nuovoLavoro();
    }
}

// A one-page print waits on no page: the job shows it at its end, and the progress window
// shown while it ran is out of the way then too.
TEST_F(AnteprimaTest, UnaSolaPaginaNonCopertaDallAvanzamento)
{
    FrmVStampa& f = FrmVStampa::Programma();
    QPointer<frmStampaInCorso> avanzamento(&frmStampaInCorso::Programma());
    avanzamento->Load();
    avanzamento->Show();
    job->ofrmStampaInCorso = avanzamento.data();
    EXPECT_EQ(stampa(1, [](int) {}), 0);
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.001"));
    EXPECT_EQ(f.LabMsg().Caption(), QStringLiteral("Stampa Terminata"));
    ASSERT_FALSE(avanzamento.isNull());
    EXPECT_FALSE(avanzamento->Visible());
    avanzamento->Unload();
}

// A page file that cannot be deleted is said when the window closes; the window still closes,
// lets its progress window go, and deletes the other page files.
TEST_F(AnteprimaTest, FileDiPaginaNonCancellabileAllaChiusura)
{
    FrmVStampa& f = FrmVStampa::Programma();
    QPointer<frmStampaInCorso> avanzamento(&frmStampaInCorso::Programma());
    avanzamento->Load();
    job->ofrmStampaInCorso = avanzamento.data();
    stampa(3, [&](int) { testkit::clic(f.imaMuovi(3)); });
    const QString prefisso = f.PrefissoPagine();
    ASSERT_TRUE(QFile::exists(prefisso + QStringLiteral(".002")));
    // Undeletable even for root: a folder holding a file stands at the page file's name.
    ASSERT_TRUE(QFile::remove(prefisso + QStringLiteral(".001")));
    ASSERT_TRUE(QDir().mkpath(prefisso + QStringLiteral(".001/dentro")));
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    QPointer<FrmVStampa> finestra(&f);
    testkit::clic(f.ComEsci());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Errore Impossibile cancellare il file ") + prefisso +
                                            QStringLiteral(".001 in chiusura stampa a video ( 75)")});
    EXPECT_TRUE(finestra.isNull());
    EXPECT_TRUE(avanzamento.isNull());
    EXPECT_FALSE(QFile::exists(prefisso + QStringLiteral(".002")));
}

// The page files, failing the first time page `pagina` is kept, as `guasto` says.
class ArchivioCheCede : public stampa::ArchivioPagine {
public:
    enum class Guasto { Memoria, AllocazioneFallita, Scrittura };
    ArchivioCheCede(const QString& prefisso, int pagina, Guasto guasto) : file_(prefisso), pagina_(pagina), guasto_(guasto) {}
    void Salva(int numero, const QImage& immagine) override
    {
        salvate << numero;
        if (numero == pagina_) {
            pagina_ = 0;
            if (guasto_ == Guasto::Memoria)
                vb::SollevaErrore(7, QStringLiteral("ArchivioPagine"));
            if (guasto_ == Guasto::AllocazioneFallita)
                throw std::bad_alloc();
            vb::SollevaErrore(75, QStringLiteral("ArchivioPagine"));
        }
        file_.Salva(numero, immagine);
    }
    QImage Carica(int numero) override { return file_.Carica(numero); }
    QString Svuota() override { return file_.Svuota(); }
    QList<int> salvate;

private:
    stampa::ArchivioPagineFile file_;
    int pagina_;
    Guasto guasto_;
};

// Memory running out while a page is kept switches the storing off for good: the message,
// only the next arrow left, the newest page's number, and the print goes on forward. Any other
// failure is said with its number and the storing stays on.
TEST_F(AnteprimaTest, MemoriaEsauritaNelMemorizzareUnaPagina)
{
    using Guasto = ArchivioCheCede::Guasto;
    const QString memoria = QStringLiteral("Non c'è abbastanza memoria per memorizzare le pagine:\r\n"
                                           "Provare con una dimensione di caratteri minore.\r\nMEMORIZZAZIONE DISABILITATA");
    const struct {
        Guasto guasto;
        QString messaggio;
        bool memorizza;
    } casi[] = {
        {Guasto::Memoria, memoria, false},
        {Guasto::AllocazioneFallita, memoria, false},
        {Guasto::Scrittura, QStringLiteral("Errore Errore di accesso al percorso/file in gestione pagine a video ( 75)"), true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(int(caso.guasto));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrmVStampa& f = FrmVStampa::Programma();
        ArchivioCheCede* archivio = nullptr;
        f.ImpostaArchivioPagine([&](const QString& prefisso) {
            auto a = std::make_unique<ArchivioCheCede>(prefisso, 2, caso.guasto);
            archivio = a.get();
            return a;
        });
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        stampa(4, [&](int n) {
            testkit::clic(f.imaMuovi(3));
            if (n != 2)
                return;
            // The click that failed ends there: the job still waits on page 2.
            EXPECT_EQ(risposte.testi(), QStringList{caso.messaggio});
            EXPECT_TRUE(f.Attende());
            EXPECT_EQ(job->obMemorizza, caso.memorizza);
            for (int i : {1, 2, 4})
                EXPECT_EQ(f.imaMuovi(i).Enabled(), caso.memorizza) << i;
            EXPECT_TRUE(f.imaMuovi(3).Enabled());
            EXPECT_EQ(job->PaginaVideo, 2);
            EXPECT_EQ(job->UltimaPagina, 2);
            EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.002"));
            EXPECT_NE(forms::Screen::MousePointer(), forms::vbHourglass);
            testkit::clic(f.imaMuovi(3));  // forward again
        });
        // Storing never comes back on within the window's life: the first arrow does nothing.
        ASSERT_NE(archivio, nullptr);
        EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.004"));
        if (caso.memorizza)
            testkit::clic(f.imaMuovi(1));
        else
            f.imaMuovi_Click(1);  // greyed: the handler itself must do nothing either
        EXPECT_EQ(f.labPage().Caption(), caso.memorizza ? QStringLiteral("Pag.001") : QStringLiteral("Pag.004"));
        EXPECT_EQ(archivio->salvate, caso.memorizza ? (QList<int>{1, 2, 2, 3, 4}) : (QList<int>{1, 2}));
        for (int i : {1, 2, 4})
            EXPECT_EQ(f.imaMuovi(i).Enabled(), caso.memorizza) << i;
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (&caso == &casi[std::size(casi) - 1])
            break;
        nuovoLavoro();
    }
}

TEST_F(AnteprimaTest, PrimaPaginaDallIntervallo)
{
    opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 3);
    FrmVStampa& f = FrmVStampa::Programma();
    QStringList etichette;
    stampa(5, [&](int n) {
        if (n >= 3) {
            etichette << f.labPage().Caption();
            testkit::clic(f.imaMuovi(3));
        }
    });
    EXPECT_EQ(etichette, (QStringList{QStringLiteral("Pag.003"), QStringLiteral("Pag.004")}));
    testkit::clic(f.imaMuovi(1));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
    testkit::clic(f.imaMuovi(2));
    EXPECT_EQ(f.labPage().Caption(), QStringLiteral("Pag.003"));
}

TEST(frmStampaInCorso, InterrompiSenzaLavoroEConLavoro)
{
    frmStampaInCorso& f = frmStampaInCorso::Programma();
    f.Load();
    testkit::mostra(f);
    testkit::clic(*f.ComSTampa);  // no job: nothing happens, no message
    stampa::MotoreStampa job;
    f.ogStampa(&job);
    testkit::clic(*f.ComSTampa);
    EXPECT_EQ(job.RichiestaStop, 1);
    EXPECT_FALSE(f.ChiediEmailLogPwd());  // no destination dialog registered
    testkit::fotografa(f, QStringLiteral("frmStampaInCorso.png"));
    QPointer<frmStampaInCorso> p(&f);
    f.Scarica();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

} // namespace

#include "printing/frmVStaPar.h"

namespace {

TEST(frmVStaPar, CampioneScalatoDoppioClicEIstanzaNuovaDopoLoScarico)
{
    frmVStaPar& f = frmVStaPar::Programma();
    testkit::mostra(f);
    EXPECT_EQ(f.LabProp->Caption(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(f.PicProva->Font().pointSizeF(), 5);
    f.VsbProp->setValue(180);
    EXPECT_EQ(f.LabProp->Caption(), QStringLiteral("180"));
    EXPECT_DOUBLE_EQ(f.PicProva->Font().pointSizeF(), 18);
    EXPECT_EQ(f.VsbProp->SmallChange(), 5);
    EXPECT_EQ(f.VsbProp->LargeChange(), 25);
    testkit::doppioClic(*f.LabProp);
    EXPECT_EQ(f.VsbProp->Value(), 67);
    EXPECT_EQ(f.CheMemVid->Value(), 1);
    testkit::fotografa(f, QStringLiteral("frmVStaPar.png"));
    testkit::clic(*f.CmdOk);
    EXPECT_FALSE(f.Visible());
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmVStaPar::Programma().VsbProp->Value(), 50);
    frmVStaPar::Programma().Unload();
}

} // namespace
