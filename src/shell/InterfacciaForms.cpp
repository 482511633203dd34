#include "shell/InterfacciaForms.h"

#include "platform/forms/Dialoghi.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/TextBox.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/frmConn.h"

namespace {

QString testoErrore(const vb::ErroreVb& e)
{
    QString t = QStringLiteral("Errore(") + util::UtilGenerali::Globale().NumeroInTesto(vb::Variant(e.numero()))
                + QStringLiteral("): ") + e.descrizione();
    if (!e.sorgente().isEmpty())
        t += QStringLiteral(" - ") + e.sorgente();
    return t;
}

} // namespace

int InterfacciaForms::MsgBox(const QString& testo, int stile, const QString& titolo)
{
    return forms::MsgBox(testo, stile, titolo);
}

QString InterfacciaForms::InputBox(const QString& prompt, const QString& titolo, const QString& predefinito)
{
    return forms::InputBox(prompt, titolo, predefinito);
}

int InterfacciaForms::MsgCom(const QString& testo, const QStringList& pulsanti)
{
    // The system box with the buttons closest to the question's, numbered as the dialog's.
    switch (pulsanti.size()) {
    case 0:
    case 1:
        return forms::MsgBox(testo, forms::vbOKOnly) == forms::vbOK ? 1 : 0;
    case 2:
        return forms::MsgBox(testo, forms::vbOKCancel) == forms::vbOK ? 1 : 2;
    default: {
        const int r = forms::MsgBox(testo, forms::vbYesNoCancel);
        return r == forms::vbYes ? 1 : r == forms::vbNo ? 2 : 3;
    }
    }
}

void InterfacciaForms::MsgErrfrm(const vb::ErroreVb& errore) { MsgCom(testoErrore(errore), {QStringLiteral("&Ok")}); }

void InterfacciaForms::MsgErrore(const vb::ErroreVb& errore)
{
    forms::MsgBox(testoErrore(errore), forms::vbExclamation);
}

void InterfacciaForms::MostraConnessione(const QString& caption)
{
    frmConn& f = frmConn::Istanza();
    f.Show();
    f.setCaption(caption);
    f.Refresh();
}

void InterfacciaForms::ScaricaConnessione()
{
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
