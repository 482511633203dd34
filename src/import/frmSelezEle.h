#pragma once

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/ListBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"

#include <QString>
#include <cstdint>

// "Selezione": the choice among the supplier accounts that share an invoice's VAT number.
// The supplier match loads it, writes the three description lines, adds one row per account,
// shows it modal and reads olScelto and obAnnullato before it unloads it; during a load, before
// the load's transaction opens. "Seleziona" takes
// the selected row; closing the window or Esc declines the choice.
class frmSelezEle : public forms::Form {
    Q_OBJECT

public:
    frmSelezEle();

    // The row chosen in LisSelezione; -1 when none is selected.
    long olScelto = -1;
    // True when the user closed the window or pressed Esc: no account is chosen.
    bool obAnnullato = false;

    // Adds `psEle` at the end of the list (emptied first when `pbPrimo`), then selects the
    // first row.
    void AddElementiSel(const QString& psEle, bool pbPrimo);
    // The caption of the description line `piInd` (0 to 2); any other line is ignored.
    void osDescriz(std::int16_t piInd, const QString& psDescriz);

    forms::Label* Label1;
    forms::ControlArray<forms::Label> labDescr{*this, QStringLiteral("labDescr")};
    forms::ListBox* LisSelezione;
    forms::CommandButton* Ok;

    void Ok_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
};
