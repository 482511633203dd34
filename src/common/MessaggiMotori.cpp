/*
 * Routes the form engines' messages into frmMsgCom and turns the button pressed there back into a
 * MsgBox answer. Installa registers a handler that takes the button set and the default button
 * from the style, asks, and passes the button number through RispostaMsgBox.
 */
#include "common/MessaggiMotori.h"

#include "common/frmMsgCom.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Costanti.h"

namespace MessaggiMotori {

int RispostaMsgBox(int stile, int pulsante)
{
    // The low three bits of the style hold the button set: 292 (4 + 32 + 256) gives 4, Yes/No.
    switch (stile & 7) {
    // A button number other than 1 and 2 counts as Cancel.
    case forms::vbYesNoCancel: return pulsante == 1 ? forms::vbYes : pulsante == 2 ? forms::vbNo : forms::vbCancel;
    case forms::vbYesNo: return pulsante == 1 ? forms::vbYes : forms::vbNo;
    default: return forms::vbOK;
    }
}

void Installa()
{
    motori::ImpostaMessaggi([](const QString& testo, int stile) {
        const int predefinito = (stile & forms::vbDefaultButton2) ? 2 : 1;
        int pulsante = 1;
        switch (stile & 7) {
        case forms::vbYesNoCancel:
            pulsante = frmMsgCom::msgCom(testo, QStringLiteral("&Sì"), QStringLiteral("&No"), QStringLiteral("&Annulla"),
                                         std::nullopt, 80, false, 600, std::nullopt, predefinito);
            break;
        case forms::vbYesNo:
            pulsante = frmMsgCom::msgCom(testo, QStringLiteral("&Sì"), QStringLiteral("&No"), std::nullopt, std::nullopt, 80,
                                         false, 600, std::nullopt, predefinito);
            break;
        default:
            frmMsgCom::msgCom(testo, QStringLiteral("&Ok"));
            break;
        }
        return RispostaMsgBox(stile, pulsante);
    });
}

} // namespace MessaggiMotori
