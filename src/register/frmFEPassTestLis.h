#pragma once

#include "common/FormComandi.h"
#include "platform/engines/FiltriElenco.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

// The list of the received-invoice headers: criteria above a read-only grid, linked to the
// record card through its page engine.
class frmFEPassTestLis : public forms::Form, public FormComandi, public motori::RichiamiElenco {
public:
    frmFEPassTestLis();
    ~frmFEPassTestLis() override;

    std::int16_t oiAnno = 0;
    QString osKeySec;
    // The ORDER BY of the statement; only the statement's own columns are taken.
    QString msListaOrdin;

    QString ButtonComando(const QString& psKey, const QString& testo = {}) override;
    MotoreForm* ogParsel() const override { return ogParsel_.data(); }
    MotoreForm* ogLisPag() const override { return ogLisPag_; }
    motori::MotoreElenco* Motore() const { return ogParsel_.data(); }
    motori::FiltriElenco* Pannello() const { return ogLisPag_; }

    // ---- RichiamiElenco
    void impOggBase(motori::MotoreScheda& motore) override;
    void ListaAvanti() override;
    void ListaIndietro() override;
    QString PrepSql(const QString& psWhere) override;
    bool VerSelez() override;
    void SettaRecordset(QString& psSql, const vb::Variant& pvFaiSql = {}) override;
    void PersColonne() override;
    void DatRefresh() override;
    vb::Variant ovField(int col, const QString& proprieta) override;
    QString ColToSourceField(int col) override;
    void ChiudiFrm() override;
    void MenuFrm() override;
    QString osSql() const override { return msSql; }
    vb::Variant ovfrmBookmark() const override { return mvBookmark; }
    void ovfrmBookmark(const vb::Variant& valore) override;
    std::int16_t oiStaAtt() const override;
    void oiStaAtt(std::int16_t valore) override;
    QString osListaOrdin() const override { return msListaOrdin; }
    QString PersListaVarie(std::int16_t tipo, motori::CampoFiltro& campo, vb::Variant& pvParam) override;
    bool PersListaKey(vb::Variant& rit) override;
    void CompilaKey() override;
    void ListaKey() override;

    // The list-print dialog and the progress window, registered by the print framework at start-up.
    using FabbricaForm = std::function<forms::Form*()>;
    static void RegistraFormStampa(FabbricaForm dialogo, FabbricaForm avanzamento);

    // The ORDER BY list when every item is a column of the statement, else "".
    static QString OrdineAccettato(const QString& ordine);
    // The clause of the printed / posted criterion for "S", "N" or another value.
    static QString CondizioneFlag(const QString& colonna, const QString& valore);

    // The lookups of the supplier and causale boxes (F2-F5, F11, F12); the ".." buttons reach it
    // through VaiACampo.
    void txt_KeyUp(int Index, int& KeyCode, int Shift);

    forms::Toolbar* tolParsel;
    forms::ImageList* ImagePiccole;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::ControlArray<forms::Label> lab{*this, QStringLiteral("lab")};
    forms::ControlArray<forms::CommandButton> ComHlp{*this, QStringLiteral("ComHlp")};
    forms::ControlArray<forms::CheckBox> Che{*this, QStringLiteral("Che")};
    forms::Frame* FraCerca;
    forms::TextBox* txtCerca;
    forms::CommandButton* ComCerca;
    forms::ComboBox* CobCerca;
    forms::Frame* fraCercaOpt;
    forms::ControlArray<forms::OptionButton> optDirez{*this, QStringLiteral("optDirez")};
    forms::DataControl* DatRiga;
    forms::DataGrid* dbgRiga;
    forms::TextBox* txtRiga;
    forms::Timer* timVarie = nullptr;
    forms::Timer* timResize = nullptr;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    void creaControlli();
    void cheClick(int indice);
    void aggiornaPosizione();
    void consegnaFormStampa();
    void scegli(bool doppio);
    void timVarie_Timer();
    void timResize_Timer();
    void tolParsel_Change();
    void dbgRiga_MouseMove(double y);
    void dbgRiga_HeadClick(int colonna);
    void txt_GotFocus(int indice);
    void txt_LostFocus(int indice);
    void cheMouseDown(int indice, int pulsante);
    void cheKeyUp(int indice, int& tasto);

    QPointer<motori::MotoreElenco> ogParsel_;
    motori::FiltriElenco* ogLisPag_ = nullptr;
    // The engines after the unload, until the form goes.
    QPointer<motori::FiltriElenco> pannelloRilasciato_;
    QPointer<motori::MotoreElenco> parselRilasciato_;
    QString msSql;
    vb::Variant mvBookmark;
    bool mbInChiusura = false;
    bool mbSaltaScelta = false;  // a column title was clicked or a column resized
    bool mbTasto = false;        // a key was pressed since the last mouse move over the grid
    int miAzione = 0;            // timVarie: 0 none, 1 pick the current row, 2 back into the box
    QString msCtrlAttivo;        // the control active when the last command started
    int miIndCtrlAttivo = -1;    // its index when it was a criterion box
};
