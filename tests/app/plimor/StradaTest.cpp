#include "FormProgramma.h"

#include "common/ConnessioneDitta.h"
#include "common/StampaAttiva.h"
#include "common/frmMsgCom.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "editors/frmFEPassPagam.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisPas.h"
#include "import/frmFECarXML.h"
#include "invoice_print/frmFEStFtPass.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClientIpc.h"
#include "printing/FrmSceltaStam.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ComandiMenu.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaShell.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"
#include "support/TestiInteri.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

using testkit::rispondi;

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Utente = QStringLiteral("PROVA");

using testkit::s;

// Lets the program run until `condizione` holds, for at most `ms`.
bool attendi(const std::function<bool()>& condizione, int ms = 30000)
{
    return testkit::attendiFinche(condizione, ms);
}

// As a user: a button that is off or hidden fails the step.
void clicPulsante(forms::Toolbar& barra, const char* chiave)
{
    testkit::clic(barra, s(chiave));
    testkit::eseguiEventi();
}

// A user's new demo company, as `make demo` makes it (`make demo-pg` under PLIMOR_TEST_MOTORE=pg):
// the stand-in Hub with its demo documents on a free loopback port, the menu on the demo
// company configured with the Hub, and the program started with the menu's switches, run here
// so that the test clicks its forms.
class Strada : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString run = cartella.file(s("run"));
        cartellaSocket = run + s("/plimor");
        ASSERT_TRUE(QDir().mkpath(cartellaSocket));
        ::chmod(QFile::encodeName(run).constData(), 0700);
        ::chmod(QFile::encodeName(cartellaSocket).constData(), 0700);
        ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(s("XDG_RUNTIME_DIR"), run);
        // The menu's own window is not part of the road.
        ambiente.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
        demo = cartella.file(s("demo"));
        const QString password = s("parola-della-prova");

        hub.setProcessEnvironment(ambiente);
        hub.start(s(HUB_LOCALE_PROGRAMMA), {s("--demo"), s("--dati"), cartella.file(s("hub")), s("--utente"), s("demo"),
                                            s("--password-stdin"), s("--porta"), s("0")});
        ASSERT_TRUE(hub.waitForStarted(10000));
        hub.write((password + u'\n').toUtf8());
        hub.closeWriteChannel();
        QString indirizzo;
        ASSERT_TRUE(attendi([&] {
            hub.waitForReadyRead(50);
            if (hub.canReadLine())
                indirizzo = QString::fromUtf8(hub.readLine()).section(u' ', 1, 1).trimmed();
            return !indirizzo.isEmpty() || hub.state() == QProcess::NotRunning;
        }));
        ASSERT_TRUE(indirizzo.startsWith(s("http://127.0.0.1:"))) << hub.readAllStandardError().toStdString();

        QStringList comuni{s("--demo"), s("--cartella"), demo, s("--utente"), Utente, s("--terminale"), s("T01")};
        if (testkit::SuPostgres()) {
            // As `make demo-pg`: the company in an empty database of the server, which the menu fills.
            QString errore;
            const QString ditta = testkit::NuovoDatabase(cartella, {}, &errore);
            ASSERT_FALSE(ditta.isEmpty()) << errore.toStdString();
            comuni << s("--database-ditta") << ditta;
        }
        QProcess configura;
        configura.setProcessEnvironment(ambiente);
        configura.start(s(OSTRELOLE_PROGRAMMA),
                        comuni + QStringList{s("--hub-url"), indirizzo, s("--hub-utente"), s("demo"), s("--hub-password-stdin")});
        ASSERT_TRUE(configura.waitForStarted(10000));
        configura.write((password + u'\n').toUtf8());
        configura.closeWriteChannel();
        ASSERT_TRUE(configura.waitForFinished(60000));
        ASSERT_EQ(configura.exitCode(), 0) << configura.readAllStandardError().toStdString();

        menu.setProcessEnvironment(ambiente);
        menu.start(s(OSTRELOLE_PROGRAMMA),
                   comuni + QStringList{s("--nome-server"), s("menu-strada"), s("--prepara-lancio"),
                                        s("frmFECarXML,frmFEPassTest,frmFEStFtPass,frmFELisPas,frmFELisAtt")});
        ASSERT_TRUE(menu.waitForStarted(10000));
        QStringList switchLancio;
        ASSERT_TRUE(attendi([&] {
            menu.waitForReadyRead(50);
            while (menu.canReadLine())
                switchLancio << QString::fromUtf8(menu.readLine()).trimmed();
            return switchLancio.size() >= 20 || menu.state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(switchLancio.size(), 20) << menu.readAllStandardError().toStdString();

        CollegaProgramma();
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        client = std::make_unique<menu::MenuClientIpc>(cartellaSocket);
        Avvio::Main(switchLancio.mid(0, 4).join(u' '), client.get());
        ASSERT_FALSE(Avvio::AvvioFallito());
        // On the server the folder holds no company file: the program works on the server's.
        ASSERT_EQ(QFileInfo::exists(demo + s("/azienda.db")), !testkit::SuPostgres());
    }

    void TearDown() override
    {
        for (QProcess* p : {&menu, &hub}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        client.reset();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        Avvio::Azzera();
    }

    // The menu opens one of its entries in the running program.
    void apriVoce(const char* chiave)
    {
        vb::Variant parametro, risposta;
        ComandiMenu::EseguiComandoMenu(QString(), s(chiave), s("attiva"), parametro, risposta);
        testkit::eseguiEventi();
    }

    static vb::Variant valore(const QString& sql)
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql,
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        return ad.NessunRecord(h) ? vb::Variant::Null() : ad.ValoreCampo(h, s("v"));
    }

    // How many journal registrations an invoice has, and their debit minus credit.
    static std::pair<int, QString> registrazioni(int anno, int numero)
    {
        QString della = s("XmlAnno = %1 and XmlNumRif = %2").arg(anno).arg(numero);
        return {valore(s("Select count(*) as v from MovPnTes where ") + della).toInt(),
                valore(s("Select coalesce(sum(CASE WHEN d.DareAvere = 'D' THEN d.Importo ELSE -d.Importo END), 0) as v "
                         "from MovPnDett d inner join MovPnTes t on t.Anno = d.Anno and t.NumReg = d.NumReg where t.")
                       + della.replace(s(" and "), s(" and t.")))
                    .toString()};
    }

    static QString colonna(int anno, int numero, const char* nome)
    {
        return valore(s("Select %1 as v from FatXmlTest where XmlAnno = %2 and XmlNumRif = %3")
                          .arg(s(nome))
                          .arg(anno)
                          .arg(numero))
            .toString();
    }

    // The card of the invoice `anno`/`numero`, found through its list as a user does.
    void scegliDallaLista(frmFEPassTest& scheda, int anno, int numero)
    {
        clicPulsante(*scheda.tolTirsel, "Lista");
        frmFEPassTestLis* lista = testkit::formVisibile<frmFEPassTestLis>();
        ASSERT_NE(lista, nullptr);
        const std::pair<int, QString> criteri[] = {{10, QString::number(anno)}, {20, QString::number(anno)},
                                                    {30, QString::number(numero)}, {40, QString::number(numero)}};
        for (const auto& [campo, testo] : criteri) {
            testkit::fuoco(lista->txt(campo));
            lista->txt(campo).setText(QString());
            testkit::digita(lista->txt(campo), testo);
        }
        testkit::premi(*lista, 'R', forms::vbAltMask);
        testkit::eseguiEventi();
        ASSERT_EQ(lista->txtRiga->Text(), s("1 / 1"));
        testkit::premi(*lista->dbgRiga, forms::vbKeyReturn);
        ASSERT_TRUE(attendi([&] { return !lista->Visible(); }));
        ASSERT_EQ(scheda.txt(20).Text(), QString::number(anno));
        ASSERT_EQ(scheda.txt(10).Text(), QString::number(numero));
    }

    // What the user sees of the form now: every text whole, and a picture for `make screens`.
    void guarda(forms::Form& f, const QString& nome)
    {
        testkit::eseguiEventi();
        for (const QString& t : testkit::testiTagliati(f))
            tagliati << nome + QStringLiteral(": ") + t;
        testkit::fotografa(f, QStringLiteral("Strada-") + nome + QStringLiteral(".png"));
    }

    // An answer for a message window of the road: looked at, then its button `pulsante` pressed.
    std::function<void(forms::Form&)> rispondiGuardando(QStringList* testi, const QString& nome, int pulsante = 0)
    {
        return [this, testi, nome, pulsante](forms::Form& f) {
            guarda(f, QStringLiteral("%1-messaggio%2").arg(nome).arg(++messaggiVisti));
            rispondi(testi, pulsante)(f);
        };
    }

    // Runs `azione` answering the message windows it opens with the given buttons, in order, each
    // looked at first; gives their texts.
    QStringList messaggi(const QString& nome, const std::function<void()>& azione, std::initializer_list<int> pulsanti = {0})
    {
        QStringList testi;
        testkit::RisposteModali risposte;
        for (int p : pulsanti)
            risposte.form(rispondiGuardando(&testi, nome, p));
        azione();
        testkit::eseguiEventi();
        return testi;
    }

    // "Contabilizza" on the card, confirmed: the texts the user reads.
    QStringList contabilizza(frmFEPassTest& scheda, std::initializer_list<int> pulsanti)
    {
        return messaggi(QStringLiteral("contabilizza"), [&] { clicPulsante(*scheda.tolTirsel, "Contabil"); }, pulsanti);
    }

    // An editor of the card's invoice: a field typed and saved, the editor looked at, closed.
    template <class E>
    void salvaNellEditore(frmFEPassTest& scheda, const char* comando, int campo, const QString& testo)
    {
        clicPulsante(*scheda.tolTirsel, comando);
        E* e = testkit::formVisibile<E>();
        ASSERT_NE(e, nullptr) << comando;
        testkit::digita(e->txt(campo), testo);
        clicPulsante(*e->tolVorten, "Salva");
        EXPECT_EQ(e->txt(campo).Text(), testo) << comando;
        guarda(*e, e->Name() + QStringLiteral("-dopo-salva"));
        clicPulsante(*e->tolVorten, "Chiudi");
        ASSERT_TRUE(attendi([] { return testkit::formVisibile<E>() == nullptr; }));
        ASSERT_TRUE(attendi([&] { return scheda.Visible(); }));
    }

public:
    // The steps of the road, in order.
    void caricamento();
    void registro();
    void stampa();
    void hubRicevute();
    void hubEmesse();
    void chiusura();

protected:
    testkit::CartellaTemp cartella;
    QString cartellaSocket;
    QString demo;
    QProcessEnvironment ambiente;
    QProcess hub;
    QProcess menu;
    std::unique_ptr<menu::MenuClientIpc> client;
    int fineEsecuzione = 0;
    const QDate oggi = QDate::currentDate();
    QStringList tagliati;
    int messaggiVisti = 0;
};

// The published examples, chosen in the folder with "Sfoglia", loaded with today's SdI
// reception date: the two single invoices before the two-body lot load, the lot is refused
// and stops the load, the files after it are not processed.
void Strada::caricamento()
{
    const QString esempi = QDir::cleanPath(testkit::cartellaSorgenti() + s("/../shared/samples/fatturapa"));
    const QStringList file = QDir(esempi).entryList({s("*.xml")}, QDir::Files, QDir::Name);
    if (file.size() != 6) {
        if (qEnvironmentVariable("CI") == s("true"))
            FAIL() << "esempi pubblicati mancanti in " << esempi.toStdString();
        GTEST_SKIP() << "esempi pubblicati non disponibili in " << esempi.toStdString();
    }
    QStringList percorsi;
    for (const QString& f : file)
        percorsi << esempi + u'/' + f;
    frmFECarXML* form = testkit::formVisibile<frmFECarXML>();
    ASSERT_NE(form, nullptr);
    {
        testkit::RisposteModali risposte;
        risposte.file(percorsi);
        testkit::clic(*form->comSfoglia);
    }
    testkit::fuoco(form->txt(60));
    testkit::digita(form->txt(60), oggi.toString(s("dd/MM/yyyy")));
    const QStringList rapporto = messaggi(QStringLiteral("caricamento"), [&] { testkit::clic(*form->ComEstrai); });
    ASSERT_EQ(rapporto.size(), 1);
    const QStringList righe = rapporto[0].split(CrLf);
    ASSERT_GE(righe.size(), 6) << rapporto[0].toStdString();
    EXPECT_EQ(righe[0], s("Fatture caricate (P.iva - File - Num. riferimento)"));
    EXPECT_EQ(righe[1], s("01234567890 - ") + percorsi[0] + s(" - 1"));
    EXPECT_EQ(righe[2], s("01234567890 - ") + percorsi[1] + s(" - 2"));
    EXPECT_EQ(righe[3], s("Segnalazione di errori"));
    // The refused lot's line names its file once.
    EXPECT_EQ(righe[4], percorsi[2]
                            + s(" File con 2 fatture (lotto con più FatturaElettronicaBody): non caricato, caricare una "
                                "fattura per file"));
    // The files after the refused lot are named, so the user knows what to load again.
    ASSERT_EQ(righe.size(), 9) << rapporto[0].toStdString();
    EXPECT_EQ(righe[5], s("File non elaborati:"));
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(righe[i + 3], percorsi[i]);
    EXPECT_EQ(valore(s("Select count(*) as v from FatXmlTest")).toInt(), 2);
    EXPECT_EQ(valore(s("Select count(*) as v from FatXmlTest where DataRicSdi >= '%1' and DataRicSdi < '%2'")
                         .arg(oggi.toString(Qt::ISODate), oggi.addDays(1).toString(Qt::ISODate)))
                  .toInt(),
              2);
}

// The register's card of the first example: its lines, its posting, the undo, the posting again.
void Strada::registro()
{
    apriVoce("FEPASSTEST");
    frmFEPassTest* scheda = testkit::formVisibile<frmFEPassTest>();
    ASSERT_NE(scheda, nullptr);
    ASSERT_NO_FATAL_FAILURE(scegliDallaLista(*scheda, 2017, 1));

    // Each editor saves a text that the posting does not read, and reads its rows again.
    ASSERT_NO_FATAL_FAILURE(salvaNellEditore<frmFEPassDett>(*scheda, "Dettaglio", 60, s("DESCRIZIONE DELLA FORNITURA RIVISTA")));
    ASSERT_NO_FATAL_FAILURE(salvaNellEditore<frmFEPassPagam>(*scheda, "DettPagam", 30, s("Beneficiario di prova")));
    ASSERT_NO_FATAL_FAILURE(salvaNellEditore<frmFEPassIva>(*scheda, "DettIva", 90, s("Riferimento di prova")));
    EXPECT_EQ(valore(s("Select Descrizione as v from FatXmlDett where XmlAnno = 2017 and XmlNumRif = 1")).toString(),
              s("DESCRIZIONE DELLA FORNITURA RIVISTA"));
    clicPulsante(*scheda->tolTirsel, "AltriDati");
    frmFEPassDatiGen* altri = testkit::formVisibile<frmFEPassDatiGen>();
    ASSERT_NE(altri, nullptr);
    guarda(*altri, s("frmFEPassDatiGen"));
    testkit::clic(*altri->Ok);
    ASSERT_TRUE(attendi([] { return testkit::formVisibile<frmFEPassDatiGen>() == nullptr; }));
    ASSERT_TRUE(attendi([&] { return scheda->Visible(); }));

    const QStringList posta = contabilizza(*scheda, {0});
    EXPECT_EQ(posta, QStringList{s("Confermi contabilizzazione della fattura corrente")});
    EXPECT_EQ(colonna(2017, 1, "Contabilizzato"), s("S"));
    const auto [quante, sbilancio] = registrazioni(2017, 1);
    EXPECT_GE(quante, 1);
    EXPECT_EQ(sbilancio.toDouble(), 0.0) << sbilancio.toStdString();
    EXPECT_TRUE(scheda->Lab(80).Visible());
    EXPECT_TRUE(scheda->tolTirsel->Buttons(s("DeContab")).Enabled());
    guarda(*scheda, s("scheda-contabilizzata"));

    const QStringList annulla = messaggi(s("ripristino"), [&] { clicPulsante(*scheda->tolTirsel, "DeContab"); });
    EXPECT_EQ(annulla.size(), 1);
    guarda(*scheda, s("scheda-ripristinata"));
    EXPECT_EQ(colonna(2017, 1, "Contabilizzato"), s("N"));
    EXPECT_EQ(registrazioni(2017, 1).first, 0);
    EXPECT_FALSE(scheda->Lab(80).Visible());

    contabilizza(*scheda, {0});
    EXPECT_EQ(colonna(2017, 1, "Contabilizzato"), s("S"));
    EXPECT_GE(registrazioni(2017, 1).first, 1);
}

// The print form on the PDF printer with automatic names: the first example's PDF, marked printed.
void Strada::stampa()
{
    apriVoce("FESTFTPASS");
    frmFEStFtPass* form = testkit::formVisibile<frmFEStFtPass>();
    ASSERT_NE(form, nullptr);
    for (int campo : {30, 40})
        form->txt(campo).setText(QString());
    form->txt(50).setText(s("1"));
    form->txt(60).setText(s("1"));
    // The demo prints on the screen: the user picks the PDF printer in the print choice.
    {
        testkit::RisposteModali risposte;
        risposte.form([](forms::Form& f) {
            auto* scelta = dynamic_cast<FrmSceltaStam*>(&f);
            ASSERT_NE(scelta, nullptr) << f.Name().toStdString();
            testkit::clic(scelta->OptStampaSu(0));
            for (int riga = 1; riga < scelta->GriPri->Rows(); ++riga)
                if (scelta->GriPri->TextMatrix(riga, 1) == s("PDFCreator")) {
                    // What a click on the printer's row does.
                    scelta->GriPri->setRow(riga);
                    scelta->ScegliStampante(false);
                }
            EXPECT_EQ(scelta->ogOpzSta()->osNomeStampante, s("PDFCreator"));
            testkit::clic(*scelta->ComChiudi);
        });
        testkit::clic(*form->comSceStam);
    }
    if (form->ChePdfAutom->Value() != forms::vbChecked)
        testkit::clic(*form->ChePdfAutom);
    ASSERT_EQ(form->ChePdfAutom->Value(), forms::vbChecked);
    EXPECT_EQ(testkit::messaggi([&] { testkit::clic(*form->ComStampa); }, {}), QStringList());
    ASSERT_TRUE(attendi([] { return StampaAttiva == 0; }));

    QStringList pdf;
    for (QDirIterator it(demo, {s("*.pdf")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        pdf << it.next();
    ASSERT_EQ(pdf.size(), 1) << pdf.join(u' ').toStdString();
    QProcess testo;
    testo.start(s("pdftotext"), {s("-layout"), pdf[0], s("-")});
    ASSERT_TRUE(testo.waitForFinished(20000) && testo.exitCode() == 0) << "pdftotext (poppler-utils, scripts/setup)";
    const QString contenuto = QString::fromUtf8(testo.readAllStandardOutput());
    for (const char* colonnaAttesa : {"CP_DA_Anagrafica_Denominazione", "DGD_Numero"})
        EXPECT_TRUE(contenuto.contains(colonna(2017, 1, colonnaAttesa))) << colonnaAttesa << "\n" << contenuto.toStdString();
    // The document total, which this example does not state: taxable amounts plus VAT.
    const double importo = valore(s("Select sum(ImponibileImporto + Imposta) as v from FatXmlIva where XmlAnno = 2017 "
                                    "and XmlNumRif = 1"))
                               .toCurrency()
                               .toDouble();
    // Printed as an Italian amount: "1.234,50".
    const QString totale = QLocale(QLocale::Italian).toString(importo, 'f', 2);
    EXPECT_TRUE(contenuto.contains(totale)) << totale.toStdString() << "\n" << contenuto.toStdString();
    EXPECT_EQ(colonna(2017, 1, "Stampato"), s("S"));
}

// The Hub's received documents: listed, all selected, downloaded and imported; one of them is
// posted on its SdI reception date.
void Strada::hubRicevute()
{
    apriVoce("FELISPAS");
    frmFELisPas* lista = testkit::formVisibile<frmFELisPas>();
    ASSERT_NE(lista, nullptr);
    testkit::clic(*lista->ComLista);
    ASSERT_TRUE(attendi([&] { return lista->elenco.mlNumDoc == 12; })) << lista->elenco.mlNumDoc;
    testkit::clic(lista->ComSeleziona(0));
    QStringList rapporto;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondiGuardando(&rapporto, s("scarico")));
        testkit::clic(lista->comDownDoc(0));
        ASSERT_TRUE(attendi([&] { return lista->ComProsegui->Visible(); }));
        testkit::clic(*lista->ComProsegui);
        ASSERT_TRUE(attendi([&] { return risposte.inAttesa() == 0; }, 60000));
    }
    ASSERT_EQ(rapporto.size(), 1);
    EXPECT_TRUE(rapporto[0].startsWith(s("Fatture caricate (P.iva - dati fattura - Num. riferimento)"))) << rapporto[0].toStdString();
    EXPECT_EQ(valore(s("Select count(*) as v from FatXmlTest where FEIDHub is not null")).toInt(), 12);

    // The latest document of the demo supplier: received two days ago.
    const int anno = valore(s("Select XmlAnno as v from FatXmlTest where DGD_Numero = 'A-109'")).toInt();
    const int numero = valore(s("Select XmlNumRif as v from FatXmlTest where DGD_Numero = 'A-109'")).toInt();
    ASSERT_GT(numero, 0);
    frmFEPassTest* scheda = testkit::formVisibile<frmFEPassTest>();
    ASSERT_NE(scheda, nullptr);
    ASSERT_NO_FATAL_FAILURE(scegliDallaLista(*scheda, anno, numero));
    EXPECT_EQ(contabilizza(*scheda, {0}), QStringList{s("Confermi contabilizzazione della fattura corrente")});
    EXPECT_EQ(colonna(anno, numero, "Contabilizzato"), s("S"));
    const auto [quante, sbilancio] = registrazioni(anno, numero);
    EXPECT_GE(quante, 1);
    EXPECT_EQ(sbilancio.toDouble(), 0.0) << sbilancio.toStdString();
    EXPECT_TRUE(scheda->Lab(80).Visible());
}

// The issued list sends the demo company's queue of this user: the answer for each invoice.
void Strada::hubEmesse()
{
    apriVoce("FELISATT");
    frmFELisAtt* lista = testkit::formVisibile<frmFELisAtt>();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->txt(40).Text(), Utente);
    const QStringList testi = messaggi(s("invio"), [&] { testkit::clic(*lista->comInviaDoc); }, {0, 0});
    ASSERT_EQ(testi.size(), 2);
    EXPECT_EQ(testi[0], s("Confermi l'invio di 4 fatture predisposte dal terminale ") + Utente);
    EXPECT_EQ(testi[1], s("Inviate 3 fatture") + CrLf + s("Fatture non inviate per errori") + CrLf + s("Fattura anno: ")
                            + QString::number(oggi.addDays(-15).year()) + s(" n.rif: 5 - Fattura non stampata"));
    EXPECT_EQ(valore(s("Select count(*) as v from FatTestFE where FEHubInvio = 'I'")).toInt(), 3);
}

// The menu closes: the program is told "fine" and ends, then the menu; the Hub is stopped.
void Strada::chiusura()
{
    menu.terminate();
    ASSERT_TRUE(attendi([&] { return fineEsecuzione > 0; }, 60000));
    EXPECT_TRUE(forms::Forms().isEmpty());
    ASSERT_TRUE(attendi([&] { return menu.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(menu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(menu.exitCode(), 0) << menu.readAllStandardError().toStdString();
    hub.terminate();
    ASSERT_TRUE(hub.waitForFinished(30000));
    EXPECT_EQ(hub.exitStatus(), QProcess::NormalExit);
}

TEST_F(Strada, DalCaricamentoAllaChiusura)
{
    const std::pair<const char*, void (Strada::*)()> passi[] = {
        {"caricamento degli esempi", &Strada::caricamento},
        {"registro: scheda, righe, contabilizzazione e ripristino", &Strada::registro},
        {"stampa in PDF", &Strada::stampa},
        {"Hub: fatture ricevute", &Strada::hubRicevute},
        {"Hub: invio delle fatture emesse", &Strada::hubEmesse},
        {"chiusura dal menu", &Strada::chiusura},
    };
    int numero = 0;
    for (const auto& [nome, passo] : passi) {
        SCOPED_TRACE(std::string("passo: ") + nome);
        (this->*passo)();
        if (HasFatalFailure() || IsSkipped())
            return;
        // What the step leaves on the screen.
        ++numero;
        for (forms::Form* f : QList<forms::Form*>(forms::Forms()))
            if (f->Visible())
                guarda(*f, QStringLiteral("passo%1-%2").arg(numero).arg(f->Name()));
    }
    EXPECT_TRUE(tagliati.isEmpty()) << tagliati.size() << " texts cut:\n" << tagliati.join(u'\n').toStdString();
}

} // namespace
