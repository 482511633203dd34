#pragma once

#include "common/MembriForm.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/runtime/Form.h"
#include "platform/print/Interfacce.h"
#include "platform/print/MotoreStampa.h"

#include <QPointer>

// The window in front of the user while a job produces its pages: title, page number, and
// the button that interrupts the print.
class frmStampaInCorso : public forms::Form, public MembriForm, public stampa::FinestraAvanzamento {
    Q_OBJECT

public:
    frmStampaInCorso();

    // The program-wide window, created on first use.
    static frmStampaInCorso& Programma();
    static frmStampaInCorso* Esistente();

    forms::CommandButton* ComSTampa;
    forms::PictureBox* PicOstrel;
    forms::Label* lblStamp;
    forms::Label* LblPrePag;
    forms::Label* LblPag;

    QPointer<stampa::MotoreStampa> ogStampa_;

    // stampa::FinestraAvanzamento
    bool ChiediEmailLogPwd() override;
    void ogStampa(stampa::MotoreStampa* job) override { ogStampa_ = job; }
    void Scarica() override;
    void Nascondi() override;

    void ComSTampa_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};
