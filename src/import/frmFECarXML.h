#pragma once

#include "common/MembriForm.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "shell/ContrattoLancio.h"

#include <QString>

// "Caricamento XML fatture passive": the user lists FatturaPA files of received invoices (typed
// or chosen with the file dialog) and the import defaults, and loads them one after the other
// into the company database, with the file in progress on screen, an interruption between two
// files, and one report of the invoices loaded and of the errors at the end. A form of the
// dispatcher: it keeps the launch contract.
class frmFECarXML : public forms::Form, public ContrattoLancio, public MembriForm {
    Q_OBJECT

public:
    frmFECarXML();

    void PassaA() override;

    // ---- controls: code fields, their description labels and lookup buttons share the
    // field number
    forms::Label* LabOper;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> lab{*this, QStringLiteral("lab")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::Label> labCampo{*this, QStringLiteral("labCampo")};  // the fields' captions
    forms::CommandButton* comSfoglia;
    forms::CheckBox* CheSovrascrivi;
    forms::CheckBox* cheEstraAll;
    forms::Frame* FraFornitore;
    forms::CheckBox* cheCreaForn;
    forms::PictureBox* picCaric;
    forms::Label* labCaric;
    forms::CommandButton* ComEstrai;
    forms::CommandButton* ComInterrompi;
    forms::CommandButton* ComEsci;
    forms::CommonDialog* codFile;

    // True while an import runs; True once the user confirmed its interruption.
    bool InCaricamento() const { return mbInCaricamento; }
    // The folder where the file dialog opens.
    const QString& CartellaCaricamento() const { return msCartellaCaricamento; }

    // ---- event handlers
    void txt_GotFocus(int Index);
    void txt_LostFocus(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void ComHlp_Click(int Index);
    void comSfoglia_Click();
    void ComEstrai_Click();
    void ComInterrompi_Click();
    void ComEsci_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    void creaControlli();
    void rigaCodice(int campo, const QString& didascalia, int left, int top, int larghezzaDidascalia,
                    int larghezzaCampo, int larghezzaDescr, const QString& puntiniHlp,
                    forms::Control* contenitore = nullptr);
    void leggiCartellaCaricamento();
    bool controlliImporta();
    void importa();
    QString rapporto(const QString& caricate, const QString& errori, const QString& nonElaborati) const;
    static QString voceErrore(const QString& riga, const QString& messaggio);
    int messaggio(const QString& testo);

    QString msCartellaCaricamento;
    bool mbInCaricamento = false;
    bool mbInterrompi = false;
};
