#pragma once

#include "common/FormComandi.h"
#include "common/MembriForm.h"
#include "editors/ApriEditore.h"
#include "editors/EditoreFattura.h"
#include "platform/engines/MotoreRighe.h"
#include "platform/engines/RichiamiRighe.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/DataControl.h"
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

#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// The frame of the three line-grid editors of a received invoice (lines, payments, VAT
// summary): the line-grid engine set up on the form's controls, its callbacks, the field
// events, the tabs, the keys and the close. An editor supplies its tables (bindings, pages,
// lookups, exits, hooks) and its settings; the frame does the rest.
class EditoreRighe : public EditoreFattura, public FormComandi, public MembriForm, public motori::RichiamiRighe {
public:
    // A tab: caption, key, tooltip and the field that takes the focus (-1: the page's grid).
    struct Pagina {
        QString caption, chiave, suggerimento;
        int primoCampo = -1;
    };
    // What differs between the editors.
    struct Impostazioni {
        TipoEditore tipo = TipoEditore::Righe;  // caller position read and callback called
        QString tabella;
        long contestoAiuto = 0;
        std::vector<Pagina> pagine;
        QStringList nascostiAlPrimoTic;  // buttons the first display hides
        int campoNuovo = 10;             // the field of a new row and of an edit
        int campoAnnullaIns = 170;       // an empty one lets Esc drop a new row quietly
        bool testiRicordati = true;      // false: the entry text lives only in the field's tag
        bool uscitaSempre = false;       // the exit handling also runs on unchanged fields
        bool filtraTastiGriglia = false; // the key filter also while the grid has the focus
        bool schedaSpostaFuoco = true;   // a tab click moves the focus to the page
    };

    static const QString MarcaErrore;

    EditoreRighe(const QString& nome, const QString& caption, Impostazioni impostazioni);
    ~EditoreRighe() override;

    // ---- FormComandi
    QString ButtonComando(const QString& chiave, const QString& testo = {}) override;
    MotoreForm* ogVorten() const override { return motore_; }
    motori::MotoreRighe* Motore() const { return motore_; }

    // ---- engine callbacks
    void ChiudiFrm() override;
    void MenuFrm() override;
    void DatRefresh() override;
    vb::Variant ovField(std::int16_t& col, const QString& attributo) override;
    vb::Variant ovfrmBookmark() const override { return segnalibro_; }
    void ovfrmBookmark(const vb::Variant& valore) override;
    std::int16_t PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override;
    std::int16_t PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override;
    void CompletaInserisci(QString& chiave) override;

    virtual void AnnullaIns();
    void ImpostaAbilRW(std::int16_t livello) override;

    // The column text bound to a field number ("" when none).
    QString Colonna(int campo) const;
    void Messaggio(const QString& testo);
    QString Messaggio() const;
    bool InErrore(const forms::Control& c) const;

    // ---- controls
    forms::Toolbar* tolVorten;
    forms::ImageList* ImagePiccole;
    forms::PictureBox* picFisso;
    forms::DataGrid* dbgRiga;
    forms::DataControl* DatRiga;
    forms::TextBox* txtRiga;
    forms::ControlArray<forms::PictureBox> PicDett{*this, QStringLiteral("PicDett")};
    forms::ControlArray<forms::PictureBox> PicDati{*this, QStringLiteral("PicDati")};
    forms::TabStrip* TasPagine;
    forms::StatusBar* staMessaggi;
    forms::Timer* timVorten;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> lab{*this, QStringLiteral("lab")};
    forms::ControlArray<forms::Label> lblCampo{*this, QStringLiteral("lblCampo")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};

    // ---- events
    void tolVorten_ButtonClick(forms::PulsanteToolbar& Button);
    void timVorten_Timer();
    void txt_GotFocus(int Index);
    void txt_LostFocus(int Index);
    void txt_KeyUp(int Index, int& KeyCode, int Shift);
    void ComHlp_Click(int Index);
    void TasPagine_Click();
    void TasPagine_BeforeClick(bool& Cancel);
    void SistemaPagina(int piCorrente, bool pbSetFocus);
    void dbgRiga_RowColChange(const QVariant& LastRow, int LastCol);
    void dbgRiga_SelChange(bool& Cancel);
    int PaginaCorrente() const { return paginaCorrente_; }

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

    // "Select <colonne> FROM <tabella>" with the rows of the invoice the editor shows (txt(810)
    // year, txt(800) reference number), in `ordine` (columns of `tabella`, comma separated).
    QString SelezioneRighe(const QString& tabella, const QStringList& colonne, const QStringList& ordine);

    // ---- what each editor supplies
    // The bindings, through Definisci, in the editor's order.
    virtual void DefinisciCampi() = 0;
    virtual bool Numerico(int campo) const = 0;
    // The lookup of a field for F2-F4 (no shift); false when the field has none.
    virtual bool Ricerca(int campo, int tasto) = 0;
    // The exit handling of a field: changed, or every exit when uscitaSempre.
    virtual void Uscita(int campo, bool cambiato) = 0;
    // The edit form a field takes on getting the focus beyond the numeric ones.
    virtual void FormaModifica(int) {}
    // The unchanged exit of a field beyond the numeric store-back.
    virtual void UscitaInvariata(int) {}
    // Hooks by code; the before-hook answers non-zero to stop.
    virtual std::int16_t Prima(std::int16_t, vb::Variant&) { return 0; }
    virtual void Dopo(std::int16_t, vb::Variant&) {}
    // Closing after the engine agreed: the editor's own row sets (errors ignored).
    virtual void AllaChiusura() {}
    // The level (oiAbilRW) set or taken away by the engine's door: what the editor shows of it.
    virtual void mostraLivello();
    // The control that takes the focus when a page is chosen (default: its first field).
    virtual forms::Control* PrimoControllo(int pagina);
    // A page was placed (the lines editor fills its sub-grid on page 4).
    virtual void PaginaMostrata(int) {}
    // The engine's pictures are in the image list: an editor's own buttons take theirs after them.
    virtual void DopoImmagini() {}

    // One binding call, the column text kept under the field number first.
    void Definisci(int campo, const QString& colonna, const vb::Variant& testo1 = {}, const vb::Variant& testo2 = {},
                   const vb::Variant& testo3 = {}, int chiave = 0, int genere = -1, int parteChiave = 0,
                   const vb::Variant& picture = 0, const vb::Variant& obbligatorio = {},
                   const QString& maschera = {}, const vb::Variant& formatoGriglia = {});
    // The numeric picture "-10" or "-14" with the locale separator and the decimals.
    static vb::Variant Picture(const QString& intera, int decimali);
    // A display mask as the grid's number format.
    static QString FormatoGriglia(QString maschera);

    // Heading box / label and a caption on the fixed band, and a field with its caption on a
    // page: caption, box, optional ".." button and description label.
    forms::TextBox& Campo(int campo, const QString& caption, forms::Control* pagina, int left, int top,
                          int larghezzaCaption, int larghezza, bool ricerca = false, int larghezzaDescr = 0);

    Impostazioni impostazioni_;
    std::map<int, QString> colonne_;
    std::map<int, QString> ricordati_;
    QString sql_;
    bool inChiusura_ = false;
    bool chiusuraMotore_ = false;
    QString ctrlAttivo_;  // the active control's name noted by ButtonComando
    bool inserisciInPosizione_ = false;

private:
    void creaControlli(const QString& caption);
    void posizionaSuChiamante();
    void prendiBlocco();
    void rilasciaBlocco();
    void dopoSolaLettura();
    void richiamaChiamante();
    void primaVisualizzazione();
    void esciCampo(int Index);
    QString avvisoDopoSalvataggio(const QStringList& colonne);
    void entraCampo(int Index);

    QPointer<motori::MotoreRighe> motore_;
    QPointer<motori::MotoreRighe> motoreRilasciato_;  // the engine after the unload, until the form goes
    vb::Variant segnalibro_;
    int paginaCorrente_ = -1;
    int statoTimer_ = 0;
    bool richiamato_ = false;
    std::int16_t flagRiga_ = 0;
};
