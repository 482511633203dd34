#pragma once

#include "shell/InterfacciaShell.h"

// The shell's windows on screen: the system message and input boxes of the forms runtime,
// the program's question dialog and error boxes, and the connection window frmConn.
class InterfacciaForms : public InterfacciaShell {
public:
    int MsgBox(const QString& testo, int stile, const QString& titolo) override;
    int MsgBoxSopra(forms::Form& form, const QString& testo, int stile) override;
    QString InputBox(const QString& prompt, const QString& titolo, const QString& predefinito) override;
    int MsgCom(const QString& testo, const QStringList& pulsanti) override;
    void MsgErrfrm(const vb::ErroreVb& errore) override;
    void MsgErrore(const vb::ErroreVb& errore) override;
    void MostraConnessione(const QString& caption) override;
    void ScaricaConnessione() override;
    void MostraVersione(bool carica, bool immagineAccesso, const QString& captionVersione,
                        const QString& captionData) override;
};
