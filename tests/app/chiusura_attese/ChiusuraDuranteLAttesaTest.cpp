// A form's handler waits (the print engine and its preview, an editor that lets the grid
// repaint, the card handing over to the print form, the import run, the program's close) and
// the user unloads the form meanwhile: by its close box, its own exit command or the menu's
// close command. Nothing crashes, the operation ends cleanly or the unload is refused, and
// nothing is left half-written.

#include "invoice_print/ProvaStampa.h"

#include "editors/ChiamanteEditori.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassIva.h"
#include "import/ContestoCaricamento.h"
#include "import/frmFECarXML.h"
#include "printing/FrmVStampa.h"
#include "shell/AzioniProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ComandiMenu.h"

#include <QFile>
#include <QTimer>
#include <functional>

namespace {

using namespace provastampa;

// The operation that is interrupted. The test body switches on it to pick one scenario function;
// ChiusuraProgramma skips the checks shared by the others, because it never goes through scarica.
enum class Tipo { StampaAVideo, EditoreIva, SchedaVersoStampa, Caricamento, ChiusuraProgramma };
// How the unload is asked; scarica turns it into an action. Only ChiusuraDalMenu yields an answer
// to compare, the string returned by the menu's "fine".
enum class Modo { BoxDiChiusura, ComandoDellaForm, ChiusuraDalMenu };
// Compared only for ChiusuraDalMenu, where Rifiutata means the answer "No Chiudi" and Chiusa an
// empty one. For the other two ways, each scenario asserts its own outcome.
enum class Esito { Rifiutata, Chiusa };

struct Caso {
    Tipo tipo;
    Modo modo;
    Esito atteso;
};

// Becomes the first half of the test's name, so it must hold only characters googletest accepts
// there and differ for each value. The empty string after the switch serves only a value outside
// the enum.
const char* nome(Tipo t)
{
    switch (t) {
    case Tipo::StampaAVideo: return "StampaAVideo";
    case Tipo::EditoreIva: return "EditoreIva";
    case Tipo::SchedaVersoStampa: return "SchedaVersoStampa";
    case Tipo::Caricamento: return "Caricamento";
    case Tipo::ChiusuraProgramma: return "ChiusuraProgramma";
    }
    return "";
}

const char* nome(Modo m)
{
    switch (m) {
    case Modo::BoxDiChiusura: return "BoxDiChiusura";
    case Modo::ComandoDellaForm: return "ComandoDellaForm";
    case Modo::ChiusuraDalMenu: return "ChiusuraDalMenu";
    }
    return "";
}

// The card's stand-in for the VAT-summary editor: it only takes its return routine.
class Chiamante : public forms::Form, public ChiamanteEditori {
public:
    Chiamante() : forms::Form(QStringLiteral("frmChiamante")) { Move(0, 0, 3000, 1500); }
    std::int32_t olPosDett() const override { return -1; }
    std::int32_t olPosPag() const override { return -1; }
    void DopoGestDettaglio() override {}
    void DopoGestDettPag() override {}
    // The one return routine with a body: it enables the caller again. The others can stay empty
    // because the test opens only the RiepilogoIva editor on this form.
    void DopoGestDettIva() override { setEnabled(true); }
    void DopoGestDatiGen() override {}
};

class ChiusuraDuranteLAttesa : public ProvaStampa, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        ProvaStampa::SetUp();
        // Factories by form name. The print form and the import form are opened below through
        // these names.
        DispatcherForm::ImpostaForm({{s("frmFEPassTest"), [] { return new frmFEPassTest; }},
                                     {s("frmFEStFtPass"), [] { return new frmFEStFtPass; }},
                                     {s("frmFECarXML"), [] { return new frmFECarXML; }}});
        scriviIni(s("[Base]\r\nDriveDb=") + cartella.percorso() + s("\r\nDirFatPas=") + cartellaPdf
                  + s("\r\nDirFeScar=scarico\r\n"));
        // The menu keeps the address of a member of this fixture, so RipristinaAltro has to take
        // it back before the fixture is destroyed.
        ComandiMenu::ImpostaAzioni(&azioni);
    }

    // Undoes what would outlive the fixture: the pointer to azioni, and the import environment,
    // whose mostraErrore lambda captures this in the import scenario. Left in place, both would
    // dangle in the next test.
    void RipristinaAltro() override
    {
        ComandiMenu::ImpostaAzioni(nullptr);
        AmbienteImport::Programma() = AmbienteImport();
    }

    // The user unloads `form` in the row's way; `esci` is the form's own exit command.
    void scarica(forms::Form& form, const std::function<void()>& esci)
    {
        switch (GetParam().modo) {
        case Modo::BoxDiChiusura: form.finestra()->close(); break;
        case Modo::ComandoDellaForm: esci(); break;
        case Modo::ChiusuraDalMenu: rispostaFine = menu.SollevaComando(s("fine")).toString(); break;
        }
        // Set after the request has returned, whatever its outcome: it says the unload was tried,
        // not that it succeeded. stampaAVideo also reads it to ask only once.
        scaricoProvato = true;
    }

    // Runs `azione` (the handler that waits) with the unload asked from inside its first wait.
    void conScaricoNellAttesa(forms::Form& form, const std::function<void()>& esci, const std::function<void()>& azione)
    {
        // The form may be destroyed before the timer fires. The guarded pointer then skips the
        // unload, scaricoProvato stays false and the test body reports it.
        QPointer<forms::Form> f(&form);
        // A zero-delay timer fires as soon as events are processed, so it lands inside the first
        // wait of azione, which is started only after this line. The callback may hold references
        // to the scenario's locals: they are still alive, since events are run again before this
        // function returns.
        QTimer::singleShot(0, [this, f, esci] {
            if (f)
                scarica(*f, esci);
        });
        azione();
        testkit::eseguiEventi();
    }

    // The menu's close has closed the company as the program does: the test opens it again.
    void riapriDitta()
    {
        // Zero means the program's end was not reached, as with the close box or the form's own
        // command, so the fixture's connection is still the one to use.
        if (fineEsecuzione == 0)
            return;
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(nomeDitta);
        // Both copies of the id must change together: the test's queries pass idDb, while the
        // program's code reads ConnessioneDitta::IdDb().
        ConnessioneDitta::IdDb() = idDb;
    }

    QStringList numeriIva()
    {
        riapriDitta();
        db::AccessoDati ad;
        QString h;
        // Declared after ad and h, so it is destroyed before them, on every way out of the
        // function.
        db::ChiusuraRecordset c{ad, h};
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, {},
                             s("SELECT XmlRigDet FROM FatXmlIva WHERE XmlAnno = 2024 AND XmlNumRif = 7 ORDER BY XmlRigDet"), false,
                             db::AccessoDati::Snapshot);
        QStringList r;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            r << ad.ValoreCampo(h, s("XmlRigDet")).toString();
        return r;
    }

    // Returns the first loaded form whose dynamic type is F or derives from it, or null. Null is a
    // valid answer: schedaVersoStampa uses it to prove that no print form was opened.
    template <class F>
    static F* caricata()
    {
        for (forms::Form* f : forms::Forms())
            if (auto* c = dynamic_cast<F*>(f))
                return c;
        return nullptr;
    }

    // "Stampa a Video" with two invoices; the unload comes while the preview waits on page 1.
    void stampaAVideo()
    {
        fatturaConRiga(2024, 1);
        fatturaConRiga(2024, 2);
        DispatcherForm::ApriForm(s("frmFEStFtPass"), -1, s("W002"), QString(), QString(), QString());
        QPointer<frmFEStFtPass> f = caricata<frmFEStFtPass>();
        ASSERT_TRUE(f);
        testkit::mostra(*f);
        QTimer utente;
        // Plays the user while the click on cmdStaVid is still running. Ticks are ignored until
        // the preview exists, has a job and is waiting, and again once its caption says the print
        // has ended.
        QObject::connect(&utente, &QTimer::timeout, [&] {
            FrmVStampa* v = FrmVStampa::Esistente();
            if (!v || !v->ogStampa() || !v->Attende() || v->LabMsg().Caption() == s("Stampa Terminata"))
                return;
            if (!scaricoProvato) {
                scarica(*f, [&] { testkit::clic(*f->ComChiudi); });
                // The preview's own close box is refused too while the job runs.
                v->finestra()->close();
                EXPECT_TRUE(v->Caricata());
            }
            // Pressed at each tick that finds the preview waiting, including the first, after the
            // unload was tried. Without it the job would stay on its page and the click below
            // would not return.
            testkit::clic(v->imaMuovi(3));
        });
        utente.start(20);
        {
            // Replies must be queued before the click, which blocks until the run ends, and in the
            // order the boxes appear: first the answer to scarica, then the one to the preview's
            // own close.
            testkit::RisposteModali risposte;
            if (GetParam().modo == Modo::ChiusuraDalMenu)
                risposte.msgBox(forms::vbOK);  // the preview refuses first: it was loaded last
            else
                risposte.form(provastampa::rispondi(&testi));
            risposte.msgBox(forms::vbOK);  // its own close box
            testkit::clic(*f->cmdStaVid);
        }
        utente.stop();
        testkit::eseguiEventi();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->Caricata());
        EXPECT_EQ(StampaAttiva, 0);
        // The run went to its end: both invoices printed and marked.
        EXPECT_EQ(stampato(2024, 1), s("S"));
        EXPECT_EQ(stampato(2024, 2), s("S"));
    }

    // The VAT-summary editor's "Inserisci" lets the grid repaint before it saves and inserts.
    void editoreIva()
    {
        RegistraEditoriFattura();
        esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data) VALUES (2024, 7, 'f7.xml', "
                 "'A-15', '2024-03-01')"));
        // Three rows numbered 1 to 3 with amounts 100, 200 and 300. An insertion that went through
        // would change the list of numbers read at the end.
        for (int r = 1; r <= 3; ++r)
            esegui(s("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto) VALUES "
                     "(2024, 7, %1, '22', 22, %2)")
                       .arg(r)
                       .arg(r * 100));
        auto* chiamante = new Chiamante;
        testkit::mostra(*chiamante);
        DatiEditore d;
        d.osXmlNumRif = s("7");
        d.osXmlAnno = s("2024");
        d.osFornCodice = s("40-01-0001");
        d.osFornDescr = s("Cartoleria Rossi");
        d.osFattNum = s("A-15");
        d.osFattData = s("01/03/2024");
        d.osKeySec = s("W001");
        ASSERT_TRUE(ApriEditore(TipoEditore::RiepilogoIva, *chiamante, d, 1));
        QPointer<frmFEPassIva> e = caricata<frmFEPassIva>();
        ASSERT_TRUE(e);
        testkit::mostra(*e);
        testkit::eseguiEventi();
        e->DatRiga->Recordset()->SetAbsolutePosition(1);
        testkit::eseguiEventi();
        ASSERT_EQ(e->Motore()->LeggiStato(), 1);

        conScaricoNellAttesa(*e, [&] { testkit::clic(*e->tolVorten, s("Chiudi")); },
                             [&] { e->ButtonComando(s("Inserisci")); });
        // Stricter than "not loaded": the guarded pointer is null only when the editor object has
        // been destroyed.
        EXPECT_FALSE(e) << "released once its handler returned";
        // Read before the locks are counted, because after the menu's close numeriIva opens the
        // company again.
        EXPECT_EQ(numeriIva(), (QStringList{s("1"), s("2"), s("3")})) << "no row inserted nor renumbered";
        EXPECT_EQ(conta(s("LockGest"), s("Tipo = 'FX'")), 0) << "the invoice's lock released";
    }

    // The card's "Stampa" goes back to its search state and lets events run before it opens the
    // print form.
    void schedaVersoStampa()
    {
        fatturaConRiga(2024, 1);
        QPointer<frmFEPassTest> f = apri();
        ASSERT_TRUE(f);
        MostraFattura(*f, 2024, 1);
        conScaricoNellAttesa(*f, [&] { f->ButtonComando(s("Chiudi")); }, [&] { f->ButtonComando(s("Stampa")); });
        // Either state passes: the card destroyed, or still allocated but unloaded.
        EXPECT_TRUE(!f || !f->Caricata());
        EXPECT_EQ(caricata<frmFEStFtPass>(), nullptr) << "no print form for a card that is gone";
    }

    // Two files imported; the unload comes at the first file.
    void caricamento()
    {
        menu.ImpostaParametro(s("CauCon.GruppoFornitori"), s("40"));
        menu.ImpostaParametro(s("CauCon.MastroFornitori"), s("01"));
        menu.ImpostaParametro(s("CauCon.GruppoAcq"), s("60"));
        menu.ImpostaParametro(s("CauCon.MastroAcq"), s("01"));
        menu.ImpostaParametro(s("CauCon.ContoAcq"), s("0001"));
        AmbienteImport::Programma() = AmbienteImport();
        // Import errors go into the same list as the dialog texts, so a single error makes the
        // check for exactly two entries fail.
        AmbienteImport::Programma().mostraErrore = [this](const vb::ErroreVb& e) { testi << e.descrizione(); };
        QStringList file;
        for (const char* n : {"a.xml", "b.xml"}) {
            file << cartella.file(s(n));
            // The same invoice is copied under two names, and both copies must load: the count has
            // to grow by 2.
            ASSERT_TRUE(QFile::copy(testkit::cartellaSorgenti() + s("/tests/import/fixtures/fattura_semplice.xml"), file.last()));
        }
        QPointer<frmFECarXML> f = apriForm<frmFECarXML>(s("frmFECarXML"));
        ASSERT_TRUE(f);
        f->txt(10).setText(file.join(CrLf));
        const long prima = conta(s("FatXmlTest"));
        {
            testkit::RisposteModali risposte;
            risposte.form(provastampa::rispondi(&testi));  // "Caricamento in corso"
            risposte.form(provastampa::rispondi(&testi));  // the report
            conScaricoNellAttesa(*f, [&] { testkit::clic(*f->ComEsci); }, [&] { testkit::clic(*f->ComEstrai); });
        }
        // The refusal must come first and the report second, which shows that the import went on
        // after the unload was asked.
        ASSERT_EQ(testi.size(), 2);
        EXPECT_EQ(testi[0], s("Caricamento in corso"));
        EXPECT_TRUE(testi[1].endsWith(s("Caricamento completato"))) << testi[1].toStdString();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->Caricata());
        EXPECT_FALSE(f->InCaricamento());
        EXPECT_EQ(conta(s("FatXmlTest")), prima + 2) << "both files loaded whole";
    }

    // A second "fine" while the first lets events run: one close, not two.
    void chiusuraProgramma()
    {
        QString seconda;
        // Runs inside the first "fine", when that one processes events; its answer is therefore
        // stored before the outer call returns.
        QTimer::singleShot(0, [&] { seconda = menu.SollevaComando(s("fine")).toString(); });
        rispostaFine = menu.SollevaComando(s("fine")).toString();
        testkit::eseguiEventi();
        EXPECT_EQ(rispostaFine, QString());
        EXPECT_EQ(seconda, s("No Chiudi")) << "the close under way answers for both";
        EXPECT_EQ(fineEsecuzione, 1);
        EXPECT_EQ(Chiusura::FormPrincipaleCaricata(), nullptr) << "the main form is not loaded again";
        EXPECT_TRUE(forms::Forms().isEmpty());
    }

    AzioniProgramma azioni;
    bool scaricoProvato = false;
    QString rispostaFine;
    QStringList testi;
};

TEST_P(ChiusuraDuranteLAttesa, NessunCrollo_OperazioneFinitaORifiutata)
{
    const Caso caso = GetParam();
    switch (caso.tipo) {
    // A failed ASSERT inside a scenario returns only from that function. The macro stops the test
    // body too, so the shared checks don't run on a half-finished scenario.
    case Tipo::StampaAVideo: ASSERT_NO_FATAL_FAILURE(stampaAVideo()); break;
    case Tipo::EditoreIva: ASSERT_NO_FATAL_FAILURE(editoreIva()); break;
    case Tipo::SchedaVersoStampa: ASSERT_NO_FATAL_FAILURE(schedaVersoStampa()); break;
    case Tipo::Caricamento: ASSERT_NO_FATAL_FAILURE(caricamento()); break;
    case Tipo::ChiusuraProgramma: ASSERT_NO_FATAL_FAILURE(chiusuraProgramma()); break;
    }
    if (caso.tipo == Tipo::ChiusuraProgramma)
        return;
    EXPECT_TRUE(scaricoProvato) << "the unload was never asked during the wait";
    if (caso.modo == Modo::ChiusuraDalMenu) {
        EXPECT_EQ(rispostaFine, caso.atteso == Esito::Rifiutata ? s("No Chiudi") : QString());
    }
}

// The outcome depends on the operation, not on the way of closing: print and import refuse, editor
// and card close. ChiusuraProgramma has one row because its scenario raises "fine" itself and
// ignores modo.
const Caso Casi[] = {
    {Tipo::StampaAVideo, Modo::BoxDiChiusura, Esito::Rifiutata},
    {Tipo::StampaAVideo, Modo::ComandoDellaForm, Esito::Rifiutata},
    {Tipo::StampaAVideo, Modo::ChiusuraDalMenu, Esito::Rifiutata},
    {Tipo::EditoreIva, Modo::BoxDiChiusura, Esito::Chiusa},
    {Tipo::EditoreIva, Modo::ComandoDellaForm, Esito::Chiusa},
    {Tipo::EditoreIva, Modo::ChiusuraDalMenu, Esito::Chiusa},
    {Tipo::SchedaVersoStampa, Modo::BoxDiChiusura, Esito::Chiusa},
    {Tipo::SchedaVersoStampa, Modo::ComandoDellaForm, Esito::Chiusa},
    {Tipo::SchedaVersoStampa, Modo::ChiusuraDalMenu, Esito::Chiusa},
    {Tipo::Caricamento, Modo::BoxDiChiusura, Esito::Rifiutata},
    {Tipo::Caricamento, Modo::ComandoDellaForm, Esito::Rifiutata},
    {Tipo::Caricamento, Modo::ChiusuraDalMenu, Esito::Rifiutata},
    {Tipo::ChiusuraProgramma, Modo::ChiusuraDalMenu, Esito::Chiusa},
};

// Gives names such as EditoreIva_BoxDiChiusura. They must be unique, so a pair of tipo and modo
// can appear only once in the table.
INSTANTIATE_TEST_SUITE_P(Casi, ChiusuraDuranteLAttesa, ::testing::ValuesIn(Casi), [](const auto& info) {
    return std::string(nome(info.param.tipo)) + "_" + nome(info.param.modo);
});

} // namespace
