/*
 * Puts the shell's messages, questions and connection window on the real screen by passing each
 * request to the forms runtime, frmMsgCom or frmConn. The class keeps no state of its own: answers
 * go straight back to the caller, and the connection window is reached afresh through frmConn at
 * each call.
 */
#include "shell/InterfacciaForms.h"

#include "common/frmMsgCom.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"
#include "shell/frmConn.h"

int InterfacciaForms::MsgBox(const QString& testo, int stile, const QString& titolo)
{
    return forms::MsgBox(testo, stile, titolo);
}

int InterfacciaForms::MsgBoxSopra(forms::Form& form, const QString& testo, int stile)
{
    try {
        // The form is brought forward before the box opens, because the box takes it as its owner.
        form.SetFocus();
    } catch (const vb::ErroreVb&) {  // 5: the form is hidden or off; the box stands above the active one
    }
    return forms::MsgBox(testo, stile, {}, &form);
}

QString InterfacciaForms::InputBox(const QString& prompt, const QString& titolo, const QString& predefinito)
{
    return forms::InputBox(prompt, titolo, predefinito);
}

int InterfacciaForms::MsgCom(const QString& testo, const QStringList& pulsanti)
{
    // Positions past the end become nullopt: with two entries pulsante(1) is the second and
    // pulsante(2) is absent. An empty list still gives one "&Ok" button.
    const auto pulsante = [&](int i) { return i < pulsanti.size() ? std::optional<QString>(pulsanti[i]) : std::nullopt; };
    return frmMsgCom::msgCom(testo, pulsanti.value(0, QStringLiteral("&Ok")), pulsante(1), pulsante(2), std::nullopt, 80,
                             false, 600, std::nullopt, 1, std::nullopt, false);
}

void InterfacciaForms::MsgErrfrm(const vb::ErroreVb& errore) { frmMsgCom::MsgErrfrm(errore); }

void InterfacciaForms::MsgErrore(const vb::ErroreVb& errore) { ::MsgErrore(errore); }

void InterfacciaForms::MostraConnessione(const QString& caption)
{
    frmConn& f = frmConn::Istanza();
    f.Show();
    f.setCaption(caption);
    f.Refresh();
}

void InterfacciaForms::ScaricaConnessione()
{
    // Aperta() can answer null, and then there is nothing to unload.
    if (frmConn* f = frmConn::Aperta())
        f->Unload();
}

void InterfacciaForms::MostraVersione(bool carica, bool immagineAccesso, const QString& captionVersione,
                                      const QString& captionData)
{
    frmConn& f = frmConn::Istanza();
    if (carica)
        f.Load();
    f.labTitolo->setVisible(true);
    f.labVersione->setCaption(captionVersione);
    f.labVersione->setVisible(true);
    f.LabDataVer->setCaption(captionData);
    f.LabDataVer->setVisible(true);
    f.imgLogo->setVisible(true);
    f.imgAccess->setVisible(immagineAccesso);
}
