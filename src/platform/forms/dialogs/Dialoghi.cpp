/*
 * Builds VB's two modal prompts out of Qt dialogs with Italian captions. Each picks a parent
 * window, falls back on the application's title when given none, and runs through Modali before
 * its answer is read. The message box splits the style number into icon, buttons and default
 * button, and hangs the VB answer on each button; the input box gives back its line of text, or a
 * null string when it is not accepted.
 */
#include "platform/forms/dialogs/Dialoghi.h"

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/FinoAlCapoRiga.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

namespace {

// The dynamic property that carries a button's VB answer, so that the click is read back without
// comparing captions.
const char* const rispostaVb = "vbRisposta";

// Null when no form is active or the active one is hidden; the box then has no parent.
QWidget* finestraAttiva()
{
    Form* f = Screen::ActiveForm();
    return f && f->Visible() ? f->finestra() : nullptr;
}

} // namespace

int MsgBox(const QString& prompt, int stile, const QString& titolo, Form* sopra)
{
    QMessageBox box(sopra && sopra->Visible() ? sopra->finestra() : finestraAttiva());
    box.setWindowTitle(titolo.isEmpty() ? App::Title() : titolo);
    box.setText(prompt);
    box.setTextFormat(Qt::PlainText);
    // The icon is a number in these bits, compared whole, and not a set of flags: vbExclamation
    // (48) has the bits of both vbCritical (16) and vbQuestion (32).
    switch (stile & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }

    struct Pulsante {
        const char* testo;
        int risposta;
    };
    QList<Pulsante> pulsanti;
    // Stays 0 for the sets with neither Cancel nor a lone OK. No answer has that value, so no
    // button becomes the escape button.
    int esc = 0;
    switch (stile & 0x7) {
    case vbOKCancel: pulsanti = {{"OK", vbOK}, {"Annulla", vbCancel}}; esc = vbCancel; break;
    case vbAbortRetryIgnore: pulsanti = {{"Interrompi", vbAbort}, {"Riprova", vbRetry}, {"Ignora", vbIgnore}}; break;
    case vbYesNoCancel: pulsanti = {{"Sì", vbYes}, {"No", vbNo}, {"Annulla", vbCancel}}; esc = vbCancel; break;
    case vbYesNo: pulsanti = {{"Sì", vbYes}, {"No", vbNo}}; break;
    case vbRetryCancel: pulsanti = {{"Riprova", vbRetry}, {"Annulla", vbCancel}}; esc = vbCancel; break;
    default: pulsanti = {{"OK", vbOK}}; esc = vbOK; break;
    }
    // The default button's index: vbDefaultButton2 is 256, which shifted gives 1, and
    // vbDefaultButton3 is 512, which gives 2. Capped at the last button, so 2 on a Yes/No box
    // picks No.
    const int predefinito = std::min<int>(int(pulsanti.size()) - 1, (stile & 0x300) >> 8);
    for (int i = 0; i < pulsanti.size(); ++i) {
        // ActionRole everywhere: Qt then picks no Esc button of its own.
        QPushButton* b = box.addButton(QString::fromUtf8(pulsanti[i].testo), QMessageBox::ActionRole);
        b->setProperty(rispostaVb, pulsanti[i].risposta);
        if (i == predefinito)
            box.setDefaultButton(b);
        if (pulsanti[i].risposta == esc)
            box.setEscapeButton(b);
    }
    Modali::istanza().esegui(box);
    if (QAbstractButton* premuto = box.clickedButton())
        return premuto->property(rispostaVb).toInt();
    // The box ended without a click on a button: it answers as Esc would or, with no Esc button,
    // as the first one (vbYes for Yes/No).
    return esc != 0 ? esc : pulsanti.first().risposta;
}

QString InputBox(const QString& prompt, const QString& titolo, const QString& predefinito)
{
    QDialog d(finestraAttiva());
    d.setObjectName(QStringLiteral("InputBox"));
    d.setWindowTitle(titolo.isEmpty() ? App::Title() : titolo);
    // The layout belongs to the dialog and gives it the widgets added below, so they all go when
    // `d` leaves the stack.
    auto* pila = new QVBoxLayout(&d);
    auto* etichetta = new QLabel(prompt);
    etichetta->setTextFormat(Qt::PlainText);
    etichetta->setWordWrap(true);
    auto* testo = new QLineEdit(predefinito);
    testo->setObjectName(QStringLiteral("testo"));
    testo->setValidator(new FinoAlCapoRiga(*testo, FinoAlCapoRiga::mai()));
    testo->selectAll();
    auto* pulsanti = new QDialogButtonBox;
    QPushButton* ok = pulsanti->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton* annulla = pulsanti->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    annulla->setObjectName(QStringLiteral("annulla"));
    QObject::connect(pulsanti, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(pulsanti, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    pila->addWidget(etichetta);
    pila->addWidget(testo);
    pila->addWidget(pulsanti);
    d.resize(360, d.sizeHint().height());
    return Modali::istanza().esegui(d) == QDialog::Accepted ? testo->text() : QString();
}

} // namespace forms
