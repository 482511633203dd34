#include "../ProvaListeHub.h"
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisPas.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/hub/HubServizioFinto.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/FormsKit.h"
#include "support/HubLocale.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace provalistehub;


// An answer of n received documents from one supplier, numbered 1..n.
QString passive(int n)
{
    QString t = QStringLiteral("<?xml version=\"1.0\"?><documenti>");
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("<documento id=\"H%1\"><cedente><denominazione>FORN %2</denominazione><partitaIva><idPaese>IT</idPaese>"
                            "<idCodice>0123456789%3</idCodice></partitaIva></cedente><fatture><numero>%1</numero>"
                            "<data>2019-03-01</data><totale>10.00</totale><stato>RV</stato></fatture><tipo>TD01</tipo>"
                            "<dataRicezione>2019-03-02T10:00:00</dataRicezione><identificativoSdi>S%1</identificativoSdi></documento>")
                 .arg(i)
                 .arg(QChar(u'A' + (i % 26)))
                 .arg(i % 10);
    return t + QStringLiteral("</documenti>");
}

class FormeListe : public ProvaListeHub {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }},
                          {QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }}});
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
        menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), testkit::HubLocale::IdAzienda);
        menu.ImpostaParametro(QStringLiteral("CauCon.GruppoFornitori"), QStringLiteral("40"));
        menu.ImpostaParametro(QStringLiteral("CauCon.MastroFornitori"), QStringLiteral("01"));
        menu.ImpostaCodiceUtente(QStringLiteral("U07"));
        menu.ImpostaNomeTerminale(QStringLiteral("TERM1"));
        ListeHub::ImpostaOrologio([] { return QDate(2019, 3, 15); });

        WebService::Azzera();
        auto f = std::make_shared<std::unique_ptr<hub::HubServizio>>(std::make_unique<hub::HubServizioFinto>());
        finto = static_cast<hub::HubServizioFinto*>(f->get());
        WebService::ImpostaFabbricaServizio([f] { return std::move(*f); });
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(QStringLiteral("DirFeScar=scarico"), sulServer()));
    }

    // The company on the tests' engine rather than a file of the test's own.
    virtual bool sulServer() const { return false; }

    QString leggiIni(const QString& chiave)
    {
        QString valore;
        Parametri::LeggiIni(QStringLiteral("Configurazioni"), chiave, QString(), valore);
        return valore;
    }

    // The received list's form, `n` documents waiting on the fake Hub for its "Lista".
    frmFELisPas* passiveDaElencare(int n)
    {
        hub::HubRisposta r;
        r.TestoRisposta = passive(n);
        finto->Accoda(QStringLiteral("ElencoFatturePassive"), r);
        return apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
    }

    // A received list of `n` documents from the fake Hub.
    frmFELisPas* elencoPassive(int n)
    {
        frmFELisPas* form = passiveDaElencare(n);
        if (form)
            testkit::clic(*form->ComLista);
        return form;
    }

    hub::HubServizioFinto* finto = nullptr;
};

TEST_F(FormeListe, CaricamentoConIValoriPredefiniti)
{
    struct Caso {
        QDate oggi;
        const char* da;
    };
    for (const Caso& c : {Caso{QDate(2019, 3, 15), "15/02/2019"}, Caso{QDate(2019, 3, 31), "28/02/2019"}}) {
        ListeHub::ImpostaOrologio([c] { return c.oggi; });
        frmFELisPas* form = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->oiLoadOk, 1);
        EXPECT_EQ(form->txt(10).Text(), QString::fromLatin1(c.da));
        EXPECT_EQ(form->txt(20).Text(), c.oggi.toString(QStringLiteral("dd/MM/yyyy")));
        form->Unload();
        testkit::eseguiEventi();
    }
    frmFELisPas* pas = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
    ASSERT_NE(pas, nullptr);
    EXPECT_EQ(pas->HelpContextID(), 31505);
    EXPECT_EQ(pas->msDirScarico, cartella.file(QStringLiteral("scarico/")));
    EXPECT_EQ(pas->txt(60).Text(), QStringLiteral("40"));
    EXPECT_EQ(pas->cheNoScar->Value(), 1);
    EXPECT_EQ(pas->CheTrasf->Value(), 0);
    EXPECT_EQ(pas->mlColSfondoSel, 0xFFFF00);
    EXPECT_FALSE(pas->PicContenitore->Visible());
    EXPECT_EQ(pas->LabUteScar->Caption(), QStringLiteral("TERM1"));  // no Login: the terminal

    frmFELisAtt* att = apri<frmFELisAtt>(QStringLiteral("frmFELisAtt"));
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(att->HelpContextID(), 31500);
    EXPECT_EQ(att->cobStati->List(0), QStringLiteral("Qualsiasi"));
    EXPECT_EQ(att->cobStati->List(1), QStringLiteral("DF - Da firmare"));
    EXPECT_EQ(att->cobStati->ListCount(), 16);
    EXPECT_EQ(att->txt(40).Text(), QStringLiteral("U07"));
    EXPECT_EQ(att->mlColSfondoSel, ImpostazioniAvvio::Programma().glColBackGotFocus);
    EXPECT_FALSE(att->PicSelez(1).Visible());
    testkit::fotografa(*att, QStringLiteral("frmFELisAtt-vuota.png"));
}

TEST_F(FormeListe, UtenteCheScaricaEColoreSelezione)
{
    struct Caso {
        const char* scelta;
        const char* login;
        const char* attesa;
    };
    const Caso casi[] = {{"t", "", "TERM1"}, {"L", "", "TERM1"}, {"L", "mario", "mario"}, {"G", "", "TERM1"}, {"rossi", "x", "rossi"}};
    for (const Caso& c : casi) {
        menu.ImpostaParametroPersonale(QStringLiteral("Plimor"), QStringLiteral("UtenteCheScarica"), QString::fromLatin1(c.scelta));
        menu.ImpostaParametro(QStringLiteral("Login"), QString::fromLatin1(c.login));
        menu.ImpostaParametroPersonale(QStringLiteral("Plimor"), QStringLiteral("ColSfondoSel"), QStringLiteral("0"));
        frmFELisPas* form = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->LabUteScar->Caption(), QString::fromLatin1(c.attesa)) << c.scelta;
        EXPECT_EQ(form->mlColSfondoSel, 0);  // a stored 0 stays 0 in the received list
        form->Unload();
        testkit::eseguiEventi();
    }
    frmFELisAtt* att = apri<frmFELisAtt>(QStringLiteral("frmFELisAtt"));
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(att->mlColSfondoSel, ImpostazioniAvvio::Programma().glColBackGotFocus);
}

TEST_F(FormeListe, GrigliaScorrimentoESelezione)
{
    frmFELisPas* form = elencoPassive(200);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->PicContenitore->Visible());
    EXPECT_EQ(form->elenco.mlNumDoc, 200);
    EXPECT_EQ(form->labLetti->Caption(), QStringLiteral("200"));
    EXPECT_EQ(form->LabTotale->Caption(), QStringLiteral("2.000,00"));
    const int righe = form->miUltRiga;
    ASSERT_GT(righe, 1);
    EXPECT_TRUE(form->VScr->Visible());
    EXPECT_EQ(form->VScr->Max(), 200 - righe);
    EXPECT_EQ(form->VScr->LargeChange(), righe);
    // Sorted by column 0 by default (no saved order): "FORN A" first.
    EXPECT_TRUE(form->LabCampi(0).Caption().startsWith(QStringLiteral("FORN A")));
    EXPECT_EQ(form->LabCampi(0).ToolTipText(), form->LabCampi(0).Caption());

    // The last position shows the last rows.
    form->VScr->setValue(form->VScr->Max());
    const long ultimo = form->elenco.Documento(199);
    EXPECT_EQ(form->LabCampi(righe * 100 + 12).Caption(), QStringLiteral("H%1").arg(ultimo));

    // Double click toggles a row; the selection follows the document after scrolling.
    form->VScr->setValue(1);
    testkit::doppioClic(form->LabCampi(1 * 100 + 3));
    EXPECT_EQ(form->Che(100).Value(), 1);
    EXPECT_EQ(form->LabCampi(100).BackColor(), form->mlColSfondoSel);
    form->VScr->setValue(3);
    EXPECT_EQ(form->Che(100).Value(), 0);
    form->VScr->setValue(1);
    EXPECT_EQ(form->Che(100).Value(), 1);
    testkit::doppioClic(form->LabCampi(100));
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // Select all marks rows out of view too.
    testkit::clic(form->ComSeleziona(0));
    EXPECT_EQ(form->elenco.ContaSelezionati(), 200);
    form->VScr->setValue(form->VScr->Max());
    EXPECT_EQ(form->Che(0).Value(), 1);
    testkit::clic(form->ComSeleziona(1));
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // Horizontal position k starts the view at column k.
    form->HScr->setMax(13);
    form->HScr->setValue(4);
    EXPECT_EQ(form->PicCampi->Left(), -form->LabCampi(4).Left());
    form->HScr->setValue(0);
    EXPECT_EQ(form->PicCampi->Left(), 0);
    // "Trasf." was not ticked at list time: hidden, and "C.S." takes its place.
    EXPECT_FALSE(form->LabCampi(9).Visible());
    EXPECT_EQ(form->LabCampi(10).Left(), form->LabCampi(8).Left() + form->LabCampi(8).Width() + 60);
    testkit::fotografa(*form, QStringLiteral("frmFELisPas.png"));
}

TEST_F(FormeListe, UnErroreDelloStatoTrasferimentoMostraIlBoxELaListaResta)
{
    frmFELisPas* form = passiveDaElencare(50);
    ASSERT_NE(form, nullptr);
    testkit::clic(*form->CheTrasf);
    testkit::clic(*form->ComLista);
    ASSERT_TRUE(form->VScr->Visible());

    QStringList errori;
    const forms::GestoreErrore precedente = forms::ImpostaGestoreErrore([&](const std::exception& e) {
        const auto* v = dynamic_cast<const vb::ErroreVb*>(&e);
        errori.append(v ? QString::number(v->numero()) : QStringLiteral("?"));
    });
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("ALTER TABLE FatXmlTest RENAME TO FatXmlTestVia"));
    testkit::clic(*form->VScr);  // the user scrolls: every painted row asks for its transfer state
    forms::ImpostaGestoreErrore(precedente);
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("ALTER TABLE FatXmlTestVia RENAME TO FatXmlTest"));

    ASSERT_FALSE(errori.isEmpty()) << "the database error was not shown";
    EXPECT_FALSE(errori.contains(QStringLiteral("?"))) << errori.join(QLatin1Char(',')).toStdString();
    EXPECT_GT(form->VScr->Value(), 1);
    EXPECT_TRUE(form->Caricata());
    EXPECT_FALSE(form->LabCampi(0).Caption().isEmpty()) << "the rest of the row is painted";
    EXPECT_EQ(form->LabCampi(ElencoDocumentiHub::ColonnaTrasf).Caption(), QString()) << "nothing was read";

    // With the table back the next scroll paints without a box.
    testkit::RisposteModali nessuna;
    form->VScr->setValue(1);
    EXPECT_EQ(form->LabCampi(ElencoDocumentiHub::ColonnaTrasf).Caption(), QString());
}

// The rows are shown once filled: while the first row's transfer state is read (a query that may
// wait on a server that does not answer), the list is not on screen with rows that are still
// copies of the first.
TEST_F(FormeListe, LeRigheSiVedonoSoloUnaVoltaRiempite)
{
    frmFELisPas* form = passiveDaElencare(50);
    ASSERT_NE(form, nullptr);
    testkit::clic(*form->CheTrasf);
    QList<bool> visibile;
    const auto stato = form->elenco.statoTrasf;
    form->elenco.statoTrasf = [&](const QString& id) {
        visibile << form->PicContenitore->Visible();
        return stato(id);
    };
    testkit::clic(*form->ComLista);
    ASSERT_FALSE(visibile.isEmpty());
    EXPECT_FALSE(visibile.first()) << "the list was shown before its rows were filled";
    EXPECT_TRUE(form->PicContenitore->Visible());
    EXPECT_FALSE(form->LabCampi(0).Caption().isEmpty());
}

// The received list with "Mostra se in tabella trasferimento" ticked, on a company of a server
// that stops answering while the rows of a scroll read their transfer states: the wait shows, and
// the window is resized meanwhile (as a window manager may). Nothing else shows: the list's
// re-layout waits for the wait's end; then the rows are laid out once for the new size, each with
// its state.
class ListaSulServer : public FormeListe {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        FormeListe::SetUp();
    }
    bool sulServer() const override { return true; }

    // Fifty listed documents, every one imported (H<i> is invoice 1000 + i), listed with their
    // transfer states and a scroll bar; nullptr when the list did not come up so.
    frmFELisPas* listaConStati()
    {
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, "
                              "MastroFor, ContoFor, FEIDHub) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < 49) SELECT 2019, 1000 + i, 'f' || i || '.xml', 'N' || i, '2019-03-01', "
                              "'40', '01', '0001', 'H' || i FROM n"));
        frmFELisPas* form = passiveDaElencare(50);
        if (form == nullptr)
            return nullptr;
        testkit::clic(*form->CheTrasf);
        testkit::clic(*form->ComLista);
        return form->VScr->Visible() ? form : nullptr;
    }
};

TEST_F(ListaSulServer, RidimensionataMentreIlServerNonRispondeNessunBoxELeRigheDopo)
{
    frmFELisPas* form = listaConStati();
    ASSERT_NE(form, nullptr);
    const auto righeMostrate = [form] {
        QStringList sbagliate;
        for (int r = 0; r <= form->miUltRiga; ++r) {
            const QString id = form->LabCampi(r * 100 + 12).Caption();
            const QString trasf = form->LabCampi(r * 100 + ElencoDocumentiHub::ColonnaTrasf).Caption();
            if (!id.startsWith(u'H') || trasf != QString::number(1000 + id.mid(1).toInt()))
                sbagliate << QStringLiteral("%1: %2 %3").arg(r).arg(id, trasf);
        }
        return sbagliate;
    };
    ASSERT_EQ(righeMostrate(), QStringList());
    const int righePrima = form->miUltRiga;

    const long sessione = valore(QStringLiteral("Select pg_backend_pid() as v")).toLong();
    QWidget* finestra = form->finestra();
    const QSize misura = finestra->size();
    int giri = 0;
    QTimer orologio;
    QObject::connect(&orologio, &QTimer::timeout, [&] { ++giri; });
    orologio.start(10);
    std::optional<testkit::Quando> risponde;
    testkit::ProcessiSospesi fermo({sessione});
    ASSERT_EQ(fermo.errore(), QString());
    {
        testkit::RisposteModali risposte;  // any other window fails the test
        risposte.attesaServer([&](QWidget&) {
            finestra->resize(misura.width(), misura.height() + 150);
            // The server answers once the list has had its resize and the loop many turns.
            const int giriPrima = giri;
            risponde.emplace([&, giriPrima] { return giri > giriPrima + 20 && form->TimRielab->Enabled(); },
                             [&] { fermo.riprendi(); });
        });
        // The user scrolls: the rows shown read their states.
        testkit::clic(*form->VScr);
        ASSERT_TRUE(testkit::attendiFinche([&] { return risponde && risponde->eseguita() && !testkit::attesaServerVisibile(); }));
        testkit::eseguiEventi();
    }
    EXPECT_GT(form->VScr->Value(), 1);
    EXPECT_GT(form->miUltRiga, righePrima) << "not laid out again for the size it has now";
    EXPECT_EQ(righeMostrate(), QStringList());
    EXPECT_FALSE(form->TimRielab->Enabled());
}

// The same list made taller by the user: its rows are laid out again for the new size, and the
// first transfer state of that layout waits on a server that does not answer. While the wait
// shows, every row the list shows is one whole document, as it showed it before (the rows
// added for the new size show once filled, never as copies of the first cell); then every row.
TEST_F(ListaSulServer, IngranditaMentreIlServerNonRispondeNessunaRigaVecchiaOCopiata)
{
    frmFELisPas* form = listaConStati();
    ASSERT_NE(form, nullptr);
    // The rows on screen whose texts are not those of one document (the transfer state from the
    // fixture's rows: H<i> is invoice 1000 + i). `tutte`: every row must show.
    const auto righeSbagliate = [form](bool tutte) {
        QStringList sbagliate;
        for (int r = 0; r <= form->miUltRiga; ++r) {
            if (!form->LabCampi(r * 100).widget()->isVisible()) {
                if (tutte)
                    sbagliate << QStringLiteral("%1 non mostrata").arg(r);
                continue;
            }
            const QString id = form->LabCampi(r * 100 + 12).Caption();
            const long d = form->elenco.msIdHub.indexOf(id);
            for (int j = 0; j < ElencoDocumentiHub::NumeroColonne; ++j) {
                const QString atteso = d < 0 ? QStringLiteral("(documento '%1')").arg(id)
                                       : j == ElencoDocumentiHub::ColonnaTrasf ? QString::number(1000 + id.mid(1).toInt())
                                                                                : form->elenco.TestoCella(d, j);
                const QString mostrato = form->LabCampi(r * 100 + j).Caption();
                if (mostrato != atteso)
                    sbagliate << QStringLiteral("%1,%2: %3 invece di %4").arg(r).arg(j).arg(mostrato, atteso);
            }
        }
        return sbagliate;
    };
    ASSERT_EQ(righeSbagliate(true).join(u'\n').toStdString(), "");
    const int righePrima = form->miUltRiga;

    const long sessione = valore(QStringLiteral("Select pg_backend_pid() as v")).toLong();
    testkit::ProcessiSospesi fermo({sessione});
    ASSERT_EQ(fermo.errore(), QString());
    QStringList inAttesa;
    bool vista = false;
    {
        testkit::RisposteModali risposte;  // any other window fails the test
        risposte.attesaServer([&](QWidget&) {
            vista = true;
            testkit::eseguiEventi();
            inAttesa = righeSbagliate(false);
            testkit::fotografa(*form, QStringLiteral("frmFELisPas-attesa-server.png"));
            fermo.riprendi();
        });
        QWidget* finestra = form->finestra();
        finestra->resize(finestra->width(), finestra->height() + 300);
        ASSERT_TRUE(testkit::attendiFinche([&] { return vista && !testkit::attesaServerVisibile() && !form->TimRielab->Enabled(); }));
        testkit::eseguiEventi();
    }
    EXPECT_TRUE(vista);
    EXPECT_EQ(inAttesa.join(u'\n').toStdString(), "");
    EXPECT_GT(form->miUltRiga, righePrima);
    EXPECT_EQ(righeSbagliate(true).join(u'\n').toStdString(), "");
}

// An error in the checks before a command reaches the error box with its own number and text
// (never wrapped as 51): here a box that cannot take the focus back after the check's message.
TEST_F(FormeListe, UnErroreDeiControlliArrivaColSuoNumero)
{
    frmFELisPas* pas = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
    ASSERT_NE(pas, nullptr);
    frmFELisAtt* att = apri<frmFELisAtt>(QStringLiteral("frmFELisAtt"));
    ASSERT_NE(att, nullptr);
    struct Caso {
        const char* comando;
        std::function<void()> esegui;
        QString messaggio;
    };
    const Caso casi[] = {
        {"Lista delle ricevute",
         [&] {
             pas->txt(30).setText(QStringLiteral("40019999"));
             pas->lab(35).setCaption(QString());
             pas->txt(30).setEnabled(false);
             pas->ComLista_Click();
         },
         QStringLiteral("Il fornitore richiesto non ha la partita iva")},
        {"Lista delle emesse",
         [&] {
             att->txt(30).setText(QStringLiteral("30019999"));
             att->Lab(35).setCaption(QString());
             att->Lab(37).setCaption(QString());
             att->txt(30).setEnabled(false);
             att->ComLista_Click();
         },
         QStringLiteral("Il cliente richiesto non ha la partita iva e il codice fiscale")},
        {"Prosegui dello scarico",
         [&] {
             pas->cheCreaForn->setValue(1);
             pas->txt(60).setText(QString());
             pas->txt(60).setEnabled(false);
             pas->ComProsegui_Click();
         },
         QStringLiteral("Per creare i fornitori compilare sia il gruppo che il mastro")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.comando);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi));
            risposte.form(rispondi(&testi));
            c.esegui();
        }
        ASSERT_EQ(testi.size(), 2);
        EXPECT_EQ(testi[0], c.messaggio);
        EXPECT_TRUE(testi[1].startsWith(QStringLiteral("Errore(5): "))) << testi[1].toStdString();
        EXPECT_FALSE(testi[1].contains(QStringLiteral("Errore(51)"))) << testi[1].toStdString();
    }
}

TEST_F(FormeListe, UnDocumentoNessunaBarraNeRicostruzione)
{
    frmFELisPas* form = elencoPassive(1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->miUltRiga, 0);
    EXPECT_FALSE(form->VScr->Visible());
    form->finestra()->resize(form->finestra()->width() + 40, form->finestra()->height() + 80);  // as the user drags it
    testkit::eseguiEventi();
    EXPECT_EQ(form->miUltRiga, 0);
    EXPECT_EQ(form->LabCampi(1).Caption(), QStringLiteral("0"));
}

TEST_F(FormeListe, RidimensionamentiRicostruisconoUnaVolta)
{
    frmFELisPas* form = elencoPassive(50);
    ASSERT_NE(form, nullptr);
    const int prima = form->miUltRiga;
    // A burst of resizes by the user: one rebuild after them.
    QWidget* finestra = form->finestra();
    for (int i = 1; i <= 5; ++i)
        finestra->resize(finestra->width(), finestra->height() - 20);
    testkit::eseguiEventi();
    EXPECT_LT(form->miUltRiga, prima);
    EXPECT_EQ(form->VScr->Max(), 50 - form->miUltRiga);
    // All rows fit: no bar, shown from position 0.
    frmFELisPas* tutte = elencoPassive(3);
    ASSERT_NE(tutte, nullptr);
    EXPECT_EQ(tutte->miUltRiga, 2);
    EXPECT_FALSE(tutte->VScr->Visible());
}

TEST_F(FormeListe, DimensioniEOrdineSalvati)
{
    scriviIni(QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso()
              + QStringLiteral("\r\n[Configurazioni]\r\nFELisPasLarg=11685;240\r\nFELisPasAlt=0\r\nFELisPasSort=no\r\n"));
    frmFELisPas* form = elencoPassive(12);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Width(), 11685);
    EXPECT_EQ(form->Left(), 240);
    EXPECT_FALSE(form->elenco.mbOrdAttivo);  // "no" = no sort
    EXPECT_EQ(form->LabCampi(12).Caption(), QStringLiteral("H0"));

    // Right click on a title sorts; Ctrl appends; Ctrl+Alt toggles.
    form->LabTitCampi_MouseDown(1, forms::vbRightButton, 0);
    EXPECT_TRUE(form->elenco.mbOrdAttivo);
    EXPECT_EQ(form->elenco.miColOrdin, (QVector<int>{1}));
    form->LabTitCampi_MouseDown(0, forms::vbRightButton, 2);
    EXPECT_EQ(form->elenco.miColOrdin, (QVector<int>{1, 0}));
    form->LabTitCampi_MouseDown(0, forms::vbRightButton, 6);
    EXPECT_FALSE(form->elenco.mbOrdAttivo);
    form->LabTitCampi_MouseDown(0, forms::vbRightButton, 6);
    EXPECT_TRUE(form->elenco.mbOrdAttivo);

    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&messaggi));
        form->LabCampi_MouseDown(0, forms::vbRightButton, 6);
    }
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Dimensioni maschera salvate")});
    EXPECT_EQ(leggiIni(QStringLiteral("FELisPasSort")), QStringLiteral("1;0"));
    EXPECT_EQ(leggiIni(QStringLiteral("FELisPasLarg")), QStringLiteral("11685;240"));

    form->setWindowState(forms::vbMaximized);
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&messaggi));
        form->LabCampi_MouseDown(0, forms::vbRightButton, 6);
    }
    EXPECT_EQ(leggiIni(QStringLiteral("FELisPasLarg")), QStringLiteral("-2"));
    EXPECT_EQ(leggiIni(QStringLiteral("FELisPasAlt")), QStringLiteral("-2"));
}

TEST_F(FormeListe, InterrompiEChiusuraDuranteUnaLettura)
{
    testkit::HubLocale hubLocale;
    testkit::UsaHubLocale(hubLocale);
    const auto ritardo = [&] {
        hubLocale.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ElencoFatturePassive")},
                                                       {QStringLiteral("tipo"), QStringLiteral("ritardo")},
                                                       {QStringLiteral("ritardoMs"), 8000}});
    };
    frmFELisPas* form = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
    ASSERT_NE(form, nullptr);
    // The login (a slow password hash on the Hub) is done before: only the list call is timed.
    ASSERT_EQ(WebService::ApriSessioneHub().toLong(), 0);
    form->mbSessioneHub = true;

    struct Caso {
        const char* come;
        std::function<void()> ferma;
    };
    const Caso casi[] = {{"Interrompi", [&] { testkit::clic(form->ComInterrompi(0)); }},
                         {"Esc", [&] { testkit::premi(*form, forms::vbKeyEscape); }}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.come);
        ritardo();
        bool visto = false;
        // The user stops the run once the slow list call is under way (its fault taken).
        testkit::Quando utente([&] { return hubLocale.modello().guasti().isEmpty() && form->InElaborazione(); },
                               [&] {
                                   visto = form->ComInterrompi(0).Visible() && !form->ComLista->Enabled();
                                   c.ferma();
                               });
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&messaggi));
            testkit::clic(*form->ComLista);
        }
        EXPECT_TRUE(visto);
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("Errore nella lettura dei dati") + CrLf + QStringLiteral("Operazione interrotta")});
        EXPECT_FALSE(form->ComInterrompi(0).Visible());
        EXPECT_TRUE(form->ComLista->Enabled());
    }

    // Closing during the run asks; "&Ok" stops it and closes the form afterwards.
    ritardo();
    QPointer<frmFELisPas> p(form);
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&messaggi, 1));  // "&annulla": the run goes on
        risposte.form(rispondi(&messaggi, 0));  // "&Ok": the query it stopped tells nothing
        // Closed once the slow call is under way; closed again once "&annulla" let it go on.
        bool primaChiusa = false;  // its question answered and gone
        testkit::Quando prima([&] { return hubLocale.modello().guasti().isEmpty() && form->InElaborazione(); },
                              [&] {
                                  form->Unload();
                                  primaChiusa = true;
                              });
        testkit::Quando seconda([&] { return primaChiusa && p && p->InElaborazione(); }, [&] { form->Unload(); });
        testkit::clic(*form->ComLista);
        testkit::attendiFinche([&] { return !p || !p->Caricata(); });
    }
    EXPECT_EQ(messaggi, QStringList(2, QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente")));
    EXPECT_TRUE(!p || !p->Caricata());
    EXPECT_EQ(hubLocale.stato().value(QStringLiteral("accessi")).toInt(), 1);
}

// The Hub holds the logout without end. The received list closed during its query, "&Ok": it goes
// with no word of the query it stopped, the logout ended by its few seconds or at once by
// a second close; the session given back while the Hub still holds the logout.
TEST_F(FormeListe, LaChiusuraNonAttendeLUscitaTrattenutaDallHub)
{
    testkit::HubLocale hubLocale;
    testkit::UsaHubLocale(hubLocale);
    (new forms::Form(QStringLiteral("frmAltra")))->Load();
    for (const bool ancora : {false, true}) {
        SCOPED_TRACE(ancora ? "chiusa di nuovo durante l'uscita" : "chiusa una volta");
        frmFELisPas* form = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
        ASSERT_NE(form, nullptr);
        QPointer<frmFELisPas> p(form);
        // The login (a slow password hash on the Hub) is done before.
        ASSERT_EQ(WebService::ApriSessioneHub().toLong(), 0);
        form->mbSessioneHub = true;
        hubLocale.rallenta(QStringLiteral("ElencoFatturePassive"));
        hubLocale.rallenta(QStringLiteral("Disconnetti"));
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&messaggi, 0));  // "&Ok": the query it stopped tells nothing
            testkit::Quando chiudi([&] { return hubLocale.presa(QStringLiteral("ElencoFatturePassive")) && form->InElaborazione(); },
                                   [&] { testkit::boxDiChiusura(*form); });
            std::optional<testkit::Quando> riChiudi;
            if (ancora)
                riChiudi.emplace([&] { return hubLocale.presa(QStringLiteral("Disconnetti")) && p && p->Caricata(); },
                                 [&] { testkit::boxDiChiusura(*p); });
            testkit::clic(*form->ComLista);
            // Far below the deadline of ten minutes, far above the logout's few seconds.
            EXPECT_TRUE(testkit::attendiFinche([&] { return !p || !p->Caricata(); }, 120000));
            EXPECT_TRUE(chiudi.eseguita());
            EXPECT_TRUE(!riChiudi || riChiudi->eseguita());
        }
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente")});
        EXPECT_EQ(WebService::giHubSessioni(), 0);
        EXPECT_FALSE(WebService::ggHubServizio().InCorso());
        ASSERT_TRUE(WebService::ggHubRisposta().has_value());
        EXPECT_EQ(WebService::ggHubRisposta()->DescrizioneErrore.toStdString(),
                  ancora ? "Operazione interrotta" : "L'Hub non ha concluso l'operazione entro 3 secondi");
        EXPECT_TRUE(hubLocale.presa(QStringLiteral("Disconnetti")));
        EXPECT_EQ(hubLocale.stato().value(QStringLiteral("uscite")).toInt(), 0);
    }
}

// Every command of the two lists that logs in to the Hub marks its run busy before the login:
// the list closed by its close box while the Hub is slow to let it in asks first. "&Ok" stops
// the login at once and the list closes once the command has ended, with nothing done on the
// Hub and no word of the login it stopped; "&annulla" lets the command go on to its end under
// the list.
TEST_F(FormeListe, ChiusuraDuranteIlLoginDiUnComando)
{
    testkit::HubLocale hubLocale(true);
    testkit::UsaHubLocale(hubLocale, true);
    ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
    // Another window of the program stays open: a list that closes does not end the program.
    (new forms::Form(QStringLiteral("frmAltra")))->Load();
    // One issued invoice queued by this terminal, for "&Invia".
    esegui(QStringLiteral("INSERT INTO FatTest (Anno, NumRif, FattDocumento, Stato, DataDoc, NumDoc, PreDoc, ContoCli) VALUES "
                          "(2026, 1, 'FT', 'S', '2026-03-01', 42, 'A', 'C001')"));
    esegui(QStringLiteral("INSERT INTO FatTestFE (Anno, NumRif, FEHubInvio, FEHubTermInvio) VALUES (2026, 1, 'A', 'U07')"));
    const long importate = conta(QStringLiteral("FatXmlTest"));

    const auto seleziona = [](frmFELisBase& form, const QString& numero) {
        for (long p = 0; p < form.elenco.mlNumDoc; ++p)
            form.elenco.ImpostaSelez(p, form.elenco.TestoCella(form.elenco.Documento(p), 1) == numero);
        form.VScr_Change();
    };
    const QString domanda = QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente");
    struct Caso {
        const char* comando;
        bool passive;
        std::function<void(frmFELisBase&)> avvia;  // the user's selection and clicks
        QStringList domande;                         // the command's own questions, each "&Ok"
        const char* operazione;                      // the command's Hub operation
        int chiusura;                                // the close's question: 0 "&Ok", 1 "&annulla"
    };
    const Caso casi[] = {
        {"Ricevute: Scarica e Prosegui", true,
         [](frmFELisBase& f) {
             testkit::clic(f.ComSeleziona(0));
             testkit::clic(f.comDownDoc(0));
             testkit::clic(*static_cast<frmFELisPas&>(f).ComProsegui);
         },
         {}, "ScaricaFatturaPassiva", 0},
        {"Emesse: Scarica", false,
         [&](frmFELisBase& f) {
             seleziona(f, QStringLiteral("E-201"));
             testkit::clic(f.comDownDoc(0));
         },
         {}, "ScaricaDocumento", 0},
        {"Emesse: Cancella", false,
         [&](frmFELisBase& f) {
             seleziona(f, QStringLiteral("E-202"));
             testkit::clic(f.comDownDoc(1));
         },
         {QStringLiteral("Confermi cancellazione dall'Hub delle fatture selezionate?")}, "CancellaDocumento", 0},
        {"Emesse: Cambio stato", false,
         [&](frmFELisBase& f) {
             seleziona(f, QStringLiteral("E-202"));
             static_cast<frmFELisAtt&>(f).cobCambioStato->setListIndex(2);
             testkit::clic(f.comDownDoc(5));
         },
         {}, "FirmaDocumenti", 0},
        {"Emesse: Invia", false, [](frmFELisBase& f) { testkit::clic(*static_cast<frmFELisAtt&>(f).comInviaDoc); },
         {QStringLiteral("Confermi l'invio di 1 fatture predisposte dal terminale U07")}, "InviaDocumento", 0},
        {"Emesse: Scarica, la lista resta", false,
         [&](frmFELisBase& f) {
             seleziona(f, QStringLiteral("E-201"));
             testkit::clic(f.comDownDoc(0));
         },
         {}, "ScaricaDocumento", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.comando);
        frmFELisBase* form = c.passive ? static_cast<frmFELisBase*>(apri<frmFELisPas>(QStringLiteral("frmFELisPas")))
                                       : apri<frmFELisAtt>(QStringLiteral("frmFELisAtt"));
        ASSERT_NE(form, nullptr);
        QPointer<frmFELisBase> p(form);
        testkit::clic(*form->ComLista);
        ASSERT_GT(form->elenco.mlNumDoc, 0);
        // The session dropped meanwhile (as after an expired session whose new login failed):
        // the command logs in again, and the Hub is slow to let it in.
        WebService::ChiudiSessioneHub();
        ASSERT_EQ(WebService::giHubSessioni(), 0);
        hubLocale.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("Accedi")},
                                                       {QStringLiteral("tipo"), QStringLiteral("ritardo")},
                                                       {QStringLiteral("ritardoMs"), c.chiusura == 0 ? 30000 : 3000}});
        const int chiamate = hubLocale.modello().chiamate.value(QString::fromLatin1(c.operazione));
        QStringList attesi = c.domande + QStringList{domanda};
        if (c.chiusura != 0)
            attesi << QStringLiteral("File scaricati nella directory ") + form->msDirScarico;
        bool chiusa = false;
        testkit::Quando utente([&] { return hubLocale.modello().guasti().isEmpty(); },
                               [&] {
                                   testkit::boxDiChiusura(*form);
                                   chiusa = !p || !p->Caricata();
                               });
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            for (int i = 0; i < c.domande.size(); ++i)
                risposte.form(rispondi(&messaggi));
            risposte.form(rispondi(&messaggi, c.chiusura));
            if (c.chiusura != 0)
                risposte.form(rispondi(&messaggi));
            c.avvia(*form);
            testkit::attendiFinche([&] { return messaggi.size() == attesi.size() && (c.chiusura != 0 || !p || !p->Caricata()); });
        }
        testkit::eseguiEventi();
        ASSERT_TRUE(utente.eseguita()) << "the login never waited";
        EXPECT_FALSE(chiusa) << "closed during the login with no question";
        EXPECT_EQ(messaggi, attesi);
        const int fatte = hubLocale.modello().chiamate.value(QString::fromLatin1(c.operazione));
        if (c.chiusura == 0) {
            EXPECT_EQ(fatte, chiamate) << "the command went on";
            EXPECT_TRUE(!p || !p->Caricata()) << "the list stays after \"&Ok\"";
        } else {
            EXPECT_GT(fatte, chiamate);
            EXPECT_TRUE(p && p->Caricata() && !p->InElaborazione());
        }
        if (p)
            p->Unload();
        testkit::eseguiEventi();
        hubLocale.modello().guasti().clear();
    }
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), importate) << "nothing imported";
    EXPECT_EQ(valore(QStringLiteral("SELECT FEHubInvio AS v FROM FatTestFE")).toString(), QStringLiteral("A")) << "nothing sent";
}

} // namespace

namespace {

using namespace provalistehub;

class CampiListe : public ProvaListeHub {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }},
                          {QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }}});
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(QStringLiteral("DirFeScar=scarico")));
        preparaAiuto();
    }
};

// Each of the three VAT-code fields of the import defaults brings its code's natura into the
// field beside it only when the code was changed: leaving it as it was (or with its case changed)
// keeps the natura the user typed, even an empty one.
TEST_F(CampiListe, CodiceIvaPortaLaNaturaSoloSeCambiato)
{
    frmFELisPas* form = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
    ASSERT_NE(form, nullptr);
    form->PicAltriDati->setVisible(true);  // as the download shows it
    testkit::eseguiEventi();
    const struct {
        const char* natura;  // typed into the natura field first (nullptr: left alone)
        const char* codice;  // typed into the VAT code (nullptr: entered and left as it is)
        const char* attesa;
    } passi[] = {
        {nullptr, "N2", "N2"},    {"N4", nullptr, "N4"},  {nullptr, "n2", "N4"}, {nullptr, "N31", "N3.1"},
        {"", nullptr, ""},        {nullptr, "22", ""},    {"N1", "22", "N1"},     {nullptr, "N1", "N1"},
    };
    for (int iva : {50, 54, 58}) {
        int passo = 0;
        for (const auto& p : passi) {
            SCOPED_TRACE(QStringLiteral("campo %1 passo %2").arg(iva).arg(++passo).toStdString());
            if (p.natura) {
                testkit::fuoco(form->txt(iva + 1));
                form->txt(iva + 1).setText(QString::fromLatin1(p.natura));
            }
            if (p.codice)
                testkit::digita(form->txt(iva), QString::fromLatin1(p.codice));
            else
                testkit::fuoco(form->txt(iva));
            testkit::fuoco(form->txt(60));
            EXPECT_EQ(form->txt(iva + 1).Text(), QString::fromLatin1(p.attesa));
        }
        EXPECT_EQ(form->lab(iva).Caption(), QStringLiteral("Escluso art.15"));
    }
}

// The download folder with the per-company sub-folder: the received list looks the sub-folder up
// under "DirFe" only when "DirFe" gave the folder, else under "DirFeScar" (also for "DirCarica");
// the issued list always under "DirFe".
TEST_F(CampiListe, CartellaPerAziendaSecondoLaChiaveCheLHaData)
{
    for (const char* d : {"scarico/Az1", "scarico/Az2", "fe/Az1", "fe/Az2", "carica/Az1", "carica/Az2"})
        QDir().mkpath(cartella.file(QString::fromLatin1(d)));
    const struct {
        const char* ini;
        const char* perDirFe;
        const char* perDirFeScar;
        const char* ricevute;
        const char* emesse;
    } casi[] = {
        {"DirFeScar=scarico", "Az1", "Az2", "scarico/Az2/", "/"},
        {"DirFeScar=scarico", "Az1", "", "scarico/", "/"},
        {"DirFe=fe", "Az1", "Az2", "fe/Az1/", "fe/Az1/"},
        {"DirFe=fe", "", "Az2", "fe/", "fe/"},
        {"DirCarica=carica", "Az1", "Az2", "carica/Az2/", "carica/Az1/"},
        {"DirCarica=carica", "Az3", "", "carica/", "carica/"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.ini), QLatin1String(c.perDirFe), QLatin1String(c.perDirFeScar)).toStdString());
        ASSERT_NO_FATAL_FAILURE(PreparaIni(QString::fromLatin1(c.ini)));
        menu.ImpostaParametroPersonale(QStringLiteral("DirPerAzie"), QStringLiteral("DirFe"), QString::fromLatin1(c.perDirFe));
        menu.ImpostaParametroPersonale(QStringLiteral("DirPerAzie"), QStringLiteral("DirFeScar"), QString::fromLatin1(c.perDirFeScar));
        frmFELisPas* pas = apri<frmFELisPas>(QStringLiteral("frmFELisPas"));
        ASSERT_NE(pas, nullptr);
        EXPECT_EQ(pas->msDirScarico, cartella.file(QString::fromLatin1(c.ricevute)));
        pas->Unload();
        frmFELisAtt* att = apri<frmFELisAtt>(QStringLiteral("frmFELisAtt"));
        ASSERT_NE(att, nullptr);
        if (c.emesse[0] != '/') {
            EXPECT_EQ(att->msDirScarico, cartella.file(QString::fromLatin1(c.emesse)));
        }
        att->Unload();
        testkit::eseguiEventi();
    }
}

} // namespace
