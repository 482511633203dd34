#pragma once

#include "hub/ElaborazioneHub.h"
#include "hub/ElencoDocumentiHub.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "shell/ContrattoLancio.h"

#include <QDate>
#include <functional>

namespace ListeHub {
// Today for the Hub lists (the computer's date, never the work date); tests replace it.
using Orologio = std::function<QDate()>;
void ImpostaOrologio(Orologio orologio);
QDate Oggi();
} // namespace ListeHub

// The frame shared by the two Hub lists: the filter fields, the grid built of labels over the
// row store, its scrolling and selection, the saved size and sort, the keys, and the guard of
// the runs (a query, a download, a command, a send) that can be interrupted.
class frmFELisBase : public forms::Form, public ContrattoLancio {
    Q_OBJECT

public:
    frmFELisBase(const QString& nome, ElencoDocumentiHub::Tipo tipo);

    void PassaA() override;

    // ---- controls of both forms
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::Label> lab;  // descriptions: "lab" on the received list, "Lab" on the issued one
    forms::ControlArray<forms::Label> labDid{*this, QStringLiteral("labDid")};  // the fields' captions
    forms::CommandButton* ComLista = nullptr;
    forms::Label* labNonDisp = nullptr;
    forms::PictureBox* PicLettura = nullptr;
    forms::Label* labLettura = nullptr;
    forms::PictureBox* picComandi = nullptr;
    forms::ControlArray<forms::CommandButton> ComSeleziona{*this, QStringLiteral("ComSeleziona")};
    forms::Label* labLetti = nullptr;
    forms::Label* LabTotale = nullptr;
    forms::PictureBox* PicInScar = nullptr;
    forms::Label* labfatti = nullptr;
    forms::Label* labDi = nullptr;
    forms::Label* labDaFare = nullptr;
    forms::ControlArray<forms::CommandButton> ComInterrompi{*this, QStringLiteral("ComInterrompi")};
    forms::ControlArray<forms::CommandButton> comDownDoc{*this, QStringLiteral("comDownDoc")};
    forms::CommandButton* ComAnnulla = nullptr;
    forms::PictureBox* PicContenitore = nullptr;
    forms::PictureBox* PicCampi = nullptr;
    forms::ControlArray<forms::Label> LabTitCampi{*this, QStringLiteral("LabTitCampi")};
    forms::ControlArray<forms::Label> LabCampi{*this, QStringLiteral("LabCampi")};
    forms::ControlArray<forms::CheckBox> Che{*this, QStringLiteral("Che")};
    forms::VScrollBar* VScr = nullptr;
    forms::HScrollBar* HScr = nullptr;
    forms::Timer* TimRielab = nullptr;

    // ---- the store and the frame's state
    ElencoDocumentiHub elenco;
    QString msDriveDb;
    QString msDirScarico;
    bool mbSessioneHub = false;
    long mlColSfondo = 0;
    long mlColSfondoSel = 0;
    int miUltRiga = 0;

    // ---- grid
    void PosizCampi(bool pbPrimo);
    void Rielabora(bool pbMostra);
    void VScr_Change();
    void HScr_Change();
    void TimRielab_Timer();
    void Che_Click(int Index);
    void LabCampi_DblClick(int Index);
    void ComSeleziona_Click(int Index);
    void CambiaSfondoCol(int piRiga, bool pbSel);
    // Shows the list from its first position.
    void RidipingiDallInizio();

    // ---- sort and size
    void LabTitCampi_MouseDown(int Index, int Button, int Shift);
    void LabCampi_MouseDown(int Index, int Button, int Shift);
    void LeggiDimSort();

    // The list query of each form.
    virtual void ComLista_Click() {}

    // ---- fields
    void txt_GotFocus(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void txt_LostFocus(int Index);
    void ComHlp_Click(int Index);
    void ComAnnulla_Click();

    // ---- runs
    bool InElaborazione() const { return elaborazione_.InCorso(); }
    bool Interrotta() const { return elaborazione_.Interrotta(); }
    // Disables the commands and shows the run's "&Interrompi" (0 reading, 1 progress panel).
    void InizioElaborazione(int interrompi);
    // Enables them again; closes the form when the user asked to while it ran.
    void FineElaborazione();
    void ComInterrompi_Click(int Index);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

    // What differs between the two forms.
    virtual QString PrefissoIni() const = 0;
    virtual long ContestoAiuto() const = 0;
    virtual forms::Control* BloccoAngolo() const = 0;
    virtual void CaricaPropri() = 0;              // the form's own load steps
    virtual ElencoDocumentiHub::Filtro FiltroCorrente() const = 0;
    virtual void AggiornaDescrizioneConto() = 0;  // the decoding of txt(30) on leaving it
    virtual QString TipoAiuto(int Index, QString& condizione, QString& colonna, QString& argomento) const;
    virtual void LasciaCampoProprio(int Index);   // the panel fields of the received list
    // The buttons, combos and panels disabled while a run goes on.
    virtual QList<forms::Control*> ComandiDaBloccare() const;

    void creaControlliComuni(const QString& nomeDescrizioni, const QStringList& didascalieDate,
                             const QString& didascaliaConto, const QStringList& selezioni);
    void rigaCampoConto(int campo, const QString& didascalia, int left, int top, int larghezzaDidascalia,
                        int larghezzaCampo, int larghezzaDescr, forms::Control* contenitore = nullptr);
    void applicaColonne();

    ElencoDocumentiHub::Tipo tipo_;
    // The run's Hub calls: its "&Interrompi" and the close stop those only.
    ElaborazioneHub elaborazione_{*this};
    QList<forms::Control*> bloccati_;

private:
    int bassoRiga(int r) const;
};
