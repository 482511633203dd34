#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "common/BloccoFattura.h"
#include "common/FormComandi.h"
#include "common/MembriForm.h"
#include "editors/ApriEditore.h"
#include "editors/ChiamanteEditori.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiScheda.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/StatusBar.h"
#include "platform/forms/controls/TabStrip.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "register/AperturaEditori.h"
#include "register/CancellazioneFattura.h"
#include "register/ComandiScheda.h"
#include "register/ControlliCaselle.h"
#include "register/DirittoScrittura.h"
#include "register/GriglieFattura.h"
#include "register/ImpaginazioneScheda.h"
#include "register/StatiFattura.h"
#include "register/ValoriMostrati.h"
#include "register/frmFEPassTestLis.h"
#include "shell/ContrattoLancio.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

// "Gestione archivio trasferimento fatture elettroniche passive": the record card of one
// imported received invoice (a row of `FatXmlTest`) on the record-card engine. The engine
// finds, shows, saves and deletes the header; the card adds its pages, the checks and
// decodings of its fields (ControlliCaselle), the split date-time and causale displays
// (ValoriMostrati), the lines and payments grids (GriglieFattura), the hand-off to the detail
// editors (AperturaEditori), the posted and printed states (StatiFattura), and its own commands
// on the invoice (ComandiScheda) under its right to write it (DirittoScrittura). A form of the
// dispatcher.
class frmFEPassTest : public forms::Form,
                      public ContrattoLancio,
                      public MembriForm,
                      public FormComandi,
                      public motori::RichiamiScheda,
                      public ChiamanteEditori {
    Q_OBJECT

public:
    frmFEPassTest();
    ~frmFEPassTest() override;

    // ---- launch contract
    void PassaA() override;
    void MenuFrm() override;

    // ---- commands (FormComandi)
    QString ButtonComando(const QString& chiave, const QString& testo = {}) override;
    motori::MotoreScheda* ogTirsel() const override { return motore_; }

    // ---- engine hooks (RichiamiScheda)
    vb::Variant PersPagPri(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray) override;
    vb::Variant PersPagDop(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray) override;
    bool PrimaDellaTransazione(std::int16_t piOper) override;
    void DopoLaTransazione(std::int16_t piOper) override;
    void ChiudiFrm() override;
    void AbilDisabVariaz(bool, bool) override {}
    void MostraCasella(forms::TextBox& casella) override { mostraPaginaDi(casella); }

    // ---- detail editors (ChiamanteEditori)
    std::int32_t olPosDett() const override { return editori_.PosizioneRighe(); }
    std::int32_t olPosPag() const override { return editori_.PosizionePagamenti(); }
    void DopoGestDettaglio() override { editori_.DopoRighe(); }
    void DopoGestDettPag() override { editori_.DopoPagamenti(); }
    void DopoGestDettIva() override { editori_.DopoRighe(); }
    void DopoGestDatiGen() override { editori_.DopoRighe(); }

    // 1 while a detail editor is open, -1 otherwise.
    std::int16_t oiInDett = -1;

    // ---- routines the engine, the editors and the card's commands call
    bool InVar();
    void AggNonText() { valori_.AggNonText(); }
    void MostraDataOra(int piIndex) { valori_.MostraDataOra(piIndex); }
    void SistemaPagina(int piCorrente);
    void visDecodPagina(int piPag);
    void visDecodPagPri(int) {}
    // The decoders and VerificaCambiati answer whether the decoding took the code.
    bool MostraFornitore(bool pbModif) { return controlli_.MostraFornitore(pbModif); }
    bool MostraCausale(bool pbModif) { return controlli_.MostraCausale(pbModif); }
    bool MostraBanca(bool pbModif) { return controlli_.MostraBanca(pbModif); }
    bool MostraCassaPrev(bool pbModif) { return controlli_.MostraCassaPrev(pbModif); }
    bool MostraMoneta(bool pbModif) { return controlli_.MostraMoneta(pbModif); }
    bool VerificaCambiati(int piIndex) { return controlli_.VerificaCambiati(piIndex); }
    // Whether a box of the card is refused by its check now (the save tells it, changed or not).
    bool CaselleRifiutate() override { return controlli_.Alcuna(); }
    void VerifAltreRit() { valori_.VerifAltreRit(); }
    void MostraDett() { griglie_.MostraDett(); }
    void MostraPag() { griglie_.MostraPag(); }
    void FormatColDett() { griglie_.FormatColDett(); }
    void FormatColPag() { griglie_.FormatColPag(); }
    void GestDettaglio() { editori_.Apri(TipoEditore::Righe, false); }
    void GestDettPag() { editori_.Apri(TipoEditore::Pagamenti, false); }
    void GestDettIva() { editori_.Apri(TipoEditore::RiepilogoIva, false); }
    void GestAltriDati(bool pbAltreRit) { editori_.Apri(TipoEditore::AltriDati, pbAltreRit); }
    void Contabil() { comandi_.Contabil(); }
    void RipriCont() { comandi_.RipriCont(); }
    void SegnaRec(const QString& psCosa, const QString& psVal) { comandi_.SegnaRec(psCosa, psVal); }
    void RipriStampa() { comandi_.RipriStampa(); }
    void AggConAnnulla() { comandi_.AggConAnnulla(); }
    void StampaFat() { comandi_.StampaFat(); }

    // The personal parameter "DatiPagamAutom" read at the load.
    bool DatiPagamentoAutomatici() const { return mbDatiPagamAutom; }
    // The year worked out for the work date at the load (0 when that failed).
    std::int16_t AnnoDelCaricamento() const { return miAnnoLista; }
    // The panel last brought forward.
    int PaginaCorrente() const { return miPagCorr; }
    // From the card's unload on: nothing is read for it any more.
    bool InChiusura() const { return mbInChiusura; }

    // ---- controls
    forms::Toolbar* tolTirsel;
    forms::ImageList* ImagePiccole;
    forms::Label* lblTipOpe;
    forms::PictureBox* picTest;
    forms::ControlArray<forms::CommandButton> ComAnno{*this, QStringLiteral("ComAnno")};
    forms::Label* lblAnno;
    forms::PictureBox* PicDett;
    forms::PictureBox* PicMain;
    forms::TabStrip* TasPagine;
    forms::ControlArray<forms::PictureBox> PicPagine{*this, QStringLiteral("PicPagine")};
    forms::ControlArray<forms::PictureBox> PicEvid{*this, QStringLiteral("PicEvid")};
    forms::DataGrid* dbgDett;
    forms::DataControl* DatDett;
    forms::DataGrid* dbgPagam;
    forms::DataControl* DatPag;
    forms::StatusBar* staMessaggi;
    forms::Timer* timTirsel;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> Lab{*this, QStringLiteral("Lab")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::Label> lblCampo{*this, QStringLiteral("lblCampo")};  // captions by box
    forms::ControlArray<forms::Frame> FraGruppo{*this, QStringLiteral("FraGruppo")};
    forms::Frame* FraRitenute;
    forms::CommandButton* ComAltreRit;

    // ---- event handlers
    void tolTirsel_ButtonClick(forms::PulsanteToolbar& Button);
    void TasPagine_Click();
    void TasPagine_BeforeClick(bool& Cancel);
    void timTirsel_Timer();
    void txt_GotFocus(int Index);
    void txt_Change(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void txt_LostFocus(int Index);
    void ComAnno_Click(int Index);
    void ComHlp_Click(int Index);
    void ComAltreRit_Click();
    void dbgdett_DblClick();
    void dbgPagam_DblClick();
    void tolTirsel_MouseUp(int Button, int Shift, double X, double Y);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    void creaControlli();
    void creaPagine();
    void creaRiga(const ImpaginazioneScheda::Riga& riga, forms::Control* contenitore);
    void definisciCampi(const vb::Variant& annoPredefinito);
    void immaginiProprie();
    void fallimentoCaricamento(const vb::ErroreVb& errore);
    void abilitaPulsanti(std::int16_t stato);
    void dopoMostra();
    void dopoSvuota();
    void messaggio(const vb::Variant& testo);
    // The page of a box on a tab's page brought forward, before its refusal is told over it.
    void mostraPaginaDi(const forms::Control& casella);
    bool paginaSenzaControllo_ = false;  // a page shown for a refusal: the page left is not asked
    std::int16_t statoMotore() const;
    bool campoErratoRifiutato();

    QPointer<motori::MotoreScheda> motore_;

    QString msTitolo;
    int miIndCtrlAttivo = -1;
    QString msCtrlAttivo;
    bool mbInChiusura = false;
    std::int16_t miChiudiMotore = 0;
    bool mbDatiPagamAutom = true;
    std::int16_t miAnnoLista = 0;
    QPointer<frmFEPassTestLis> mLista;
    std::array<bool, 7> mvPagDecod{};
    int miPagCorr = 0;

    ControlliCaselle controlli_{*this};
    ValoriMostrati valori_{*this};
    DirittoScrittura diritto_{*this};
    StatiFattura stati_{*this};
    CancellazioneFattura cancellazione_;
    ComandiScheda comandi_{*this, diritto_};
    AperturaEditori editori_{*this, diritto_, stati_};
    GriglieFattura griglie_{*this};
};
