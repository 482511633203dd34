#pragma once

#include "common/MembriForm.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/print/ArchivioPagine.h"
#include "platform/print/Interfacce.h"
#include "platform/print/MotoreStampa.h"

#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

// The preview window: the job draws one page at a time into PicSec and waits in Continua.
class FrmVStampa : public forms::Form, public MembriForm, public stampa::FinestraAnteprima {
    Q_OBJECT

public:
    FrmVStampa();

    // The program-wide window, created on first use.
    static FrmVStampa& Programma();
    static FrmVStampa* Esistente();

    forms::PictureBox* PicTasti;
    forms::CommandButton* ComEsci_;
    forms::ControlArray<forms::Image> imaMuovi_{*this, QStringLiteral("imaMuovi")};
    forms::Label* labPage_;
    forms::Label* LabMsg_;
    forms::PictureBox* PicPrinc;
    forms::PictureBox* PicSec_;
    forms::HScrollBar* hscPosOri;
    forms::VScrollBar* vscPosVert;
    forms::ImageList* ImlFrecce;

    bool obAttivo = false;

    // stampa::FinestraAnteprima
    stampa::MotoreStampa* ogStampa() const override { return ogStampa_; }
    void ogStampa(stampa::MotoreStampa* job) override;
    forms::PictureBox& PicSec() override { return *PicSec_; }
    forms::CommandButton& ComEsci() override { return *ComEsci_; }
    forms::Image& imaMuovi(int i) override { return imaMuovi_(i); }
    forms::Label& LabMsg() override { return *LabMsg_; }
    forms::Label& labPage() override { return *labPage_; }
    void SistImgFrecce() override;
    void DisponiPagina() override;
    void Continua() override;
    void Mostra() override;
    // True while the job waits in Continua for the user's next move and none came yet.
    bool Attende() const { return attende_ && prossima_ == 0 && esci_ == 0; }

    void imaMuovi_Click(int Index);
    void ComEsci_Click();
    QString PrefissoPagine() const { return prefisso_; }
    // Where the pages of the next job bound are kept (the page files by default).
    void ImpostaArchivioPagine(stampa::FabbricaArchivioPagine fabbrica) { fabbrica_ = std::move(fabbrica); }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_Unload(int& Cancel) override;

private:
    void scorri();
    void mostraPagina();
    void memorizzazioneDisabilitata(stampa::MotoreStampa& job);

    QPointer<stampa::MotoreStampa> ogStampa_;
    QString prefisso_;
    stampa::FabbricaArchivioPagine fabbrica_;
    // The pages of the job bound last; the stores of earlier jobs of the run are emptied at unload.
    std::unique_ptr<stampa::ArchivioPagine> archivio_;
    std::vector<std::unique_ptr<stampa::ArchivioPagine>> archiviPrecedenti_;
    std::int16_t prossima_ = 0;
    std::int16_t esci_ = 0;
    std::int16_t primaPagina_ = 0;
    // Twips per unit of a scroll bar: a page beyond the bars' 16-bit range scrolls in coarser steps.
    int passoOri_ = 1;
    int passoVert_ = 1;
    bool avvisoLunghezza_ = false;
    bool attende_ = false;
};
