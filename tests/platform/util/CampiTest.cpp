/*
 * Tests the UtilGenerali helpers that read, check and format form fields, and those that show
 * forms, move the focus and copy a chosen font. Each test builds real forms through the fixture,
 * sets text or colours on their controls and compares both the helper's answer and what it left in
 * the control. The fixture unloads the forms afterwards and runs the pending events, so that one
 * test's windows do not count in the next. Message boxes and modal forms need an answer queued
 * before the call that opens them.
 */
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QPointer>
#include <gtest/gtest.h>

using util::UtilGenerali;

namespace {

constexpr long kColoreErrore = 255;

class Scheda : public forms::Form {
public:
    explicit Scheda(const QString& nome = QStringLiteral("frmScheda")) : forms::Form(nome)
    {
        setCaption(QStringLiteral("Scheda"));
        setWidth(6000);
        setHeight(4000);
        PicEvid = Aggiungi<forms::PictureBox>(QStringLiteral("PicEvid"), {.Left = 0, .Top = 0, .Width = 300, .Height = 300});
        // Indexes start at 1, and the boxes stand one below the other at Top 600, 1080 and 1560.
        for (int i = 1; i <= 3; ++i)
            txt.Crea(i, {.Left = 400, .Top = 120 + 480 * i, .Width = 1500, .Height = 315});
        codFont = Aggiungi<forms::CommonDialog>(QStringLiteral("codFont"));
    }
    forms::PictureBox* PicEvid;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::CommonDialog* codFont;
};

class CampiTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A form may already be gone by now; its QPointer is then null and is skipped. The events
        // run after the unloading so that work it leaves queued is done before the next test.
        for (const QPointer<Scheda>& f : forms_) {
            if (f)
                f->Unload();
        }
        testkit::eseguiEventi();
    }
    // The form is created without an owner, and only a weak pointer is kept. TearDown closes it
    // through Unload, so a test must not delete it.
    Scheda& nuova(const QString& nome = QStringLiteral("frmScheda"))
    {
        auto* f = new Scheda(nome);
        forms_.append(f);
        return *f;
    }

    UtilGenerali u;
    QList<QPointer<Scheda>> forms_;
};

} // namespace

TEST_F(CampiTest, VerificaDataRiscriveOSegnala)
{
    Scheda& f = nuova();
    forms::TextBox& campo = f.txt(1);
    struct Caso {
        const char* digitato;
        // 1 stands in the table for the serial of 7 May 2019, computed in the loop. An empty or
        // blank box answers 0 and keeps its text, while an invalid date answers -2 and keeps what
        // was typed.
        long atteso;  // 1 = a valid date (its serial), else the answer
        const char* testo;
    } casi[] = {
        {"07/05/2019", 1, "07/05/2019"},
        {"7-5-19", 1, "07/05/2019"},
        {"070519", 1, "07/05/2019"},
        {"07052019", 1, "07/05/2019"},
        {"2019-05-07", 1, "07/05/2019"},
        {"", 0, ""},
        {"  ", 0, "  "},
        {"31/02/2019", -2, "31/02/2019"},
        {"ieri", -2, "ieri"},
        {"0705", -2, "0705"},
    };
    for (const Caso& c : casi) {
        campo.setText(QString::fromUtf8(c.digitato));
        bool mostra = false;
        // The starting text shows whether the helper wrote a message: it must survive valid and
        // empty input and be replaced for an invalid date.
        vb::Variant messaggio = QStringLiteral("prima");
        const long r = u.VerificaData(campo, -2, mostra, &messaggio);
        if (c.atteso == 1)
            EXPECT_EQ(r, long(vb::Date(2019, 5, 7).serial())) << c.digitato;
        else
            EXPECT_EQ(r, c.atteso) << c.digitato;
        EXPECT_EQ(campo.Text(), QString::fromUtf8(c.testo)) << c.digitato;
        EXPECT_EQ(messaggio.toString(), QString::fromUtf8(c.atteso == -2 ? "Data non valida" : "prima")) << c.digitato;
    }

    // With the flag the utility shows the message itself.
    testkit::RisposteModali risposte;
    // Queued first, because VerificaData opens the message box itself when mostra is true.
    risposte.msgBox(forms::vbOK);
    campo.setText(QStringLiteral("99/99/2019"));
    bool mostra = true;
    EXPECT_EQ(u.VerificaData(campo, -4, mostra), -2);
    EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Data non valida")});
}

TEST_F(CampiTest, VerificaOraEVerificaDaA)
{
    Scheda& f = nuova();
    forms::TextBox& ora = f.txt(1);
    struct CasoOra {
        const char* digitato;
        // A valid time comes back as text and a failure as a number: -3 for an empty box, -2 for
        // an invalid time. The loop compares both as strings, so -2 is matched as "-2".
        vb::Variant atteso;
    } ore[] = {
        {"9", QStringLiteral("09:00:00")},      {"930", QStringLiteral("09:30:00")},
        {"9.30", QStringLiteral("09:30:00")},   {"09:30:15", QStringLiteral("09:30:15")},
        {"093015", QStringLiteral("09:30:15")}, {"", -3},
        {"24:00", -2},                          {"9:75", -2},
        {"nove", -2},
    };
    for (const CasoOra& c : ore) {
        ora.setText(QString::fromUtf8(c.digitato));
        EXPECT_EQ(u.VerificaOra(ora, "hh:mm:ss", 0, 2, 0, 0).toString(), c.atteso.toString()) << c.digitato;
    }

    forms::TextBox& da = f.txt(2);
    forms::TextBox& a = f.txt(3);
    struct CasoDaA {
        const char* da;
        const char* a;
        int tipo;
        // 1 means that the first value is greater than the second; equal, empty or unreadable
        // values give 0. The numeric pairs would fail if compared as text: "10" comes after "9",
        // "1.000" is a thousand and exceeds 999, and "12,5" exceeds "12,25".
        int atteso;
    } coppie[] = {
        {"10/05/2019", "07/05/2019", 7, 1}, {"07/05/2019", "10/05/2019", 7, 0},
        {"07/05/2019", "07/05/2019", 7, 0}, {"2020", "2019", 7, 1},  // years
        {"2019", "2020", 7, 0},             {"", "07/05/2019", 7, 0},
        {"x", "07/05/2019", 7, 0},          {"10", "9", 3, 1},
        {"9", "10", 2, 0},                  {"1.000", "999", 3, 1},
        // read as the boxes read them: a short date is a date, 1E3 or (12) no number
        {"100519", "07/05/2019", 7, 1},     {"1E3", "999", 5, 0},
        {"(12)", "-13", 6, 0},              {"12,5", "12,25", 6, 1},
    };
    for (const CasoDaA& c : coppie) {
        da.setText(QString::fromUtf8(c.da));
        a.setText(QString::fromUtf8(c.a));
        // -5 is not among the expected answers, so the check below also proves that the helper
        // wrote the result.
        int risultato = -5;
        EXPECT_EQ(u.VerificaDaA(da, a, c.tipo, {true, 1, false, -1}, &risultato), c.atteso) << c.da << " " << c.a;
        EXPECT_EQ(risultato, c.atteso);
    }
}

TEST_F(CampiTest, CercaCampoErratoSaltaIlSegnalino)
{
    Scheda& f = nuova();
    f.PicEvid->setBackColor(kColoreErrore);
    // nome works both ways: on entry a name after a minus sign is the control to pass over, on
    // return it is the control found, or empty if there is none. It must therefore be set again
    // before each call.
    QString nome = QStringLiteral("-PicEvid");
    int indice = 0;
    bool trovato = true;
    u.CercaCampoErrato(f, kColoreErrore, nome, indice, trovato);
    EXPECT_FALSE(trovato);
    EXPECT_EQ(nome, QString());

    f.txt(3).setBackColor(kColoreErrore);
    f.txt(2).setBackColor(kColoreErrore);
    nome = QStringLiteral("-PicEvid");
    u.CercaCampoErrato(f, kColoreErrore, nome, indice, trovato);
    EXPECT_TRUE(trovato);
    EXPECT_EQ(nome, QStringLiteral("txt"));
    // Box 3 was coloured before box 2, yet 2 is found, so the order of colouring does not decide.
    EXPECT_EQ(indice, 2);

    nome.clear();
    u.CercaCampoErrato(f, kColoreErrore, nome, indice, trovato);
    EXPECT_EQ(nome, QStringLiteral("PicEvid"));  // nothing skipped
    // PicEvid is found ahead of the two boxes, which are still coloured, and -1 is the index given
    // for a control outside an array.
    EXPECT_EQ(indice, -1);
}

TEST_F(CampiTest, FormattaCampoEPreparaCampoData)
{
    Scheda& f = nuova();
    forms::TextBox& campo = f.txt(1);
    struct Caso {
        const char* testo;
        int tipo;
        const char* riempi;
        // With type 3 and "0", text that is empty or not a number becomes 0, "12,6" is rounded to
        // 13 and "1.234" loses its thousands dot. With type 5 and "#", a zero leaves the box empty
        // and "2,50" loses its last zero.
        const char* atteso;
    } casi[] = {
        {"", 3, "0", "0"},        {"12", 3, "0", "12"},  {"12,6", 3, "0", "13"},
        {"1.234", 3, "0", "1234"}, {"abc", 3, "0", "0"}, {"0", 5, "#", ""},
        {"", 5, "#", ""},         {"2,50", 5, "#", "2,5"}, {"", 5, "", ""},
    };
    for (const Caso& c : casi) {
        campo.setText(QString::fromUtf8(c.testo));
        u.FormattaCampo(campo, c.tipo, QString::fromUtf8(c.riempi));
        EXPECT_EQ(campo.Text(), QString::fromUtf8(c.atteso)) << c.testo << " " << c.tipo << " " << c.riempi;
    }

    campo.setText(QStringLiteral("07/05/2019"));
    u.PreparaCampoData(campo, 7, {}, {}, 0xFFFF80);
    EXPECT_EQ(campo.BackColor(), 0xFFFF80);
    EXPECT_EQ(campo.SelStart(), 0);
    // The whole text is selected: "07/05/2019" has 10 characters.
    EXPECT_EQ(campo.SelLength(), 10);
    EXPECT_TRUE(u.EVuoto(f.txt(2), 8, 1, false));
    // The box shows day, month, year, but the SQL text must be year, month, day between quotes.
    EXPECT_EQ(u.FormattaSql(campo, 7), QStringLiteral("'2019-05-07'"));
}

// Follows ChiudiForms as forms are shown and hidden: it answers true while a form is visible and
// false when the loaded ones are all hidden. The order of the steps matters, because each answer
// depends on the forms left by the previous ones.
TEST_F(CampiTest, MostraFormDaiFuocoEChiudiForms)
{
    Scheda& principale = nuova(QStringLiteral("frmPrincipale"));
    principale.Load();  // loaded and hidden, as the main form is
    EXPECT_FALSE(u.ChiudiForms(forms::Forms()));

    forms::Form* lista = &nuova(QStringLiteral("frmFELisPas"));
    EXPECT_EQ(u.MostraForm(lista, -1, 0, -1), 0);
    testkit::eseguiEventi();
    EXPECT_TRUE(lista->Visible());
    EXPECT_TRUE(u.ChiudiForms(forms::Forms()));  // a visible form keeps the program open

    u.DaiFuoco(static_cast<Scheda*>(lista)->txt(2), true);
    testkit::eseguiEventi();
    EXPECT_EQ(testkit::controlloConFuoco(), &static_cast<Scheda*>(lista)->txt(2));
    static_cast<Scheda*>(lista)->txt(3).setVisible(false);
    EXPECT_NO_THROW(u.DaiFuoco(static_cast<Scheda*>(lista)->txt(3), true));  // cannot take it: left alone

    lista->Hide();
    EXPECT_FALSE(u.ChiudiForms(forms::Forms()));  // loaded but hidden does not

    // Modal: returns when the form hides.
    forms::Form* dialogo = &nuova(QStringLiteral("frmDialogo"));
    testkit::RisposteModali risposte;
    bool vistaModale = false;
    // The handler runs while MostraForm is still waiting. It records that the form is modal and
    // counts as open, then hides it, which lets MostraForm return.
    risposte.form([&](forms::Form& m) {
        vistaModale = m.InMostraModale() && u.ChiudiForms(forms::Forms());
        m.Hide();
    });
    EXPECT_EQ(u.MostraForm(dialogo, -1, 1, 0), 0);
    EXPECT_TRUE(vistaModale);
    // Nothing left waiting shows that the queued handler was really used.
    EXPECT_EQ(risposte.inAttesa(), 0);

    forms::Form* nessuna = nullptr;
    // A null form is answered with -191 instead of being shown.
    EXPECT_EQ(u.MostraForm(nessuna, -1, 0), -191);
}

TEST_F(CampiTest, FontScelto)
{
    Scheda& f = nuova();
    f.codFont->setFontName(QStringLiteral("Arial"));
    f.codFont->setFontSize(10);
    f.codFont->setFontBold(true);
    const QFont font = u.FontScelto(*f.codFont);
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pointSizeF(), 10.0);
    EXPECT_TRUE(font.bold());
    // Italic was not set on the dialog, so it must come out false while bold is carried over.
    EXPECT_FALSE(font.italic());
}
