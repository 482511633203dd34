#pragma once

#include "platform/forms/runtime/Form.h"

#include <cstdint>

namespace forms {
class Label;
class Timer;
}

// The hidden main form: loaded first at start-up and unloaded last. It holds the close timer
// (timChiudi), whose tick tries to close the program once the event that asked has ended, and
// the focus timer of the form dispatcher (TimVarie). A close shows it with "Chiusura in corso".
class frmPrincipale : public forms::Form {
    Q_OBJECT

public:
    frmPrincipale();

    // 0: the next tick closes now; 1: only when no other form keeps the program open.
    std::int16_t oiChiudi = 0;
    // Interval of the retries of a close that had to wait (3000 ms at load, 100 after a request).
    std::int16_t oiTmpAttesa = 0;
    // 1: the next tick of TimVarie gives the focus to the form osNomeForm.
    std::int16_t oiFlagVarie = 0;
    QString osNomeForm;

    forms::Label* lblChiusura;
    forms::Timer* timChiudi;
    forms::Timer* TimVarie;

protected:
    void Form_Load() override;

private:
    void timChiudi_Timer();
    void timVarie_Timer();
};
