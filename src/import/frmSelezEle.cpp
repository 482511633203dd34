/*
 * Lays out a small selection dialog in code and reduces the way it closes to two public results,
 * the chosen row and a refusal flag. The caller fills the labels and the list before showing it.
 * The button and Esc only hide the form, so olScelto and obAnnullato can still be read until the
 * caller unloads it.
 */
#include "import/frmSelezEle.h"

#include "common/RisVid.h"
#include "platform/forms/runtime/Costanti.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

using namespace forms;

namespace {

// The picture of the "Seleziona" button: a check mark.
QPixmap immagineSeleziona()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pittore(&p);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(QPen(QColor(0, 128, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF segno[] = {{6, 17}, {13, 24}, {26, 8}};
    pittore.drawPolyline(segno, 3);
    return p;
}

} // namespace

frmSelezEle::frmSelezEle() : Form(QStringLiteral("frmSelezEle"))
{
    setCaption(QStringLiteral("Selezione"));
    setBorderStyle(vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    Move(1890, 1935, 9960, 7290);

    Label1 = Aggiungi<Label>(QStringLiteral("Label1"), {.Left = 1440, .Top = 120, .Width = 6855, .Height = 375,
                                                        .Caption = QStringLiteral("Selezione")});
    labDescr.Crea(0, {.Left = 840, .Top = 660, .Width = 8175, .Height = 315});
    labDescr.Crea(1, {.Left = 840, .Top = 1080, .Width = 8175, .Height = 315});
    labDescr.Crea(2, {.Left = 840, .Top = 1500, .Width = 8175, .Height = 315});
    LisSelezione = Aggiungi<ListBox>(QStringLiteral("LisSelezione"),
                                     {.Left = 840, .Top = 1980, .Width = 8115, .Height = 3180, .TabIndex = 0});
    Ok = Aggiungi<CommandButton>(QStringLiteral("Ok"), {.Left = 4260, .Top = 5700, .Width = 1275, .Height = 975,
                                                      .Caption = QStringLiteral("Seleziona"), .TabIndex = 1});

    Label1->setAlignment(vbCenter);
    QFont titolo(QStringLiteral("MS Sans Serif"));
    titolo.setPointSizeF(12);
    titolo.setBold(true);
    Label1->setFont(titolo);
    // Without this an ampersand in a description would be taken as an access key marker and not
    // shown.
    for (Label* l : labDescr.Elementi())
        l->setUseMnemonic(false);
    // Rows must keep the order of insertion, because olScelto is a plain position in the list and
    // the caller matches it to what it added.
    LisSelezione->setSorted(false);
    Ok->setStyle(1);
    Ok->setPicture(immagineSeleziona());

    Ok->eventi().Click = [this](int) { Ok_Click(); };
    // The form sees Esc before the focused list or button does.
    setKeyPreview(true);
}

void frmSelezEle::Form_Load()
{
    double fattore = -2;  // the factor configured for this form
    RisVid::AdattaRisoluzione(*this, false, fattore);
}

void frmSelezEle::AddElementiSel(const QString& psEle, bool pbPrimo)
{
    if (pbPrimo)
        LisSelezione->Clear();
    LisSelezione->AddItem(psEle);
    LisSelezione->setListIndex(0);
}

void frmSelezEle::osDescriz(std::int16_t piInd, const QString& psDescriz)
{
    if (labDescr.Esiste(piInd))
        labDescr(piInd).setCaption(psDescriz);
}

void frmSelezEle::Ok_Click()
{
    olScelto = LisSelezione->ListIndex();
    Hide();
}

void frmSelezEle::Form_KeyDown(int& KeyCode, int)
{
    if (KeyCode != vbKeyEscape)
        return;
    // The key is consumed here, so the focused control does not handle it as well.
    KeyCode = 0;
    obAnnullato = true;
    Hide();
}

// Closing the window is a refusal, not a choice: taking the highlighted row would give the
// invoice a supplier the user did not pick.
void frmSelezEle::Form_QueryUnload(int&, int UnloadMode)
{
    // An unload made by code passes another mode and leaves the flag as it was.
    if (UnloadMode == vbFormControlMenu)
        obAnnullato = true;
}
