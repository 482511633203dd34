/*
 * Shows a plain text in a QLabel and, with AutoSize, fits the control to it. caption_ keeps the
 * text as given; mostra derives the displayed text from it, and adatta measures that text and
 * writes the size. Setters that change the text call mostra, while those that change only the
 * measurements call adatta.
 */
#include "platform/forms/controls/Label.h"

#include "platform/forms/runtime/AdattaTesti.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QFontMetrics>
#include <QLabel>

namespace forms {

namespace {

// The caption as shown when "&" marks access keys: "&x" shows x, "&&" shows "&".
QString senzaMnemonici(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The character after "&" is copied without being examined, so "A&&B" gives "A&B" and
        // "S&ave" gives "Save". A lone "&" at the end is dropped.
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            r += s[i];
        } else if (s[i] != QLatin1Char('&')) {
            r += s[i];
        }
    }
    return r;
}

} // namespace

Label::Label(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), etichetta_(new QLabel)
{
    etichetta_->setTextFormat(Qt::PlainText);
    etichetta_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etichetta_->setMargin(0);
    etichetta_->setAutoFillBackground(true);
    impostaWidget(etichetta_);
}

void Label::mostra()
{
    QString t = useMnemonic_ ? senzaMnemonici(caption_) : caption_;
    // The CR LF pairs go first; replacing single CRs first would turn each pair into two line
    // breaks.
    etichetta_->setText(t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    adatta();
}

void Label::adatta()
{
    // Without AutoSize the size stays as it is, so turning AutoSize off does not restore an
    // earlier one.
    if (!autoSize_)
        return;
    if (wordWrap_) {
        // Wrapped text keeps the width and changes only the height. Qt answers -1 when it has no
        // height for a width, hence the floor of 0.
        const int h = etichetta_->heightForWidth(PixelDaTwipsX(width_));
        height_ = TwipsDaPixelY(std::max(h, 0));
    } else {
        // As the label lays its lines out when it paints: every line shows whole.
        const QRect disegnato = interno::TestoDisegnato(etichetta_->font(), etichetta_->text());
        // The measured text excludes the frame, which takes room on both sides: a frame width of 1
        // adds 2 pixels each way.
        const int cornice = 2 * etichetta_->frameWidth();
        width_ = TwipsDaPixelX(disegnato.width() + cornice);
        height_ = TwipsDaPixelY(disegnato.height() + cornice);
    }
    applicaGeometria();
}

void Label::setCaption(const QString& c)
{
    caption_ = c;
    mostra();
}

void Label::setAlignment(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, Name());
    allineamento_ = a;
    // 1 is right and 2 is centre, so the value cannot be used as a left-to-right position.
    const Qt::Alignment o = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    etichetta_->setAlignment(o | Qt::AlignTop);
}

void Label::setAutoSize(bool v)
{
    autoSize_ = v;
    adatta();
}

void Label::setWordWrap(bool v)
{
    wordWrap_ = v;
    etichetta_->setWordWrap(v);
    adatta();
}

void Label::setBorderStyle(int b)
{
    if (b < 0 || b > 1)
        vb::SollevaErrore(380, Name());
    bordo_ = b;
    etichetta_->setFrameStyle(b == 1 ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    // The frame is part of the measured size.
    adatta();
}

void Label::setBackStyle(int s)
{
    if (s < 0 || s > 1)
        vb::SollevaErrore(380, Name());
    backStyle_ = s;
    etichetta_->setAutoFillBackground(s == 1);
}

void Label::setUseMnemonic(bool v)
{
    useMnemonic_ = v;
    // The text is derived again from caption_, which still has its "&" characters.
    mostra();
}

void Label::setWidth(double twips)
{
    Control::setWidth(twips);
    // Only wrapped text has a height that depends on the width.
    if (wordWrap_)
        adatta();
}

void Label::setFont(const QFont& f)
{
    Control::setFont(f);
    adatta();
}

void Label::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const Label&>(modello);
    useMnemonic_ = m.useMnemonic_;
    setAlignment(m.allineamento_);
    setBorderStyle(m.bordo_);
    setBackStyle(m.backStyle_);
    // wordWrap_ and autoSize_ are set without their setters, which would measure the caption still
    // held here. setCaption comes last and measures the copied text with these settings in place.
    wordWrap_ = m.wordWrap_;
    etichetta_->setWordWrap(wordWrap_);
    autoSize_ = m.autoSize_;
    setCaption(m.caption_);
}

void Label::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
