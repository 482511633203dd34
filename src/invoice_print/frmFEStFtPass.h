/*
 * Declares the window that prints received invoices, with its controls, the entry points other
 * windows call, and the printing state. The controls are public, so outside code can reach them
 * directly. The print options and the printing object are private, owned by the form, and reached
 * through small accessors. Event handlers and entry points work on the same options, printing
 * object and mode flags.
 */
#pragma once

#include "common/FormAttivataDaAltri.h"
#include "common/MembriForm.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/print/OpzioniStampa.h"
#include "shell/ContrattoLancio.h"

#include <QString>
#include <memory>

// Only declared here, so a source file that uses the printing object must include its full type.
class StFatPas;

// "Stampa Fatture Passive": the user selects received invoices (or prints the one the record
// card hands over, or the list another program prepared) and prints them with the options of
// the destination dialog.
class frmFEStFtPass : public forms::Form, public ContrattoLancio, public MembriForm, public FormAttivataDaAltri {
    Q_OBJECT

public:
    frmFEStFtPass();
    // Has its body elsewhere because destroying the owned StFatPas needs the complete type, which
    // this header lacks.
    ~frmFEStFtPass() override;

    void PassaA() override;
    void MenuFrm() override;
    using ContrattoLancio::AttivatoDaAltri;
    // The arguments are non-const references, so an implementation can change the caller's
    // variables. The using line above keeps the inherited overloads visible, which this
    // declaration would otherwise hide.
    void AttivatoDaAltri(QString& psPiva, QString& psNumDoc, std::int16_t& piXmlAnno, std::int32_t& plXmlNumRif) override;
    void DecodPartiva();

    // ---- controls
    forms::ControlArray<forms::PictureBox> Pic{*this, QStringLiteral("Pic")};
    // The arrays receive the form during construction: its bases are already built by then, the
    // members declared further down are not.
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> lab{*this, QStringLiteral("lab")};
    forms::ControlArray<forms::Label> labCampo{*this, QStringLiteral("labCampo")};  // the fields' captions
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::OptionButton> OptOrdine{*this, QStringLiteral("OptOrdine")};
    // The single controls are plain pointers without an initial value; they must be assigned
    // before a handler reads them.
    forms::CheckBox* CheNonStamp;
    forms::Frame* FraFatSta;
    forms::CheckBox* ChePdfAutom;
    forms::CheckBox* ChePdfUno;
    forms::Frame* FraOrdine;
    forms::CommandButton* ComStampa;
    forms::CommandButton* cmdStaVid;
    forms::CommandButton* comSceStam;
    forms::CommandButton* ComChiudi;
    forms::Label* labStaAttuale;

    // The print options of the form and its printing object (tests read them).
    stampa::OpzioniStampa& Opzioni() { return *opzioni_; }
    // Lends the pointer without giving up ownership, and gives null while no printing object is
    // held. Opzioni() dereferences instead, so it needs the options to exist.
    StFatPas* Stampa() const { return stampa_.get(); }
    bool ModoElenco() const { return mbSelDaFile; }

    // ---- event handlers
    void ChePdfAutom_Click();
    void comSceStam_Click();
    void ComStampa_Click();
    void cmdStaVid_Click();
    void ComChiudi_Click();
    void txt_GotFocus(int Index);
    void txt_LostFocus(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void ComHlp_Click(int Index);

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    void creaControlli();
    void campo(int indice, const QString& didascalia, int left, int top, int larghezzaDidascalia, int larghezza,
               bool lookup = false, int larghezzaDescr = 0);
    void mostraStampante();
    void soloComandi();
    StFatPas& oggettoStampa();
    int messaggio(const QString& testo);

    std::unique_ptr<stampa::OpzioniStampa> opzioni_;
    // Members are destroyed in reverse order, so the printing object goes before the options
    // declared above it.
    std::unique_ptr<StFatPas> stampa_;
    QString msCaption;
    QString msPdfNomeIni, msPdfNomeData, msPdfNomeFin, msPdfNomeRiep, msPdfNomeDoc, msPdfRiepData, msPdfNomeMostra;
    bool mbStaVideo = false;
    bool mbSelDaFile = false;
    bool mbCaricamento = false;
};
