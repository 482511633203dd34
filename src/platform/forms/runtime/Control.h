#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace forms {

class Form;
class Control;

// The design values of a control, given when the form creates it (Form::Aggiungi,
// ControlArray::Crea): one line of the form's control table. Geometry in twips; a Width or
// Height of -1 keeps the kind's default size. `Caption` is the caption, or the text of the
// kinds that have Text instead. TabIndex -1 puts the control after the others.
struct Disegno {
    int Left = 0;
    int Top = 0;
    int Width = -1;
    int Height = -1;
    QString Caption{};
    int TabIndex = -1;
    Control* Container = nullptr;  // a Frame or PictureBox; nullptr = the form
};

// The events of a control, as the form's handlers receive them. Every element of a control
// array shares one set, so elements loaded at run time raise the same handlers; `Index` is
// the element's index, -1 for a control that is not in an array. X and Y are in twips from the
// control's top-left corner; Button is 1 left, 2 right, 4 middle; Shift sums 1 Shift, 2 Ctrl,
// 4 Alt. A handler left empty means the form does not handle that event.
struct Eventi {
    std::function<void(int Index)> Click;
    std::function<void(int Index)> DblClick;
    std::function<void(int Index)> Change;      // text or value changed (by the user or by code)
    std::function<void(int Index)> GotFocus;
    std::function<void(int Index)> LostFocus;
    std::function<void(int Index, bool& Cancel)> Validate;  // Cancel keeps the focus here
    std::function<void(int Index, int& KeyCode, int Shift)> KeyDown;  // KeyCode 0 drops the key
    std::function<void(int Index, int& KeyAscii)> KeyPress;           // 0 drops it, a change types another
    std::function<void(int Index, int& KeyCode, int Shift)> KeyUp;
    std::function<void(int Index, int Button, int Shift, double X, double Y)> MouseDown;
    std::function<void(int Index, int Button, int Shift, double X, double Y)> MouseUp;
    std::function<void(int Index, int Button, int Shift, double X, double Y)> MouseMove;
    std::function<void(int Index)> Scroll;      // scroll bars while the thumb is dragged
    std::function<void(int Index)> Timer;       // timers
};

// One control of a form: the base of every control kind. Properties carry VB's names and
// units (twips, VB colour numbers, VB key codes). A property or method that a kind does not
// have raises run-time error 438 ("Object doesn't support this property or method"), so that
// shared code that walks a form's controls can pass such a control over, as VB code did with
// late-bound calls. Controls are created by their form (Form::Aggiungi, ControlArray) and
// destroyed with it, or by ControlArray::Unload for elements loaded at run time.
class Control : public QObject {
    Q_OBJECT

public:
    ~Control() override;

    // The kind's name as VB's TypeName gives it ("TextBox", "Label" ...).
    virtual QString TypeName() const = 0;

    const QString& Name() const { return nome_; }
    int Index() const { return indice_; }  // -1 when the control is not in an array
    Form& Parent() const { return form_; }

    // The Frame or PictureBox holding the control; nullptr when it stands on the form.
    Control* Container() const { return contenitore_; }
    // Moves the control into another container (nullptr = the form); raises 5 when `c` cannot
    // hold controls.
    void setContainer(Control* c);

    // Geometry in twips, relative to the container.
    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    virtual void setLeft(double twips);
    virtual void setTop(double twips);
    virtual void setWidth(double twips);
    virtual void setHeight(double twips);
    void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
              std::optional<double> height = {});

    // The property as set on the control, whatever its container shows; 438 for invisible kinds.
    virtual bool Visible() const;
    virtual void setVisible(bool v);
    virtual bool Enabled() const;
    virtual void setEnabled(bool v);

    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    long HelpContextID() const { return helpContextId_; }
    void setHelpContextID(long id) { helpContextId_ = id; }
    virtual QString ToolTipText() const;
    virtual void setToolTipText(const QString& t);
    // Whether moving the focus to this control runs Validate on the control that loses it.
    bool CausesValidation() const { return causesValidation_; }
    void setCausesValidation(bool v) { causesValidation_ = v; }

    // Position in the form's tab order (0-based, consecutive; setting one shifts the others,
    // a value past the end goes last; 380 when negative). 438 for kinds without a tab index.
    virtual int TabIndex() const;
    virtual void setTabIndex(int indice);
    // 438 for kinds that never take the focus (labels, frames ...).
    virtual bool TabStop() const;
    virtual void setTabStop(bool v);
    // Gives the control the focus, activating its form. 438 for kinds that never take the
    // focus; 5 when it cannot take it now (hidden, disabled, its form not shown).
    virtual void SetFocus();
    // True when SetFocus would succeed.
    bool PuoRicevereFuoco() const;

    virtual long BackColor() const;
    virtual void setBackColor(long colore);
    virtual long ForeColor() const;
    virtual void setForeColor(long colore);

    virtual QString Text() const;
    virtual void setText(const QString& t);
    virtual QString Caption() const;
    virtual void setCaption(const QString& c);
    virtual bool Locked() const;
    virtual void setLocked(bool v);
    // Selection of text kinds, 0-based as VB's (a line break counts two characters).
    virtual int SelStart() const;
    virtual void setSelStart(int v);
    virtual int SelLength() const;
    virtual void setSelLength(int v);
    virtual QString SelText() const;
    virtual void setSelText(const QString& t);

    // The font (438 for kinds without one). Sizes in points.
    virtual QFont Font() const;
    virtual void setFont(const QFont& f);
    double FontSize() const { return Font().pointSizeF(); }
    void setFontSize(double punti);
    bool FontBold() const { return Font().bold(); }
    void setFontBold(bool v);
    bool FontItalic() const { return Font().italic(); }
    void setFontItalic(bool v);
    bool FontUnderline() const { return Font().underline(); }
    void setFontUnderline(bool v);
    QString FontName() const { return Font().family(); }
    void setFontName(const QString& nome);

    // The default property (Text of text boxes and lists, Caption of labels and frames, Value
    // of buttons, check boxes, options and scroll bars, Enabled of timers); 438 when none.
    virtual QVariant ProprietaPredefinita() const;
    virtual void setProprietaPredefinita(const QVariant& v);

    // 0 brings the control in front of its siblings, 1 sends it behind them. As VB draws them,
    // labels, lines and images stay under the controls that have a window of their own (text
    // boxes, buttons, frames, pictures ...) and move only among themselves.
    void ZOrder(int posizione = 0);
    void Refresh();

    // The handlers of this control (shared by the elements of its array).
    Eventi& eventi() { return *eventi_; }

    // For the runtime and the test kit: the widget placed in the container (nullptr for
    // invisible kinds), the one that takes the focus and the keys, and the control of a widget.
    QWidget* widget() const { return esterno_; }
    QWidget* widgetFuoco() const { return fuoco_ ? fuoco_.data() : esterno_.data(); }
    static Control* DaWidget(const QObject* w);

    // Kinds that hold other controls answer the widget their children go into.
    virtual QWidget* areaFigli() const { return nullptr; }

    // Kinds that Enter, Esc or an access key press (buttons): the runtime presses them through
    // these without knowing the kind.
    virtual bool Premibile() const { return false; }
    virtual bool PuoPremere() const { return false; }
    virtual void premi() {}

    // The one way out of what is being typed inside the control apart from its value (a data
    // grid's open cell: DataGrid::LasciaCella). False when the text is refused: the control told
    // the user why and keeps it. Form::LasciaCelle asks every control, so the runtime needs no
    // kind of its own.
    virtual bool LasciaCella() { return true; }

    // How a caption sits in its box, for the runtime that fits captions: a kind that sizes
    // itself to its caption, wraps it, or aligns it (0 left, 1 right, 2 centre) says so.
    struct DisposizioneDidascalia {
        bool siAdatta = false;
        bool aCapo = false;
        int allineamento = 0;
    };
    virtual DisposizioneDidascalia disposizioneDidascalia() const { return {}; }

protected:
    Control(Form& form, const QString& nome, int indice, Control* contenitore);

    // Builds the widgets: `esterno` goes into the container, `fuoco` (default: esterno) takes
    // the focus and the keys. Call once from the kind's constructor.
    void impostaWidget(QWidget* esterno, QWidget* fuoco = nullptr);
    // Registers a further widget of the control (a viewport) for mouse events.
    void registraWidget(QWidget* w);
    // Replaces the focus widget (text boxes switching between one and many lines).
    void cambiaWidgetFuoco(QWidget* fuoco);

    // Whether the kind is drawn on its container (no window of its own): Label, Line, Image.
    virtual bool SenzaFinestra() const { return false; }
    // Whether the kind can take the focus and has TabIndex/TabStop.
    virtual bool ConFuoco() const { return false; }
    virtual bool ConTabIndex() const { return ConFuoco(); }
    // Whether a mouse click on the control raises Click (labels, images, pictures, frames,
    // text boxes); kinds with a click of their own (buttons, lists) raise it themselves.
    virtual bool ClickDaMouse() const { return false; }
    // Top (1) or bottom (2) for kinds that stick to an edge of the form (Align).
    virtual int allineamento() const { return 0; }

    // The properties a new array element takes from the element it copies (Load ctl(i)).
    virtual void copiaDa(const Control& modello);
    // The design values of the control table.
    virtual void applicaDisegno(const Disegno& d);
    // Size chosen when the design gives -1.
    virtual int LarghezzaPredefinita() const { return 1215; }
    virtual int AltezzaPredefinita() const { return 375; }
    // Places the widget from the twips values; kinds with their own geometry override it.
    virtual void applicaGeometria();

    // Lays the controls that stick to an edge of the form out again.
    void riallinea();

    // Raises 438 for a member the kind does not have.
    [[noreturn]] void nonSupportato() const;

    // Raises a handler with this control's index, when the form set one.
    template <class F, class... A>
    void scatena(const F& gestore, A&&... argomenti)
    {
        if (gestore)
            gestore(indice_, std::forward<A>(argomenti)...);
    }

    // The widget of the container (the form's window or the container's area).
    QWidget* areaContenitore() const;

    int left_ = 0, top_ = 0, width_ = 1215, height_ = 375;
    bool visibile_ = true;
    bool abilitato_ = true;
    long backColor_ = 0;
    long foreColor_ = 0;
    bool coloriImpostati_ = false;
    void applicaColori();
    // Which palette role carries the back colour of this kind.
    virtual int RuoloSfondo() const;
    virtual int RuoloTesto() const;

private:
    friend class Form;
    friend class FiltroEventi;
    void impila(bool davanti);
    template <class T> friend class ControlArray;

    void condividiEventi(std::shared_ptr<Eventi> e) { eventi_ = std::move(e); }

    Form& form_;
    QString nome_;
    int indice_;
    Control* contenitore_;
    QPointer<QWidget> esterno_;
    QPointer<QWidget> fuoco_;
    QString tag_;
    QString toolTip_;
    long helpContextId_ = 0;
    bool causesValidation_ = true;
    bool tabStop_ = true;
    bool caricatoInEsecuzione_ = false;  // loaded by ControlArray::Load
    std::shared_ptr<Eventi> eventi_;
};

} // namespace forms
