#pragma once

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/print/MotoreStampa.h"
#include "printing/ElencoStampabile.h"

#include <QFont>
#include <QPointer>
#include <memory>

// "Stampa dati della lista": orientation, columns, font and printer of a list print.
class FrmParselStampa : public forms::Form, public motori::DialogoStampaElenco {
    Q_OBJECT

public:
    FrmParselStampa();

    // The dialog of the program, created on first use; released at unload.
    static FrmParselStampa& Programma();

    forms::Frame* fraOrientamento;
    forms::ControlArray<forms::OptionButton> OptOrientamento{*this, QStringLiteral("OptOrientamento")};
    forms::Frame* FraTipSta;
    forms::ControlArray<forms::OptionButton> OptTipsta{*this, QStringLiteral("OptTipsta")};
    forms::CommandButton* CmdSceFont;
    forms::CommandButton* comSceStam;
    forms::Label* labStaAttuale;
    forms::CommandButton* ComUsaDef;
    forms::CommandButton* CmdStampa;
    forms::CommandButton* CmdEsci;
    forms::CommonDialog* codFont;

    // The list engine that opened the dialog (set by the engine before each use).
    void ogParsel(ElencoStampabile* elenco);
    ElencoStampabile* ogParsel() const { return ogParsel_; }
    // motori::DialogoStampaElenco: the program's list engine.
    void ogParsel(motori::MotoreElenco* motore) override;

    QFont FontScelto() const { return font_; }
    stampa::OpzioniStampa& Opzioni();

    void CmdSceFont_Click();
    void comSceStam_Click();
    void ComUsaDef_Click();
    void CmdStampa_Click();
    void CmdEsci_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_Unload(int& Cancel) override;

private:
    void mostraStampante();

    ElencoStampabile* ogParsel_ = nullptr;
    ElencoMotore motore_;
    QFont font_;
    std::unique_ptr<stampa::OpzioniStampa> opzioni_;
};
