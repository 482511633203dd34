#pragma once

#include "platform/forms/runtime/Form.h"
#include "shell/ContrattoLancio.h"

namespace forms {
class Label;
}

// A form of the dispatcher whose subsystem is not built yet: it keeps the launch contract,
// shows its caption with the company and hands control back when it closes.
class FormSegnaposto : public forms::Form, public ContrattoLancio {
    Q_OBJECT

public:
    // `titoloFinestra`: what PassaA registers with the menu; empty = the caption.
    FormSegnaposto(const QString& nome, const QString& caption, const QString& titoloFinestra = {});

    void PassaA() override;

    forms::Label* lblCaption;

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    QString titoloFinestra_;
};
