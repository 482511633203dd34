/*
 * Gathers the choices of a print and carries them to where they are used: the switches of a single
 * print go into the caller's options object, while the PDF and e-mail settings go into the
 * program's parameters. The caller hands over the options first, then works with the window from
 * Finestra() or, when a running print needs e-mail data, sets the request code and calls
 * RichDatiEmail(). On the PDF and e-mail page MostraIniPE fills the controls and AggIniPE writes
 * them back, both using the active configuration and recipient kept in the private fields;
 * SalvaCancIniPE turns the save boxes into a mask.
 */
#pragma once

#include <functional>

#include "common/MembriForm.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/FlexGrid.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/print/OpzioniStampa.h"
#include "printing/SceltaStampa.h"

#include <QPointer>
#include <array>
#include <optional>

// "Scelta della modalità di stampa": destination, printer, tray and paper, page range and the
// video, file and fixed-length options of a print, edited in place on the caller's options.
class FrmSceltaStam : public forms::Form, public MembriForm, public SceltaStampa {
    Q_OBJECT

public:
    FrmSceltaStam();

    forms::Label* LabStaAttuale;
    // Elements are created one by one with their own index, so the numbering may have gaps: the
    // PDF and e-mail page adds number 1019 here.
    forms::ControlArray<forms::Label> Lab{*this, QStringLiteral("Lab")};
    forms::Label* labTotStamp;
    forms::CheckBox* CheNumPag;
    forms::ControlArray<forms::Frame> Fra{*this, QStringLiteral("Fra")};
    forms::ControlArray<forms::OptionButton> OptStampaSu{*this, QStringLiteral("OptStampaSu")};
    forms::CommandButton* ComChiudi;
    forms::CommandButton* ComSalOpz;
    forms::CommandButton* ComCancOpz;
    forms::CommandButton* ComUsaDef;
    forms::ControlArray<forms::Frame> FraOpz{*this, QStringLiteral("FraOpz")};
    // printer page
    forms::FlexGrid* GriPri;
    forms::ControlArray<forms::Label> Label7{*this, QStringLiteral("Label7")};
    forms::ComboBox* cboCassetti;
    forms::ComboBox* cboTipoCarta;
    forms::CheckBox* CheForzaVert;
    forms::CheckBox* ChePdfAutom;
    forms::CheckBox* CheInviaEmail;
    forms::CommandButton* ComParIniPE;
    // On the PDF and e-mail page the index is 1000 plus the parameter number, plus 100 for each
    // configuration after the first: the server, number 11, is 1011, 1111 and 1211. The recipients
    // stand outside this scheme at 1005, 1505 and 1515, the temporary one at 1520.
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    // video, file and fixed-length pages
    forms::Label* labFatt;
    forms::Label* LabMemVid;
    forms::ControlArray<forms::CommandButton> ComOpz{*this, QStringLiteral("ComOpz")};
    forms::Label* LabFileName;
    forms::Label* LabFileForm;
    forms::ControlArray<forms::OptionButton> OptSepCampi{*this, QStringLiteral("OptSepCampi")};
    forms::ControlArray<forms::OptionButton> OptDelimStr{*this, QStringLiteral("OptDelimStr")};
    forms::CheckBox* CheNumNoForm;
    forms::FlexGrid* GriPorte;
    forms::Label* LabFileStampaFis;
    forms::TextBox* TxtFisColonne;
    forms::TextBox* TxtFisRighe;
    forms::TextBox* TxtFisMrAlt;
    forms::TextBox* TxtFisMrBas;
    forms::TextBox* TxtFisCodIniComp;
    forms::TextBox* TxtFisCodFinComp;
    forms::CheckBox* CheFisUtilComp;
    forms::CommonDialog* codFile;
    // saved option sets
    forms::PictureBox* PicSalPar;
    forms::Frame* FraQualeIni;
    forms::OptionButton* OptIniPers;
    forms::OptionButton* OptIniStd;
    forms::Frame* FraDoveSalva;
    forms::OptionButton* OptSalInStamp;
    forms::OptionButton* OptSalInDef;
    forms::ControlArray<forms::CheckBox> Che{*this, QStringLiteral("Che")};
    forms::ControlArray<forms::Label> LabDaSalvare{*this, QStringLiteral("LabDaSalvare")};
    forms::ControlArray<forms::Label> LabValParam{*this, QStringLiteral("LabValParam")};
    forms::CommandButton* ComSelTutto;
    forms::CommandButton* ComDeSelTutto;
    forms::CommandButton* ComOk;
    forms::CommandButton* ComAnnulla;
    // PDF and e-mail page
    forms::PictureBox* PicPdfEmail;
    forms::Label* Label8;
    forms::Label* Label9;
    forms::Label* Label10;
    forms::Frame* FraPEDove;
    // Index 0 saves for this terminal, index 1 for all terminals; the choice becomes the first
    // letter of the mask built by SalvaCancIniPE.
    forms::ControlArray<forms::OptionButton> OptPEDove{*this, QStringLiteral("OptPEDove")};
    // The index is the parameter number, plus 100 or 200 for configurations 2 and 3. Those two
    // have boxes only for the numbers that belong to a configuration, so check the number before
    // asking for an element.
    forms::ControlArray<forms::CheckBox> ChePdfEmailSalva{*this, QStringLiteral("ChePdfEmailSalva")};
    forms::ControlArray<forms::CheckBox> ChePdfEmailVal{*this, QStringLiteral("ChePdfEmailVal")};
    forms::ControlArray<forms::CommandButton> ComCerca{*this, QStringLiteral("ComCerca")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ComboBox* CboEmailTipoNum;
    forms::ComboBox* CboEmailToNum;
    forms::ControlArray<forms::PictureBox> PicEmailAttiva{*this, QStringLiteral("PicEmailAttiva")};
    forms::ControlArray<forms::Frame> FraTipoInvio{*this, QStringLiteral("FraTipoInvio")};
    // Five indices are set aside for each configuration: 0 to 3, 5 to 9 and 10 to 14. Index 4 does
    // not exist, because configuration 1 cannot be marked as unused.
    forms::ControlArray<forms::OptionButton> OptPETipoInvio{*this, QStringLiteral("OptPETipoInvio")};
    forms::CommandButton* ComPEOk;
    forms::CommandButton* ComPEAnnulla;
    forms::CommandButton* ComPESalva;
    forms::CommandButton* ComPeDatiCor;
    forms::CommandButton* ComPERileggi;
    forms::CommandButton* ComPECanc;
    forms::CommandButton* ComPESel;
    forms::CommandButton* ComPEDesel;
    // Shared by the folder search and the file searches, so each of them sets title, filter, flags
    // and cancel behaviour again before opening it.
    forms::CommonDialog* CodFilePdfEmail;

    // SceltaStampa
    void ogOpzSta(stampa::OpzioniStampa* opzioni) override { ogOpzSta_ = opzioni; }
    // Null until the caller sets the options, and null again once that object is destroyed.
    stampa::OpzioniStampa* ogOpzSta() const override { return ogOpzSta_; }
    bool VisDecodOk() override;
    std::int16_t oiRichDatiEmail() const override { return oiRichDatiEmail_; }
    // Set 1000 before RichDatiEmail() to make the page behave as a request. Cancelling turns the
    // code into 200, and RichDatiEmail() puts it back to 0 after reading the outcome.
    void oiRichDatiEmail(std::int16_t v) override { oiRichDatiEmail_ = v; }
    bool RichDatiEmail() override;
    forms::Form& Finestra() override { return *this; }

    void VisStaAttuale();
    void ScegliStampante(bool predefinita);
    static std::int16_t VersioneExcel() { return -1; }  // no spreadsheet automation here

    void OptStampaSu_Click(int Index);
    void ComChiudi_Click();
    void txt_LostFocus(int Index);
    void ComOpz_Click(int Index);
    void MostraOpzVideo();
    void MostraOpzFile();
    void MostraOpzFissa();
    void ComSalOpz_Click();
    void ComCancOpz_Click();
    void MettiValOpz();
    void SelDeselSalOpz(bool pbSelez);
    void ComOk_Click();
    void ComAnnulla_Click();
    void ComUsaDef_Click();

    // PDF and e-mail page
    void ComParIniPE_Click();
    void ChePdfAutom_Click();
    void CheInviaEmail_Click();
    void ImpostaPdfAutom();
    void MostraIniPE();
    void AggIniPE();
    // Returns 67 characters: the destination letter, then 22 positions for each of the three
    // configurations.
    QString SalvaCancIniPE();
    bool IndInVet(int piNumPar) const;
    bool CtrlTxtValidi();
    void PESelDeselSalOpz(bool pbSelez);
    void MostraEmailTipoCor(bool pbAggLista);
    void MostraEmailToCor(bool pbAggLista);
    void ComPEOk_Click();
    void ComPEAnnulla_Click();
    void ComPESalva_Click();
    void ComPECanc_Click();
    void ComPERileggi_Click();
    void ComPeDatiCor_Click();
    void ComCerca_Click(int Index);
    void ComHlp_Click(int Index);
    void CboEmailTipoNum_Click();
    void CboEmailToNum_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

public:
    void ImpostaCboCassetti();
    void ImpostaCboTipoCarta();

private:
    void ricostruisciLista(const std::function<void()>& costruisci);
    void creaPaginaSalvataggio();
    void creaPaginaPdfEmail();
    bool richiestaEmail() const { return oiRichDatiEmail_ == 1000; }
    void chiudiPaginaPE();
    void apriPaginaSalvataggio(bool cancella);
    QString testoFatt() const;
    // Where the file choosers open (`file` the name they will show).
    QString cartellaFileStampa(const QString& file) const;
    void riempiGriglia(forms::FlexGrid& g, const QStringList& nomi, const QStringList& porte, int nome, int porta);

    // Not owned: the caller keeps the object alive, and the handlers of the PDF switches test the
    // pointer before using it.
    QPointer<stampa::OpzioniStampa> ogOpzSta_;
    std::int16_t oiRichDatiEmail_ = 0;
    QString stampantiNoCassetti_;
    // While this is true the Click handlers of the PDF and e-mail switches leave the options
    // alone, so setting a box from code does not count as a choice of the user.
    bool caricamento_ = false;
    bool riempimento_ = false;
    bool mbCancOpz = true;
    QString cartellaScelta_;  // folder of the file last chosen in the dialog's file chooser
    // PDF and e-mail page
    std::array<std::int16_t, 13> maParConf{};
    // Counts from 1 to 3, whereas the panels in PicEmailAttiva and the list entries count from 0.
    std::int16_t miConfEmail = 1;
    std::int16_t miEmailTo = 1;
    // True when a positive configuration number was found in the parameters: the keys then end in
    // 1, 2 or 3. Otherwise only configuration 1 is read and written, under keys without a suffix.
    bool mbMultiConf = false;
    bool perRichiestaEmail_ = false;  // opened only to ask the e-mail data: the caller unloads it
    // The whole number of a number box; none, after telling the user, when it is beyond 16 bits.
    std::optional<std::int16_t> numeroBox(forms::TextBox& box, const QString& ripristino);
    QString testoEntrato_;            // text of the field that last took the focus
};
