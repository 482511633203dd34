/*
 * Lets the user choose a print preview scale with a scroll bar while a sample text is redrawn at
 * that size. The controls themselves hold the result: both "OK" and the close box merely hide the
 * form, so the values can still be read afterwards. A real unload empties the shared slot, and the
 * next `Programma` call starts from the constructor's values.
 */
#include "printing/frmVStaPar.h"

#include "platform/forms/runtime/Costanti.h"

#include <QPointer>

namespace {
QPointer<frmVStaPar>& istanza()
{
    static QPointer<frmVStaPar> f;
    return f;
}

QFont font(const char* nome, double punti, bool grassetto = false)
{
    QFont f(QString::fromLatin1(nome));
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    return f;
}
}

frmVStaPar::frmVStaPar()
    : Form(QStringLiteral("frmVStaPar"))
{
    setCaption(QStringLiteral("Grandezza visualizzazione stampe"));
    setBorderStyle(3);
    // Gives the frame a known size, from which the next call works out the borders: if a width of
    // 6510 left 6420 inside, the form would become 6510 + 6510 - 6420 = 6600 wide.
    Move(735, 1920, 6510, 3480);
    // The designed size is the inner area: the OK button reaches 3315 twips.
    Move(735, 1920, Width() + 6510 - ScaleWidth(), Height() + 3480 - ScaleHeight());
    setFont(font("Arial", 12, true));
    PicProva = Aggiungi<forms::PictureBox>(QStringLiteral("PicProva"), {120, 120, 5775, 1215});
    PicProva->setBackColor(0xFFFFFF);
    PicProva->setForeColor(0);
    PicProva->setAutoRedraw(true);
    PicProva->setFont(font("MS Sans Serif", 8.25, true));
    VsbProp = Aggiungi<forms::VScrollBar>(QStringLiteral("VsbProp"), {6000, 120, 255, 3135, {}, 0});
    VsbProp->setMin(50);
    VsbProp->setMax(180);
    VsbProp->setSmallChange(5);
    VsbProp->setLargeChange(25);
    VsbProp->setValue(50);
    LabProp = Aggiungi<forms::Label>(QStringLiteral("LabProp"), {2220, 1560, 1635, 495, QStringLiteral("100")});
    LabProp->setBorderStyle(1);
    LabProp->setAlignment(2);
    LabProp->setFont(font("Arial", 20.25));
    CheMemVid = Aggiungi<forms::CheckBox>(QStringLiteral("CheMemVid"), {360, 2760, 2835, 315, QStringLiteral("Memorizza pagine"), 1});
    CheMemVid->setFont(font("Arial", 9.75));
    CmdOk = Aggiungi<forms::CommandButton>(QStringLiteral("CmdOk"), {3720, 2400, 1995, 915, QStringLiteral("OK"), 2});
    CmdOk->setFont(font("MS Sans Serif", 13.5));

    // Change and Scroll share one handler, so the sample follows both. They are connected after
    // the initial `setValue`, so construction does not redraw; the caption "100" stands until the
    // first activation replaces it with the bar's value.
    VsbProp->eventi().Change = VsbProp->eventi().Scroll = [this](int) { aggiorna(); };
    LabProp->eventi().DblClick = [this](int) { LabProp_DblClick(); };
    CmdOk->eventi().Click = [this](int) { CmdOk_Click(); };
}

frmVStaPar& frmVStaPar::Programma()
{
    if (!istanza())
        istanza() = new frmVStaPar();
    return *istanza();
}

void frmVStaPar::aggiorna()
{
    const int valore = VsbProp->Value();
    LabProp->setCaption(QString::number(valore));
    // Without clearing, each redraw would add its text to the previous one. The font is set before
    // printing because it applies to the text printed next.
    PicProva->Cls();
    // Dividing by 100.0 keeps the fraction: 67 gives 6.7 points, where an integer division would
    // give 0. The bar's limits of 50 and 180 give 5 and 18 points.
    PicProva->setFont(font("Arial", valore / 100.0 * 10));
    PicProva->Print(QStringLiteral("Testo di Prova. Grandezza dei Caratteri in stampa, "));
    PicProva->Print(QStringLiteral("usando come Font base Arial di grandezza 10 "));
}

// Brings label and sample in line with a value set on the bar before the form was shown.
void frmVStaPar::Form_Activate() { aggiorna(); }

void frmVStaPar::LabProp_DblClick()
{
    VsbProp->setValue(67);
    // Called directly, so the display is right even if the bar already stood at 67 and raised no
    // event.
    aggiorna();
    CheMemVid->setValue(1);
}

void frmVStaPar::CmdOk_Click() { Hide(); }

// The dialog has no cancel: its close box takes the values shown, as "OK" does.
void frmVStaPar::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Only the close box is turned into a hide; other unloads, such as one made from code, go on
    // to `Form_Unload`.
    if (UnloadMode != forms::vbFormControlMenu)
        return;
    Cancel = 1;
    Hide();
}

void frmVStaPar::Form_Unload(int& Cancel)
{
    (void)Cancel;
    if (istanza() == this)
        istanza() = nullptr;
}
