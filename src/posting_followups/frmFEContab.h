/*
 * Declares the form that posts or marks a selection of received invoices, with its controls public
 * and its run private. The fields live in control arrays that share one index for caption, text,
 * lookup button and description. The private members carry state between events: the causale on
 * entry, the kind of the cash account and the flag of a run in progress.
 */
#pragma once

#include "common/MembriForm.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "posting_followups/ContabilizzazioneLotto.h"
#include "shell/ContrattoLancio.h"

#include <QString>

// "Contabilizzazione Fatture Passive": posts a selection of imported received invoices in one
// run, or only marks them posted. A form of the dispatcher: it keeps the launch contract.
class frmFEContab : public forms::Form, public ContrattoLancio, public MembriForm {
    Q_OBJECT

public:
    frmFEContab();

    void PassaA() override;

    forms::ControlArray<forms::Label> label1{*this, QStringLiteral("label1")};
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> Lab{*this, QStringLiteral("Lab")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::Label> labCampo{*this, QStringLiteral("labCampo")};  // the fields' captions
    // This pointer and the ones below have no initial value; creaControlli sets them in the
    // constructor, and they must not be used before that.
    forms::CheckBox* CheCreaForn;
    forms::CheckBox* CheNoContab;
    forms::Frame* fraPagamento;
    forms::PictureBox* picElab;
    forms::Label* labElab;
    forms::TextBox* txtFatti;
    forms::Label* labDi;
    forms::TextBox* txtDaFare;
    forms::CommandButton* ComOk;
    forms::CommandButton* ComChiudi;

    // The kind of the cash account as last decoded.
    const QString& TipoConto() const { return msTipoConto; }
    // The filters of the fields as typed.
    ContFatPas::FiltriLotto Filtri();

    void txt_GotFocus(int Index);
    void txt_LostFocus(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void ComHlp_Click(int Index);
    void ComOk_Click();
    void ComChiudi_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    void creaControlli();
    void campo(int indice, const QString& didascalia, int left, int top, int larghezzaDidascalia, int larghezza,
               bool lookup, int larghezzaDescr = 0, forms::Control* contenitore = nullptr);
    // Called through ComOk_Click, which shows the exceptions it lets out.
    void esegui();
    void abilitaComandi(bool abilita);
    int messaggio(const QString& testo);

    QString msCaption;
    QString msTipoConto;
    // Written when field 160 gets the focus and compared when it loses it.
    QString msCausaleIniz;
    // True from the start of the batch until its report has been answered; Form_QueryUnload
    // refuses to close meanwhile.
    bool mbInElaborazione = false;
};
