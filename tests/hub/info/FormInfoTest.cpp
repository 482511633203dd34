/*
 * Exercises the Hub information form through its buttons and checks the two text panels, the
 * message boxes, the calls made, the session count and the rows stored in TabFatt. The fixture
 * builds a small program around the form: a fake menu, a dispatcher entry, a demo company database
 * and a fake Hub that serves queued answers by operation name. A test queues its answers, opens
 * the form through the dispatcher, clicks, then compares; answers for modal boxes must be prepared
 * before the click, because the click returns only after the run has ended. The last three tests
 * use a local Hub that delays or holds calls, so that the form can be closed while one is under
 * way. Session counting runs through nearly all the tests: a button takes one use and must give it
 * back on each path.
 */
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFEInfo.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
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
#include "support/FormsKit.h"
#include "support/HubDelProgramma.h"
#include "support/HubLocale.h"
#include "support/RispostaMessaggio.h"
#include "support/TestKit.h"

#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using hub::HubRisposta;
// The form separates panel lines with CR LF, so expected texts are joined with the same pair; a
// bare line feed would not match.
const QString CrLf = QStringLiteral("\r\n");

// Builds a Hub answer by hand. State 0 with a text is a good reply, while another state carries
// its description and usually no text.
HubRisposta testo(const QString& xml, int stato = 0, const QString& errore = {})
{
    HubRisposta r;
    r.CodiceStato = stato;
    r.DescrizioneErrore = errore;
    // An empty argument leaves the answer without any text, not even the XML declaration. That
    // differs from an empty element: "<consumi/>" is still a document, whereas an empty text for
    // LeggiAzienda is reported as a company not enabled.
    r.TestoRisposta = xml.isEmpty() ? QString() : QStringLiteral("<?xml version=\"1.0\"?>") + xml;
    return r;
}

// The values show the formatting: 1000.5 has a decimal point here and must appear as "1000,5", and
// the lower-case "s" must count as active. The two services give one panel line each.
const QString Account = QStringLiteral(
    "<account><ragioneSociale>Studio Rossi</ragioneSociale><fattureAcquistate>1000.5</fattureAcquistate>"
    "<fattureUtilizzate>120</fattureUtilizzate><attivo>s</attivo><dataInizio>2017-01-01</dataInizio>"
    "<dataFine>2018-12-31</dataFine><servizi><servizio><codice>FEA</codice><descrizione>Attiva</descrizione></servizio>"
    "<servizio><codice>FEP</codice><descrizione>Passiva</descrizione></servizio></servizi></account>");
// The leading zeros of 00042 must survive up to the panel, so the number has to be handled as
// text. With "N" the panel says "NON ATTIVO", and the two empty dates add no line.
const QString Azienda = QStringLiteral(
    "<azienda><id>HUB-1</id><progressivoInvio>00042</progressivoInvio><codiceFiscale>09876543210</codiceFiscale>"
    "<attivo>N</attivo><dataAttivazione/><dataScadenza/></azienda>");
// One company has type "M", shown as "Master", the other a lower-case "s", shown as "Secondaria".
// Both follow the company data in the same panel, in the order of the answer.
const QString Consumi = QStringLiteral(
    "<consumi><azienda tipo=\"M\"><denominazione>Demo</denominazione><idFiscale>IT09876543210</idFiscale><anno>2017</anno>"
    "<acquistati>600</acquistati><utilizzati>97</utilizzati></azienda><azienda tipo=\"s\"><denominazione>Filiale</denominazione>"
    "<idFiscale>IT11223344556</idFiscale><anno>2017</anno><acquistati>400</acquistati><utilizzati>31</utilizzati></azienda></consumi>");

// Records the text of the message dialog and presses its first button.
std::function<void(forms::Form&)> leggiMessaggio(QStringList* testi)
{
    // The returned handler keeps the bare pointer, so the list must outlive the RisposteModali
    // object it is given to. The tests declare the list first, outside that object's block.
    return [testi](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            // A form of another type is recorded as a failure and unloaded, since there is no
            // known button to press on it.
            ADD_FAILURE() << "attesa la finestra dei messaggi";
            f.Unload();
            return;
        }
        // The dialog shows its text either in the label or in the text box; an empty label means
        // the text box holds it.
        testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(0));
    };
}

// Sets up the program's global state before each test and takes it down afterwards. Much of it is
// reached through static functions, so whatever SetUp installs has to be removed, or it would leak
// into the next test.
class FormInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State left by earlier tests in the same process is cleared before anything new is
        // installed.
        Avvio::Azzera();
        InterfacciaShell::Imposta(std::make_unique<InterfacciaProva>());
        OggettiProgramma::CreaCollegamento(&menu, false);
        // The menu is a member of the fixture and the program only gets its address, which is why
        // TearDown sets ggMenuClient back to null before the member is destroyed.
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm({{QStringLiteral("frmFEInfo"), [] { return new frmFEInfo; }}});
        Chiusura::ImpostaFineEsecuzione([] {});
        Chiusura::FormPrincipale();
        // The same number comes back as the last argument of getConsumi in the first test.
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));

        WebService::Azzera();
        // The factory is stored as a copyable function, and a lambda owning a unique_ptr could not
        // be copied. The shared_ptr around it solves that: copies of the lambda share the one
        // service, and the first call moves it out. A second call would return an empty pointer.
        auto f = std::make_shared<std::unique_ptr<hub::HubServizioFinto>>(std::make_unique<hub::HubServizioFinto>());
        // The raw pointer is taken before ownership moves to WebService, so the tests can still
        // queue answers and read the recorded calls.
        finto = f->get();
        WebService::ImpostaFabbricaServizio([f] { return std::move(*f); });
        ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        imp.gsHubLogin = QStringLiteral("mario");
        imp.gsHubPwd = QStringLiteral("segreta");
        imp.gsHubAzie = QStringLiteral("001");
        imp.gbHubAttivo = true;
        // The year of the working date is the year asked of getConsumi: 30 June 2017 gives "2017".
        imp.gtDataLavoro = vb::Date(2017, 6, 30);

        const QString ditta = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        // A fatal failure here leaves SetUp at once and Google Test skips the test body, but
        // TearDown still runs, then with an empty idDb.
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        // IdDb() gives a reference, so this assignment makes the new database the current
        // company's one for the whole program.
        ConnessioneDitta::IdDb() = idDb;
    }

    void TearDown() override
    {
        // Forms a test left open are deleted directly. Those with the launch contract first get
        // their load flag, which is 1 after a good opening, set back to 0.
        for (forms::Form* f : forms::Forms()) {
            if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                c->oiLoadOk = 0;
            delete f;
        }
        // Pending events run while the database and the Hub service are still in place, since work
        // put off by the deleted forms may need them.
        testkit::eseguiEventi();
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        WebService::Azzera();
        // The factory holds the shared pointer made in SetUp; removing it drops that last link to
        // the test's service.
        WebService::ImpostaFabbricaServizio(nullptr);
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    // Opens the form as the program would, through the dispatcher, which returns no pointer to it.
    // The form is therefore looked up by type in the list of open forms; null means it did not
    // open, and callers assert on that before going on.
    frmFEInfo* apri()
    {
        DispatcherForm::ApriForm(QStringLiteral("frmFEInfo"), -1, QStringLiteral("W007"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* form = dynamic_cast<frmFEInfo*>(f)) {
                testkit::mostra(*form);
                return form;
            }
        return nullptr;
    }

    // Reads the stored sending number of each row of TabFatt, one list entry per row, so that a
    // comparison of two lists also notices a changed row count.
    QStringList progressivi()
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                                 QStringLiteral("Select FeProgrInvioCedente as v from TabFatt"), false,
                                                 db::AccessoDati::Snapshot);
        QStringList valori;
        while (!accesso.FineRecordset(rs)) {
            const vb::Variant v = accesso.ValoreCampo(rs, QStringLiteral("v"));
            // A null gets a visible mark, because as plain text it could not be told from an empty
            // string.
            valori.append(v.IsNull() ? QStringLiteral("<null>") : v.toString());
            // Without this step the loop would read the same row for ever.
            accesso.RecordSuccessivo(rs);
        }
        accesso.ChiudiRecordset(rs);
        return valori;
    }

    // Holds the database file, so it has to last until TearDown has closed the database; members
    // are destroyed only after that.
    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    // Not owned: the service belongs to WebService once the factory has run.
    hub::HubServizioFinto* finto = nullptr;
    QString idDb;
};

// Covers the full reading with good answers, then a second one with two failed calls, then a
// company that is not enabled, all on the same open form.
TEST_F(FormInfo, LeggeAccountAziendaEConsumi)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->oiLoadOk, 1);
    EXPECT_EQ(form->HelpContextID(), 31514);
    // Only the three readings are queued. The fake answers the login by itself with token "T1",
    // which is checked below.
    finto->Accoda(QStringLiteral("LeggiAccount"), testo(Account));
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(Azienda));
    finto->Accoda(QStringLiteral("getConsumi"), testo(Consumi));
    testkit::clic(*form->ComEstrai);

    // Dates are shown as they arrive, and the services come last, each as code and description.
    EXPECT_EQ(form->txt(10).Text(),
              QStringList({QStringLiteral("Ragione sociale: Studio Rossi"), QStringLiteral("Fatt. acquistate: 1000,5"),
                           QStringLiteral("Fatt. utilizzate: 120"), QStringLiteral("Attivo dal 2017-01-01 fino al 2018-12-31"),
                           QStringLiteral("Servizi:"), QStringLiteral("FEA - Attiva"), QStringLiteral("FEP - Passiva")})
                  .join(CrLf));
    // The sending number is expected twice, before and after the "NON ATTIVO" line, with a
    // different capital letter. The lines of each company in the consumption answer are indented
    // by a tab under its name.
    EXPECT_EQ(form->txt(20).Text(),
              QStringList({QStringLiteral("ID: HUB-1"), QStringLiteral("Progressivo Invio: 00042"),
                           QStringLiteral("Codice Fiscale: 09876543210"), QStringLiteral("NON ATTIVO"),
                           QStringLiteral("Progressivo invio: 00042"), QStringLiteral("Denominazione: Demo"),
                           QStringLiteral("\tAzienda tipo: Master"), QStringLiteral("\tId Fiscale: IT09876543210"),
                           QStringLiteral("\tAnno: 2017"), QStringLiteral("\tFatt. acquistate: 600"),
                           QStringLiteral("\tFatt. utilizzate: 97"), QStringLiteral("Denominazione: Filiale"),
                           QStringLiteral("\tAzienda tipo: Secondaria"), QStringLiteral("\tId Fiscale: IT11223344556"),
                           QStringLiteral("\tAnno: 2017"), QStringLiteral("\tFatt. acquistate: 400"),
                           QStringLiteral("\tFatt. utilizzate: 31")})
                  .join(CrLf));
    const auto consumi = finto->ChiamateDi(QStringLiteral("getConsumi"));
    ASSERT_EQ(consumi.size(), 1);
    // Year, country and number travel as three separate texts, so the country code must not be
    // joined to the number.
    EXPECT_EQ(consumi[0].argomenti, (QVariantList{QStringLiteral("2017"), QStringLiteral("IT"), QStringLiteral("09876543210")}));
    EXPECT_EQ(consumi[0].token, QStringLiteral("T1"));
    // The use of the session is released at the end.
    EXPECT_EQ(WebService::giHubSessioni(), 0);
    // The count fell to zero, so exactly one logout must have reached the Hub.
    EXPECT_EQ(finto->Uscite(), 1);
    testkit::fotografa(*form, QStringLiteral("frmFEInfo.png"));

    // A second reading logs in again and rewrites both panels from the first line.
    finto->Accoda(QStringLiteral("LeggiAccount"), testo(Account));
    // State 2 is shown as its message alone, without the "Errore 2 - " prefix that other states
    // get; the getConsumi failure is instead named by its operation.
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(QString(), 2, QStringLiteral("Identificativo fiscale non valido")));
    finto->Accoda(QStringLiteral("getConsumi"), testo(QString(), 3, QStringLiteral("Azienda non abilitata")));
    testkit::clic(*form->ComEstrai);
    // The first click ended with a logout, so the second cannot reuse its token and logs in again.
    EXPECT_EQ(finto->Accessi(), 2);
    EXPECT_EQ(form->txt(20).Text(), QStringLiteral("Identificativo fiscale non valido") + CrLf
                                        + QStringLiteral("Errore getConsumi: 3 - Azienda non abilitata"));
    EXPECT_TRUE(form->txt(10).Text().startsWith(QStringLiteral("Ragione sociale: ")));

    // Not enabled, and a consumption answer without companies.
    finto->Accoda(QStringLiteral("LeggiAccount"), testo(Account));
    // State 0 with no text is not an error but means the company is unknown to the Hub. The empty
    // consumption list adds nothing, so that single line is the whole panel.
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(QString()));
    finto->Accoda(QStringLiteral("getConsumi"), testo(QStringLiteral("<consumi/>")));
    testkit::clic(*form->ComEstrai);
    EXPECT_EQ(form->txt(20).Text(), QStringLiteral("Partita iva della ditta non abilitata all'Hub"));
}

// A failed call is reported in the panel it fills, never read as an empty record; the next
// step still runs. An expired session is logged into again and the call repeated.
TEST_F(FormInfo, ChiamateFalliteERiaccesso)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    finto->Accoda(QStringLiteral("LeggiAccount"), testo(QString(), 9, QStringLiteral("Account sospeso")));
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(QString(), -1, QStringLiteral("L'Hub non ha risposto entro 30 secondi")));
    finto->Accoda(QStringLiteral("getConsumi"), testo(QStringLiteral("<consumi/>")));
    testkit::clic(*form->ComEstrai);
    // The general form of a failure is the state, then the description; the negative state of a
    // timeout is written the same way in the other panel.
    EXPECT_EQ(form->txt(10).Text(), QStringLiteral("Errore 9 - Account sospeso"));
    EXPECT_EQ(form->txt(20).Text(), QStringLiteral("Errore -1 - L'Hub non ha risposto entro 30 secondi"));
    // Both earlier calls failed and getConsumi was still made, once.
    EXPECT_EQ(finto->ChiamateDi(QStringLiteral("getConsumi")).size(), 1);
    testkit::fotografa(*form, QStringLiteral("frmFEInfo-errori.png"));

    finto->Accoda(QStringLiteral("LeggiAccount"), testo(Account));
    // State 100 stands for an expired session here. The first queued answer triggers the new login
    // and the second serves the repeated call, so the panel shows the company and no error.
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(QString(), 100, QStringLiteral("Sessione scaduta")));
    finto->Accoda(QStringLiteral("LeggiAzienda"), testo(Azienda));
    finto->Accoda(QStringLiteral("getConsumi"), testo(QStringLiteral("<consumi/>")));
    testkit::clic(*form->ComEstrai);
    EXPECT_TRUE(form->txt(20).Text().startsWith(QStringLiteral("ID: HUB-1"))) << form->txt(20).Text().toStdString();
    const auto aziende = finto->ChiamateDi(QStringLiteral("LeggiAzienda"));
    // The fake keeps the calls of both clicks: index 0 is the timeout of the first click, 1 the
    // expired call and 2 its repetition.
    ASSERT_EQ(aziende.size(), 3);
    EXPECT_NE(aziende[2].token, aziende[1].token);  // repeated with the new login's token
    // The login made in the middle must not count as a further use, or the session would stay open
    // after the click.
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

// The form releases its own uses only: another form's session survives any number of clicks
// and the close.
TEST_F(FormInfo, SessioneDiUnAltraFormNonRilasciata)
{
    // Zero means the session was opened. The count is now 1 and belongs to the test, not to the
    // form.
    ASSERT_EQ(WebService::ApriSessioneHub().toLong(), 0);  // a list holds the session
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < 2; ++i) {
        finto->Accoda(QStringLiteral("LeggiAccount"), testo(Account));
        finto->Accoda(QStringLiteral("LeggiAzienda"), testo(Azienda));
        testkit::clic(*form->ComEstrai);
        // Each click goes from 1 to 2 and back to 1. A form releasing once too often would reach 0
        // and log the other holder out.
        EXPECT_EQ(WebService::giHubSessioni(), 1);
    }
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        finto->Accoda(QStringLiteral("LeggiAzienda"), testo(Azienda));
        risposte.form(leggiMessaggio(&messaggi));
        testkit::clic(*form->ComSalvaProgr);
    }
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Dati aggiornati")});
    EXPECT_EQ(WebService::giHubSessioni(), 1);
    // Closing must not release anything either, since the form's buttons have already returned
    // their own uses.
    testkit::clic(*form->ComEsci);
    testkit::eseguiEventi();
    EXPECT_EQ(WebService::giHubSessioni(), 1);
    // All clicks shared the one login, and as the count never fell to zero no logout was sent.
    EXPECT_EQ(finto->Accessi(), 1);
    EXPECT_EQ(finto->Uscite(), 0);
}

// The two buttons report the same trouble differently. With the Hub switched off the reading
// writes into the panel while the saving opens a box; with a refused login both open a box.
TEST_F(FormInfo, HubNonAttivoEAccessoRifiutato)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    // Old text is put in the second panel to prove that the reading clears it, even when it stops
    // at once.
    form->txt(20).setText(QStringLiteral("prima"));
    ImpostazioniAvvio::Programma().gbHubAttivo = false;
    testkit::clic(*form->ComEstrai);
    EXPECT_EQ(form->txt(10).Text(), QStringLiteral("HUB non attivo"));
    EXPECT_EQ(form->txt(20).Text(), QString());
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form(leggiMessaggio(&messaggi));
        testkit::clic(*form->ComSalvaProgr);
    }
    // With the Hub off nothing may be sent, not even a login.
    EXPECT_EQ(finto->Chiamate().size(), 0);

    ImpostazioniAvvio::Programma().gbHubAttivo = true;
    // A refused login must leave the panels as they were, unlike the Hub being off, which rewrites
    // them.
    form->txt(10).setText(QStringLiteral("resta"));
    // One refusal for each of the two clicks below, as a refused login leaves no session to reuse.
    finto->Accoda(QStringLiteral("Accedi"), testo(QString(), 1, QStringLiteral("Credenziali non valide")));
    finto->Accoda(QStringLiteral("Accedi"), testo(QString(), 1, QStringLiteral("Credenziali non valide")));
    {
        testkit::RisposteModali risposte;
        risposte.form(leggiMessaggio(&messaggi));
        risposte.form(leggiMessaggio(&messaggi));
        testkit::clic(*form->ComEstrai);
        testkit::clic(*form->ComSalvaProgr);
    }
    const QString rifiuto = QStringLiteral("Errore nella connessione all'HUB") + CrLf + QStringLiteral("Credenziali non valide");
    // The list also holds the box from the first half: one "HUB non attivo", then one refusal per
    // button.
    EXPECT_EQ(messaggi, (QStringList{QStringLiteral("HUB non attivo"), rifiuto, rifiuto}));
    EXPECT_EQ(form->txt(10).Text(), QStringLiteral("resta"));
}

// An account without services ends the reading before the company is asked for: the second panel
// stays untouched and getConsumi is not called.
TEST_F(FormInfo, AccountSenzaServiziFermaLaLettura)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    struct Caso {
        const char* nome;
        QString account;
        int riquadri;  // an empty answer: the search's own error box, then the standard one
    };
    const Caso casi[] = {{"senza servizi", QStringLiteral("<account><ragioneSociale>X</ragioneSociale></account>"), 1},
                         {"vuota", QString(), 2}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        form->txt(20).setText(QStringLiteral("resta"));
        finto->Accoda(QStringLiteral("LeggiAccount"), testo(c.account));
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            // One handler is prepared for each expected box: one when the services are missing,
            // two when the answer is empty.
            for (int i = 0; i < c.riquadri; ++i)
                risposte.form(leggiMessaggio(&messaggi));
            testkit::clic(*form->ComEstrai);
        }
        EXPECT_EQ(messaggi.size(), c.riquadri);
        EXPECT_EQ(form->txt(20).Text(), QStringLiteral("resta"));
        EXPECT_TRUE(finto->ChiamateDi(QStringLiteral("getConsumi")).isEmpty());
        // The early exit through an error box must give back the session use as well.
        EXPECT_EQ(WebService::giHubSessioni(), 0);
    }
}

// While a button's calls run (its login included) neither Hub button takes a click; both are
// back afterwards, also after a refused login and after an error.
TEST_F(FormInfo, PulsantiSpentiDuranteLeChiamate)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    // The first list records the order of the calls, the second those that found a button still
    // enabled; the second must stay empty.
    QStringList chiamate, conPulsantiAccesi;
    // Makes a handler that looks at the buttons from inside a call, the only moment when they
    // should be off. The answer is captured by value because the parameter is gone when the
    // handler runs; the lists and the form are captured by reference.
    const auto osserva = [&](const QString& risposta) {
        return [&, risposta](const hub::HubServizioFinto::Chiamata& c) {
            chiamate << c.operazione;
            if (form->ComEstrai->Enabled() || form->ComSalvaProgr->Enabled())
                conPulsantiAccesi << c.operazione;
            HubRisposta r = testo(risposta);
            // A handler takes the place of the fake's own login answer, so the token has to be
            // supplied here.
            if (c.operazione == QLatin1String("Accedi"))
                r.Token = QStringLiteral("T9");
            return r;
        };
    };
    for (const auto& [operazione, risposta] : {std::pair{"Accedi", QString()}, std::pair{"LeggiAccount", Account},
                                               std::pair{"LeggiAzienda", Azienda}, std::pair{"getConsumi", Consumi},
                                               std::pair{"Disconnetti", QString()}})
        finto->ImpostaGestore(QString::fromLatin1(operazione), osserva(risposta));

    testkit::clic(*form->ComEstrai);
    EXPECT_EQ(chiamate, (QStringList{QStringLiteral("Accedi"), QStringLiteral("LeggiAccount"), QStringLiteral("LeggiAzienda"),
                                     QStringLiteral("getConsumi"), QStringLiteral("Disconnetti")}));
    QStringList messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form(leggiMessaggio(&messaggi));
        testkit::clic(*form->ComSalvaProgr);
    }
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Dati aggiornati")});
    // Five calls for the reading plus three for the saving: login, LeggiAzienda and logout.
    EXPECT_EQ(chiamate.size(), 8);
    EXPECT_EQ(conPulsantiAccesi, QStringList());
    EXPECT_TRUE(form->ComEstrai->Enabled() && form->ComSalvaProgr->Enabled());

    // A refused login, and an account without services (the error box): the buttons come back.
    finto->Accoda(QStringLiteral("Accedi"), testo(QString(), 1, QStringLiteral("Credenziali non valide")));
    // These queued answers have to win over the handlers set above, otherwise neither error box
    // would appear.
    finto->Accoda(QStringLiteral("LeggiAccount"), testo(QStringLiteral("<account/>")));
    {
        testkit::RisposteModali risposte;
        risposte.form(leggiMessaggio(&messaggi));
        risposte.form(leggiMessaggio(&messaggi));
        testkit::clic(*form->ComEstrai);
        // Checked between the two clicks too, since the second click could hide buttons left off
        // by the refused login.
        EXPECT_TRUE(form->ComEstrai->Enabled() && form->ComSalvaProgr->Enabled());
        testkit::clic(*form->ComEstrai);
    }
    EXPECT_TRUE(form->ComEstrai->Enabled() && form->ComSalvaProgr->Enabled());
    EXPECT_EQ(conPulsantiAccesi, QStringList());
}

// The number read from the Hub is checked before it is written to all the rows of TabFatt. Each
// refused value must give its own message and leave the table as it was.
TEST_F(FormInfo, SalvaProgressivoSuTutteLeRighe)
{
    frmFEInfo* form = apri();
    ASSERT_NE(form, nullptr);
    const QStringList iniziali = progressivi();
    // With no rows the loop over the written values would pass without checking anything.
    ASSERT_FALSE(iniziali.isEmpty());
    // One answer of the Hub, the box it must lead to, and whether the table may change.
    struct Caso {
        HubRisposta azienda;
        QString messaggio;
        bool scritto;
    };
    // The value is pasted into the XML without escaping, so a case must escape it itself:
    // "0&apos;42" reaches the form as 0'42.
    const auto conProgressivo = [](const QString& p) {
        return testo(QStringLiteral("<azienda><id>H</id><progressivoInvio>") + p + QStringLiteral("</progressivoInvio></azienda>"));
    };
    // Ten characters are accepted (ABCDE12345) and eleven refused (ABCDE123456). State 2 gives a
    // fixed message whatever the Hub's description, here "x", while state -1 shows the description
    // on a second line. The good value stands last because the refused cases are compared with the
    // initial rows.
    const QList<Caso> casi = {
        {testo(QStringLiteral("<azienda><id>H</id><progressivoInvio/></azienda>")), QStringLiteral("Progressivo invio mancante nell'Hub"), false},
        {conProgressivo(QStringLiteral("0&apos;42")), QStringLiteral("Progressivo invio non valido: 0'42"), false},
        {conProgressivo(QStringLiteral("ABCDEFGHIJKLMNOP-?")), QStringLiteral("Progressivo invio non valido: ABCDEFGHIJKLMNOP-?"), false},
        {conProgressivo(QStringLiteral("ABCDE123456")), QStringLiteral("Progressivo invio non valido: ABCDE123456"), false},
        // the whole text is checked: a line break after ten good characters is refused
        {conProgressivo(QStringLiteral("ABCDE12345\n")), QStringLiteral("Progressivo invio non valido: ABCDE12345\n"), false},
        {testo(QString(), -1, QStringLiteral("L'Hub non ha risposto entro 30 secondi")),
         QStringLiteral("Errore nella lettura dei dati") + CrLf + QStringLiteral("L'Hub non ha risposto entro 30 secondi"), false},
        {testo(QString()), QStringLiteral("Partita iva della ditta non abilitata all'Hub"), false},
        {testo(QString(), 2, QStringLiteral("x")), QStringLiteral("Identificativo fiscale non valido"), false},
        {conProgressivo(QStringLiteral("ABCDE12345")), QStringLiteral("Dati aggiornati"), true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.messaggio.toStdString());
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            finto->Accoda(QStringLiteral("LeggiAzienda"), c.azienda);
            risposte.form(leggiMessaggio(&messaggi));
            testkit::clic(*form->ComSalvaProgr);
        }
        EXPECT_EQ(messaggi, QStringList{c.messaggio});
        // A good value must be on each row, not only on the first; otherwise the list must equal
        // the initial one.
        if (c.scritto) {
            for (const QString& p : progressivi())
                EXPECT_EQ(p, QStringLiteral("ABCDE12345"));
        } else {
            EXPECT_EQ(progressivi(), iniziali);
        }
        // The button releases the use it took.
        EXPECT_EQ(WebService::giHubSessioni(), 0);
        // Each click logs in and out once, so the two totals stay equal after every case, failed
        // ones included.
        EXPECT_EQ(finto->Accessi(), finto->Uscite());
    }

    // QPointer becomes null when the form is deleted, so the check below works whether the closed
    // form was destroyed or only unloaded.
    QPointer<frmFEInfo> p(form);
    testkit::clic(*form->ComEsci);
    testkit::eseguiEventi();
    EXPECT_TRUE(!p || !p->Caricata());
    // Closing gives the menu its key back exactly once.
    EXPECT_EQ(menu.Chiamate(QStringLiteral("RilasciaChiave")).size(), 1);
}

// Against a slow Hub, for each button, the close box during its call asks "Ci sono elaborazioni
// in corso: chiudere ugualmente" ("Chiudi" is off meanwhile). "&annulla": the call goes on and
// its answer is written. "&Ok": the call stops at once (the Hub would answer in ten minutes) and
// the form closes once the button's run has returned, its use of the session given back and
// nothing stored.
TEST_F(FormInfo, ChiusuraDuranteUnaChiamataLentaChiedeEFerma)
{
    testkit::HubLocale hubLocale(true);
    testkit::UsaHubLocale(hubLocale, true);
    // Rows start as null, so any number stored by a stopped saving would show.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("UPDATE TabFatt SET FeProgrInvioCedente = NULL"));
    // Another window of the program stays open: the form that closes does not end the program.
    (new forms::Form(QStringLiteral("frmAltra")))->Load();
    const QString domanda = QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente");
    struct Caso {
        const char* operazione;  // the slow call
        bool salva;              // "Salva progressivo invio", else "Leggi informazioni"
    };
    for (const Caso& c : {Caso{"LeggiAccount", false}, Caso{"LeggiAzienda", true}}) {
        SCOPED_TRACE(c.operazione);
        frmFEInfo* form = apri();
        ASSERT_NE(form, nullptr);
        QPointer<frmFEInfo> p(form);
        // Adds a delay to the next call of the operation under test; the Hub takes the fault off
        // its list when that call arrives.
        const auto lenta = [&](int ritardoMs) { hubLocale.rallenta(QString::fromLatin1(c.operazione), ritardoMs); };
        // The user closes once the slow call is under way (its fault taken); the answers: the
        // question's button, then the message of a saving that went on.
        const auto chiudiDurante = [&](int pulsante, QStringList& messaggi, bool& chiudiSpento) {
            testkit::RisposteModali risposte;
            // Button 0 is "&Ok" and button 1 "&annulla"; the handler also records the question's
            // text.
            risposte.form(testkit::rispondi(&messaggi, pulsante));
            // Only a saving that was allowed to go on ends with a second box. Preparing it in the
            // other cases would leave an answer nobody asks for.
            if (c.salva && pulsante == 1)
                risposte.form(testkit::rispondi(&messaggi));
            // The condition becomes true when the Hub has taken the slow call, so the close
            // happens during the call and not before it.
            testkit::Quando utente([&] { return hubLocale.modello().guasti().isEmpty(); },
                                   [&] {
                                       // Read before the close box is used, while the call is
                                       // still running; afterwards the button is enabled again.
                                       chiudiSpento = !form->ComEsci->Enabled();
                                       testkit::boxDiChiusura(*form);
                                   });
            // This click stays inside the button's run until the call ends or is stopped; the
            // user's action above takes place meanwhile.
            testkit::clic(*(c.salva ? form->ComSalvaProgr : form->ComEstrai));
            testkit::eseguiEventi();
            // Without this check the test could pass although the close never happened.
            EXPECT_TRUE(utente.eseguita());
        };

        // Three seconds leave time to ask and answer the question before the reply arrives.
        lenta(3000);
        QStringList messaggi;
        bool chiudiSpento = false;
        chiudiDurante(1, messaggi, chiudiSpento);
        // Must be fatal: the lines below use the plain pointer, which would dangle had the form
        // closed.
        ASSERT_TRUE(p && p->Caricata());
        EXPECT_TRUE(chiudiSpento);
        EXPECT_TRUE(form->ComEsci->Enabled());
        if (c.salva) {
            EXPECT_EQ(messaggi, (QStringList{domanda, QStringLiteral("Dati aggiornati")}));
            // The local Hub's number, 00042, is now on each row: the cancelled close did not stop
            // the saving.
            for (const QString& v : progressivi())
                EXPECT_EQ(v, QStringLiteral("00042"));
            // Back to null, or the check after the second close would find the number written by
            // the first half.
            ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("UPDATE TabFatt SET FeProgrInvioCedente = NULL"));
        } else {
            EXPECT_EQ(messaggi, QStringList{domanda});
            EXPECT_TRUE(form->txt(10).Text().startsWith(QStringLiteral("Ragione sociale: "))) << form->txt(10).Text().toStdString();
            EXPECT_TRUE(form->txt(20).Text().startsWith(QStringLiteral("ID: ") + testkit::HubLocale::IdAzienda))
                << form->txt(20).Text().toStdString();
        }

        // 10 * 60 * 1000 is 600000 milliseconds, far longer than the test should last, so it ends
        // soon only if the call is really stopped.
        lenta(10 * 60 * 1000);
        messaggi.clear();
        chiudiSpento = false;
        chiudiDurante(0, messaggi, chiudiSpento);
        EXPECT_TRUE(chiudiSpento);
        EXPECT_TRUE(!p || !p->Caricata());
        // Just the question: neither an error nor "Dati aggiornati" may follow a stopped call.
        EXPECT_EQ(messaggi, QStringList{domanda});
        EXPECT_FALSE(WebService::ggHubServizio().InCorso());
        EXPECT_EQ(WebService::giHubSessioni(), 0);
        for (const QString& v : progressivi())
            EXPECT_EQ(v, QStringLiteral("<null>"));
    }
    // The program lets go of the local Hub before that object is destroyed at the end of the test.
    testkit::LasciaHub();
}

// The Hub holds a call of a button (the login included) and the user closes the form by its
// close box ("Chiudi" is off meanwhile) and answers "&Ok": the call stops, the form goes, and no box tells of the
// call the user stopped; no call is left running and the session is given back.
TEST_F(FormInfo, ChiusaDuranteUnaChiamataTrattenutaNessunBoxDellaChiamataFermata)
{
    testkit::HubLocale hubLocale(true);
    testkit::UsaHubLocale(hubLocale, true);
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("UPDATE TabFatt SET FeProgrInvioCedente = NULL"));
    // Another window of the program stays open: the form that closes does not end the program.
    (new forms::Form(QStringLiteral("frmAltra")))->Load();
    struct Caso {
        const char* operazione;  // the call the Hub holds
        bool salva;              // "Salva progressivo invio", else "Leggi informazioni"
    };
    // Login is held under both buttons, then the first and last calls of the reading and the one
    // reading call of the saving.
    const Caso casi[] = {{"Accedi", false}, {"Accedi", true}, {"LeggiAccount", false}, {"getConsumi", false}, {"LeggiAzienda", true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.operazione) + (c.salva ? " salva" : " leggi"));
        frmFEInfo* form = apri();
        ASSERT_NE(form, nullptr);
        QPointer<frmFEInfo> p(form);
        // Given no delay, the Hub keeps the call instead of answering late, so only the close can
        // end it.
        hubLocale.rallenta(QString::fromLatin1(c.operazione));
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;  // any other window fails the test
            risposte.form(testkit::rispondi(&messaggi, 0));
            // Waits until the Hub really has the call in hand, then uses the close box.
            testkit::Quando chiudi([&] { return hubLocale.presa(QString::fromLatin1(c.operazione)); },
                                   [&] { testkit::boxDiChiusura(*form); });
            testkit::clic(*(c.salva ? form->ComSalvaProgr : form->ComEstrai));
            // The form may be deleted at any moment here, so the condition goes through the
            // QPointer and not through the plain pointer.
            EXPECT_TRUE(testkit::attendiFinche([&] { return !p || !p->Caricata(); }));
            EXPECT_TRUE(chiudi.eseguita());
            // Remaining events run while the prepared answers are still in force, so a late box
            // would be noticed.
            testkit::eseguiEventi();
        }
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente")});
        EXPECT_FALSE(WebService::ggHubServizio().InCorso());
        EXPECT_EQ(WebService::giHubSessioni(), 0);
        for (const QString& v : progressivi())
            EXPECT_EQ(v, QStringLiteral("<null>"));
        // The next form's calls are heard again: nothing of the close is left behind.
        hubLocale.modello().guasti().clear();
    }
    testkit::LasciaHub();
}

// The Hub holds the logout without end. The form closed during a slow call, "&Ok": the stopped
// run's logout holds it a few seconds at most, and a second close ends that wait at once; either
// way the form goes with the session given back, while the Hub still holds the logout.
TEST_F(FormInfo, LaChiusuraNonAttendeLUscitaTrattenutaDallHub)
{
    testkit::HubLocale hubLocale(true);
    testkit::UsaHubLocale(hubLocale, true);
    (new forms::Form(QStringLiteral("frmAltra")))->Load();
    // The first round closes once and lets the logout's own limit expire; the second closes again
    // during the logout.
    for (const bool ancora : {false, true}) {
        SCOPED_TRACE(ancora ? "chiusa di nuovo durante l'uscita" : "chiusa una volta");
        frmFEInfo* form = apri();
        ASSERT_NE(form, nullptr);
        QPointer<frmFEInfo> p(form);
        hubLocale.rallenta(QStringLiteral("LeggiAccount"));
        // Both calls are held: the first gives the occasion to close, the second is the logout
        // that the stopped run then sends.
        hubLocale.rallenta(QStringLiteral("Disconnetti"));
        QStringList messaggi;
        {
            testkit::RisposteModali risposte;
            risposte.form(testkit::rispondi(&messaggi, 0));
            testkit::Quando chiudi([&] { return hubLocale.presa(QStringLiteral("LeggiAccount")); }, [&] { testkit::boxDiChiusura(*form); });
            // Optional because only the second round has a second close; it is built in place when
            // needed.
            std::optional<testkit::Quando> riChiudi;
            // Besides the held logout, the form must still be loaded, since the action uses it
            // through the QPointer.
            if (ancora)
                riChiudi.emplace([&] { return hubLocale.presa(QStringLiteral("Disconnetti")) && p && p->Caricata(); },
                                 [&] { testkit::boxDiChiusura(*p); });
            testkit::clic(*form->ComEstrai);
            // Far below the deadline of ten minutes, far above the logout's few seconds.
            EXPECT_TRUE(testkit::attendiFinche([&] { return !p || !p->Caricata(); }, 120000));
            EXPECT_TRUE(chiudi.eseguita());
            EXPECT_TRUE(!riChiudi || riChiudi->eseguita());
        }
        // A single question in both rounds: the second close does not ask again.
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente")});
        EXPECT_EQ(WebService::giHubSessioni(), 0);
        EXPECT_FALSE(WebService::ggHubServizio().InCorso());
        // Fatal, because the next check reads the content of the optional.
        ASSERT_TRUE(WebService::ggHubRisposta().has_value());
        // The last answer tells how the wait ended: by the three-second limit after one close, by
        // interruption after two.
        EXPECT_EQ(WebService::ggHubRisposta()->DescrizioneErrore.toStdString(),
                  ancora ? "Operazione interrotta" : "L'Hub non ha concluso l'operazione entro 3 secondi");
        // The Hub took the logout but completed none, so the session count went to zero without
        // waiting for its reply.
        EXPECT_TRUE(hubLocale.presa(QStringLiteral("Disconnetti")));
        EXPECT_EQ(hubLocale.stato().value(QStringLiteral("uscite")).toInt(), 0);
    }
    testkit::LasciaHub();
}

} // namespace
