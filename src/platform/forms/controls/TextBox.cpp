#include "platform/forms/controls/TextBox.h"

#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/FinoAlCapoRiga.h"
#include "platform/forms/runtime/RigaTesto.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace forms {

namespace {

// Holds the editor and keeps it the size of the control.
class CorniceTesto : public QWidget {
protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        for (QObject* o : children())
            if (o->isWidgetType())
                static_cast<QWidget*>(o)->setGeometry(rect());
    }
};

// The multi-line editor. Qt's own clipboard data writes every line end as LF: copy, cut and drag
// carry the box's text, each line end as the text writes it, also under a type of ours, and a
// paste or a drop of that type puts it back as it was (a plain text from elsewhere takes the
// box's form for its line ends).
class AreaTesto : public QPlainTextEdit {
public:
    AreaTesto(QWidget* padre, std::function<QString()> selezione, std::function<void(const QString&)> inserisci)
        : QPlainTextEdit(padre), selezione_(std::move(selezione)), inserisci_(std::move(inserisci))
    {
    }

    static QString tipo() { return QStringLiteral("application/x-plimor-testo"); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!RifaiConCtrlY(*this, *e))
            QPlainTextEdit::keyPressEvent(e);
    }

    // Qt's own data lists a fixed set of formats, ours among none of them: a plain QMimeData.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QString testo = selezione_();
        auto* dati = new QMimeData;
        dati->setText(testo);
        dati->setData(tipo(), testo.toUtf8());
        return dati;
    }

    void insertFromMimeData(const QMimeData* dati) override
    {
        if (dati->hasFormat(tipo()))
            inserisci_(QString::fromUtf8(dati->data(tipo())));
        else
            QPlainTextEdit::insertFromMimeData(dati);
    }

private:
    std::function<QString()> selezione_;
    std::function<void(const QString&)> inserisci_;
};

// QLineEdit's own limit counts UTF-16 units and cuts the text code sets too: it stays where
// MaxLength characters always fit (two units at most each), FinoAlCapoRiga counting characters.
int limiteRiga(int maxLength)
{
    return int(std::clamp<qint64>(2 * qint64(maxLength), 32767, std::numeric_limits<int>::max()));
}

// A line break in the multi-line editor's text (QTextDocument::toRawText): between paragraphs,
// or a line separator (what Shift+Enter types).
bool capo(QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

// The line breaks of a text, each as the text writes it, in the order the editor makes them:
// CR LF, a bare LF or CR, a paragraph separator or a frame mark all start a paragraph, a line
// separator stays one.
QStringList capiDi(const QString& t)
{
    QStringList capi;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n')) {
            capi << QStringLiteral("\r\n");
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || capo(c) || c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            capi << QString(c);
        }
    }
    return capi;
}

// The line break a text mostly uses (CR LF, LF or CR; CR LF on a tie, or in a text without any).
QString capoPrevalente(const QStringList& capi)
{
    const auto crLf = capi.count(QStringLiteral("\r\n")), lf = capi.count(QStringLiteral("\n")),
               cr = capi.count(QStringLiteral("\r"));
    if (lf > crLf && lf >= cr)
        return QStringLiteral("\n");
    if (cr > crLf && cr > lf)
        return QStringLiteral("\r");
    return QStringLiteral("\r\n");
}

// How many line breaks `t` holds in [da, a).
int capiTra(const QString& t, int da, int a)
{
    return int(std::count_if(t.cbegin() + da, t.cbegin() + a, capo));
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

void TextBox::creaEditor()
{
    const QString testo = ultimoTesto_;
    QWidget* vecchio = riga_ ? static_cast<QWidget*>(riga_) : static_cast<QWidget*>(area_);
    const bool aveva = vecchio && vecchio->hasFocus();
    riga_ = nullptr;
    area_ = nullptr;
    QWidget* nuovo;
    silenzio_ = true;
    if (multiLine_) {
        area_ = new AreaTesto(cornice_, [this] { return SelText(); }, [this](const QString& t) { incolla(t); });
        area_->setTabChangesFocus(true);
        mostraInArea(testo);
        // Comes before the change it adds is told (contentsChange).
        connect(area_->document(), &QTextDocument::undoCommandAdded, this, [this] { passoNuovo_ = true; });
        connect(area_->document(), &QTextDocument::contentsChange, this, [this](int posizione, int, int) {
            if (silenzio_)
                return;  // code gives the box a text (mostraInArea), followed there
            modificaDa_ = modificaDa_ < 0 ? posizione : std::min(modificaDa_, posizione);
            allinea();
        });
        connect(area_, &QPlainTextEdit::textChanged, this, &TextBox::areaCambiata);
        nuovo = area_;
    } else {
        riga_ = new RigaTesto(cornice_);
        riga_->setMaxLength(limiteRiga(maxLength_));
        riga_->setText(testo);
        validatore_ = new FinoAlCapoRiga(*riga_, rigaDaCodice_);
        riga_->setValidator(validatore_);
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
        riga_->setMaxLength(limiteRiga(maxLength_));
        validatore_->setMassimo(maxLength_);
        riga_->setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
        const Qt::Alignment a = allineamento_ == 1 ? Qt::AlignRight : allineamento_ == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        riga_->setAlignment(a | Qt::AlignVCenter);
    } else {
        area_->setReadOnly(locked_);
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

void TextBox::testoCambiato()
{
    if (silenzio_)
        return;
    const QString t = Text();
    if (t == ultimoTesto_)
        return;
    ultimoTesto_ = t;
    Intercetta([&] { scatena(eventi().Change); });
}

QString TextBox::Text() const
{
    if (riga_)
        return riga_->text();
    allinea();
    // Until the user edits it, the box holds the text it was given, character for character.
    if (grezzo_ == grezzoMostrato_)
        return testoMostrato_;
    QString t;
    t.reserve(grezzo_.size() + capi_.size());
    int k = 0;
    for (const QChar c : grezzo_)
        if (capo(c))
            t += capi_.value(k++, capoNuovo_);
        else
            t += c;
    return t;
}

void TextBox::mostraInArea(const QString& t)
{
    testoMostrato_ = t;
    const bool prima = silenzio_;
    silenzio_ = true;
    area_->setPlainText(t);
    silenzio_ = prima;
    capi_ = capiDi(t);
    capoNuovo_ = capoPrevalente(capi_);
    grezzo_ = grezzoMostrato_ = area_->document()->toRawText();
    modificaDa_ = -1;
    aggiunta_ = {};
    // setPlainText emptied the editor's undo stack.
    passi_ = {{0, {grezzo_, capi_}}};
    passoNuovo_ = false;
}

// Follows an edit of the multi-line editor: the line breaks the edit left keep their form, those
// it put in take the form code gave them (SelText), the one a paste of the box's own text gave
// them, or, typed or pasted, the text's own. An undo or a redo goes back to a step of the
// editor's undo stack, and the line breaks back to their forms at that step: the editor's
// text alone cannot tell a line break given back from one typed.
void TextBox::allinea() const
{
    const QString ora = area_->document()->toRawText();
    const int passo = area_->document()->availableUndoSteps();
    const bool passoAggiunto = std::exchange(passoNuovo_, false);
    if (passoAggiunto)
        passi_.erase(passi_.upper_bound(passo), passi_.end());  // no longer to be redone
    if (ora == grezzo_) {
        modificaDa_ = -1;
        if (passoAggiunto)
            passi_[passo] = {grezzo_, capi_};
        return;
    }
    if (!passoAggiunto) {
        const auto tornato = passi_.find(passo);
        if (tornato != passi_.end() && tornato->second.first == ora) {
            capi_ = tornato->second.second;
            grezzo_ = ora;
            modificaDa_ = -1;
            aggiunta_ = {};
            return;
        }
    }
    const int vecchio = int(grezzo_.size()), nuovo = int(ora.size());
    const int comune = std::min(vecchio, nuovo);
    // The edit began at the position the editor reported, or later: the shorter prefix decides
    // where a line break typed beside an equal one goes.
    const int finoA = modificaDa_ >= 0 ? std::min(comune, modificaDa_) : comune;
    int prefisso = 0;
    while (prefisso < finoA && grezzo_[prefisso] == ora[prefisso])
        ++prefisso;
    int suffisso = 0;
    while (suffisso < comune - prefisso && grezzo_[vecchio - 1 - suffisso] == ora[nuovo - 1 - suffisso])
        ++suffisso;
    const int prima = capiTra(grezzo_, 0, prefisso);
    const int tolti = capiTra(grezzo_, prefisso, vecchio - suffisso);
    QStringList messi;
    for (int i = prefisso; i < nuovo - suffisso; ++i)
        if (capo(ora[i]))
            messi << (capiInArrivo_.isEmpty() ? capoNuovo_ : capiInArrivo_.takeFirst());
    capi_ = capi_.mid(0, prima) + messi + capi_.mid(prima + tolti);
    grezzo_ = ora;
    modificaDa_ = -1;
    aggiunta_ = {prefisso, nuovo - suffisso};
    passi_[passo] = {grezzo_, capi_};
}

void TextBox::areaCambiata()
{
    if (silenzio_)
        return;
    allinea();
    const QPair<int, int> aggiunta = std::exchange(aggiunta_, {});
    if (!areaDaCodice_ && maxLength_ > 0 && aggiunta.second > aggiunta.first) {
        const int eccesso = vb::LunghezzaCaratteri(Text()) - maxLength_;
        if (eccesso > 0) {
            togliDallaFine(aggiunta, eccesso);  // its own change raises Change
            return;
        }
    }
    testoCambiato();
}

// What the user put in [inizio, fine) of the editor's text, cut from its end by `eccesso`
// characters as a column counts them (a line break as its form, CR LF two), never inside one.
void TextBox::togliDallaFine(QPair<int, int> aggiunta, int eccesso)
{
    const auto [inizio, fine] = aggiunta;
    int da = fine, tolti = 0, k = capiTra(grezzo_, 0, fine);
    while (da > inizio && tolti < eccesso) {
        const QChar c = grezzo_[da - 1];
        if (capo(c)) {
            tolti += vb::LunghezzaCaratteri(capi_.value(--k, capoNuovo_));
            --da;
        } else {
            da -= c.isLowSurrogate() && da - 2 >= inizio && grezzo_[da - 2].isHighSurrogate() ? 2 : 1;
            ++tolti;
        }
    }
    QTextCursor c(area_->document());
    c.joinPreviousEditBlock();  // undone with what it cut
    c.setPosition(da);
    c.setPosition(fine, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
}

// A paste or a drop of a multi-line box's own text: its line breaks keep their forms; the user
// put it in, so MaxLength cuts it. A drop comes inside the editor's edit block, after it took
// away what a drag moved: both are followed here, one after the other, as a new step.
void TextBox::incolla(const QString& t)
{
    passoNuovo_ = true;
    allinea();
    capiInArrivo_ = capiDi(t);
    QTextCursor c = area_->textCursor();
    c.insertText(t);
    allinea();
    capiInArrivo_.clear();
    area_->setTextCursor(c);
    area_->ensureCursorVisible();
}

void TextBox::impostaRiga(const QString& t)
{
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

// Positions: VB counts each line break of Text() as the characters of its form (CR LF two), the
// multi-line editor as one.
int TextBox::daQt(int p) const
{
    if (riga_)
        return p;
    allinea();
    int v = 0, k = 0;
    for (int i = 0; i < p && i < grezzo_.size(); ++i)
        v += capo(grezzo_[i]) ? int(capi_.value(k++, capoNuovo_).size()) : 1;
    return v;
}

int TextBox::aQt(int v) const
{
    if (riga_)
        return v;
    allinea();
    int i = 0, k = 0;
    for (int fatti = 0; i < grezzo_.size(); ++i) {
        const int l = capo(grezzo_[i]) ? int(capi_.value(k++, capoNuovo_).size()) : 1;
        if (fatti + l > v)
            break;
        fatti += l;
    }
    return i;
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
    return daQt(c.selectionEnd()) - daQt(c.selectionStart());
}

void TextBox::setSelLength(int v)
{
    if (v < 0)
        vb::SollevaErrore(380, Name());
    const int inizio = SelStart();
    v = std::min(v, int(Text().size()) - inizio);
    if (riga_) {
        riga_->setSelection(inizio, v);
    } else {
        QTextCursor c = area_->textCursor();
        c.setPosition(aQt(inizio));
        c.setPosition(aQt(inizio + v), QTextCursor::KeepAnchor);
        area_->setTextCursor(c);
    }
}

QString TextBox::SelText() const
{
    if (riga_)
        return riga_->selectedText();
    return Text().mid(SelStart(), SelLength());
}

void TextBox::setSelText(const QString& t)
{
    if (riga_) {
        // Written by hand: code may write into a locked box, which QLineEdit::insert refuses.
        const int inizio = SelStart();
        QString testo = riga_->text();
        testo.replace(inizio, SelLength(), t);
        impostaRiga(testo);
        riga_->setCursorPosition(std::min<int>(inizio + int(t.size()), int(riga_->text().size())));
    } else {
        // Code's line breaks keep the form it gave them; its text is taken whole.
        capiInArrivo_ = capiDi(t);
        const QScopedValueRollback daCodice(areaDaCodice_, true);
        QTextCursor c = area_->textCursor();
        c.insertText(t);
        area_->setTextCursor(c);
        allinea();
        capiInArrivo_.clear();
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
    passwordChar_ = c.left(1);
    applicaOpzioni();
}

void TextBox::setMultiLine(bool v)
{
    if (v == multiLine_)
        return;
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
    locked_ = m.locked_;
    maxLength_ = m.maxLength_;
    passwordChar_ = m.passwordChar_;
    scrollBars_ = m.scrollBars_;
    allineamento_ = m.allineamento_;
    setMultiLine(m.multiLine_);
    applicaOpzioni();
    Control::copiaDa(modello);
    silenzio_ = true;
    setText(m.Text());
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
