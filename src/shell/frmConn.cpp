/*
 * Builds a small fixed dialog entirely in code and hands out one shared instance of it. Istanza
 * makes the window when there is none or when the last one has been unloaded, while Aperta looks
 * at the same guarded pointer without creating anything. The constructor lays out the controls and
 * hides some of them; Form_Load then places the window on the screen at load time.
 */
#include "shell/frmConn.h"

#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Applicazione.h"

#include <QPointer>

namespace {

QPointer<frmConn>& istanza()
{
    // QPointer goes back to null when the window is destroyed, so no dangling pointer is left
    // here.
    static QPointer<frmConn> f;
    return f;
}

QFont carattere(int punti, bool grassetto)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(punti);
    f.setBold(grassetto);
    return f;
}

} // namespace

frmConn::frmConn() : forms::Form(QStringLiteral("frmConn"))
{
    setCaption(QStringLiteral("Connessione al database"));
    setBorderStyle(forms::vbFixedDialog);
    setControlBox(false);
    setMinButton(false);
    setMaxButton(false);
    setBackColor(0xC0C0C0);
    setStartUpPosition(forms::vbStartUpScreen);
    Move(0, 0, 6930, 3300);

    imgLogo = Aggiungi<forms::Image>(QStringLiteral("imgLogo"), {240, 240, 960, 960});
    labTitolo = Aggiungi<forms::Label>(QStringLiteral("labTitolo"), {1440, 240, 5160, 480, QStringLiteral("Plimor")});
    labVersione = Aggiungi<forms::Label>(QStringLiteral("labVersione"), {1440, 840, 2400, 300, QStringLiteral("Versione 9.99")});
    LabDataVer = Aggiungi<forms::Label>(QStringLiteral("LabDataVer"), {3960, 840, 2400, 300, QStringLiteral("del 06/11/1998")});
    imgAccess = Aggiungi<forms::Image>(QStringLiteral("imgAccess"), {6000, 1440, 480, 480});
    // Lies exactly over imgAccess, so the two must not be visible together; this one starts
    // hidden.
    imgOracle = Aggiungi<forms::Image>(QStringLiteral("imgOracle"), {6000, 1440, 480, 480});
    // Two lines high: the name of a form being loaded goes on to a second line at a blank
    // rather than off the box.
    txtNomeDb = Aggiungi<forms::TextBox>(QStringLiteral("txtNomeDb"), {120, ScaleHeight() - 960, ScaleWidth() - 240, 780});
    txtNomeDb->setMultiLine(true);

    labTitolo->setFont(carattere(18, true));
    txtNomeDb->setFont(carattere(12, true));
    // Locked and out of the tab order: the box shows text set by code and takes no typing.
    txtNomeDb->setLocked(true);
    txtNomeDb->setTabStop(false);
    for (forms::Control* c : {static_cast<forms::Control*>(imgLogo), static_cast<forms::Control*>(labTitolo),
                              static_cast<forms::Control*>(labVersione), static_cast<forms::Control*>(LabDataVer),
                              static_cast<forms::Control*>(imgOracle)})
        c->setVisible(false);
    for (forms::Label* l : {labTitolo, labVersione, LabDataVer}) {
        l->setBackStyle(0);
        l->setUseMnemonic(false);
    }
}

frmConn& frmConn::Istanza()
{
    // Caricata() is false both before the first load and after an unload. giaScaricata_ tells the
    // two apart, so a window made but not yet loaded is returned again instead of being replaced.
    QPointer<frmConn>& f = istanza();
    // An unloaded window is released: the next use makes a new one, as at the first.
    if (!f || (!f->Caricata() && f->giaScaricata_)) {
        f = new frmConn();
        // The flag is set on the very window that unloaded, even if the shared pointer has moved
        // on by then.
        QObject::connect(f.data(), &forms::Form::scaricata, f.data(), [p = f.data()] { p->giaScaricata_ = true; });
    }
    return *f;
}

frmConn* frmConn::Aperta()
{
    frmConn* f = istanza();
    return f && f->Caricata() ? f : nullptr;
}

void frmConn::Form_Load()
{
    // Centred on the screen.
    Move((forms::Screen::Width() - Width()) / 2.0, (forms::Screen::Height() - Height()) / 2.0);
}
