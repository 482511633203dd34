#pragma once

#include "platform/forms/runtime/Control.h"

#include <QPair>
#include <QStringList>
#include <map>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

namespace forms {

class FinoAlCapoRiga;

// VB's TextBox: a QLineEdit, or a QPlainTextEdit when MultiLine is on. A multi-line box answers
// the text it was given, character for character (a bare LF or CR, CR LF, a non-breaking
// space), and an edit changes only what the user edited: the line breaks the user left keep
// their form, one the user types or pastes takes the form the text mostly used (CR LF in a text
// that had none), one code puts in (SelText) keeps its own. SelStart/SelLength count a line
// break as the characters of its form. A single-line box takes what the user types, pastes or
// drops up to its first line break; code sets any text. MaxLength (0: no limit) stops what the
// user puts in at that many characters, in a multi-line box as the databases count them (a
// line break as its form); code sets any text. Change is raised whenever the text changes, by
// the user or by code; Tab always moves the focus. Locked makes it read-only.
class TextBox : public Control {
    Q_OBJECT

public:
    TextBox(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("TextBox"); }

    QString Text() const override;
    void setText(const QString& t) override;
    int SelStart() const override;
    void setSelStart(int v) override;
    int SelLength() const override;
    void setSelLength(int v) override;
    QString SelText() const override;
    void setSelText(const QString& t) override;
    bool Locked() const override { return locked_; }
    void setLocked(bool v) override;

    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n);
    QString PasswordChar() const { return passwordChar_; }
    void setPasswordChar(const QString& c);
    bool MultiLine() const { return multiLine_; }
    void setMultiLine(bool v);
    // 0 none, 1 horizontal, 2 vertical, 3 both (multi-line boxes).
    int ScrollBars() const { return scrollBars_; }
    void setScrollBars(int s);
    // 0 left, 1 right, 2 centre.
    int Alignment() const { return allineamento_; }
    void setAlignment(int a);

    QVariant ProprietaPredefinita() const override { return Text(); }
    void setProprietaPredefinita(const QVariant& v) override { setText(v.toString()); }

protected:
    bool ConFuoco() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    int RuoloSfondo() const override;
    int RuoloTesto() const override;
    int AltezzaPredefinita() const override { return 285; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    void creaEditor();
    void applicaOpzioni();
    void testoCambiato();
    void areaCambiata();
    void allinea() const;
    void togliDallaFine(QPair<int, int> aggiunta, int eccesso);
    void incolla(const QString& t);
    void mostraInArea(const QString& t);
    void impostaRiga(const QString& t);
    int daQt(int posizione) const;
    int aQt(int posizione) const;

    QWidget* cornice_;
    QLineEdit* riga_ = nullptr;
    FinoAlCapoRiga* validatore_ = nullptr;  // owned by riga_
    QPlainTextEdit* area_ = nullptr;
    QString ultimoTesto_;
    // The multi-line editor: the text it was given, and its own text (toRawText) then and now,
    // with the form of each line break of the latter.
    QString testoMostrato_;
    QString grezzoMostrato_;
    mutable QString grezzo_;
    mutable QStringList capi_;
    QString capoNuovo_;                        // the form of a line break the user puts in
    mutable QStringList capiInArrivo_;         // those code puts in
    mutable int modificaDa_ = -1;              // where the edit not yet followed began
    mutable QPair<int, int> aggiunta_;         // what the last edit put in, [first, last)
    // The editor's text and the forms of its line breaks at each step of its undo stack (the
    // steps it holds), and whether the editor has just added a step.
    mutable std::map<int, std::pair<QString, QStringList>> passi_;
    mutable bool passoNuovo_ = false;
    bool areaDaCodice_ = false;
    bool locked_ = false;
    int maxLength_ = 0;
    QString passwordChar_;
    bool multiLine_ = false;
    int scrollBars_ = 0;
    int allineamento_ = 0;
    bool silenzio_ = false;
    bool rigaDaCodice_ = false;  // code sets the single-line text: taken whole
};

} // namespace forms
