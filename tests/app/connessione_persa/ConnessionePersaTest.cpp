// The server of the company stops while a batch posting runs, with a record card open beside it
// holding an edit not saved yet; later it starts again. The run stops at once with one Italian
// message naming what stays posted; nothing is half-written; while the server is away each
// action says so once; once it is back, the same windows of the same process work again.
#include "posting/supporto/FatturaProva.h"

#include "common/BloccoFattura.h"
#include "common/frmMsgCom.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDett.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/help/AiutoDecod.h"
#include "posting_followups/ContabilizzazioneLotto.h"
#include "posting_followups/EntratePosting.h"
#include "posting_followups/SeguitiFatturePassive.h"
#include "posting_followups/frmFEContab.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/ScrittureProprie.h"
#include "platform/engines/MotoreElenco.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/TabelleAvvio.h"
#include "support/AiutoDitta.h"
#include "support/FormeDelProgramma.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/SchedaFattura.h"
#include "support/ServerPostgres.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

using namespace provaposting;
using testkit::rispondi;

namespace {

// The program's follow-ups, with a moment in the posting of one invoice: inside its transaction
// (its registration half-written on the server), or once that is committed and its transfers
// done, before its due dates.
class SeguitiConMomento : public SeguitiFatturePassive {
public:
    std::int32_t numero = 0;
    bool primaDelleScadenze = false;
    std::function<void()> momento;  // runs once
    bool CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& psErrori) override
    {
        if (!primaDelleScadenze)
            arriva(ctx);
        return SeguitiFatturePassive::CreaPagamentiAutomatici(ctx, psErrori);
    }
    bool CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi) override
    {
        if (primaDelleScadenze)
            arriva(ctx);
        return SeguitiFatturePassive::CreaScadenze(ctx, psAvvisi);
    }

private:
    void arriva(const ContestoContabilizzazione& ctx)
    {
        if (ctx.mlXmlNumRif == numero && momento)
            std::exchange(momento, {})();
    }
};

// The company's connection, with a moment before each named lock it takes (the journal's,
// "PrimaNota", opens the move of a registration into the journal).
class ConnessioneConMomento : public db::ConnessioneDb {
public:
    std::function<void(const QString&)> primaDelBlocco;
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        if (primaDelBlocco)
            primaDelBlocco(risorsa);
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

class ConnessionePersa : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        QString errore = server.avvia();
        ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
        ditta = testkit::NuovoDatabase(cartella, {s("company.sql"), s("demo/company.sql")}, &errore, &server);
        ASSERT_FALSE(ditta.isEmpty()) << errore.toStdString();
        Avvio::Azzera();
        auto c = std::make_unique<ConnessioneConMomento>();
        connessione = c.get();
        ambiente.emplace(std::move(c), ditta);
        auto seguiti = std::make_unique<SeguitiConMomento>();
        momento = seguiti.get();
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::move(seguiti));

        auto u = std::make_unique<InterfacciaProva>();
        ui = u.get();
        InterfacciaShell::Imposta(std::move(u));
        OggettiProgramma::CreaCollegamento(&a().menu, false);
        ggMenuClient = &a().menu;
        DispatcherForm::ImpostaForm({{s("frmFEPassTest"), [] { return new frmFEPassTest; }},
                                     {s("frmFEContab"), [] { return new frmFEContab; }}});
        Chiusura::ImpostaFineEsecuzione([] {});
        Chiusura::FormPrincipale();
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2017, 5, 2);
        testkit::ImpostaAiutoDitta(aiuto, &a().menu, ConnessioneDitta::IdDb());
        motori::ImpostaMessaggi([this](const QString& testo, int stile) {
            messaggiMotore << testo;
            return (stile & 7) == forms::vbOKOnly ? forms::vbOK : forms::vbNo;
        });
        TabelleAvvio::InitTipiDatiGen();
        ContFatPas::CollegaEntrateRegistro();
    }

    void TearDown() override
    {
        testkit::ChiudiForme();
        EntrateRegistro::Programma() = EntrateRegistro();
        motori::ImpostaMessaggi({});
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ambiente.reset();
        Avvio::Azzera();
    }

    provacont::AziendaDemo& a() { return ambiente->azienda; }

    // The journal's registrations (number, protocol, invoice) and what is left in the holding journal.
    QString registrazioni()
    {
        return a().elenco("Select NumReg, NumProt, XmlNumRif from MovPnTes order by NumReg", ", ") + s(" | ")
            + a().elenco("Select NumReg from MovPnTesFatt order by NumReg", ", ");
    }

    // The lock rows, read outside the program.
    QString righeLockGest()
    {
        QString uscita;
        const QString database = ditta.section(s("DATABASE="), 1).section(u';', 0, 0);
        EXPECT_TRUE(server.psql(database, {s("-Atc"), s("SELECT Tipo || ' ' || Anno || '/' || NumReg FROM LockGest")},
                                &uscita))
            << uscita.toStdString();
        return uscita.trimmed();
    }

    // 3,000 invoices, the record card open on them and its list read (the count apart): the list,
    // null on a failure (which the helper has already reported).
    // The list of the card, its 3,000 invoices read, with its rows' model and its grid.
    struct ListaAperta {
        frmFEPassTestLis* lista = nullptr;
        db::RecordsetModel* righe = nullptr;
        QTableView* vista = nullptr;
    };
    ListaAperta listaDiTremila(QPointer<frmFEPassTest>& scheda)
    {
        a().esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, "
                     "MastroFor, ContoFor) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "3000) SELECT 2017, i, 'f' || i || '.xml', 'N' || i, '2017-03-01', '40', '01', '0001' FROM n"));
        scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
        EXPECT_TRUE(scheda);
        if (!scheda)
            return {};
        scheda->ButtonComando(s("Lista"));
        testkit::eseguiEventi();
        frmFEPassTestLis* lista = testkit::formVisibile<frmFEPassTestLis>();
        EXPECT_TRUE(lista);
        if (!lista)
            return {};
        lista->ButtonComando(s("Ricerca"));
        db::RecordsetModel* righe = lista->Motore()->LeggiRecordset();
        const bool lette = righe && testkit::attendiFinche([&] { return righe->rowCount() == 3000; });
        EXPECT_TRUE(lette) << "the count read apart";
        if (!lette)
            return {};
        auto* vista = qobject_cast<QTableView*>(lista->dbgRiga->widget());
        EXPECT_TRUE(vista);
        return vista ? ListaAperta{lista, righe, vista} : ListaAperta{};
    }

    testkit::ServerPostgres server;
    testkit::CartellaTemp cartella;
    QString ditta;
    std::optional<AmbientePosting> ambiente;
    SeguitiConMomento* momento = nullptr;
    ConnessioneConMomento* connessione = nullptr;
    InterfacciaProva* ui = nullptr;
    help::AiutoDecod aiuto;
    QStringList messaggiMotore;
};

TEST_F(ConnessionePersa, TheRunStopsOnceAndTheProgramGoesOnWhenTheServerIsBack)
{
    for (int numero = 1; numero <= 5; ++numero) {
        Fattura f;
        f.numero = numero;
        scriviFattura(a(), f);
    }
    // A record card with an edit of the fifth invoice, not saved yet.
    QPointer<frmFEPassTest> scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    testkit::MostraFattura(*scheda, 2017, 5);
    testkit::digita(scheda->txt(40), s("CAMBIATA"));

    // The batch over the five: the server stops while the third is being posted.
    QPointer<frmFEContab> lotto = testkit::ApriForm<frmFEContab>(s("frmFEContab"));
    ASSERT_TRUE(lotto);
    momento->numero = 3;
    momento->momento = [this] { ASSERT_EQ(server.ferma(), QString()); };
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            testkit::fotografa(f, s("frmFEContab-connessione-persa.png"));
            QString motivo;
            if (testkit::displayReale()) {
                EXPECT_TRUE(testkit::dipintaSulloSchermo(f, &motivo)) << motivo.toStdString();
            }
            rispondi(&testi)(f);
        });
        testkit::clic(*lotto->ComOk);
    }
    EXPECT_EQ(testi, QStringList{s("Contabilizzazione interrotta: la connessione con il server del database si è "
                                   "interrotta.\r\n"
                                   "Non contabilizzata da questa elaborazione, e non è noto se altrove, la "
                                   "fattura in elaborazione: Nr. rif. 3 - P.Iva 01234567890 - File "
                                   "IT01234567890_00003.xml\r\n"
                                   "Restano contabilizzate le 2 fatture contabilizzate prima dell'interruzione: anno "
                                   "2017 Nr. rif. 1-2.\r\n"
                                   "Non chiudere il programma: quando il server sarà di nuovo raggiungibile, ripetere "
                                   "la contabilizzazione. Le fatture già contabilizzate non saranno proposte di nuovo.")});
    EXPECT_TRUE(lotto->ComOk->Enabled());

    // While the server is away, the card's save says so once and keeps the edit.
    testkit::premi(*scheda, 'S', forms::vbAltMask);
    ASSERT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(messaggiMotore[0].contains(db::errore::DescrizioneConnessionePersa())) << messaggiMotore[0].toStdString();
    EXPECT_EQ(scheda->txt(40).Text(), s("CAMBIATA"));

    // A form opened from the menu meanwhile says why once, however many of its steps fail.
    testkit::clic(*lotto->ComChiudi);
    testkit::eseguiEventi();
    ASSERT_FALSE(lotto && lotto->Caricata());
    testi.clear();
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        DispatcherForm::ApriForm(s("frmFEContab"), -1, s("W001"), QString(), QString(), QString());
        testkit::eseguiEventi();
    }
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(s("Errore(3151): ") + db::errore::DescrizioneLetturaPersa())) << testi[0].toStdString();
    EXPECT_TRUE(a().menu.MessaggiMostrati().isEmpty());
    EXPECT_EQ(messaggiMotore.size(), 1);
    if (frmFEContab* senzaDecodifiche = testkit::formVisibile<frmFEContab>())
        testkit::clic(*senzaDecodifiche->ComChiudi);
    testkit::eseguiEventi();

    ASSERT_EQ(server.riavvia(), QString());

    // Nothing half-written: the first two posted whole, the third not begun.
    EXPECT_EQ(a().elenco("Select XmlNumRif from FatXmlTest where Contabilizzato = 'S' order by 1", " "), s("1 2"));
    EXPECT_EQ(registrazioni(), s("1 1 1, 2 2 2 | "));

    // The card saves the edit it kept.
    testkit::premi(*scheda, 'S', forms::vbAltMask);
    EXPECT_EQ(messaggiMotore.size(), 1) << messaggiMotore.join(s(" / ")).toStdString();
    EXPECT_EQ(a().valore("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 5").toString(), s("CAMBIATA"));

    // A form opened now has its lookups; its run posts the rest.
    lotto = testkit::ApriForm<frmFEContab>(s("frmFEContab"));
    ASSERT_TRUE(lotto);
    EXPECT_EQ(lotto->Lab(160).Caption(), s("Pagamento fornitore"));
    EXPECT_EQ(lotto->Lab(170).Caption(), s("Cassa"));
    testi.clear();
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        testkit::clic(*lotto->ComOk);
    }
    EXPECT_EQ(testi, QStringList{s("Elaborazione terminata")});
    EXPECT_EQ(a().conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 5);
    // The lock of the third invoice, left on the server by the loss, went with the server's return.
    EXPECT_EQ(a().conta(s("LockGest")), 0);
}

// The server stops while the second invoice's due dates are written, inside its posting's
// transaction: the invoice is not posted at all, and the report says so. The user closes the batch
// form once the server is back (no lock the loss left stays behind), posts the third invoice from
// its card first, then runs the batch again: the VAT register has no gap and every invoice its due
// dates.
TEST_F(ConnessionePersa, LostAtTheDueDatesTheInvoiceIsNotPostedAndTheRegisterKeepsNoGap)
{
    for (int numero = 1; numero <= 3; ++numero)
        scriviConRata(a(), numero);
    QPointer<frmFEPassTest> scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    QPointer<frmFEContab> lotto = testkit::ApriForm<frmFEContab>(s("frmFEContab"));
    ASSERT_TRUE(lotto);
    momento->numero = 2;
    momento->primaDelleScadenze = true;
    momento->momento = [this] { ASSERT_EQ(server.ferma(), QString()); };
    EXPECT_EQ(testkit::messaggi([&] { testkit::clic(*lotto->ComOk); }),
              QStringList{s("Contabilizzazione interrotta: la connessione con il server del database si è interrotta.\r\n"
                            "Non contabilizzata da questa elaborazione, e non è noto se altrove, la fattura in "
                            "elaborazione: Nr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\n"
                            "Resta contabilizzata la fattura contabilizzata prima dell'interruzione: anno 2017 Nr. rif. "
                            "1.\r\n"
                            "Non chiudere il programma: quando il server sarà di nuovo raggiungibile, ripetere la "
                            "contabilizzazione. Le fatture già contabilizzate non saranno proposte di nuovo.")});

    ASSERT_EQ(server.riavvia(), QString());
    EXPECT_EQ(righeLockGest(), s("FX 2017/2"));
    EXPECT_EQ(registroSenzaSalti(a()), QString());
    testkit::clic(*lotto->ComChiudi);
    testkit::eseguiEventi();
    ASSERT_FALSE(lotto && lotto->Caricata());
    EXPECT_EQ(righeLockGest(), QString());

    testkit::MostraFattura(*scheda, 2017, 3);
    EXPECT_EQ(testkit::messaggi([&] { scheda->ButtonComando(s("Contabil")); }),
              QStringList{s("Confermi contabilizzazione della fattura corrente")});
    lotto = testkit::ApriForm<frmFEContab>(s("frmFEContab"));
    ASSERT_TRUE(lotto);
    EXPECT_EQ(testkit::messaggi([&] { testkit::clic(*lotto->ComOk); }), QStringList{s("Elaborazione terminata")});
    EXPECT_EQ(a().conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 3);
    EXPECT_EQ(registroSenzaSalti(a()), QString());
    EXPECT_EQ(righeLockGest(), QString());
}

// The server stops as the third invoice's registration leaves the holding journal for the journal.
// Before running the batch again the user posts the fourth from its card: it takes protocol 3,
// the run then posts the third and the fifth, and the VAT register has no gap.
TEST_F(ConnessionePersa, LostInTheHoldingJournalACardPostingFirstLeavesNoGap)
{
    for (int numero = 1; numero <= 5; ++numero)
        scriviConRata(a(), numero);
    QPointer<frmFEPassTest> scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    QPointer<frmFEContab> lotto = testkit::ApriForm<frmFEContab>(s("frmFEContab"));
    ASSERT_TRUE(lotto);
    int trasferimenti = 0;  // one registration an invoice
    connessione->primaDelBlocco = [&](const QString& risorsa) {
        if (risorsa.compare(s("PrimaNota"), Qt::CaseInsensitive) == 0 && ++trasferimenti == 3) {
            ASSERT_EQ(server.ferma(), QString());
        }
    };
    const QStringList testi = testkit::messaggi([&] { testkit::clic(*lotto->ComOk); });
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].contains(s("\r\nNon contabilizzata da questa elaborazione, e non è noto se altrove, la "
                                    "fattura in elaborazione: Nr. rif. 3 - P.Iva 01234567890 - File "
                                    "IT01234567890_00003.xml\r\nRestano contabilizzate le 2 fatture")))
        << testi[0].toStdString();

    ASSERT_EQ(server.riavvia(), QString());
    EXPECT_EQ(registroSenzaSalti(a()), QString());
    testkit::MostraFattura(*scheda, 2017, 4);
    EXPECT_EQ(testkit::messaggi([&] { scheda->ButtonComando(s("Contabil")); }),
              QStringList{s("Confermi contabilizzazione della fattura corrente")});
    EXPECT_EQ(a().valore("Select NumProt as v from MovPnTes where XmlNumRif = 4").toLong(), 3);
    EXPECT_EQ(testkit::messaggi([&] { testkit::clic(*lotto->ComOk); }), QStringList{s("Elaborazione terminata")});
    EXPECT_EQ(a().elenco("Select XmlNumRif, NumProt from MovPnTes order by NumProt", ", "), s("1 1, 2 2, 4 3, 3 4, 5 5"));
    EXPECT_EQ(registroSenzaSalti(a()), QString());
}

// "Solo segna": the server stops once the first invoice's mark is committed, before its lock is let
// go. The mark stays, and the report counts it among the run's, naming no invoice in hand.
TEST_F(ConnessionePersa, SoloSegnaContaLaFatturaSegnataPrimaCheLaConnessioneCada)
{
    for (int numero = 1; numero <= 2; ++numero) {
        Fattura f;
        f.numero = numero;
        scriviFattura(a(), f);
    }
    bool fermato = false;
    const quint64 ascolto = db::AscoltaScrittureProprie(s("FatXmlTest"), [&](const db::RigaScritta&) {
        if (!std::exchange(fermato, true)) {
            EXPECT_EQ(server.ferma(), QString());
        }
    });
    struct : ContFatPas::AvanzamentoLotto {
        void Totale(long) override {}
        void Fatti(long) override {}
    } avanzamento;
    ContFatPas::OpzioniLotto o;
    o.sql = ContFatPas::PrepSql({});
    o.soloSegna = true;
    const QString rapporto = ContFatPas::ContabilizzaLotto(o, avanzamento);
    db::TogliAscoltoScritture(ascolto);
    EXPECT_TRUE(fermato);
    EXPECT_EQ(rapporto, s("Contabilizzazione interrotta: la connessione con il server del database si è "
                          "interrotta.\r\nResta contabilizzata la fattura contabilizzata prima dell'interruzione: anno "
                          "2017 Nr. rif. 1.\r\nNon chiudere il programma: quando il server sarà di nuovo raggiungibile, "
                          "ripetere la contabilizzazione. Le fatture già contabilizzate non saranno proposte di nuovo."));
    ASSERT_EQ(server.riavvia(), QString());
    EXPECT_EQ(a().elenco("Select XmlNumRif, Contabilizzato from FatXmlTest order by 1", ", "), s("1 S, 2 N"));
}

// At the program's end with the server still away, the documents a lost connection left in use are
// named, with what to do; "Riprova" once the server is back frees them, and the program ends.
TEST_F(ConnessionePersa, TheProgramsEndNamesTheDocumentsStillInUseAndFreesThemOnceTheServerIsBack)
{
    scriviFattura(a(), Fattura{});
    ASSERT_EQ(BloccoFattura::Prendi(2017, 1).esito, BloccoFattura::Esito::Preso);
    ASSERT_EQ(server.ferma(), QString());
    BloccoFattura::Rilascia(2017, 1);

    QStringList testi;
    bool chiuso = false;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 0));  // "Riprova" while the server is still away: asked again
        risposte.form([&](forms::Form& f) {
            EXPECT_EQ(server.riavvia(), QString());
            rispondi(&testi, 0)(f);
        });
        chiuso = Chiusura::ChiudiProgramma();
    }
    EXPECT_TRUE(chiuso);
    const QString domanda = s("Per l'interruzione della connessione con il server del database restano in uso da PROVA:\r\n"
                              "La fattura 1/2017\r\n"
                              "Riprova: quando il server sarà di nuovo raggiungibile, il programma li libera.\r\n"
                              "Esci: le altre postazioni di questo programma li prendono appena il server avrà chiuso "
                              "la sessione che li tiene; gli altri programmi della suite li vedono in uso finché "
                              "l'amministratore non li cancella come spiega il README del programma nel "
                              "capitolo \"Documenti in uso\".");
    EXPECT_EQ(testi, (QStringList{domanda, domanda}));
    EXPECT_EQ(righeLockGest(), QString());
}

// The same with "Esci": the program ends with the server still away. Once the server is back the
// document left in use does not block the next program, on this station or another, that opens it.
TEST_F(ConnessionePersa, AfterEsciTheDocumentLeftInUseBlocksNoStationOnceTheServerIsBack)
{
    scriviFattura(a(), Fattura{});
    ASSERT_EQ(BloccoFattura::Prendi(2017, 1).esito, BloccoFattura::Esito::Preso);
    ASSERT_EQ(server.ferma(), QString());
    BloccoFattura::Rilascia(2017, 1);
    bool chiuso = false;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(nullptr, 1));  // "Esci"
        chiuso = Chiusura::ChiudiProgramma();
    }
    EXPECT_TRUE(chiuso);
    ASSERT_EQ(server.riavvia(), QString());
    EXPECT_EQ(righeLockGest(), s("FX 2017/1"));

    // The next program, by another user on another station, opens the invoice.
    ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
    a().menu.ImpostaCodiceUtente(s("LUCIA"));
    a().menu.ImpostaNomeTerminale(s("POSTAZIONE2"));
    const BloccoFattura::Risultato r = BloccoFattura::Prendi(2017, 1);
    EXPECT_EQ(r.esito, BloccoFattura::Esito::Preso) << BloccoFattura::TestoInUso(s("1"), s("2017"), r).toStdString();
    BloccoFattura::Rilascia(2017, 1);
    EXPECT_EQ(righeLockGest(), QString());
}

// The server stops while the lines editor is open, and the user closes it. The box tells the lost
// connection in the user's words, never with a name of the program's code; the card cannot read
// its lines again and shows none. Once the server is back the card reads them again by itself,
// though nothing else of the program runs a statement and no other record is shown: with the box
// answered while the server is away, and with the box still open as the server comes back.
TEST_F(ConnessionePersa, LeRigheDellaSchedaTornanoQuandoIlServerRisponde)
{
    RegistraEditoriFattura();
    Fattura f;
    f.numero = 1;
    f.linee.push_back(f.linee.front());
    scriviFattura(a(), f);
    QPointer<frmFEPassTest> scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    testkit::MostraFattura(*scheda, 2017, 1);
    const auto righe = [&] {
        db::RecordsetModel* rs = scheda->DatDett->Recordset();
        return rs ? rs->rowCount() : -1;
    };
    ASSERT_EQ(righe(), 2);

    for (const bool boxApertoAlRitorno : {false, true}) {
        SCOPED_TRACE(boxApertoAlRitorno ? "box open as the server comes back" : "box answered first");
        scheda->ButtonComando(s("Dettaglio"));
        testkit::eseguiEventi();
        QPointer<frmFEPassDett> editore = testkit::formVisibile<frmFEPassDett>();
        ASSERT_TRUE(editore);

        ASSERT_EQ(server.ferma(), QString());
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& box) {
                if (boxApertoAlRitorno) {
                    EXPECT_LE(righe(), 0);
                    EXPECT_EQ(server.riavvia(), QString());
                }
                rispondi(&testi)(box);
            });
            testkit::clic(*editore->tolVorten, s("Chiudi"));
            testkit::eseguiEventi();
        }
        EXPECT_FALSE(editore && editore->Caricata());
        EXPECT_EQ(testi, QStringList{s("Errore(3151): ") + db::errore::DescrizioneLetturaPersa()});
        EXPECT_TRUE(scheda->Enabled());
        EXPECT_EQ(forms::Screen::MousePointer(), forms::vbDefault);
        if (!boxApertoAlRitorno) {
            EXPECT_LE(righe(), 0) << "the rows were read with the server away";
            ASSERT_EQ(server.riavvia(), QString());
        }

        // Nothing but the card's own tries: no statement of the test, no other record shown.
        ASSERT_TRUE(testkit::attendiFinche([&] { return righe() == 2; }, 60000)) << "the card's lines are not shown again";
        EXPECT_EQ(scheda->dbgDett->Columns(s("NumeroLinea")).Visible(), true) << "laid out as the card lays its lines";
        EXPECT_EQ(scheda->txt(10).Text(), s("1"));
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(s(" / ")).toStdString();
    }
}

// The list of received invoices open on many rows when the server stops: the user scrolls past the
// rows read, and the list says once, never from inside a paint, that they cannot be read; once the
// server is back, the next scroll reads in place every row the grid shows blank.
TEST_F(ConnessionePersa, LaListaLoDiceUnaVoltaERileggeLeRigheAlRitorno)
{
    QPointer<frmFEPassTest> scheda;
    const auto [lista, righe, vista] = listaDiTremila(scheda);
    ASSERT_TRUE(lista);
    bool nelDisegno = false;
    motori::ImpostaMessaggi([&](const QString& testo, int) {
        messaggiMotore << testo;
        nelDisegno = nelDisegno || testkit::pitturaInCorso();
        return forms::vbOK;
    });

    ASSERT_EQ(server.ferma(), QString());
    testkit::rotella(*lista->dbgRiga, 120);
    testkit::eseguiEventi();
    ASSERT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(messaggiMotore[0].contains(db::errore::DescrizioneLetturaPersa())) << messaggiMotore[0].toStdString();
    EXPECT_FALSE(nelDisegno);
    const int cima = vista->rowAt(0);
    EXPECT_GT(cima, 300);
    EXPECT_TRUE(righe->data(righe->index(cima, 1)).isNull()) << "not read while the server is away";

    ASSERT_EQ(server.riavvia(), QString());
    QSignalSpy ridisegnate(righe, &QAbstractItemModel::dataChanged);
    testkit::rotella(*lista->dbgRiga, 1);
    ASSERT_TRUE(testkit::attendiFinche([&] { return !ridisegnate.isEmpty(); }));
    const int ultima = vista->rowAt(vista->viewport()->height() - 1);
    EXPECT_LE(ridisegnate.first().at(0).toModelIndex().row(), vista->rowAt(0));
    EXPECT_GE(ridisegnate.first().at(1).toModelIndex().row(), ultima) << "every row shown is drawn again";
    for (int r = vista->rowAt(0); r <= ultima; ++r)
        EXPECT_EQ(righe->data(righe->index(r, 1)).toString(), QString::number(r + 1)) << "row " << r;
    EXPECT_EQ(messaggiMotore.size(), 1);
}

// The server of the company hangs (the program's session stopped, as a server that does not
// answer): the user sees within seconds that it does not answer, the program's windows go on
// living, and either the server answers (the wait goes by itself and the action ends as if nothing
// happened) or the user stops waiting (the program as after a lost connection). While the server
// answers in time nothing shows.
class ServerCheNonRisponde : public ConnessionePersa {
protected:
    void SetUp() override
    {
        ConnessionePersa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta, &contesto, [this](QWidget* w) {
            attese += w->objectName() == s("AttesaServer");
        });
        QObject::connect(&battito, &QTimer::timeout, [this] { ++battiti; });
        battito.start(20);
    }

    long sessione() { return a().valore("Select pg_backend_pid() as v").toLong(); }

    // The user acts once the wait has let the program's window live: a timer fired and the window
    // below repainted.
    std::function<void(QWidget&)> quandoLaFinestraVive(forms::Form& sotto, testkit::Dipinture& dipinture,
                                                     std::function<void(QWidget&)> azione)
    {
        return [this, &sotto, &dipinture, azione](QWidget& w) {
            testoAttesa = w.findChild<QLabel*>()->text();
            const int battitiPrima = battiti;
            const int dipintePrima = dipinture.quante();
            sotto.finestra()->update();
            utente.emplace([this, &dipinture, battitiPrima, dipintePrima] {
                return battiti > battitiPrima && dipinture.quante() > dipintePrima;
            }, [azione, &w] { azione(w); });
        };
    }

    QObject contesto;
    QTimer battito;
    int battiti = 0;
    int attese = 0;
    QString testoAttesa;
    std::optional<testkit::Quando> utente;
};

TEST_F(ServerCheNonRisponde, LaListaMostraLAttesaEProsegueQuandoIlServerRisponde)
{
    QPointer<frmFEPassTest> scheda;
    const auto [lista, righe, vista] = listaDiTremila(scheda);
    ASSERT_TRUE(lista);
    EXPECT_EQ(attese, 0) << "a server that answers in time shows nothing";

    const long prima = sessione();
    testkit::ProcessiSospesi fermo({prima});
    ASSERT_EQ(fermo.errore(), QString());
    testkit::Dipinture dipinture(*scheda->finestra());
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer(quandoLaFinestraVive(*scheda, dipinture, [&](QWidget&) { fermo.riprendi(); }));
        // The user scrolls past the rows read: the grid reads the rows it shows.
        testkit::rotella(*lista->dbgRiga, 120);
        ASSERT_TRUE(testkit::attendiFinche([&] { return utente && utente->eseguita() && !testkit::attesaServerVisibile(); }));
    }
    EXPECT_EQ(attese, 1);
    EXPECT_TRUE(testoAttesa.startsWith(s("Il server del database non risponde ancora."))) << testoAttesa.toStdString();
    testkit::eseguiEventi();
    const int cima = vista->rowAt(0);
    EXPECT_GT(cima, 300);
    for (int r = cima; r <= vista->rowAt(vista->viewport()->height() - 1); ++r)
        EXPECT_EQ(righe->data(righe->index(r, 1)).toString(), QString::number(r + 1)) << "row " << r;
    if (testkit::displayReale()) {
        QString motivo;
        EXPECT_TRUE(testkit::dipintaSulloSchermo(*lista, &motivo)) << motivo.toStdString();
    }
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(s(" / ")).toStdString();
    EXPECT_EQ(sessione(), prima);
}

TEST_F(ServerCheNonRisponde, InterrompereIlSalvataggioLasciaIlProgrammaComeDopoUnaConnessionePersa)
{
    Fattura f;
    f.numero = 1;
    scriviFattura(a(), f);
    QPointer<frmFEPassTest> scheda = testkit::ApriForm<frmFEPassTest>(s("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    testkit::MostraFattura(*scheda, 2017, 1);
    testkit::digita(scheda->txt(40), s("CAMBIATA"));
    const QString numeroPrima = a().valore("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 1").toString();
    ASSERT_NE(numeroPrima, s("CAMBIATA"));
    EXPECT_EQ(attese, 0);

    const long prima = sessione();
    testkit::ProcessiSospesi fermo({prima});
    ASSERT_EQ(fermo.errore(), QString());
    testkit::Dipinture dipinture(*scheda->finestra());
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer(quandoLaFinestraVive(*scheda, dipinture, [](QWidget& w) { testkit::interrompiAttesa(w); }));
        testkit::premi(*scheda, 'S', forms::vbAltMask);
    }
    EXPECT_EQ(attese, 1);
    EXPECT_FALSE(testkit::attesaServerVisibile());
    ASSERT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(messaggiMotore[0].contains(db::errore::DescrizioneConnessionePersa())) << messaggiMotore[0].toStdString();
    EXPECT_EQ(scheda->txt(40).Text(), s("CAMBIATA"));
    ASSERT_TRUE(scheda->Caricata());

    // The server goes on: the stopped session finds its connection closed and leaves nothing.
    fermo.riprendi();
    EXPECT_TRUE(testkit::attendiFinche([&] {
        return a().conta(s("pg_stat_activity"), QStringLiteral("pid = %1").arg(prima)) == 0;
    }));
    EXPECT_NE(sessione(), prima);
    EXPECT_EQ(a().valore("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 1").toString(), numeroPrima);

    // The card saves the edit it kept.
    testkit::premi(*scheda, 'S', forms::vbAltMask);
    EXPECT_EQ(messaggiMotore.size(), 1) << messaggiMotore.join(s(" / ")).toStdString();
    EXPECT_EQ(a().valore("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 1").toString(), s("CAMBIATA"));
    EXPECT_EQ(attese, 1);
}

} // namespace
