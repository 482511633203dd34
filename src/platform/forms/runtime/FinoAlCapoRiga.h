#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace forms {

// Every single-line editor of the runtime (text boxes, grid cells, the input box) takes what the
// user puts in (typed, pasted, dropped) up to its first line break, as such boxes do: a
// spreadsheet cell copied with its line break gives its value alone. An editor with a limit
// (a text box's MaxLength) takes it up to that many characters as the databases count them (a
// character outside the basic plane is one), never half a character. The text code sets is
// kept whole: `daCodice` is held true while code sets it.
class FinoAlCapoRiga : public QValidator {
public:
    // For `riga`, which owns it (setValidator installs it).
    FinoAlCapoRiga(QLineEdit& riga, const bool& daCodice);

    State validate(QString& testo, int& pos) const override;
    // 0: no limit.
    void setMassimo(int caratteri) { massimo_ = caratteri; }

    // For an editor whose text code sets only before the user has it (the input box).
    static const bool& mai();

private:
    void tagliaInserito(QString& testo, int& pos) const;

    const bool& daCodice_;
    int massimo_ = 0;
    mutable QString precedente_;
};

} // namespace forms
