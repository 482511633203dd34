/*
 * Gives the form tests a ready-made form that logs the events it receives, in order, as lines of
 * text. The handlers of the text boxes, buttons and timer and the form's own overrides all add to
 * the same list, so a test acts on the form and then compares the list. A few public fields change
 * what the handlers answer; they are read when the event comes, so a test can set them at any
 * moment before it.
 */
#pragma once

#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"

#include <QStringList>

// A small form that writes every event it receives into `registro`.
class ModuloProva : public forms::Form {
public:
    ModuloProva() : forms::Form(QStringLiteral("frmProva"))
    {
        setCaption(QStringLiteral("Prova"));
        setWidth(6000);
        setHeight(4000);
        txt.Crea(1, {.Left = 120, .Top = 120, .Width = 1500, .Height = 315});
        txt.Crea(2, {.Left = 120, .Top = 600, .Width = 1500, .Height = 315});
        txt.Crea(3, {.Left = 120, .Top = 1080, .Width = 1500, .Height = 315});
        lblNota = Aggiungi<forms::Label>(QStringLiteral("lblNota"), {.Left = 1800, .Top = 120, .Caption = QStringLiteral("&Nota")});
        cmdOk = Aggiungi<forms::CommandButton>(QStringLiteral("cmdOk"), {.Left = 120, .Top = 2000, .Caption = QStringLiteral("&Ok")});
        cmdAnnulla = Aggiungi<forms::CommandButton>(QStringLiteral("cmdAnnulla"), {.Left = 1500, .Top = 2000, .Caption = QStringLiteral("&Annulla")});
        timVarie = Aggiungi<forms::Timer>(QStringLiteral("timVarie"));

        // One set of handlers serves the whole array; the index tells the boxes apart, as in
        // GotFocus(2).
        auto& e = txt.eventi();
        e.GotFocus = [this](int i) { registra(QStringLiteral("GotFocus(%1)").arg(i)); };
        e.LostFocus = [this](int i) { registra(QStringLiteral("LostFocus(%1)").arg(i)); };
        e.Validate = [this](int i, bool& cancel) {
            registra(QStringLiteral("Validate(%1)").arg(i));
            // Set at each call: with rifiutaValidate at 2, box 2 refuses to be left and the others
            // do not.
            cancel = i == rifiutaValidate;
        };
        e.Change = [this](int i) { registra(QStringLiteral("Change(%1)").arg(i)); };
        e.KeyDown = [this](int i, int& k, int s) { registra(QStringLiteral("KeyDown(%1,%2,%3)").arg(i).arg(k).arg(s)); };
        e.KeyPress = [this](int i, int& a) { registra(QStringLiteral("KeyPress(%1,%2)").arg(i).arg(a)); };
        e.KeyUp = [this](int i, int& k, int s) { registra(QStringLiteral("KeyUp(%1,%2,%3)").arg(i).arg(k).arg(s)); };
        cmdOk->eventi().Click = [this](int) { registra(QStringLiteral("cmdOk_Click")); };
        cmdAnnulla->eventi().Click = [this](int) { registra(QStringLiteral("cmdAnnulla_Click")); };
        timVarie->eventi().Timer = [this](int) {
            registra(QStringLiteral("timVarie_Timer"));
            // Switches itself off, so a timer that is turned on does not add a line at every
            // interval.
            timVarie->setEnabled(false);
        };
    }

    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::Label* lblNota;
    forms::CommandButton* cmdOk;
    forms::CommandButton* cmdAnnulla;
    forms::Timer* timVarie;

    QStringList registro;
    // No box has this index, so none refuses until a test names one.
    int rifiutaValidate = -100;
    // Copied to `cancel` when the form is asked to close; 0 lets it go.
    int annullaScarica = 0;
    // Keeps the mode of the last QueryUnload; -1 until there has been one.
    int modoScarica = -1;
    // Optional hooks, skipped when empty. They get the key by reference and can change it.
    std::function<void(int&, int)> tastoGiu;
    std::function<void(int&)> tastoPremuto;

    void registra(const QString& s) { registro << s; }

protected:
    void Form_Load() override { registra(QStringLiteral("Form_Load")); }
    void Form_Activate() override { registra(QStringLiteral("Form_Activate")); }
    void Form_QueryUnload(int& cancel, int modo) override
    {
        modoScarica = modo;
        registra(QStringLiteral("Form_QueryUnload(%1)").arg(modo));
        cancel = annullaScarica;
    }
    void Form_Unload(int&) override { registra(QStringLiteral("Form_Unload")); }
    void Form_KeyDown(int& k, int s) override
    {
        // Logged before the hook runs, so the line shows the key as it arrived.
        registra(QStringLiteral("Form_KeyDown(%1,%2)").arg(k).arg(s));
        if (tastoGiu)
            tastoGiu(k, s);
    }
    void Form_KeyPress(int& a) override
    {
        registra(QStringLiteral("Form_KeyPress(%1)").arg(a));
        if (tastoPremuto)
            tastoPremuto(a);
    }
};
