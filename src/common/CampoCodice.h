#pragma once

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"

#include <QString>

// A field row as the program's selection forms lay it out, left to right: the caption, the box
// and, for a code, its lookup button and its bordered blue description. Every control takes
// `indice` in its array; measures in twips.
namespace CampoCodice {

struct Controlli {
    forms::ControlArray<forms::Label>& didascalie;
    forms::ControlArray<forms::TextBox>& txt;
    forms::ControlArray<forms::CommandButton>& aiuto;
    forms::ControlArray<forms::Label>& descrizioni;
};

struct Posto {
    int left = 0, top = 0;
    int larghezzaDidascalia = 0, larghezzaCampo = 0, larghezzaDescr = 0;
    forms::Control* contenitore = nullptr;
};

// The caption and the box only.
void CreaCampo(const Controlli& c, int indice, const QString& didascalia, const Posto& p);
// The whole code row; `puntini` is the lookup button's caption.
void CreaCodice(const Controlli& c, int indice, const QString& didascalia, const Posto& p,
                const QString& puntini = QStringLiteral("..."));

} // namespace CampoCodice
