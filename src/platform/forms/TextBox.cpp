/*
 * Runs a VB text box on one of two Qt editors, a QLineEdit (riga_) or a QPlainTextEdit (area_);
 * creaEditor leaves one of them set and the other null. Properties are kept in fields and pushed
 * to the editor by applicaOpzioni, so they outlive a change of editor. Edits and assignments meet
 * in testoCambiato, which raises Change when the text differs from ultimoTesto_ and silenzio_ is
 * off. Text and positions outside the class count a line break as CR LF, and the helpers convert
 * to and from the editor's single character.
 */
#include "platform/forms/TextBox.h"

#include "platform/forms/Trappola.h"
#include "platform/forms/Colori.h"
#include "platform/forms/FinoAlCapoRiga.h"
#include "platform/vb/ErroreVb.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace forms {

namespace {

// Holds the editor and keeps it the size of the control.
class CorniceTesto : public QWidget {
protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // The editor is a plain child without a layout, so each resize of the frame has to be
        // handed on to it.
        for (QObject* o : children())
            if (o->isWidgetType())
                static_cast<QWidget*>(o)->setGeometry(rect());
    }
};

QString versoQt(const QString& s)
{
    return QString(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString daQtTesto(const QString& s)
{
    return QString(s).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// The text of a multi-line editor as the box gives it: CR LF for each line break, every other
// character as it stands (a non-breaking space stays one).
QString testoDiArea(const QPlainTextEdit& area)
{
    // The raw text keeps non-breaking spaces, which toPlainText would turn into blanks, but marks
    // line breaks with Unicode separators, replaced below.
    QString t = area.document()->toRawText();
    for (QChar& c : t)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return daQtTesto(t);
}

// The CR LF pairs in the first `n` characters (counted by hand: Qt 6.4 answers -1 for a
// two-character needle in an empty view).
int coppieCrLf(const QString& s, int n)
{
    // A pair counts only when both its characters lie within the first n: in "a", CR, LF, "b" the
    // answer is 0 for n = 2 and 1 for n = 3.
    int coppie = 0;
    for (int i = 0; i + 1 < n && i + 1 < s.size(); ++i)
        if (s[i] == QLatin1Char('\r') && s[i + 1] == QLatin1Char('\n'))
            ++coppie;
    return coppie;
}

} // namespace

TextBox::TextBox(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), cornice_(new CorniceTesto)
{
    backColor_ = vbWindowBackground;
    foreColor_ = vbWindowText;
    creaEditor();
    impostaWidget(cornice_, riga_ ? static_cast<QWidget*>(riga_) : static_cast<QWidget*>(area_));
}

// Builds the editor that multiLine_ asks for and fills it from ultimoTesto_, so a caller replacing
// an editor must store the current text there first. On the first call there is no old editor, and
// the constructor registers the new one itself through impostaWidget.
void TextBox::creaEditor()
{
    const QString testo = ultimoTesto_;
    QWidget* vecchio = riga_ ? static_cast<QWidget*>(riga_) : static_cast<QWidget*>(area_);
    // Asked before the old editor is deleted, so that the new one can take the focus over.
    const bool aveva = vecchio && vecchio->hasFocus();
    riga_ = nullptr;
    area_ = nullptr;
    QWidget* nuovo;
    silenzio_ = true;
    if (multiLine_) {
        area_ = new QPlainTextEdit(cornice_);
        area_->setTabChangesFocus(true);
        mostraInArea(testo);
        connect(area_, &QPlainTextEdit::textChanged, this, &TextBox::testoCambiato);
        nuovo = area_;
    } else {
        riga_ = new QLineEdit(cornice_);
        // Set before the validator and the signal are attached, so the carried-over text is
        // neither checked nor reported here.
        riga_->setText(testo);
        riga_->setValidator(new FinoAlCapoRiga(*riga_, rigaDaCodice_));
        connect(riga_, &QLineEdit::textChanged, this, &TextBox::testoCambiato);
        nuovo = riga_;
    }
    silenzio_ = false;
    nuovo->setFocusPolicy(Qt::StrongFocus);
    nuovo->setGeometry(cornice_->rect());
    if (vecchio) {
        delete vecchio;
        cambiaWidgetFuoco(nuovo);
        if (area_)
            registraWidget(area_->viewport());
        nuovo->show();
        applicaColori();
        if (aveva)
            nuovo->setFocus();
    }
    applicaOpzioni();
}

void TextBox::applicaOpzioni()
{
    if (riga_) {
        riga_->setReadOnly(locked_);
        // A MaxLength of 0 sets no limit of its own, and the editor then gets 32767.
        riga_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        riga_->setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
        const Qt::Alignment a = allineamento_ == 1 ? Qt::AlignRight : allineamento_ == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        riga_->setAlignment(a | Qt::AlignVCenter);
    } else {
        area_->setReadOnly(locked_);
        // ScrollBars is 0 for none, 1 horizontal, 2 vertical, 3 both. A horizontal bar also turns
        // wrapping off, since wrapped lines would leave it nothing to scroll.
        const bool orizzontale = scrollBars_ == 1 || scrollBars_ == 3;
        const bool verticale = scrollBars_ == 2 || scrollBars_ == 3;
        area_->setLineWrapMode(orizzontale ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        area_->setHorizontalScrollBarPolicy(orizzontale ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        area_->setVerticalScrollBarPolicy(verticale ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QTextOption o = area_->document()->defaultTextOption();
        o.setAlignment(allineamento_ == 1 ? Qt::AlignRight : allineamento_ == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
        o.setWrapMode(orizzontale ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        area_->document()->setDefaultTextOption(o);
    }
}

// Reached from the editors' signals and directly from setText and setSelText. The comparison with
// ultimoTesto_ makes the second of two calls for one edit do nothing.
void TextBox::testoCambiato()
{
    if (silenzio_)
        return;
    const QString t = Text();
    if (t == ultimoTesto_)
        return;
    // Updated before the event, so a handler that sets the text again is compared with the new
    // value and not with the old one.
    ultimoTesto_ = t;
    Intercetta([&] { scatena(eventi().Change); });
}

QString TextBox::Text() const
{
    if (riga_)
        return riga_->text();
    // Until the user edits it, the box holds the text it was given, whatever line breaks the
    // editor made of it (a bare LF or CR shows as a line break and reads back as CR LF).
    const QString resa = testoDiArea(*area_);
    // Given "a", LF, "b", the editor reads back as "a", CR, LF, "b"; while that reading still
    // equals resaMostrata_, the text with the bare LF is returned.
    return resa == resaMostrata_ ? testoMostrato_ : resa;
}

void TextBox::mostraInArea(const QString& t)
{
    testoMostrato_ = t;
    // The earlier value is put back, not false, because callers may already be silent. setText
    // raises Change afterwards by its own call to testoCambiato.
    const bool prima = silenzio_;
    silenzio_ = true;
    area_->setPlainText(versoQt(t));
    silenzio_ = prima;
    resaMostrata_ = testoDiArea(*area_);
}

void TextBox::impostaRiga(const QString& t)
{
    // Raised only for the length of this setText and restored on leaving, so typing finds the flag
    // as it was before.
    const QScopedValueRollback daCodice(rigaDaCodice_, true);
    riga_->setText(t);
}

void TextBox::setText(const QString& t)
{
    if (riga_) {
        impostaRiga(t);
        // A value shown in a box the user is not in reads from its start, not its end.
        if (!riga_->hasFocus())
            riga_->setCursorPosition(0);
    } else
        mostraInArea(t);
    testoCambiato();
}

// Positions: VB counts CR LF as two characters, the multi-line editor holds one "\n" for each
// line break of Text() (CR LF, or a bare CR or LF of a text shown and not edited).
int TextBox::daQt(int p) const
{
    if (riga_)
        return p;
    const QString t = Text();
    // Walks p editor positions through Text(), stepping 2 over a CR LF pair. In "a", CR, LF, "b",
    // editor position 2 takes steps of 1 and 2 and becomes 3.
    int i = 0;
    for (int q = 0; q < p && i < t.size(); ++q)
        i += t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n') ? 2 : 1;
    return i;
}

int TextBox::aQt(int p) const
{
    if (riga_)
        return p;
    // The reverse of daQt: in the same text position 3 has one pair before it and becomes 2. A
    // position between CR and LF also gives 2, the start of the next line.
    return p - coppieCrLf(Text(), p);
}

int TextBox::SelStart() const
{
    if (riga_)
        return riga_->hasSelectedText() ? riga_->selectionStart() : riga_->cursorPosition();
    return daQt(area_->textCursor().selectionStart());
}

void TextBox::setSelStart(int v)
{
    if (v < 0)
        vb::SollevaErrore(380, Name());
    const int lunghezza = int(Text().size());
    // A start beyond the text is moved to its end, while a negative one raises 380. Setting the
    // position also drops any selection.
    v = std::min(v, lunghezza);
    if (riga_) {
        riga_->setCursorPosition(v);
    } else {
        QTextCursor c = area_->textCursor();
        c.setPosition(aQt(v));
        area_->setTextCursor(c);
    }
}

int TextBox::SelLength() const
{
    if (riga_)
        return int(riga_->selectedText().size());
    const QTextCursor c = area_->textCursor();
    // Both ends are converted before subtracting, so a selected line break counts as two
    // characters.
    return daQt(c.selectionEnd()) - daQt(c.selectionStart());
}

void TextBox::setSelLength(int v)
{
    if (v < 0)
        vb::SollevaErrore(380, Name());
    const int inizio = SelStart();
    // Cut to what is left after the start: with 5 characters and a start of 3, a length of 10
    // becomes 2.
    v = std::min(v, int(Text().size()) - inizio);
    if (riga_) {
        riga_->setSelection(inizio, v);
    } else {
        QTextCursor c = area_->textCursor();
        // This first call moves anchor and caret together; the second moves the caret alone and so
        // makes the selection.
        c.setPosition(aQt(inizio));
        c.setPosition(aQt(inizio + v), QTextCursor::KeepAnchor);
        area_->setTextCursor(c);
    }
}

QString TextBox::SelText() const
{
    if (riga_)
        return riga_->selectedText();
    // Cut from Text() because the cursor's own selectedText would give Unicode separators in place
    // of CR LF.
    return Text().mid(SelStart(), SelLength());
}

void TextBox::setSelText(const QString& t)
{
    if (riga_) {
        // Written by hand: code may write into a locked box, which QLineEdit::insert refuses.
        const int inizio = SelStart();
        QString testo = riga_->text();
        // Start and length are read before impostaRiga, which moves the cursor and drops the
        // selection.
        testo.replace(inizio, SelLength(), t);
        impostaRiga(testo);
        // Measured against the text now in the editor, which may be shorter than the one built
        // here when the length limit cuts it.
        riga_->setCursorPosition(std::min<int>(inizio + int(t.size()), int(riga_->text().size())));
    } else {
        QTextCursor c = area_->textCursor();
        // Replaces the selection, if there is one. textCursor gives a copy, so it has to be set
        // back to move the visible caret.
        c.insertText(versoQt(t));
        area_->setTextCursor(c);
    }
    testoCambiato();
}

void TextBox::setLocked(bool v)
{
    locked_ = v;
    if (riga_)
        riga_->setReadOnly(v);
    else
        area_->setReadOnly(v);
}

void TextBox::setMaxLength(int n)
{
    if (n < 0)
        vb::SollevaErrore(380, Name());
    maxLength_ = n;
    applicaOpzioni();
}

void TextBox::setPasswordChar(const QString& c)
{
    // One character is kept, and only whether it is empty matters to the echo mode; the mask drawn
    // is Qt's.
    passwordChar_ = c.left(1);
    applicaOpzioni();
}

void TextBox::setMultiLine(bool v)
{
    if (v == multiLine_)
        return;
    // Taken while the old editor is still the current one, since creaEditor fills the new one from
    // here.
    ultimoTesto_ = Text();
    multiLine_ = v;
    creaEditor();
}

void TextBox::setScrollBars(int s)
{
    if (s < 0 || s > 3)
        vb::SollevaErrore(380, Name());
    scrollBars_ = s;
    applicaOpzioni();
}

void TextBox::setAlignment(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, Name());
    allineamento_ = a;
    applicaOpzioni();
}

int TextBox::RuoloSfondo() const { return QPalette::Base; }
int TextBox::RuoloTesto() const { return QPalette::Text; }

void TextBox::copiaDa(const Control& modello)
{
    const auto& m = static_cast<const TextBox&>(modello);
    // The fields come first, so that an editor made by setMultiLine starts with them. When
    // multiLine_ is already equal it returns early, and applicaOpzioni below does the work.
    locked_ = m.locked_;
    maxLength_ = m.maxLength_;
    passwordChar_ = m.passwordChar_;
    scrollBars_ = m.scrollBars_;
    allineamento_ = m.allineamento_;
    setMultiLine(m.multiLine_);
    applicaOpzioni();
    Control::copiaDa(modello);
    // Set only now because creaEditor, which setMultiLine may run, ends by clearing the flag.
    silenzio_ = true;
    setText(m.Text());
    // A silent testoCambiato returns before it records the text, so it is recorded here. With a
    // stale value, a later edit back to the old text would raise no Change.
    ultimoTesto_ = Text();
    silenzio_ = false;
}

void TextBox::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    silenzio_ = true;  // the design text raises no Change
    setText(d.Caption);
    ultimoTesto_ = Text();
    silenzio_ = false;
}

} // namespace forms
