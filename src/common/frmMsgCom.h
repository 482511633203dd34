#pragma once

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"

#include <QString>
#include <optional>

namespace vb {
class ErroreVb;
}

// The program's question dialog ("Richiesta Comando"): a message with one to three buttons,
// sized to the text and the buttons, answering the number of the button pressed. It does not
// nest: asked while it shows, it shows nothing and answers 0 at once. A new instance is
// loaded for every question and unloaded before the answer returns.
class frmMsgCom : public forms::Form {
public:
    // Shows `psLabel` (CR LF for new lines) with the buttons `psCom1`, `pvCom2` and `pvCom3`
    // (a missing caption gives no button; `pvCom3` counts only with `pvCom2`) and answers the
    // 1-based number of the button pressed, or 0 when the dialog was already showing.
    // `pvTitolo` missing = the application's title; `piLargForm` the starting width in percent
    // of the screen; `pbSuona` plays the warning sound first; `piLatiForm` the room added to the
    // widest line; `pvFontSize` the message's font size; `piComDefault` the button that has
    // the focus first; `pvWidthCom` the width of every button; `pbSempreTxt` shows the message
    // in the scrolling box even when it fits. With one or two buttons Enter presses button 1
    // (or the focused one) and, with two, Esc presses button 2; with three neither is bound.
    static int msgCom(const QString& psLabel, const QString& psCom1 = QStringLiteral("&Ok"),
                      const std::optional<QString>& pvCom2 = std::nullopt,
                      const std::optional<QString>& pvCom3 = std::nullopt,
                      const std::optional<QString>& pvTitolo = std::nullopt, int piLargForm = 80,
                      bool pbSuona = false, int piLatiForm = 600, std::optional<double> pvFontSize = std::nullopt,
                      int piComDefault = 1, std::optional<int> pvWidthCom = std::nullopt, bool pbSempreTxt = false);

    // The standard error box: `psMsgAggPri` + "Errore(" + `pverr` + "): " + `pvError` +
    // `psMsgAggDop` with the one button "&Ok"; answers what msgCom answers. A missing `pvError`
    // is the description of the error being handled (the exception of the enclosing catch
    // block), followed by " - " and its source when it has one in words (a name of the program's
    // code, "AccessoDati", is not shown); a missing `pverr` is its number.
    // A lost database connection (3151) shows once in a user action for each database
    // (forms::DiciUnaVoltaPerAzione); after that the box answers 1 without showing (so does
    // MsgErrore). Raised while the program waits for the database server (forms::ServerInAttesa),
    // an error is told once the wait is over, each text once, and the box answers 1 at once. One
    // raised while a question shows (a timer's handler) answers 0 at once, as a question asked
    // then does, and is told once the question is answered.
    static int MsgErrfrm(const std::optional<QString>& pvError = std::nullopt,
                         const std::optional<QString>& pverr = std::nullopt, const QString& psMsgAggPri = {},
                         const QString& psMsgAggDop = {}, const std::optional<QString>& pvTitolo = std::nullopt);
    // The same for an error caught and kept by the caller.
    static int MsgErrfrm(const vb::ErroreVb& errore, const QString& psMsgAggPri = {}, const QString& psMsgAggDop = {},
                         const std::optional<QString>& pvTitolo = std::nullopt);

    // While one lives, the error box (MsgErrfrm, MsgErrore) shows nothing in the code its maker
    // calls: it raises the error it was given (number, description, source) instead. A routine that
    // traps its own errors with the box then hands them to whoever holds this: a posting, inside its
    // transaction, rolls back and reports them, where a box would keep the locks taken meanwhile and
    // the routine would go on with its default answer. The hold belongs to that call stack: a
    // handler that a wait inside it runs (a timer of another form while a question shows, through
    // the question's event loop) gets the box as always. Holds nest; questions (msgCom) are not
    // concerned.
    class ErroriAlChiamante {
    public:
        ErroriAlChiamante();
        ~ErroriAlChiamante();
        ErroriAlChiamante(const ErroriAlChiamante&) = delete;
        ErroriAlChiamante& operator=(const ErroriAlChiamante&) = delete;
    };

    // The text of the error box, as MsgErrfrm and MsgErrore build it.
    static QString TestoErrore(const std::optional<QString>& pvError, const std::optional<QString>& pverr,
                               const QString& psMsgAggPri = {}, const QString& psMsgAggDop = {});
    static QString TestoErrore(const vb::ErroreVb& errore, const QString& psMsgAggPri = {},
                               const QString& psMsgAggDop = {});

    // True while a question shows (a new one would answer 0).
    static bool InMostra();
    // Takes the question showing now away, as its close box does (it answers 0): for its asker, whose
    // question no longer stands (what it named went meanwhile). Nothing when none shows.
    static void Ritira();

    forms::Label* LabMessaggio;
    forms::TextBox* txtMessaggio;
    forms::ControlArray<forms::CommandButton> ComEsegui{*this, QStringLiteral("ComEsegui")};
    forms::TextBox* txtComRit;

    void ComEsegui_Click(int Index);

protected:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;

private:
    frmMsgCom();
    int domanda(const QString& psLabel, const QString& psCom1, const std::optional<QString>& pvCom2,
                const std::optional<QString>& pvCom3, const std::optional<QString>& pvTitolo, int piLargForm,
                bool pbSuona, int piLatiForm, std::optional<double> pvFontSize, int piComDefault,
                std::optional<int> pvWidthCom, bool pbSempreTxt);
};

// The error text of MsgErrfrm in a plain system message box (exclamation icon, OK, the
// application's title), for the places where the dialog is not to be used; answers the box's
// answer. The defaults are those of MsgErrfrm.
int MsgErrore(const std::optional<QString>& pvError = std::nullopt, const std::optional<QString>& pverr = std::nullopt,
              const QString& psMsgAggPri = {}, const QString& psMsgAggDop = {});
int MsgErrore(const vb::ErroreVb& errore, const QString& psMsgAggPri = {}, const QString& psMsgAggDop = {});
