#pragma once

#include "platform/forms/runtime/Control.h"

class QTimer;

namespace forms {

// VB's Timer: raises Timer every Interval milliseconds while Enabled and Interval > 0, from
// the event loop (so an Interval of 1 runs the handler once the current event has returned).
// The handler is not re-entered while it still runs (a DoEvents inside it lets no tick in).
// While the program waits for the database server (ServerInAttesa) no tick runs the handler:
// however many fall due meanwhile, one runs once the wait is over, then the count starts again.
// A timer has no window: Visible, colours, font and the tab order raise 438.
class Timer : public Control {
    Q_OBJECT

public:
    Timer(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Timer"); }

    int Interval() const { return intervallo_; }
    // Raises 380 outside 0..65535.
    void setInterval(int ms);
    void setEnabled(bool v) override;

    QVariant ProprietaPredefinita() const override { return Enabled(); }
    void setProprietaPredefinita(const QVariant& v) override { setEnabled(v.toBool()); }

protected:
    void copiaDa(const Control& modello) override;

private:
    void aggiorna();
    void scatto();
    void trattieni();

    QTimer* timer_;
    int intervallo_ = 0;
    bool inCorso_ = false;
    bool trattenuto_ = false;  // a tick held until the server's wait is over
    bool recupero_ = false;    // that tick is due now, at interval 0
};

} // namespace forms
