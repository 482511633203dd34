/*
 * Checks how a caption longer than its box is shown, and when a caption hidden by another control
 * is reported as cut. The parameterised test builds a form per case, shows it, lets the events run
 * and then compares the label's Qt widget with the size and font its control still declares. The
 * outcome depends on the free room beside the label and on its height: the widget widens, its font
 * shrinks, or the text wraps. The second test uses the same fit check, testiTagliati, on labels
 * covered by different kinds of box.
 */
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Twips.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"
#include "support/TestiInteri.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// One caption too long for its box, with a text box beside it where the case puts one.
struct Caso {
    // Printed in failures and turned into the test's name, so it must stay unique among the cases
    // even after its punctuation becomes underscores.
    const char* nome;
    int allineamento;       // 0 left, 1 right
    int sinistraVicino;     // Left of the text box on the caption's row, -1 none
    // Also picks the text and the width in the test body: above 300 the longer text is used, in a
    // box 1600 wide instead of 1080.
    int altezza;            // of the caption's box, twips
    const char* atteso;     // "cresce", "rimpicciolisce", "a capo"
};

// The caption's box starts at 1200. At width 1080 it ends at 2280, so a neighbour at 2730 leaves
// 450 twips, too few for the text. At width 1600 it would end at 2800, already past the neighbour
// at 2550, so only the height of 600 can help.
const Caso casi[] = {
    {"right-aligned grows to the left", 1, 3000, 255, "cresce"},
    {"left-aligned grows to the right", 0, -1, 255, "cresce"},
    {"no room: the font shrinks", 0, 2730, 255, "rimpicciolisce"},
    {"no room, tall box: it wraps", 0, 2550, 600, "a capo"},
};

class AdattaTestiTest : public ::testing::TestWithParam<Caso> {};

TEST_P(AdattaTestiTest, ACaptionWiderThanItsBoxIsShownWhole)
{
    const Caso& c = GetParam();
    QPointer<Form> f(new Form(QStringLiteral("frmAdatta")));
    f->Move(0, 0, 6000, 2000);
    const QString testo = c.altezza > 300 ? QStringLiteral("Tipo Doc. Fatt. Elettronica") : QStringLiteral("Memorizza pagine:");
    // The box is a little narrower than the text needs.
    const int larghezza = c.altezza > 300 ? 1600 : 1080;
    auto* lab = f->Aggiungi<Label>(QStringLiteral("lab"), {.Left = 1200, .Top = 120, .Width = larghezza, .Height = c.altezza, .Caption = testo});
    lab->setAlignment(c.allineamento);
    if (c.sinistraVicino >= 0)
        f->Aggiungi<TextBox>(QStringLiteral("txt"), {.Left = c.sinistraVicino, .Top = 120, .Width = 1200, .Height = 315});
    // A box from 0 to 300 limits the growth to the left: the right-aligned caption has the 900
    // twips between 300 and 1200.
    if (c.allineamento == 1)
        f->Aggiungi<TextBox>(QStringLiteral("txtPrima"), {.Left = 0, .Top = 120, .Width = 300, .Height = 315});
    // Taken before the form shows, because the fitting may change the widget's font afterwards.
    const QFont progetto = lab->Font();
    testkit::mostra(*f);
    testkit::eseguiEventi();

    auto* l = qobject_cast<QLabel*>(lab->widget());
    EXPECT_TRUE(testkit::testiTagliati(*f).isEmpty()) << c.nome << ": " << testkit::testiTagliati(*f).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lab->Width(), larghezza) << "the control's own width stays as the form set it";
    EXPECT_EQ(lab->Font(), progetto) << "and so does its font";
    const QString atteso = QString::fromLatin1(c.atteso);
    // The branches read the Qt widget, not the control: the fitting shows only there, while Width
    // and Font go on answering the design values.
    if (atteso == QLatin1String("cresce")) {
        EXPECT_GT(l->width(), PixelDaTwipsX(larghezza)) << c.nome;
        EXPECT_EQ(l->font(), progetto) << c.nome;
        if (c.allineamento == 1)
            EXPECT_EQ(l->geometry().right(), PixelDaTwipsX(1200) + PixelDaTwipsX(larghezza) - 1) << "its right edge stays";
        else
            EXPECT_EQ(l->x(), PixelDaTwipsX(1200)) << "its left edge stays";
    } else if (atteso == QLatin1String("rimpicciolisce")) {
        EXPECT_LT(l->font().pointSizeF(), progetto.pointSizeF()) << c.nome;
        // The font may lose a fifth of its size at most; the 0.01 absorbs the rounding of
        // fractional point sizes.
        EXPECT_GE(l->font().pointSizeF(), progetto.pointSizeF() * 0.8 - 0.01) << c.nome;
        EXPECT_FALSE(l->wordWrap()) << c.nome;
    } else {
        EXPECT_TRUE(l->wordWrap()) << c.nome;
    }

    // A caption that fits again shows as designed.
    lab->setCaption(QStringLiteral("Da:"));
    testkit::eseguiEventi();
    EXPECT_EQ(l->font(), progetto) << c.nome;
    EXPECT_FALSE(l->wordWrap()) << c.nome;
    f->Unload();
    testkit::eseguiEventi();
}

// GoogleTest takes only letters, digits and underscores in a test name, so "no room: the font
// shrinks" becomes "no_room__the_font_shrinks".
INSTANTIATE_TEST_SUITE_P(Casi, AdattaTestiTest, ::testing::ValuesIn(casi), [](const ::testing::TestParamInfo<Caso>& i) {
    std::string n = i.param.nome;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

} // namespace

namespace {

// The fit check on a caption that lies wholly under a box stacked after it: a page (a box with
// controls of its own) takes the caption off the screen; any other opaque box hides it.
TEST(TestiInteri, UnaDidascaliaTuttaSottoUnaScatolaERiportata)
{
    struct Copertura {
        const char* nome;
        const char* tipo;   // "TextBox", "PictureBox", "pagina"
        bool riportata;
    };
    const Copertura casi[] = {{"under a text box", "TextBox", true},
                              {"under a bare picture box", "PictureBox", true},
                              {"under a page", "pagina", false}};
    for (const Copertura& c : casi) {
        QPointer<Form> f(new Form(QStringLiteral("frmCoperta")));
        f->Move(0, 0, 6000, 2000);
        f->Aggiungi<Label>(QStringLiteral("lab"), {.Left = 240, .Top = 240, .Width = 2400, .Height = 255, .Caption = QStringLiteral("Stampante attuale:")});
        // The label spans 240 to 2640 across and 240 to 495 down, so this box, 120 to 3120 by 120
        // to 720, covers it wholly.
        const Disegno sopra{.Left = 120, .Top = 120, .Width = 3000, .Height = 600};
        if (QLatin1String(c.tipo) == QLatin1String("TextBox")) {
            f->Aggiungi<TextBox>(QStringLiteral("txt"), sopra);
        } else {
            auto* p = f->Aggiungi<PictureBox>(QStringLiteral("pic"), sopra);
            // The child label is the one difference between a bare picture box and a page.
            if (QLatin1String(c.tipo) == QLatin1String("pagina"))
                f->Aggiungi<Label>(QStringLiteral("labPagina"), {.Left = 60, .Top = 60, .Width = 1200, .Height = 255, .Caption = QStringLiteral("Pagina"), .Container = p});
        }
        testkit::mostra(*f);
        testkit::eseguiEventi();
        const QStringList tagliati = testkit::testiTagliati(*f);
        if (c.riportata)
            EXPECT_TRUE(tagliati.filter(QStringLiteral("frmCoperta.lab: 'Stampante attuale:' (covered by ")).size() == 1)
                << c.nome << ": " << tagliati.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(tagliati.isEmpty()) << c.nome << ": " << tagliati.join(QLatin1Char('\n')).toStdString();
        f->Unload();
        testkit::eseguiEventi();
    }
}

} // namespace
