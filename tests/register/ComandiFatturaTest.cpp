/*
 * Drives the invoice card's commands as a user would: posting, undoing a posting, setting or
 * clearing the printed and posted marks, and printing. Each test stores an invoice, opens the card
 * and shows that invoice, queues replies for the expected windows, presses a command, and then
 * checks the window texts, the database and the card. Posting and its undo are reached through
 * function objects in the shared EntrateRegistro, which most tests replace with recorders or leave
 * empty, while the last test connects the real ones. Replies must be queued before the command
 * that needs them.
 */
#include "ProvaScheda.h"

#include "common/FormAttivataDaAltri.h"
#include "posting_followups/EntratePosting.h"
#include "register/EntrateRegistro.h"

#include <QTest>
#include <QToolButton>

using namespace provascheda;

namespace {

class ComandiFattura : public ProvaScheda {
protected:
    void TearDown() override
    {
        // The installed functions capture the fixture or a test's locals, so they are dropped
        // before the fixture goes away; otherwise the next test could call into a dead object.
        EntrateRegistro::Programma() = EntrateRegistro();
        ProvaScheda::TearDown();
    }
    // A posting recorder answering the given texts.
    void registraContabilizza(const QString& errori, const QString& avvisi)
    {
        // The texts are captured by value because the function runs long after this helper has
        // returned.
        EntrateRegistro::Programma().ContabilizzaFattura =
            [this, errori, avvisi](std::int16_t anno, std::int32_t numero, QString& e, QString& a, const QString& causale,
                                   const QString& conto, const QString& tipo, QString& rif, std::int16_t crea) {
                // Notes a call in one line, for example "2024/1 [PA|01-01-0001|1] 0": year and
                // number, then cause, account and type, then the creation flag.
                chiamate << QStringLiteral("%1/%2 [%3|%4|%5] %6").arg(anno).arg(numero).arg(causale, conto, tipo).arg(crea);
                e = errori;
                a = avvisi;
                rif = QStringLiteral("Nr. rif. %1").arg(numero);
                return true;
            };
    }
    QStringList chiamate;
};

struct CasoTipo {
    const char* tipo;
    bool autofattura;
};

class TipoDocumento : public ComandiFattura, public ::testing::WithParamInterface<CasoTipo> {};

TEST_P(TipoDocumento, DomandaDellaContabilizzazione)
{
    // The third argument is a piece of SQL that sets further columns of the stored invoice, hence
    // its leading comma.
    fattura(2024, 1, QStringLiteral(", DGD_TipoDocumento = '%1'").arg(QString::fromLatin1(GetParam().tipo)));
    registraContabilizza({}, {});
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 1));  // "&Annulla"
        f->ButtonComando(QStringLiteral("Contabil"));
    }
    EXPECT_EQ(testi, QStringList{GetParam().autofattura
                                     ? QStringLiteral("Confermi contabilizzazione di una fattura con TD di autofattura?")
                                     : QStringLiteral("Confermi contabilizzazione della fattura corrente")});
    // Cancelling the question must stop the command before the posting function is reached.
    EXPECT_TRUE(chiamate.isEmpty());
}

// TD16 to TD20 get the self-invoice question. The neighbours TD15 and TD21 pin both ends of the
// range, and an empty type gets the ordinary question.
INSTANTIATE_TEST_SUITE_P(Casi, TipoDocumento,
                         ::testing::Values(CasoTipo{"TD16", true}, CasoTipo{"TD17", true}, CasoTipo{"TD18", true},
                                           CasoTipo{"TD19", true}, CasoTipo{"TD20", true}, CasoTipo{"TD15", false},
                                           CasoTipo{"TD21", false}, CasoTipo{"TD01", false}, CasoTipo{"", false}));

TEST_F(ComandiFattura, ContabilizzazioneConPagamentiAutomaticiEMessaggio)
{
    fattura(2024, 1);
    // The cause goes to the posting as it is, while group, master and account are joined with
    // dashes: 01, 01 and 0001 become "01-01-0001".
    menu.ImpostaParametro(QStringLiteral("CauCon.SaldaCauPagamenti"), QStringLiteral("PA"));
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoCassaCont"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroCassaCont"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoCassaCont"), QStringLiteral("0001"));
    registraContabilizza(CrLf + QStringLiteral("errore"), CrLf + QStringLiteral("avviso"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        // Two replies: the first confirms the question, the second closes the message with the
        // outcome.
        risposte.form(rispondi(&testi, 0));
        risposte.form(rispondi(&testi, 0));
        f->ButtonComando(QStringLiteral("Contabil"));
    }
    EXPECT_EQ(chiamate, QStringList{QStringLiteral("2024/1 [PA|01-01-0001|1] 0")});
    ASSERT_EQ(testi.size(), 2);
    // The message starts with the reference, and errors come before notices. Each text brings its
    // own leading line break, so the card adds none.
    EXPECT_EQ(testi.last(), QStringLiteral("Nr. rif. 1") + CrLf + QStringLiteral("errore") + CrLf + QStringLiteral("avviso"));
}

// What the card shows of the posting's texts; it always reads the invoice again after, so the
// flag written by the posting shows whether or not there were texts, whatever the Boolean said.
TEST_F(ComandiFattura, EsitoDellaContabilizzazioneDaiTesti)
{
    struct Caso {
        const char* errori;
        const char* avvisi;
        bool risposta;
        const char* messaggio;  // nullptr: none after the question
    };
    // The second and fourth cases return false, with and without texts, to show that the message
    // depends on the texts and not on the returned value.
    const Caso casi[] = {
        {"", "", true, nullptr},
        {"", "", false, nullptr},
        {"", "\r\navviso", true, "Nr. rif. 1\r\navviso"},
        {"\r\nerrore", "\r\navviso", false, "Nr. rif. 1\r\nerrore\r\navviso"},
    };
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    for (const Caso& c : casi) {
        // Clears the flag behind the card's back, then uses "Annulla" to make the card read the
        // invoice again. The posted label must be hidden before each case, or a label left over
        // from the previous one would pass the final check.
        esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'N'"));
        f->ButtonComando(QStringLiteral("Annulla"));
        testkit::eseguiEventi();
        // Reinstalled in each round because it refers to the current case. It writes the flag
        // itself, as a posting would, so the card can learn of it only by reading the invoice
        // again.
        EntrateRegistro::Programma().ContabilizzaFattura = [this, &c](std::int16_t, std::int32_t numero, QString& e, QString& a,
                                                                      const QString&, const QString&, const QString&,
                                                                      QString& rif, std::int16_t) {
            esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S'"));
            e = QString::fromUtf8(c.errori);
            a = QString::fromUtf8(c.avvisi);
            rif = QStringLiteral("Nr. rif. %1").arg(numero);
            return c.risposta;
        };
        ASSERT_FALSE(f->Lab(80).Visible());
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi, 0));
            // The second reply is queued only where a message is expected; the count of texts
            // below then confirms how many windows opened.
            if (c.messaggio)
                risposte.form(rispondi(&testi, 0));
            f->ButtonComando(QStringLiteral("Contabil"));
        }
        testkit::eseguiEventi();
        ASSERT_EQ(testi.size(), c.messaggio ? 2 : 1) << c.avvisi;
        if (c.messaggio) {
            EXPECT_EQ(testi[1], QString::fromUtf8(c.messaggio));
        }
        EXPECT_TRUE(f->Lab(80).Visible()) << c.errori << c.avvisi << c.risposta;
    }
}

TEST_F(ComandiFattura, SenzaContabilizzazioneRegistrataNienteScritto)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        // No posting function is installed: the user still gets the question, and confirming it
        // leads to the message that the program cannot be opened.
        risposte.form(rispondi(&testi, 0));
        risposte.form(rispondi(&testi, 0));
        f->ButtonComando(QStringLiteral("Contabil"));
    }
    EXPECT_EQ(testi.last(), QStringLiteral("Impossibile aprire il programma richiesto"));
    // Null, not 'N': the column keeps the state it had when the invoice was stored.
    EXPECT_TRUE(valore(QStringLiteral("Select Contabilizzato as v from FatXmlTest")).IsNull());
}

TEST_F(ComandiFattura, SpuntaDiStampatoEContabilizzatoConIlTastoDestro)
{
    fattura(2024, 1, QStringLiteral(", Stampato = 'S'"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    ASSERT_TRUE(f->Lab(70).Visible());
    {
        testkit::RisposteModali risposte;
        // Cancelling leaves the mark at 'S'; the second attempt, confirmed, sets it to 'N' and
        // hides the label.
        risposte.form(rispondi(nullptr, 1));  // "&Annulla"
        f->ButtonComando(QStringLiteral("DeStampa"));
    }
    EXPECT_EQ(valore(QStringLiteral("Select Stampato as v from FatXmlTest")).toString(), QStringLiteral("S"));
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(nullptr, 0));
        f->ButtonComando(QStringLiteral("DeStampa"));
    }
    EXPECT_EQ(valore(QStringLiteral("Select Stampato as v from FatXmlTest")).toString(), QStringLiteral("N"));
    EXPECT_FALSE(f->Lab(70).Visible());

    const forms::PulsanteToolbar& b = f->tolTirsel->Buttons(QStringLiteral("Contabil"));
    // No reply is queued here because a click outside the button must ask nothing.
    f->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width() + 1, b.Top());  // one twip outside
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 0));
        // The far corner still counts as inside, so the right and bottom edges belong to the
        // button. Confirming marks the invoice as posted without calling a posting function, and
        // none is installed here.
        f->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width(), b.Top() + b.Height());
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota")});
    EXPECT_EQ(valore(QStringLiteral("Select Contabilizzato as v from FatXmlTest")).toString(), QStringLiteral("S"));
    EXPECT_TRUE(f->Lab(80).Visible());
}

// The right button on "Contabil" as the user presses it: its release, which the button leaves to the
// toolbar, raises one MouseUp, so one question, though a window waited inside the first.
TEST_F(ComandiFattura, IlTastoDestroSuContabilChiedeUnaVolta)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // The Qt button is found by its object name, which equals the toolbar key, so that a real
    // mouse click takes the whole path through the widget.
    auto* pulsante = f->tolTirsel->widget()->findChild<QToolButton*>(QStringLiteral("Contabil"));
    ASSERT_NE(pulsante, nullptr);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 1));  // "&Annulla"
        QTest::mouseClick(pulsante, Qt::RightButton, Qt::NoModifier, pulsante->rect().center());
        // Runs pending events while the replies are still active, so that a second question raised
        // late would be noticed.
        testkit::eseguiEventi();
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota")});
    EXPECT_TRUE(valore(QStringLiteral("Select Contabilizzato as v from FatXmlTest")).IsNull());
}

// The card reads the invoice again after each command that changes it, and its commands follow.
TEST_F(ComandiFattura, ComandiDopoContabilizzazioneEAnnullamento)
{
    // Starts from an explicit 'N', with "Contabil" enabled and "DeContab" disabled, which the two
    // assertions below confirm.
    fattura(2024, 1, QStringLiteral(", Contabilizzato = 'N'"));
    // Leaves the error and notice texts empty, so no message follows the question and one reply
    // per command is enough.
    EntrateRegistro::Programma().ContabilizzaFattura = [this](std::int16_t, std::int32_t, QString&, QString&, const QString&,
                                                              const QString&, const QString&, QString&, std::int16_t) {
        esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S'"));
        return true;
    };
    EntrateRegistro::Programma().DecontabilizzaFattura = [this](std::int16_t, std::int32_t) {
        esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'N'"));
        return true;
    };
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // Looks the button up at each call, so it gives the current state and not the one at the time
    // the lambda was made.
    auto attivo = [f](const char* chiave) { return f->tolTirsel->Buttons(QString::fromLatin1(chiave)).Enabled(); };
    ASSERT_TRUE(attivo("Contabil"));
    ASSERT_FALSE(attivo("DeContab"));
    // Posting, undoing and posting again: the third step shows that an undo leaves the card ready
    // for a new posting.
    const struct {
        const char* comando;
        bool contabilizzata;
    } passi[] = {{"Contabil", true}, {"DeContab", false}, {"Contabil", true}};
    for (const auto& p : passi) {
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(nullptr, 0));
            f->ButtonComando(QString::fromLatin1(p.comando));
        }
        testkit::eseguiEventi();
        EXPECT_EQ(attivo("Contabil"), !p.contabilizzata) << p.comando;
        EXPECT_EQ(attivo("DeContab"), p.contabilizzata) << p.comando;
    }
}

// The due dates that block the undo: paid, in a bank slip, or taken by a user; due dates of
// holding registrations (no journal header) never do.
TEST_F(ComandiFattura, AnnullaContabilizzazioneBloccataDaUnaScadenza)
{
    struct Caso {
        const char* scadenza;  // the columns set on the due date
        bool testata;          // a journal header of the invoice holds it
        bool bloccata;
    };
    // One case for each reason that blocks alone, then one with zeros, which count as no payment
    // and no slip. The last has the three reasons together but no journal header, so nothing ties
    // the due date to the invoice and the undo goes through.
    const Caso casi[] = {
        {"NumRegPag = 9", true, true},
        {"NumDist = 3", true, true},
        {"Utente = 'ROSSI'", true, true},
        {"NumRegPag = 0, NumDist = 0", true, false},
        {"NumRegPag = 9, NumDist = 3, Utente = 'ROSSI'", false, false},
    };
    fattura(2024, 1, QStringLiteral(", Contabilizzato = 'S'"));
    QStringList decontabilizzate;
    // Records the invoice instead of undoing anything, so the flag stays 'S' and the same card can
    // serve the next case.
    EntrateRegistro::Programma().DecontabilizzaFattura = [&](std::int16_t anno, std::int32_t numero) {
        decontabilizzate << QStringLiteral("%1/%2").arg(anno).arg(numero);
        return true;
    };
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    for (const Caso& c : casi) {
        esegui(QStringLiteral("DELETE FROM MovPnTes"));
        esegui(QStringLiteral("DELETE FROM Scadenze"));
        // The link runs in two steps: the header ties registration 2024/5 to invoice 2024/1, and
        // the due date below points to registration 2024/5. Without the header the second step
        // leads nowhere.
        if (c.testata)
            esegui(QStringLiteral("INSERT INTO MovPnTes (Anno, NumReg, XmlAnno, XmlNumRif) VALUES (2024, 5, 2024, 1)"));
        esegui(QStringLiteral("INSERT INTO Scadenze (Anno, NumProg, AnnoReg, NumReg) VALUES (2024, 1, 2024, 5)"));
        // No condition is needed, since the table was emptied above and holds just the row
        // inserted here.
        esegui(QStringLiteral("UPDATE Scadenze SET ") + QString::fromUtf8(c.scadenza));
        decontabilizzate.clear();
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            // One reply serves both outcomes: a blocked undo shows its refusal straight away with
            // no question before it, and a free one shows a single window.
            risposte.form(rispondi(&testi, 0));
            f->ButtonComando(QStringLiteral("DeContab"));
        }
        testkit::eseguiEventi();
        ASSERT_EQ(testi.size(), 1) << c.scadenza;
        if (c.bloccata) {
            EXPECT_EQ(testi[0], QStringLiteral("Ci sono delle scadenze che non si possono eliminare") + CrLf
                                    + QStringLiteral("Impossibile decontabilizzare la fattura"));
            EXPECT_TRUE(decontabilizzate.isEmpty()) << c.scadenza;
        } else {
            EXPECT_EQ(decontabilizzate, QStringList{QStringLiteral("2024/1")}) << c.scadenza;
        }
    }
}

} // namespace

namespace {

using testkit::FormeConStampa;
using testkit::StampaFinta;

TEST_F(ComandiFattura, StampaConsegnaLaFatturaMostrata)
{
    fattura(2024, 4, QStringLiteral(", CP_DA_IdFiscaleIVA_IdCodice = '01234567890'"));
    // A guarded pointer: it turns null if the fake print window is destroyed, so the check below
    // proves that the window was opened and is still alive.
    QPointer<StampaFinta> stampa;
    FormeConStampa(stampa);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 4);
    // Uses the Alt+T shortcut, so the key handling is covered as well as the command.
    testkit::premi(*f, 'T', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_FALSE(stampa.isNull());
    // The window receives four values joined by bars: the supplier's VAT code, the document
    // number, the year and the number of the invoice shown.
    EXPECT_EQ(stampa->ricevuto, QStringLiteral("01234567890|N4|2024|4"));
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);
}

} // namespace

// The program's own entries: the card's commands reach the real posting and its reversal.
TEST_F(ComandiFattura, LaSchedaRaggiungeLaContabilizzazioneVera)
{
    fattura(2024, 1);
    // Fills the shared entries with the real functions, which TearDown empties again. It must come
    // before the command, which looks for them there.
    ContFatPas::CollegaEntrateRegistro();
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 0));
        risposte.form(rispondi(&testi, 0));
        f->ButtonComando(QStringLiteral("Contabil"));
    }
    ASSERT_EQ(testi.size(), 2);
    // The invoice has no lines: refused before anything else is looked at.
    EXPECT_TRUE(testi[1].endsWith(CrLf + QStringLiteral("Mancano i dettagli"))) << testi[1].toStdString();
    EXPECT_TRUE(valore(QStringLiteral("Select Contabilizzato as v from FatXmlTest")).IsNull());
    // The reversal is only checked to be connected; it is not run, as nothing was posted.
    EXPECT_TRUE(bool(EntrateRegistro::Programma().DecontabilizzaFattura));
}
