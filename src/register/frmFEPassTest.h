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
#include "register/GriglieFattura.h"
#include "register/ImpaginazioneScheda.h"
#include "register/CancellazioneFattura.h"
#include "register/RifiutiCaselle.h"
#include "register/frmFEPassTestLis.h"
#include "shell/ContrattoLancio.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

// "Gestione archivio trasferimento fatture elettroniche passive": the record card of one
// imported received invoice (a row of `FatXmlTest`) on the record-card engine. The engine
// finds, shows, saves and deletes the header; the card adds its pages, the checks and
// decodings of its fields, the split date-time and causale displays, the lines and payments
// grids and the hand-off to the detail editors. A form of the dispatcher.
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
    std::int32_t olPosDett() const override { return mlPosDett; }
    std::int32_t olPosPag() const override { return mlPosPag; }
    void DopoGestDettaglio() override;
    void DopoGestDettPag() override;
    void DopoGestDettIva() override;
    void DopoGestDatiGen() override;

    // 1 while a detail editor is open, -1 otherwise.
    std::int16_t oiInDett = -1;

    // ---- routines the engine, the editors and the card's commands call
    bool InVar();
    void AggNonText();
    void MostraDataOra(int piIndex);
    void SistemaPagina(int piCorrente);
    void visDecodPagina(int piPag);
    void visDecodPagPri(int) {}
    // The decoders and VerificaCambiati answer whether the decoding took the code.
    bool MostraFornitore(bool pbModif);
    bool MostraCausale(bool pbModif);
    bool MostraBanca(bool pbModif);
    bool MostraCassaPrev(bool pbModif);
    bool MostraMoneta(bool pbModif);
    bool VerificaCambiati(int piIndex);
    // Whether a box of the card is refused by its check now (the save tells it, changed or not).
    bool CaselleRifiutate() override { return rifiuti_.Alcuna(); }
    void VerifAltreRit();
    void MostraDett() { griglie_.MostraDett(); }
    void MostraPag() { griglie_.MostraPag(); }
    void FormatColDett() { griglie_.FormatColDett(); }
    void FormatColPag() { griglie_.FormatColPag(); }
    void GestDettaglio();
    void GestDettPag();
    void GestDettIva();
    void GestAltriDati(bool pbAltreRit);
    void Contabil();
    void RipriCont();
    void SegnaRec(const QString& psCosa, const QString& psVal);
    void RipriStampa();
    void AggConAnnulla();
    void StampaFat();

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
    QString nomeDelCampo(const QString& colonna);
    // After a detail editor saved rows of `tabella` changing `campi` (column, field as the editor
    // names it): the fields whose old value the registration keeps, "" unless the invoice is
    // posted as stored now.
    QString RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi);
    void creaControlli();
    void creaPagine();
    void creaRiga(const ImpaginazioneScheda::Riga& riga, forms::Control* contenitore);
    void definisciCampi(const vb::Variant& annoPredefinito);
    void definisciStati();
    void immaginiProprie();
    void fallimentoCaricamento(const vb::ErroreVb& errore);
    void abilitaPulsanti(std::int16_t stato);
    void dopoMostra();
    void dopoSvuota();
    bool decodifica(const QString& tipo, int casella, const QString& selettore, bool pbModif);
    void messaggio(const vb::Variant& testo);
    bool controllaData(int casella);
    bool salvaPrima();
    int domanda(const QString& testo, int predefinito);
    QString parametro(const QString& chiave);
    void apriEditore(TipoEditore tipo, bool altreRit);
    void dopoEditore();
    bool inErrore(const forms::Control& c) const;
    RifiutiCaselle rifiuti_;
    // The refusal of a box refused by its check, naming it as the form shows it, and why when the
    // engine's reading or the check says; "" for a box that is not refused.
    QString rifiuto(forms::TextBox& casella) const;
    static QString tipoCodice(int indice);
    // The page of a box on a tab's page brought forward, before its refusal is told over it.
    void mostraPaginaDi(const forms::Control& casella);
    bool paginaSenzaControllo_ = false;  // a page shown for a refusal: the page left is not asked
    std::int16_t statoMotore() const;
    bool campoErratoRifiutato();
    motori::RifiutoScrittura controlloScrittura();
    std::int16_t livelloScrittura() const;
    std::pair<std::int16_t, std::int32_t> fatturaMostrata() const;  // year, number
    bool prendiPerScrivere();
    bool portaAperta();
    std::unique_ptr<BloccoFattura::Guardia> presaScrittura_;  // the invoice held for a save's level
    CancellazioneFattura cancellazione_;

    QPointer<motori::MotoreScheda> motore_;

    QString msTitolo;
    int miIndCtrlAttivo = -1;
    QString msCtrlAttivo;
    bool mbInChiusura = false;
    bool mbInContabilizzazione = false;  // from the posting's start to its report
    std::int16_t miChiudiMotore = 0;
    std::array<QString, 1761> msValEntrata;
    bool mbDatiPagamAutom = true;
    std::int16_t miAnnoLista = 0;
    QPointer<frmFEPassTestLis> mLista;
    std::int32_t mlPosDett = -1;
    std::int32_t mlPosPag = -1;
    std::array<bool, 7> mvPagDecod{};
    int miPagCorr = 0;

    GriglieFattura griglie_{*this};
};
