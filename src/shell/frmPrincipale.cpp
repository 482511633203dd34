#include "shell/frmPrincipale.h"

#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Chiusura.h"

#include <QPointer>
#include <algorithm>

frmPrincipale::frmPrincipale() : forms::Form(QStringLiteral("frmPrincipale"))
{
    setCaption(QStringLiteral("Form Principale del programma"));
    setBorderStyle(forms::vbBSNone);
    setControlBox(false);
    setStartUpPosition(forms::vbStartUpScreen);
    Move(0, 0, 4095, 615);

    lblChiusura = Aggiungi<forms::Label>(QStringLiteral("lblChiusura"),
                                         {0, 0, ScaleWidth(), ScaleHeight(), QStringLiteral("Chiusura in corso")});
    timChiudi = Aggiungi<forms::Timer>(QStringLiteral("timChiudi"));
    TimVarie = Aggiungi<forms::Timer>(QStringLiteral("TimVarie"));

    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(24);
    f.setBold(true);
    lblChiusura->setFont(f);
    lblChiusura->setBorderStyle(1);
    lblChiusura->setAlignment(forms::vbCenter);
    for (forms::Timer* t : {timChiudi, TimVarie}) {
        t->setEnabled(false);
        t->setInterval(1);
    }
    timChiudi->eventi().Timer = [this](int) { timChiudi_Timer(); };
    TimVarie->eventi().Timer = [this](int) { timVarie_Timer(); };
}

void frmPrincipale::Form_Load() { oiTmpAttesa = 3000; }

void frmPrincipale::timChiudi_Timer()
{
    timChiudi->setEnabled(false);
    if (forms::GestoriInCorso() > 1) {
        // A handler waits under this tick (a lock wait, a Hub call, a modal question): the
        // program never ends beneath it; the close is tried again once it has returned.
        timChiudi->setInterval(std::max<int>(oiTmpAttesa, 100));
        timChiudi->setEnabled(true);
        return;
    }
    const std::int16_t modo = oiChiudi;
    QPointer<frmPrincipale> io(this);
    const bool chiuso = Chiusura::TentaChiusura(oiChiudi);
    if (chiuso || !io)
        return;
    oiChiudi = modo;
    if (timChiudi->Interval() == 3000) {
        // The one retry after a reload of this form has run: no more.
        timChiudi->setInterval(1);
        return;
    }
    timChiudi->setInterval(oiTmpAttesa);
    timChiudi->setEnabled(true);
}

void frmPrincipale::timVarie_Timer()
{
    TimVarie->setEnabled(false);
    if (oiFlagVarie != 1)
        return;
    for (forms::Form* f : forms::Forms()) {
        if (f != this && f->Name().compare(osNomeForm, Qt::CaseInsensitive) == 0) {
            try {
                f->SetFocus();
            } catch (const vb::ErroreVb&) {  // 5: the form cannot take the focus now; the tick ends
            }
            return;
        }
    }
    oiFlagVarie = 0;
}
