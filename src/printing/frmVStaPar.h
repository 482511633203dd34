#pragma once

#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/runtime/Form.h"

// "Grandezza visualizzazione stampe": the preview zoom (50-180 %) with a sample text, and
// whether the preview keeps its pages. The opener sets and reads VsbProp and CheMemVid.
class frmVStaPar : public forms::Form {
    Q_OBJECT

public:
    frmVStaPar();

    // The dialog of the program, created on first use; released at unload.
    static frmVStaPar& Programma();

    forms::PictureBox* PicProva;
    forms::VScrollBar* VsbProp;
    forms::Label* LabProp;
    forms::CheckBox* CheMemVid;
    forms::CommandButton* CmdOk;

    void LabProp_DblClick();
    void CmdOk_Click();

protected:
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    void aggiorna();
};
