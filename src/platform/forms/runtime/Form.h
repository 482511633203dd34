#pragma once

#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace forms {

namespace interno {
void collegaFuoco();
}

class FinestraForm;
class FiltroEventi;

// A top-level window of the program, as VB's Form. A program form derives from it, creates
// its controls in its constructor (Aggiungi, ControlArray::Crea, one line per control with
// the design values) and overrides the Form_ events it handles:
//
//     class frmEsempio : public forms::Form {
//     public:
//         frmEsempio() : Form(QStringLiteral("frmEsempio"))
//         {
//             setCaption(QStringLiteral("Esempio"));
//             Move(0, 0, 6000, 4000);
//             txt.Crea(1, {.Left = 120, .Top = 120, .Width = 1500, .Height = 315, .TabIndex = 0});
//             cmdOk = Aggiungi<forms::CommandButton>(QStringLiteral("cmdOk"),
//                                                    {.Left = 120, .Top = 600, .Caption = QStringLiteral("&Ok")});
//             txt.eventi().LostFocus = [this](int Index) { txt_LostFocus(Index); };
//             cmdOk->eventi().Click = [this](int) { cmdOk_Click(); };
//         }
//         forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
//         forms::CommandButton* cmdOk;
//         void txt_LostFocus(int Index);
//         void cmdOk_Click();
//     protected:
//         void Form_Load() override;
//     };
//
// (Designated initializers of Disegno follow its order: Left, Top, Width, Height, Caption,
// TabIndex, Container.)
//
// Life: forms are created with `new`. Load() raises Form_Load once and puts the form in
// Forms(); Show() loads it when needed; Unload() passes the form's grids through their gate
// (LasciaCelle: a refused cell cancels), then runs Form_QueryUnload and Form_Unload (either
// may cancel), hides the form, takes it out of Forms() and releases it, like VB: callers that
// keep a pointer across an Unload hold it in a QPointer. The window's close box runs the same
// path (UnloadMode 0). A form is never deleted while any event handler is on the stack: an
// unload that comes during a wait inside a handler (a Hub call, a lock wait, DoEvents) hides
// the form at once and deletes it once the last handler has returned, so the handler resumes
// in a live object and finds Caricata() false. A form loaded again before it is deleted (as VB
// reloads a form used after its unload) is kept.
//
// Modal show: Show(vbModal) runs a nested event loop until the form is hidden or unloaded;
// timers and the events of other forms still run meanwhile. Showing another form modelessly
// while a modal form is open raises 401, as VB; a modal form may open another modal form.
//
// Geometry: Left, Top, Width and Height are the outer window in twips (borders and title
// included, with fixed nominal sizes per BorderStyle so layouts do not depend on the window
// manager); ScaleWidth and ScaleHeight are the inner area where controls stand.
class Form : public QObject {
    Q_OBJECT

public:
    explicit Form(const QString& nome);
    ~Form() override;

    // ---- controls
    // Creates a control of kind T from one line of the control table. A control of an array
    // is created through its ControlArray instead.
    template <class T>
    T* Aggiungi(const QString& nome, const Disegno& d = {})
    {
        return crea<T>(nome, -1, d);
    }
    // Every control, in creation order.
    const QList<Control*>& Controls() const { return controlli_; }
    // The control of that name (case ignored) and index (-1 for a control outside arrays);
    // nullptr when there is none.
    Control* Controllo(const QString& nome, int indice = -1) const;
    // Every control leaves the cell being edited through its one gate (Control::LasciaCella,
    // a grid's DataGrid::LasciaCella): the typed text goes to its rows, or it is refused with its
    // message (told once per action) and the answer is false at the first that refuses; the
    // caller then does nothing. The form's close passes here before Form_QueryUnload, whatever
    // asked for it (the close box, Alt+F4, Unload, the program's close), and so do the engines'
    // saves and moves: no form has to remember its grids.
    bool LasciaCelle();

    // ---- life
    void Load();
    bool Caricata() const { return caricata_; }
    // 364 when the form unloaded itself while loading; 400 for a modal show of a form already
    // shown modelessly; 401 for a modeless show while a modal form is open.
    void Show(int modale = vbModeless);
    void Hide();
    // False when Form_QueryUnload or Form_Unload cancelled. A form that is not loaded raises no
    // events and is only released.
    bool Unload();
    // True while Show(vbModal) of this form runs.
    bool InMostraModale() const { return modale_; }

    // ---- properties
    const QString& Name() const { return nome_; }
    QString Caption() const;
    void setCaption(const QString& c);
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    long BackColor() const { return backColor_; }
    void setBackColor(long colore);
    bool KeyPreview() const { return keyPreview_; }
    void setKeyPreview(bool v) { keyPreview_ = v; }
    int WindowState() const;
    void setWindowState(int stato);
    bool Visible() const;
    void setVisible(bool v);
    bool Enabled() const;
    void setEnabled(bool v);
    long HelpContextID() const { return helpContextId_; }
    void setHelpContextID(long id) { helpContextId_ = id; }
    // Border and box buttons take effect at the next Show.
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int stile);
    bool ControlBox() const { return controlBox_; }
    void setControlBox(bool v) { controlBox_ = v; }
    bool MinButton() const { return minButton_; }
    void setMinButton(bool v) { minButton_ = v; }
    bool MaxButton() const { return maxButton_; }
    void setMaxButton(bool v) { maxButton_ = v; }
    int StartUpPosition() const { return startUpPosition_; }
    void setStartUpPosition(int v) { startUpPosition_ = v; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(double twips);
    void setTop(double twips);
    // Width and Height are limited to the screen's size, as Windows limits a window.
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
              std::optional<double> height = {});
    int ScaleWidth() const;
    int ScaleHeight() const;

    QFont Font() const;
    void setFont(const QFont& f);
    double FontSize() const { return Font().pointSizeF(); }
    void setFontSize(double punti);
    // Width and height of a text in the form's font, in twips (the widest line; lines added up).
    int TextWidth(const QString& testo) const;
    int TextHeight(const QString& testo) const;

    // The control that has (or last had) the focus on this form; nullptr when none.
    Control* ActiveControl() const;
    void SetFocus();
    void ZOrder(int posizione = 0);
    void Refresh();

    // The button that Enter presses (Default) and the one that Esc presses (Cancel).
    Control* PulsanteDefault() const;
    Control* PulsanteCancel() const;

    // The window, for the runtime and the test kit.
    QWidget* finestra() const;

    // Creates a control of kind T with an index; ControlArray uses it.
    template <class T>
    T* crea(const QString& nome, int indice, const Disegno& d)
    {
        T* c = new T(*this, nome, indice, d.Container);
        registra(c, d);
        return c;
    }

signals:
    // The form has been unloaded (it is deleted later).
    void scaricata();

protected:
    // ---- events; a derived form overrides those it handles.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) { (void)Cancel; (void)UnloadMode; }
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }
    // With KeyPreview on, the form sees the keys of its controls first.
    virtual void Form_KeyDown(int& KeyCode, int Shift) { (void)KeyCode; (void)Shift; }
    virtual void Form_KeyPress(int& KeyAscii) { (void)KeyAscii; }
    virtual void Form_KeyUp(int& KeyCode, int Shift) { (void)KeyCode; (void)Shift; }
    virtual void Form_Click() {}

private:
    friend class Control;
    friend class CommandButton;
    friend class FinestraForm;
    friend class FiltroEventi;
    template <class T> friend class ControlArray;
    friend void interno::collegaFuoco();

    void registra(Control* c, const Disegno& d);
    void togli(Control* c);
    int posizioneTab(const Control* c) const;
    void spostaTab(Control* c, int indice);
    bool spostaFuocoTab(bool avanti);
    void fuocoA(Control* c);
    void attivata();
    void lasciaAttivazione();
    bool scarica(int modo);
    void mostraFinestra();
    void applicaStileFinestra();
    void applicaGeometria();
    void aggiornaDaFinestra();
    void allineaControlli();
    int bordoLato() const;      // nominal border width per side, pixels
    int bordoTitolo() const;    // nominal title bar height, pixels
    // Gives b the form's default (or cancel) place, or empties it; answers the button that lost it.
    Control* impostaPulsante(Control* b, bool cancel, bool attivo);

    QString nome_;
    QString tag_;
    FinestraForm* finestra_;
    FiltroEventi* filtro_;
    QList<Control*> controlli_;
    QList<Control*> ordineTab_;
    QPointer<Control> attivo_;
    bool attivoNotificato_ = false;
    bool ripristinoFuoco_ = false;
    QPointer<Control> pulsanteDefault_;
    QPointer<Control> pulsanteCancel_;
    bool caricata_ = false;
    bool caricando_ = false;
    bool scaricando_ = false;
    bool rilasciata_ = false;
    bool modale_ = false;
    bool giaMostrata_ = false;
    bool attivazioneNotificata_ = false;
    bool keyPreview_ = false;
    long backColor_;
    long helpContextId_ = 0;
    int borderStyle_ = vbSizable;
    bool controlBox_ = true;
    bool minButton_ = true;
    bool maxButton_ = true;
    int startUpPosition_ = vbStartUpWindowsDefault;
    int statoFinestra_ = vbNormal;
    int left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
    bool posizioneImpostata_ = false;
    bool applicandoGeometria_ = false;
};

} // namespace forms
