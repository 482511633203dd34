#pragma once

#include "platform/forms/runtime/Form.h"

namespace forms {
class Image;
class Label;
class TextBox;
}

// The connection window: shown while the databases open ("Connessione primaria al
// database", "Connessione database Comune") and, with the caption "Caricamento maschera",
// while a form loads. One instance at a time, created on first use and released when it
// unloads.
class frmConn : public forms::Form {
    Q_OBJECT

public:
    frmConn();

    // The window's instance, created (not loaded) when there is none.
    static frmConn& Istanza();
    // The instance when it is loaded, else nullptr.
    static frmConn* Aperta();

    forms::TextBox* txtNomeDb;
    forms::Image* imgLogo;
    forms::Label* labTitolo;
    forms::Label* labVersione;
    forms::Label* LabDataVer;
    forms::Image* imgAccess;
    forms::Image* imgOracle;

protected:
    void Form_Load() override;

private:
    bool giaScaricata_ = false;
};
