#pragma once

#include "platform/engines/MotoreForm.h"
#include "platform/vb/ErroreVb.h"

#include <QString>

// A form whose toolbar commands the shared key handling runs: the record card, the
// received-invoice list and the three line-grid editors. The shared code reaches their
// engines and their ButtonComando through this interface, and their toolbars (`tolTirsel`,
// `tolParsel`, `tolVorten`), the row counter `txtRiga` and the fields `txt` by control name.
//
// A form answers the engines it has (a covariant override may answer the engine's own class);
// the others answer nullptr, which the shared code treats as a missing member (438).
class FormComandi {
public:
    virtual ~FormComandi() = default;

    // Runs the command of the toolbar key (a button's Key, or a command of the form's own);
    // `testo` is the button's caption when a click runs it, empty from the keyboard. Answers ""
    // or the message the command showed (the line-grid editors hand back their engine's answer).
    virtual QString ButtonComando(const QString& chiave, const QString& testo = {}) = 0;

    // The page engine of the record card.
    virtual MotoreForm* ogTirsel() const { return nullptr; }
    // The list engine and its selection panel.
    virtual MotoreForm* ogParsel() const { return nullptr; }
    virtual MotoreForm* ogLisPag() const { return nullptr; }
    // The line-grid engine of the detail editors.
    virtual MotoreForm* ogVorten() const { return nullptr; }
};
