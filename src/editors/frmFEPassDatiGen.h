#pragma once

#include "editors/EditoreFattura.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/engines/PortaScrittura.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/ControlArray.h"

// "Fatture Passive - Altri Dati": the document-level other data of a received invoice, one
// group at a time; editing on request (under the invoice lock) and the extraction of the
// attachments chosen in the attachments group.
class frmFEPassDatiGen : public EditoreFattura {
public:
    frmFEPassDatiGen();
    ~frmFEPassDatiGen() override;

    void ComDatiGen_Click(int Index);
    void comAbilDisab_Click();
    void ImpostaAbilRW(std::int16_t livello) override;
    void tolComandi_ButtonClick(forms::PulsanteToolbar& Button);
    // The folder the attachments are looked up in (with its trailing separator).
    const QString& CartellaAllegati() const { return cartellaAllegati_; }
    int Gruppo() const { return gruppo_; }

    forms::PictureBox* picFisso;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> lab{*this, QStringLiteral("lab")};
    forms::ControlArray<forms::Label> lblCampo{*this, QStringLiteral("lblCampo")};
    forms::ControlArray<forms::CommandButton> ComDatiGen{*this, QStringLiteral("ComDatiGen")};
    forms::CommandButton* comAbilDisab;
    forms::CommandButton* Ok;
    forms::PictureBox* picDati;
    forms::Toolbar* tolComandi;
    forms::ImageList* ImagePiccole;
    forms::DataControl* DatRigaAltri;
    forms::Label* LabTitolo;
    forms::DataGrid* dbgAltriDati;
    forms::Label* LabNonDisp;
    forms::CommonDialog* codFile;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    bool concludiModifica(bool chiedi);
    void chiudiGruppo();
    void estrai();
    bool impostaVariazione(bool attiva);
    void mostraLivello(std::int16_t livello);
    void dopoSolaLettura();
    void scriviRiga(const std::function<void()>& scrivi);

    db::AccessoDati accesso_;
    QString handle_;
    QString didascaliaAbilita_;
    QString cartellaAllegati_;
    int gruppo_ = -1;
    // Each row the grid writes goes through it, inside the row's transaction: the invoice must
    // still be this program's when the row is written.
    motori::PortaScrittura porta_{[this](std::int16_t livello) { mostraLivello(livello); }};
};
