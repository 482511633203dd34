#include "common/SorgenteErrore.h"
#include "common/frmMsgCom.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace forms;

namespace {

const QString crlf = QStringLiteral("\r\n");

frmMsgCom& dialogo(Form& f) { return static_cast<frmMsgCom&>(f); }

// The geometry of the dialog as it shows, read inside the answer.
struct Aspetto {
    int width = 0, scaleWidth = 0, scaleHeight = 0, height = 0;
    bool label = false, casella = false;
    int labLeft = 0, labWidth = 0, labTop = 0, labHeight = 0;
    QList<QRect> pulsanti;
    QStringList didascalie;
    int focus = -1;
    QString titolo;
};

Aspetto leggi(frmMsgCom& m)
{
    Aspetto a;
    a.width = m.Width();
    a.height = m.Height();
    a.scaleWidth = m.ScaleWidth();
    a.scaleHeight = m.ScaleHeight();
    a.label = m.LabMessaggio->Visible();
    a.casella = m.txtMessaggio->Visible();
    a.labLeft = m.LabMessaggio->Left();
    a.labWidth = m.LabMessaggio->Width();
    a.labTop = m.LabMessaggio->Top();
    a.labHeight = m.LabMessaggio->Height();
    for (CommandButton* b : m.ComEsegui.Elementi()) {
        a.pulsanti << QRect(b->Left(), b->Top(), b->Width(), b->Height());
        a.didascalie << b->Caption();
    }
    if (Control* c = testkit::controlloConFuoco(); c && c->Name() == QLatin1String("ComEsegui"))
        a.focus = c->Index() + 1;
    a.titolo = m.Caption();
    return a;
}

class MsgComTest : public ::testing::Test {
protected:
    // The layout rules are checked at design size: on a screen larger than the design one the
    // dialog would be enlarged by the screen fitting, which has tests of its own.
    void SetUp() override { ImpostazioniAvvio::Programma().gdRisVidMsgCom = -1; }
    void TearDown() override { testkit::eseguiEventi(); }

    testkit::RisposteModali risposte;
};

TEST(TestoErroreTest, NumberDescriptionSourceAndFramingTexts)
{
    const vb::ErroreVb conSorgente(3022, QStringLiteral("Chiave duplicata"), QStringLiteral("Archivio fornitori"));
    const vb::ErroreVb senza(-123, QStringLiteral("Fattura non trovata"));
    EXPECT_EQ(frmMsgCom::TestoErrore(conSorgente), QStringLiteral("Errore(3022): Chiave duplicata - Archivio fornitori"));
    EXPECT_EQ(frmMsgCom::TestoErrore(senza), QStringLiteral("Errore(-123): Fattura non trovata"));
    EXPECT_EQ(frmMsgCom::TestoErrore(senza, QStringLiteral("Caricamento fallito") + crlf, QStringLiteral(" (riga 3)")),
              QStringLiteral("Caricamento fallito\r\nErrore(-123): Fattura non trovata (riga 3)"));
    EXPECT_EQ(frmMsgCom::TestoErrore(QStringLiteral("Descrizione mia"), QStringLiteral("5")),
              QStringLiteral("Errore(5): Descrizione mia"));

    // Omitted texts come from the error being handled.
    try {
        throw vb::ErroreVb(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Invio al Hub"));
    } catch (...) {
        EXPECT_EQ(frmMsgCom::TestoErrore(std::nullopt, std::nullopt),
                  QStringLiteral("Errore(91): Object variable or With block variable not set - Invio al Hub"));
        EXPECT_EQ(frmMsgCom::TestoErrore(std::nullopt, QStringLiteral("7")),
                  QStringLiteral("Errore(7): Object variable or With block variable not set - Invio al Hub"));
    }
    try {
        vb::SollevaErrore(13);
    } catch (const vb::ErroreVb&) {
        EXPECT_EQ(frmMsgCom::TestoErrore(std::nullopt, std::nullopt), QStringLiteral("Errore(13): Tipo non corrispondente"));
    }
    EXPECT_EQ(frmMsgCom::TestoErrore(std::nullopt, std::nullopt), QStringLiteral("Errore(0): ")) << "no error handled";
}

// A source that names the program's code (a class, a form, a procedure) means nothing to the user:
// the box tells the description alone, a lost server in the layer's own words.
TEST(TestoErroreTest, NoNameOfTheProgramsCodeAsTheSource)
{
    for (const char* sorgente : {"AccessoDati", "frmFEInfo", "DAO.Recordset", "WebService.ggHubServizio", " ComLock "}) {
        try {
            throw vb::ErroreVb(3151, db::errore::DescrizioneConnessionePersa(), QString::fromLatin1(sorgente),
                               QStringLiteral("ditta@db:5432"));
        } catch (...) {
            EXPECT_EQ(frmMsgCom::TestoErrore(std::nullopt, std::nullopt),
                      QStringLiteral("Errore(3151): ") + db::errore::DescrizioneConnessionePersa())
                << sorgente;
        }
    }
}

// Every text built from an error (the box, a posting's or a load's report line, the Hub send's
// answer) ends as the box does: a source in words after " - ", a name of the code never.
TEST(TestoErroreTest, TheSourceInWordsOrNone)
{
    const struct {
        const char* sorgente;
        const char* testo;
    } casi[] = {
        {"", "Errore di accesso al percorso/file"},
        {"AccessoDati", "Errore di accesso al percorso/file"},
        {"ConnessioneDb", "Errore di accesso al percorso/file"},
        {"LogInvioHub", "Errore di accesso al percorso/file"},
        {"WebService.ggHubServizio", "Errore di accesso al percorso/file"},
        {"Archivio fornitori", "Errore di accesso al percorso/file - Archivio fornitori"},
        {"registro degli invii /home/ditta/fe/LogInvioHub.txt",
         "Errore di accesso al percorso/file - registro degli invii /home/ditta/fe/LogInvioHub.txt"},
    };
    for (const auto& c : casi) {
        const vb::ErroreVb e(75, vb::DescrizioneErrore(75), QString::fromUtf8(c.sorgente));
        EXPECT_EQ(SorgenteErrore::DescrizioneConSorgente(e), QString::fromUtf8(c.testo)) << c.sorgente;
        EXPECT_EQ(frmMsgCom::TestoErrore(e), QStringLiteral("Errore(75): ") + QString::fromUtf8(c.testo)) << c.sorgente;
    }
}

TEST_F(MsgComTest, EnterAndEscAnswerByTheNumberOfTheButton)
{
    struct Caso {
        int pulsanti;
        int piComDefault;
        int tasto;
        int atteso;
    };
    const Caso casi[] = {
        {1, 1, vbKeyReturn, 1},
        {2, 1, vbKeyReturn, 1},
        {2, 1, vbKeyEscape, 2},
        {2, 2, vbKeyReturn, 2},  // the focused button takes Enter
        {3, 3, vbKeyReturn, 3},
    };
    for (const Caso& c : casi) {
        int focus = 0;
        risposte.form([&](Form& f) {
            focus = leggi(dialogo(f)).focus;
            testkit::premi(f, c.tasto);
        });
        const int r = frmMsgCom::msgCom(QStringLiteral("Confermare la cancellazione?"), QStringLiteral("&Sì"),
                                        c.pulsanti >= 2 ? std::optional<QString>(QStringLiteral("&No")) : std::nullopt,
                                        c.pulsanti >= 3 ? std::optional<QString>(QStringLiteral("&Annulla")) : std::nullopt,
                                        std::nullopt, 80, false, 600, std::nullopt, c.piComDefault);
        EXPECT_EQ(r, c.atteso) << c.pulsanti << " buttons, default " << c.piComDefault << ", key " << c.tasto;
        EXPECT_EQ(focus, c.piComDefault) << "the default button has the focus first";
    }
    EXPECT_FALSE(frmMsgCom::InMostra());
    EXPECT_FALSE(Forms().contains(nullptr));
}

TEST_F(MsgComTest, WithThreeButtonsEscDoesNothing)
{
    risposte.form([](Form& f) {
        testkit::premi(f, vbKeyEscape);
        EXPECT_TRUE(f.Visible()) << "no cancel button with three buttons";
        testkit::clic(dialogo(f).ComEsegui(1));
    });
    EXPECT_EQ(frmMsgCom::msgCom(QStringLiteral("Salvare?"), QStringLiteral("&Sì"), QStringLiteral("&No"),
                                QStringLiteral("&Annulla")),
              2);
}

// A question asked while the dialog shows is not shown and answers 0; an error box asked then answers 0
// as well, and shows once the question is answered.
TEST_F(MsgComTest, AQuestionAskedWhileTheDialogShowsIsNotShownAndAnswersZero)
{
    int annidata = -1;
    int errore = -1;
    risposte.form([&](Form& f) {
        EXPECT_TRUE(frmMsgCom::InMostra());
        bool visibile = false;
        for (Form* g : Forms())
            visibile = visibile || (g->Name() == QLatin1String("frmMsgCom") && g->Visible());
        EXPECT_TRUE(visibile) << "shared code finds it among the loaded forms";
        annidata = frmMsgCom::msgCom(QStringLiteral("Risposta del Hub"));
        errore = frmMsgCom::MsgErrfrm(QStringLiteral("x"), QStringLiteral("1"));
        testkit::premi(f, vbKeyReturn);
    });
    // The error box is not lost: it shows once the question is answered.
    QStringList dopo;
    risposte.form(testkit::rispondi(&dopo));
    EXPECT_EQ(frmMsgCom::msgCom(QStringLiteral("Prima domanda")), 1);
    EXPECT_EQ(annidata, 0);
    EXPECT_EQ(errore, 0);
    testkit::eseguiEventi();
    EXPECT_EQ(dopo, QStringList{QStringLiteral("Errore(1): x")});
}

TEST_F(MsgComTest, AShortTextTakesTheWidthOfTheButtons)
{
    Aspetto a;
    risposte.form([&](Form& f) {
        a = leggi(dialogo(f));
        testkit::clic(dialogo(f).ComEsegui(0));
    });
    EXPECT_EQ(frmMsgCom::msgCom(QStringLiteral("Ok?"), QStringLiteral("&Ok"), QStringLiteral("&Annulla")), 1);
    ASSERT_EQ(a.pulsanti.size(), 2);
    EXPECT_EQ(a.scaleWidth, 2 * (1515 + 400)) << "the buttons decide the width";
    EXPECT_EQ(a.pulsanti[0].left(), 200);
    EXPECT_EQ(a.pulsanti[1].left() - (a.pulsanti[0].left() + 1515), 400);
    EXPECT_EQ(a.scaleWidth - (a.pulsanti[1].left() + 1515), 200);
    EXPECT_EQ(a.didascalie, (QStringList{QStringLiteral("&Ok"), QStringLiteral("&Annulla")}));
    EXPECT_EQ(a.titolo, App::Title());
    EXPECT_TRUE(a.label);
    EXPECT_EQ(a.pulsanti[0].top(), a.labTop + a.labHeight + 290);
    EXPECT_EQ(a.scaleHeight, a.pulsanti[0].top() + 435 + 150);
    EXPECT_EQ(a.labLeft, (a.scaleWidth - a.labWidth) / 2) << "the label stands centred";
}

TEST_F(MsgComTest, ALineTooWideWrapsAtTheInnerWidthOfEightyPercent)
{
    // Wider than the screen whatever its size, so it wraps on a real display too.
    const QString frase = QStringLiteral("Il documento selezionato non può essere importato perché il fornitore ")
                          + QStringLiteral("indicato nel file non corrisponde a nessun conto del piano dei conti dell'azienda");
    const QString lunga = frase + QLatin1Char(' ') + frase;
    Aspetto a;
    risposte.form([&](Form& f) {
        a = leggi(dialogo(f));
        testkit::premi(f, vbKeyReturn);
    });
    EXPECT_EQ(frmMsgCom::msgCom(lunga, QStringLiteral("&Ok"), std::nullopt, std::nullopt, QStringLiteral("Importazione")), 1);
    EXPECT_EQ(a.width, Screen::Width() * 80 / 100) << "the dialog keeps the 80 %";
    EXPECT_EQ(a.labWidth, a.scaleWidth);
    EXPECT_GT(a.labHeight, 2 * 195) << "the label grew downwards";
    EXPECT_EQ(a.titolo, QStringLiteral("Importazione"));
    // One button, the text decides: the gap is the free room, half of it on each side.
    EXPECT_EQ(a.pulsanti[0].left(), (a.scaleWidth - 1515) / 2);
}

TEST_F(MsgComTest, ATextTallerThanTheScreenScrollsAboveTheButtons)
{
    QStringList righe;
    for (int i = 1; i <= 120; ++i)
        righe << QStringLiteral("Fattura %1: fornitore non trovato").arg(i);
    const QString testo = righe.join(crlf);
    for (const bool sempre : {false, true}) {
        Aspetto a;
        QString nellaCasella;
        risposte.form([&](Form& f) {
            a = leggi(dialogo(f));
            nellaCasella = dialogo(f).txtMessaggio->Text();
            testkit::premi(f, vbKeyReturn);
        });
        const QString mostrato = sempre ? QStringLiteral("Una riga") : testo;
        frmMsgCom::msgCom(mostrato, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600,
                          std::nullopt, 1, std::nullopt, sempre);
        EXPECT_FALSE(a.label);
        EXPECT_TRUE(a.casella);
        EXPECT_EQ(nellaCasella, mostrato) << "line breaks kept";
        EXPECT_LE(a.height, Screen::Height());
        EXPECT_EQ(a.pulsanti[0].top(), a.scaleHeight - 435 - 290);
    }
}

TEST_F(MsgComTest, TheHourglassGivesWayToTheArrowWhileTheQuestionShows)
{
    Screen::setMousePointer(vbHourglass);
    int durante = -1;
    risposte.form([&](Form& f) {
        durante = Screen::MousePointer();
        testkit::premi(f, vbKeyReturn);
    });
    frmMsgCom::msgCom(QStringLiteral("Elaborazione terminata"));
    EXPECT_EQ(durante, vbDefault);
    EXPECT_EQ(Screen::MousePointer(), vbHourglass);
    Screen::setMousePointer(vbDefault);
}

TEST_F(MsgComTest, TheErrorBoxesShowTheErrorText)
{
    QString nelDialogo;
    risposte.form([&](Form& f) {
        nelDialogo = dialogo(f).LabMessaggio->Caption();
        EXPECT_EQ(dialogo(f).ComEsegui.Count(), 1);
        testkit::premi(f, vbKeyReturn);
    });
    try {
        throw vb::ErroreVb(3146, QStringLiteral("ODBC--call failed."), QStringLiteral("Driver Kelvra"));
    } catch (...) {
        EXPECT_EQ(frmMsgCom::MsgErrfrm(), 1);
    }
    EXPECT_EQ(nelDialogo, QStringLiteral("Errore(3146): ODBC--call failed. - Driver Kelvra"));

    risposte.msgBox(vbOK);
    EXPECT_EQ(MsgErrore(vb::ErroreVb(3022, QStringLiteral("Chiave duplicata"))), vbOK);
    EXPECT_EQ(risposte.testi().value(0), QStringLiteral("Errore(3022): Chiave duplicata"));
    EXPECT_EQ(risposte.titoli().last(), App::Title());
}

// While a caller takes the errors itself, both boxes show nothing and raise the error they were
// given (the one being handled, a number and text given instead); the holds nest, and questions
// still show.
TEST_F(MsgComTest, UnderErroriAlChiamanteTheErrorBoxesRaiseInsteadOfShowing)
{
    const auto sollevato = [](const std::function<void()>& box) -> QString {
        try {
            box();
        } catch (const vb::ErroreVb& e) {
            return QString::number(e.numero()) + u'|' + e.descrizione() + u'|' + e.sorgente();
        }
        return QStringLiteral("niente");
    };
    {
        const frmMsgCom::ErroriAlChiamante esterna;
        {
            const frmMsgCom::ErroriAlChiamante interna;
        }
        EXPECT_EQ(sollevato([] {
                      try {
                          throw vb::ErroreVb(3151, QStringLiteral("persa"), QStringLiteral("AccessoDati"));
                      } catch (...) {
                          frmMsgCom::MsgErrfrm();
                      }
                  }),
                  QStringLiteral("3151|persa|AccessoDati"));
        EXPECT_EQ(sollevato([] { frmMsgCom::MsgErrfrm(QStringLiteral("testo"), QStringLiteral("3078")); }),
                  QStringLiteral("3078|testo|"));
        EXPECT_EQ(sollevato([] { MsgErrore(vb::ErroreVb(3022, QStringLiteral("Chiave duplicata"))); }),
                  QStringLiteral("3022|Chiave duplicata|"));
        risposte.form(testkit::premiPulsante(QStringLiteral("ComEsegui"), 0));
        EXPECT_EQ(frmMsgCom::msgCom(QStringLiteral("Domanda?"), QStringLiteral("&Ok"), QStringLiteral("&Annulla")), 1);
    }
    risposte.msgBox(vbOK);
    EXPECT_EQ(sollevato([] { MsgErrore(vb::ErroreVb(3022, QStringLiteral("Chiave duplicata"))); }),
              QStringLiteral("niente"));
}

// Another window of the program, whose timer's handler traps its own error with the box.
class ConTimer : public Form {
public:
    ConTimer() : Form(QStringLiteral("frmConTimer")) { tim = Aggiungi<Timer>(QStringLiteral("tim")); }
    Timer* tim;
};

// The hold belongs to the call stack that made it: what that code calls raises, but a handler that
// a wait inside it runs (a timer of another window while the code's question shows) gets the
// standard box, once the question is answered, and goes on as it always does.
TEST_F(MsgComTest, ErroriAlChiamanteHoldsForItsOwnCodeNotForTheHandlersItsWaitsRun)
{
    QPointer<ConTimer> altra(new ConTimer);
    altra->Load();
    int scatti = 0;
    int rispostaAlTimer = -1;
    altra->tim->eventi().Timer = [&](int) {
        altra->tim->setEnabled(false);
        ++scatti;
        try {
            throw vb::ErroreVb(3022, QStringLiteral("Chiave duplicata"));
        } catch (...) {
            rispostaAlTimer = frmMsgCom::MsgErrfrm();
        }
    };
    QStringList testi;
    {
        const frmMsgCom::ErroriAlChiamante nessunBox;
        risposte.form([&](Form& domanda) {
            altra->tim->setInterval(1);
            altra->tim->setEnabled(true);
            EXPECT_TRUE(testkit::attendiFinche([&] { return scatti == 1; })) << "the timer did not tick";
            testkit::rispondi(&testi)(domanda);
        });
        risposte.form(testkit::rispondi(&testi));
        EXPECT_EQ(frmMsgCom::msgCom(QStringLiteral("Tabella numeratore in uso: riprovo?"), QStringLiteral("&Si"),
                                    QStringLiteral("&No")),
                  1);
        EXPECT_THROW(frmMsgCom::MsgErrfrm(QStringLiteral("del chiamante"), QStringLiteral("5")), vb::ErroreVb);
        testkit::eseguiEventi();
    }
    EXPECT_EQ(rispostaAlTimer, 0);  // as a question asked while one shows
    EXPECT_EQ(testi, (QStringList{QStringLiteral("Tabella numeratore in uso: riprovo?"),
                                  QStringLiteral("Errore(3022): Chiave duplicata")}));
    if (altra)
        altra->Unload();
}

// While the program waits for the database server nothing but the wait shows: the errors raised
// meanwhile (each row of a list refused in turn) are told once the wait is over, each text once.
TEST_F(MsgComTest, ErrorsInsideTheServersWaitAreToldOnceAfterIt)
{
    const vb::ErroreVb rifiuto(3260, QStringLiteral("Impossibile eseguire l'operazione adesso"), QStringLiteral("AccessoDati"));
    {
        std::optional<forms::interno::AttesaDelServerInCorso> attesa(std::in_place);
        for (int riga = 0; riga < 33; ++riga)
            EXPECT_EQ(frmMsgCom::MsgErrfrm(rifiuto), 1);
        EXPECT_EQ(MsgErrore(vb::ErroreVb(13, vb::DescrizioneErrore(13))), vbOK);
        testkit::eseguiEventi();
        EXPECT_TRUE(risposte.testi().isEmpty() && risposte.titoli().isEmpty()) << "a box inside the wait";
        QStringList detti;
        risposte.form(testkit::rispondi(&detti));
        risposte.msgBox(vbOK);
        attesa.reset();
        EXPECT_EQ(risposte.inAttesa(), 2) << "told by the wait's end itself";
        testkit::eseguiEventi();
        EXPECT_EQ(detti, QStringList{QStringLiteral("Errore(3260): Impossibile eseguire l'operazione adesso")});
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Errore(13): Tipo non corrispondente")});
    }
    // The next wait tells its own.
    std::optional<forms::interno::AttesaDelServerInCorso> attesa(std::in_place);
    EXPECT_EQ(frmMsgCom::MsgErrfrm(rifiuto), 1);
    QStringList detti;
    risposte.form(testkit::rispondi(&detti));
    attesa.reset();
    testkit::eseguiEventi();
    EXPECT_EQ(detti.size(), 1);
}

TEST_F(MsgComTest, AThreeButtonQuestionWithALongTextLooksLikeADialog)
{
    const QString testo = QStringLiteral("La fattura n. 2024/0157 del fornitore Cartoleria Rossi S.r.l. è già stata contabilizzata.")
                          + crlf + QStringLiteral("Si vuole annullare la registrazione contabile e ripetere l'importazione?")
                          + crlf + crlf + QStringLiteral("Scegliere \"Sì\" per annullare e reimportare, \"No\" per lasciarla com'è.");
    Aspetto a;
    QString percorso;
    QImage immagine;
    risposte.form([&](Form& f) {
        a = leggi(dialogo(f));
        percorso = testkit::fotografa(f, QStringLiteral("frmMsgCom-tre-pulsanti.png"));
        immagine = testkit::immagine(f);
        testkit::clic(dialogo(f).ComEsegui(2));
    });
    EXPECT_EQ(frmMsgCom::msgCom(testo, QStringLiteral("&Sì"), QStringLiteral("&No"), QStringLiteral("&Annulla"),
                                QStringLiteral("Contabilizzazione")),
              3);
    ASSERT_FALSE(percorso.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(percorso));
    ASSERT_EQ(a.pulsanti.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(a.pulsanti[i].left(), 0);
        EXPECT_LE(a.pulsanti[i].left() + a.pulsanti[i].width(), a.scaleWidth);
        EXPECT_GE(a.pulsanti[i].top(), a.labTop + a.labHeight) << "buttons under the text";
        if (i > 0) {
            EXPECT_GT(a.pulsanti[i].left(), a.pulsanti[i - 1].left() + a.pulsanti[i - 1].width()) << "no overlap";
        }
    }
    EXPECT_GE(a.labLeft, 0);
    EXPECT_LE(a.labLeft + a.labWidth, a.scaleWidth);
    EXPECT_EQ(immagine.width(), a.scaleWidth / Screen::TwipsPerPixelX() + 2);
    // Text was drawn: the message area is not one plain colour.
    const QColor fondo = immagine.pixelColor(immagine.width() - 3, immagine.height() - 3);
    int diversi = 0;
    for (int y = 30; y < 30 + a.labHeight / 15; ++y)
        for (int x = 10; x < immagine.width() - 10; ++x)
            diversi += immagine.pixelColor(x, y) != fondo;
    EXPECT_GT(diversi, 200);
}

} // namespace

namespace {

// Where the label draws its last line and what of it the dialog shows, in the window's pixels.
struct Righe {
    QRect disegnate;  // the text as Qt lays it out in the label
    QRect visibile;   // the label's box within the window, above the buttons
    bool casella = false;
    QRect casellaInFinestra;
    QRect finestra;
};

Righe righe(frmMsgCom& m)
{
    Righe r;
    QWidget* finestra = m.finestra();
    r.finestra = finestra->geometry();
    if (m.txtMessaggio->Visible()) {
        r.casella = true;
        QWidget* t = m.txtMessaggio->widget();
        r.casellaInFinestra = QRect(t->mapTo(finestra, QPoint(0, 0)), t->size());
    }
    auto* l = qobject_cast<QLabel*>(m.LabMessaggio->widget());
    if (!l || !l->isVisible())
        return r;
    const QRect area = l->contentsRect();
    const int a = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    r.disegnate = QFontMetrics(l->font()).boundingRect(area, a, l->text()).translated(l->mapTo(finestra, QPoint(0, 0)));
    r.visibile = QRect(l->mapTo(finestra, QPoint(0, 0)), l->size()).intersected(finestra->rect());
    for (CommandButton* b : m.ComEsegui.Elementi())
        r.visibile.setBottom(std::min(r.visibile.bottom(), b->widget()->mapTo(finestra, QPoint(0, 0)).y() - 1));
    return r;
}

} // namespace

// Every line of a message shows whole: the label is as tall as Qt's line spacing makes the
// text, at the design size and at the program's own screen fitting; a text taller than the
// screen goes into the scrolling box, inside the screen.
TEST_F(MsgComTest, EveryLineOfTheMessageShows)
{
    const QString frase = QStringLiteral("Il file scaricato non corrisponde al documento indicato dal Hub, l'impronta SHA-256 ");
    struct Caso {
        const char* nome;
        QString testo;
    };
    std::vector<Caso> casi;
    for (int n : {1, 3, 12, 30}) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("IT01234567890_FPR%1.xml - fornitore Alpha S.r.l. - numero %1").arg(i);
        l.last() = QStringLiteral("File scaricati nella directory /home/utente/demo/fe-scaricate/");
        casi.push_back({n == 1 ? "1 riga" : n == 3 ? "3 righe" : n == 12 ? "12 righe" : "30 righe", l.join(crlf)});
    }
    casi.push_back({"una riga lunga che va a capo", frase + frase + frase + frase});
    for (const double fattore : {-1.0, 0.0}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + (fattore < 0 ? ", design size" : ", fitted to the screen"));
            ImpostazioniAvvio::Programma().gdRisVidMsgCom = fattore;
            Righe r;
            risposte.form([&](Form& f) {
                r = righe(dialogo(f));
                testkit::premi(f, vbKeyReturn);
            });
            frmMsgCom::msgCom(c.testo, QStringLiteral("&Ok"));
            if (r.casella) {
                EXPECT_TRUE(QRect(QPoint(0, 0), r.finestra.size()).contains(r.casellaInFinestra));
                EXPECT_LE(r.finestra.height(), QGuiApplication::primaryScreen()->availableGeometry().height());
                continue;
            }
            EXPECT_TRUE(r.visibile.contains(r.disegnate)) << "text at " << r.disegnate.x() << "," << r.disegnate.y() << " "
                                                          << r.disegnate.width() << "x" << r.disegnate.height()
                                                          << ", shown " << r.visibile.x() << "," << r.visibile.y() << " "
                                                          << r.visibile.width() << "x" << r.visibile.height();
        }
    }
}
