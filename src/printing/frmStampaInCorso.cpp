/*
 * Builds the window shown during a print and turns a click on its button into a stop request for
 * the attached job. The program-wide instance sits in one static slot: `Programma` fills it on
 * demand, `Esistente` only looks, and unloading empties it. The job is attached through `ogStampa`
 * and held by a `QPointer`, so a job destroyed earlier reads as null.
 */
#include "printing/frmStampaInCorso.h"

#include "common/RisVid.h"
#include "printing/UtilStampe.h"
#include "shell/Chiusura.h"

#include <QPainter>

namespace {

// The `QPointer` does not own the window; it turns null by itself if the window is deleted by
// another route.
QPointer<frmStampaInCorso>& istanza()
{
    static QPointer<frmStampaInCorso> f;
    return f;
}

// A new `QImage` has uninitialised pixels, so the fill must come before the drawing. Its grey
// equals the form's back colour, so the corners around the disc blend in.
QImage logo()
{
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x33, 0x99));
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral("P"));
    return img;
}

// The transparent fill lets the button show around the red disc; the white square is drawn after
// it, or the disc would cover it.
QPixmap pittogramma()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCC, 0x00, 0x00));
    p.drawEllipse(QRectF(1, 1, 22, 22));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 7, 10, 10));
    return pm;
}

} // namespace

frmStampaInCorso::frmStampaInCorso()
    : Form(QStringLiteral("frmStampaInCorso"))
{
    setCaption(QStringLiteral("Stampa ordini in corso"));
    setBackColor(0xC0C0C0);
    Move(0, 0, 5430, 2700);
    setStartUpPosition(2);
    QFont grassetto(QStringLiteral("MS Sans Serif"));
    grassetto.setPointSizeF(8.25);
    grassetto.setBold(true);

    PicOstrel = Aggiungi<forms::PictureBox>(QStringLiteral("PicOstrel"), {180, 180, 960, 960});
    PicOstrel->setBorderStyle(0);
    PicOstrel->setPicture(logo());
    lblStamp = Aggiungi<forms::Label>(QStringLiteral("lblStamp"), {1320, 240, 3780, 495, QStringLiteral("Stampa ordine in corso.")});
    lblStamp->setAlignment(2);
    lblStamp->setFont(grassetto);
    lblStamp->setBackStyle(0);
    LblPrePag = Aggiungi<forms::Label>(QStringLiteral("LblPrePag"), {1320, 840, 2175, 285, QStringLiteral("In stampa la pagina:")});
    LblPrePag->setFont(grassetto);
    LblPrePag->setBackStyle(0);
    // Both page labels start hidden, so the window opens with just the title and the button until
    // they are made visible.
    LblPrePag->setVisible(false);
    LblPag = Aggiungi<forms::Label>(QStringLiteral("LblPag"), {3540, 780, 855, 345, QStringLiteral("000")});
    QFont grande = grassetto;
    grande.setPointSizeF(12);
    LblPag->setFont(grande);
    LblPag->setAlignment(2);
    LblPag->setBackStyle(0);
    LblPag->setVisible(false);
    ComSTampa = Aggiungi<forms::CommandButton>(QStringLiteral("ComSTampa"),
                                               {1320, 1380, 3000, 615, QStringLiteral("Interrompi la stampa"), 0});
    ComSTampa->setStyle(1);
    ComSTampa->setPicture(pittogramma());
    ComSTampa->setToolTipText(QStringLiteral("Interrompi la stampa"));
    ComSTampa->setFont(grassetto);
    ComSTampa->eventi().Click = [this](int) { ComSTampa_Click(); };
}

frmStampaInCorso& frmStampaInCorso::Programma()
{
    // Also true after an unload, so a reference kept from an earlier call may no longer be the
    // current window; call again instead of storing it.
    if (!istanza())
        istanza() = new frmStampaInCorso();
    return *istanza();
}

// Null when there is no window: a caller can test for one without creating it.
frmStampaInCorso* frmStampaInCorso::Esistente() { return istanza().data(); }

void frmStampaInCorso::Form_Load()
{
    osRisVidKey = QStringLiteral("StaVid");
    double fattore = -2;
    RisVid::AdattaRisoluzione(*this, false, fattore, {{QStringLiteral("PicOstrel"), -1, RisVid::MANTIENI_DIMENSIONI}});
}

// Only asks for the stop and leaves the window open. Without a job the click does nothing, and no
// exception gets out of the handler.
void frmStampaInCorso::ComSTampa_Click()
{
    try {
        // The stop flag is what a print's own loops read; the request is what the job reads.
        if (ogStampa_) {
            ogStampa_->obFineStampa = true;
            ogStampa_->RichiestaStop = 1;
        }
    } catch (...) {
    }
}

bool frmStampaInCorso::ChiediEmailLogPwd() { return UtilStampe::RichiediDatiEmail(); }

// Hides a loaded window before unloading it, whereas `Nascondi` stops at hiding and so keeps the
// instance and its job.
void frmStampaInCorso::Scarica()
{
    if (Caricata())
        Hide();
    Unload();
}

void frmStampaInCorso::Nascondi()
{
    if (Caricata())
        Hide();
}

void frmStampaInCorso::Form_Unload(int& Cancel)
{
    (void)Cancel;
    ogStampa_ = nullptr;
    // The check keeps the unloading of another instance from emptying the slot of the shared one.
    // The slot is cleared before the closing request below, so code run by that request no longer
    // finds this window through `Esistente`.
    if (istanza() == this)
        istanza() = nullptr;
    Chiusura::RichiediChiusura(0);
}
