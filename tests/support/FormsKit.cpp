/*
 * Drives the program's forms in tests as a user would, with keys, clicks and wheel turns sent as
 * Qt events, and checks what the screen shows. An input function finds the widget that would
 * receive the event, sends it, and in nearly every case runs the pending events before returning,
 * so that handlers have had their turn. Modal windows block their caller, so their answers are
 * queued in RisposteModali beforehand, and a signal from Modali takes them from the front as
 * windows open. The count of living RisposteModali tells the closing of windows after a failure
 * when to stay out of the way.
 */
#include "support/FormsKit.h"

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/TabStrip.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/CodiciTasto.h"
#include "platform/forms/runtime/Modali.h"
#include "support/TestKit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace testkit {

namespace {

void lascia() { eseguiEventi(); }

// The widget a click or a key reaches for the control.
QWidget* bersaglio(forms::Control& c)
{
    QWidget* w = c.widgetFuoco();
    if (!w)
        return nullptr;
    // A scroll area takes the mouse on its viewport, so an event sent to the outer widget would
    // miss the contents.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        return area->viewport();
    return w;
}

// Gives the text that a key press carries along with its code. Ctrl with a letter gives the
// control character, so Ctrl+C is 1 + 2 = 3. Letters follow Shift, while the other printable keys
// give the character of their own code whatever `shift` holds. Keys without a text, such as the
// arrows, give an empty string.
QString testoTasto(int tastoQt, int shift)
{
    if (tastoQt >= Qt::Key_A && tastoQt <= Qt::Key_Z) {
        if (shift & forms::vbCtrlMask)
            return QString(QChar(char16_t(1 + tastoQt - Qt::Key_A)));
        const QChar c(char16_t('a' + (tastoQt - Qt::Key_A)));
        return (shift & forms::vbShiftMask) ? QString(c.toUpper()) : QString(c);
    }
    if (tastoQt >= 0x20 && tastoQt < 0x7F)
        return QString(QChar(char16_t(tastoQt)));
    switch (tastoQt) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Backspace: return QString(QChar(8));
    default: return {};
    }
}

void premiSu(QWidget* w, int keyCode, int shift)
{
    bool tastierino = false;
    // `keyCode` is the program's own key code, not Qt's. A keypad key is told from its twin on the
    // main keyboard only by the modifier added below.
    const int tasto = forms::TastoQtDaCodice(keyCode, &tastierino);
    ASSERT_NE(tasto, 0) << "key code without a Qt key: " << keyCode;
    Qt::KeyboardModifiers m = forms::ModificatoriDaShift(shift);
    if (tastierino)
        m |= Qt::KeypadModifier;
    // With Alt held the key carries no text, so a box with the focus has no letter to insert while
    // the access key is looked up.
    const QString testo = (shift & forms::vbAltMask) ? QString() : testoTasto(tasto, shift);
    // The press may destroy the widget, as when a key closes its form. The guarded pointer then
    // turns null and the release is not sent.
    QPointer<QWidget> p(w);
    if (tasto == Qt::Key_Shift || tasto == Qt::Key_Control || tasto == Qt::Key_Alt) {
        // A modifier key on its own: one press and one release (QTest would press it twice).
        QKeyEvent giu(QEvent::KeyPress, tasto, m);
        QApplication::sendEvent(w, &giu);
        QKeyEvent su(QEvent::KeyRelease, tasto, m);
        if (p)
            QApplication::sendEvent(p, &su);
        lascia();
        return;
    }
    // Through QTest, so shortcuts and access keys see the key as they see a user's.
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key(tasto), testo, m);
    if (p)
        QTest::sendKeyEvent(QTest::Release, p, Qt::Key(tasto), testo, m);
    lascia();
}

// On a real display activation is a round trip through the X server (and the window manager);
// offscreen it is immediate.
void attendiAttivazione(QPointer<QWidget> w)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QElapsedTimer attesa;
    attesa.start();
    // The negative start makes the first request go out at once: 0 - (-1000) is already past 250.
    qint64 richiesta = -1000;
    attendiFinche([&] {
        // A window that was destroyed or hidden ends the wait too, so a return from here does not
        // prove that the window is active.
        if (!w || !w->isVisible() || w->isActiveWindow())
            return true;
        // Without a window manager nothing activates a new window (a request made before the
        // server mapped it is lost): ask again now and then, as a window manager would.
        if (attesa.elapsed() - richiesta >= 250) {
            w->activateWindow();
            richiesta = attesa.elapsed();
        }
        return false;
    });
}

} // namespace

void mostra(forms::Form& form)
{
    form.Show();
    lascia();
    lascia();
    // This comes after Show because the wait ends at once for a window that is not visible.
    attendiAttivazione(form.finestra());
}

void fuoco(forms::Control& c)
{
    // Keys go to the focused control of the active window only: on a real display the window
    // manager decides when a window becomes active, as it does for a user's click.
    if (QWidget* w = c.widgetFuoco(); w && w->window()->isVisible() && !w->window()->isActiveWindow()) {
        w->window()->activateWindow();
        attendiAttivazione(w->window());
    }
    c.SetFocus();
    lascia();
}

namespace {

// The window a user would see on top: the modal window open, else the last form shown.
QWidget* finestraInCima()
{
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible())
        return m;
    const QList<forms::Form*> aperte = forms::Forms();
    for (auto i = aperte.crbegin(); i != aperte.crend(); ++i)
        if (QWidget* w = (*i)->finestra(); w && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// Returns the widget that has the focus, waiting for it only on a real X display. After ten
// seconds without success it returns what Qt reports then, which can be null, so callers check the
// result.
QWidget* widgetConFuoco()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QApplication::focusWidget();
    // On a real display the focus comes back to a window only once the X server has made it
    // active again (after a modal window closed, say), a round trip that a busy machine makes
    // late: wait for it, asking for the activation again now and then as a window manager would.
    QElapsedTimer attesa;
    attesa.start();
    // Starting from 0 leaves the first 250 ms to the display server, which often gives the focus
    // back unasked. Only then is the window on top activated from here.
    qint64 richiesta = 0;
    attendiFinche(
        [&] {
            if (QApplication::focusWidget() && QApplication::activeWindow())
                return true;
            if (attesa.elapsed() - richiesta >= 250) {
                if (QWidget* w = finestraInCima())
                    w->activateWindow();
                richiesta = attesa.elapsed();
            }
            return false;
        },
        10000);
    return QApplication::focusWidget();
}

forms::Control* controlloConFuoco()
{
    return forms::Control::DaWidget(widgetConFuoco());
}

namespace {

// Types the text one character at a time, each as a press and a release on `w`, which must stay
// alive until the last one. Pending events run once, after the whole text.
void digitaSu(QWidget* w, const QString& testo)
{
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar ch = testo[i];
        // Qt names a letter key by its capital, so both "a" and "A" use code 0x41 and differ in
        // Shift and text. Other ASCII characters are their own key code. Anything beyond, such as
        // "è", has no known key and arrives through its text alone.
        const int tasto = ch.isLetter() && ch.unicode() < 0x80 ? int(ch.toUpper().unicode())
                          : ch.unicode() < 0x7F                ? int(ch.unicode())
                                                               : int(Qt::Key_unknown);
        const Qt::KeyboardModifiers m = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        // A character outside the basic plane takes two QChars. Both go in a single keystroke, and
        // the index skips the second half, which would be invalid text by itself.
        const bool coppia = ch.isHighSurrogate() && i + 1 < testo.size() && testo[i + 1].isLowSurrogate();
        const QString carattere = testo.mid(i, coppia ? 2 : 1);
        i += coppia ? 1 : 0;
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key(tasto), carattere, m);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key(tasto), carattere, m);
    }
    lascia();
}

} // namespace

void digita(forms::Control& c, const QString& testo)
{
    fuoco(c);
    digitaSu(c.widgetFuoco(), testo);
}

void digita(forms::Form& form, const QString& testo)
{
    QWidget* w = widgetConFuoco();
    // Typing goes wherever the focus is, so the test fails when that is outside this form instead
    // of writing into another window.
    ASSERT_TRUE(w && form.finestra()->isAncestorOf(w)) << "no focus on " << form.Name().toStdString();
    digitaSu(w, testo);
}

void premi(forms::Form& form, int keyCode, int shift)
{
    QWidget* w = widgetConFuoco();
    // Unlike typing, a key is still delivered when the focus is elsewhere or nowhere: the form's
    // own window receives it.
    if (!w || !form.finestra()->isAncestorOf(w))
        w = form.finestra();
    premiSu(w, keyCode, shift);
}

void premi(forms::Control& c, int keyCode, int shift)
{
    fuoco(c);
    premiSu(c.widgetFuoco(), keyCode, shift);
}

// Presses the Redo shortcut that the running platform binds: Ctrl+Y when it is among the bindings,
// otherwise Ctrl+Shift+Z.
void premiRifai(forms::Control& c)
{
    const auto tasti = QKeySequence::keyBindings(QKeySequence::Redo);
    const bool ctrlY = std::any_of(tasti.cbegin(), tasti.cend(), [](const QKeySequence& k) {
        return k == QKeySequence(Qt::CTRL | Qt::Key_Y);
    });
    premi(c, ctrlY ? 'Y' : 'Z', ctrlY ? forms::vbCtrlMask : forms::vbCtrlMask | forms::vbShiftMask);
}

namespace {

// A user clicks only what the screen shows and what answers: a control that is off, hidden or
// on a window not shown fails the test instead of being clicked.
::testing::AssertionResult cliccabile(const QWidget* w, const QString& nome)
{
    if (!w)
        return ::testing::AssertionFailure() << "the control has no window: " << nome.toStdString();
    // Qt counts the ancestors in this test and in the next. A control on a tab page that is not in
    // front is not visible, and one inside a disabled frame is not enabled.
    if (!w->isVisible())
        return ::testing::AssertionFailure() << "click on a control not shown: " << nome.toStdString();
    if (!w->isEnabled())
        return ::testing::AssertionFailure() << "click on a control that is off: " << nome.toStdString();
    return ::testing::AssertionSuccess();
}

QString nomeControllo(const forms::Control& c)
{
    // An element of a control array is named with its index, as in "Nome(3)". A negative index
    // marks a control that stands alone.
    return c.Index() >= 0 ? QStringLiteral("%1(%2)").arg(c.Name()).arg(c.Index()) : c.Name();
}

} // namespace

void clic(forms::Control& c, int pulsante, int shift)
{
    QWidget* w = bersaglio(c);
    ASSERT_TRUE(cliccabile(w, nomeControllo(c)));
    // Any value other than the right or the middle button counts as the left one.
    const Qt::MouseButton b = pulsante == forms::vbRightButton ? Qt::RightButton
                              : pulsante == forms::vbMiddleButton ? Qt::MiddleButton
                                                                   : Qt::LeftButton;
    QTest::mouseClick(w, b, forms::ModificatoriDaShift(shift), w->rect().center());
    lascia();
}

// Clicks the button that interrupts a wait for the server. No pending events are run afterwards,
// so whatever the click posts is left to the loop of the wait or of the caller.
void interrompiAttesa(QWidget& finestraAttesa)
{
    auto* pulsante = finestraAttesa.findChild<QPushButton*>(QStringLiteral("interrompi"));
    ASSERT_TRUE(pulsante && pulsante->isVisible()) << "no \"Interrompi\" in the wait";
    QTest::mouseClick(pulsante, Qt::LeftButton, Qt::NoModifier, pulsante->rect().center());
}

QWidget* attesaServerVisibile()
{
    // The wait is known only by its object name, which RisposteModali::aperta also compares. A
    // change of that name has to reach both places.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("AttesaServer") && w->isVisible())
            return w;
    return nullptr;
}

QString testoAttesa(QWidget& finestraAttesa)
{
    const auto* testo = finestraAttesa.findChild<QLabel*>(QStringLiteral("testo"));
    // An ASSERT would not compile in a function that returns a value, hence the EXPECT and the
    // second check for null below.
    EXPECT_NE(testo, nullptr) << "no text in the wait";
    return testo ? testo->text() : QString();
}

Dipinture::Dipinture(QWidget& w) { w.installEventFilter(this); }

bool Dipinture::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Adds one for each paint event of the watched widget and lets the event go on. Its children
    // have paint events of their own, which are not counted here.
    quante_ += evento->type() == QEvent::Paint;
    return QObject::eventFilter(oggetto, evento);
}

// Closes the form as its window's close box does. The event goes to the native window when there
// is one, and is marked spontaneous, meaning that it comes from outside the program. Code that
// asks whether the user closed the window then sees the same thing as on screen, which a plain
// call to close() would not give.
void boxDiChiusura(forms::Form& form)
{
    QWidget* w = form.finestra();
    QObject* destinatario = w->windowHandle() ? static_cast<QObject*>(w->windowHandle()) : w;
    QCloseEvent chiusura;
    QSpontaneKeyEvent::setSpontaneous(&chiusura);
    // notify() is called directly because sendEvent would clear the spontaneous mark just set.
    QApplication::instance()->notify(destinatario, &chiusura);
}

void doppioClic(forms::Control& c)
{
    QWidget* w = bersaglio(c);
    ASSERT_TRUE(cliccabile(w, nomeControllo(c)));
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    lascia();
}

void doppioClic(forms::Control& casella, const QString& parola)
{
    auto* area = qobject_cast<QPlainTextEdit*>(casella.widgetFuoco());
    ASSERT_NE(area, nullptr) << "not a multi-line box: " << nomeControllo(casella).toStdString();
    ASSERT_TRUE(cliccabile(area->viewport(), nomeControllo(casella)));
    // In the box first, as the user is when looking for the word: what entering it does (the
    // text selected, scrolled) is done before the word is found on screen.
    fuoco(casella);
    // The search starts at the top and ignores case, so the first match is the one used.
    const QTextCursor trovata = area->document()->find(parola);
    ASSERT_FALSE(trovata.isNull()) << "the box does not hold \"" << parola.toStdString() << '"';
    QTextCursor mezzo(area->document());
    // Aiming at the middle keeps the point inside the word: a match from 10 to 15 gives position
    // 12.
    mezzo.setPosition((trovata.selectionStart() + trovata.selectionEnd()) / 2);
    area->setTextCursor(mezzo);
    // cursorRect is relative to the viewport, so the text must have scrolled before the point is
    // taken, or the click could fall outside the visible part.
    area->ensureCursorVisible();
    lascia();
    // On screen a double click is a click followed by the double click's own press and release.
    const QPoint punto = area->cursorRect(mezzo).center();
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, punto);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, punto);
    lascia();
}

namespace {

// The middle of the grid's cell, scrolled into view; nothing when it is not shown.
std::optional<QPoint> puntoCella(forms::DataGrid& griglia, int riga, int colonna)
{
    auto* vista = qobject_cast<QTableView*>(griglia.widget());
    if (!vista) {
        ADD_FAILURE() << "the grid has no table: " << griglia.Name().toStdString();
        return std::nullopt;
    }
    if (const auto cliccata = cliccabile(vista, griglia.Name()); !cliccata) {
        ADD_FAILURE() << cliccata.message();
        return std::nullopt;
    }
    // Rows and columns count from 0. Out of range, the model returns an invalid index, and the
    // test fails here instead of clicking on empty space.
    const QModelIndex cella = vista->model()->index(riga, colonna);
    if (!cella.isValid() || vista->isColumnHidden(colonna)) {
        ADD_FAILURE() << "no cell shown at " << riga << ", " << colonna;
        return std::nullopt;
    }
    // The cell's rectangle is in viewport coordinates and moves with scrolling, so it is read only
    // after the scroll has been carried out.
    vista->scrollTo(cella);
    lascia();
    return vista->visualRect(cella).center();
}

} // namespace

void clicCella(forms::DataGrid& griglia, int riga, int colonna)
{
    if (const auto punto = puntoCella(griglia, riga, colonna)) {
        QTest::mouseClick(qobject_cast<QTableView*>(griglia.widget())->viewport(), Qt::LeftButton, Qt::NoModifier, *punto);
        lascia();
    }
}

void doppioClic(forms::DataGrid& griglia, int riga, int colonna)
{
    const auto punto = puntoCella(griglia, riga, colonna);
    if (!punto)
        return;
    // On screen a double click is a click followed by the double click's own press and release.
    QWidget* celle = qobject_cast<QTableView*>(griglia.widget())->viewport();
    QTest::mouseClick(celle, Qt::LeftButton, Qt::NoModifier, *punto);
    QTest::mouseDClick(celle, Qt::LeftButton, Qt::NoModifier, *punto);
    lascia();
}

void clic(forms::TabStrip& schede, int indice)
{
    ASSERT_NE(schede.widget(), nullptr);
    auto* barra = schede.widget()->findChild<QTabBar*>();
    ASSERT_NE(barra, nullptr);
    ASSERT_TRUE(indice >= 1 && indice <= barra->count()) << "no tab " << indice;
    ASSERT_TRUE(cliccabile(barra, nomeControllo(schede)));
    // Tabs count from 1 for the caller and from 0 in Qt, so tab 1 is tabRect(0). The bar is one
    // widget, and the place of the click picks the tab.
    QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, barra->tabRect(indice - 1).center());
    lascia();
}

void clic(forms::Toolbar& barra, const QString& chiave)
{
    ASSERT_NE(barra.widget(), nullptr);
    // Each button carries its key as object name, which is how it is found among the toolbar's
    // children.
    auto* b = barra.widget()->findChild<QToolButton*>(chiave);
    ASSERT_NE(b, nullptr) << "no toolbar button " << chiave.toStdString();
    ASSERT_TRUE(cliccabile(b, barra.Name() + QLatin1Char('.') + chiave));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    lascia();
}

// Selects a row by clicking its record selector, the grid's vertical header. `shift` passes the
// held modifiers on, so that a test can extend or add to a selection as with Shift or Ctrl.
void selezionaRiga(forms::DataGrid& griglia, int riga, int shift)
{
    auto* vista = qobject_cast<QTableView*>(griglia.widget());
    ASSERT_NE(vista, nullptr) << "the grid has no table: " << griglia.Name().toStdString();
    QHeaderView* selettori = vista->verticalHeader();
    ASSERT_TRUE(selettori->isVisible()) << "the grid shows no record selectors";
    ASSERT_TRUE(riga >= 0 && riga < vista->model()->rowCount()) << "no row " << riga;
    // The user scrolls the row into view before clicking it.
    vista->scrollTo(vista->model()->index(riga, 0));
    lascia();
    // The position is relative to the visible part of the header, hence the scroll before it. With
    // a header 20 wide and a row that starts at 60 and is 18 high, the click falls at 10, 69.
    const QPoint punto(selettori->width() / 2, selettori->sectionViewportPosition(riga) + selettori->sectionSize(riga) / 2);
    QTest::mouseClick(selettori->viewport(), Qt::LeftButton, forms::ModificatoriDaShift(shift), punto);
    lascia();
}

// Turns the wheel over the middle of the grid, one event for each step, with pending events run in
// between. A positive `scatti` scrolls down, which Qt expresses as a negative delta: 3 sends three
// events of -120 and -2 sends two of +120.
void rotella(forms::DataGrid& griglia, int scatti)
{
    auto* vista = qobject_cast<QTableView*>(griglia.widget());
    ASSERT_NE(vista, nullptr) << "the grid has no table: " << griglia.Name().toStdString();
    QWidget* righe = vista->viewport();
    const QPointF punto(righe->width() / 2.0, righe->height() / 2.0);
    for (int i = 0; i < std::abs(scatti); ++i) {
        QWheelEvent e(punto, righe->mapToGlobal(punto), {}, {0, scatti > 0 ? -QWheelEvent::DefaultDeltasPerStep : QWheelEvent::DefaultDeltasPerStep},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(righe, &e);
        lascia();
    }
}

// Builds an action for RisposteModali::form that clicks a button of the modal form. Name and index
// are copied into it, because it runs later, when the form opens. If the button is missing the
// action only records the failure, and aperta then hides the form left open.
std::function<void(forms::Form&)> premiPulsante(const QString& nome, int indice)
{
    return [nome, indice](forms::Form& f) {
        auto* b = qobject_cast<forms::CommandButton*>(f.Controllo(nome, indice));
        ASSERT_NE(b, nullptr) << "no button " << nome.toStdString() << "(" << indice << ") on " << f.Name().toStdString();
        clic(*b);
    };
}

QImage immagine(forms::Form& form)
{
    QWidget* w = form.finestra();
    const QPixmap contenuto = w->grab();
    const int titolo = 24;
    // Grabbing a widget leaves out the window's frame, so one is drawn around it: a one-pixel
    // border and a title strip. Contents of 300 by 200 give an image of 302 by 225, with the
    // contents at 1, 24.
    QImage r(contenuto.width() + 2, contenuto.height() + titolo + 1, QImage::Format_RGB32);
    r.fill(QColor(0x40, 0x40, 0x40));
    QPainter g(&r);
    g.fillRect(1, 1, r.width() - 2, titolo - 1, QColor(0x1F, 0x4E, 0x8C));
    g.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(8, 1, r.width() - 16, titolo - 1), Qt::AlignVCenter | Qt::AlignLeft, form.Caption());
    g.drawPixmap(1, titolo, contenuto);
    return r;
}

// Saves the picture of the form as a PNG and returns its path, or an empty string when the folder
// cannot be made or the file cannot be written. An environment variable chooses the folder, and
// without it "screenshots" under the current directory is used.
QString fotografa(forms::Form& form, const QString& nomeFile)
{
    QString cartella = qEnvironmentVariable("PLIMOR_SCREENSHOT_DIR");
    if (cartella.isEmpty())
        cartella = QDir::current().filePath(QStringLiteral("screenshots"));
    if (!QDir().mkpath(cartella))
        return {};
    const QString percorso = QDir(cartella).filePath(nomeFile);
    return immagine(form).save(percorso, "PNG") ? percorso : QString();
}

bool displayReale() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool pitturaInCorso()
{
    // A widget paints through its window's backing store: the painter counts there.
    const QWidgetList finestre = QApplication::topLevelWidgets();
    return std::any_of(finestre.cbegin(), finestre.cend(), [](const QWidget* w) {
        QBackingStore* b = w->backingStore();
        return b && b->paintDevice() && b->paintDevice()->paintingActive();
    });
}

namespace {

// Share of the pixels of `schermo` equal to those of `finestra` (same size), and how many
// distinct colours the screen shows.
double somiglianza(const QImage& schermo, const QImage& finestra, int* colori)
{
    const QImage a = schermo.convertToFormat(QImage::Format_RGB32);
    const QImage b = finestra.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> distinti;
    long uguali = 0;
    long totale = 0;
    // Every second pixel in both directions is compared, about a quarter of them, which keeps the
    // repeated checks cheap. Only the area common to both images counts.
    for (int y = 0; y < std::min(a.height(), b.height()); y += 2)
        for (int x = 0; x < std::min(a.width(), b.width()); x += 2) {
            const QRgb p = a.pixel(x, y) & 0xFFFFFF;
            // Counting stops at 64 colours, since the caller only needs to know whether there are
            // more than two.
            if (distinti.size() < 64)
                distinti.insert(p);
            uguali += p == (b.pixel(x, y) & 0xFFFFFF);
            ++totale;
        }
    *colori = int(distinti.size());
    return totale ? double(uguali) / double(totale) : 0;
}

} // namespace

bool dipintaSulloSchermo(forms::Form& form, QString* motivo, int ms)
{
    return dipintaSulloSchermo(*form.finestra(), form.Name(), motivo, ms);
}

bool dipintaSulloSchermo(QWidget& finestra, const QString& nome, QString* motivo, int ms)
{
    QWidget* w = &finestra;
    QString perche;
    QElapsedTimer ultimo;
    // A grab of the screen is a round trip to the X server: one every 50 ms is enough.
    const bool dipinta = attendiFinche(
        [&] {
            // Coming back too soon only puts the check off. On the first round the timer is not
            // valid yet, so the first grab is made at once.
            if (ultimo.isValid() && ultimo.elapsed() < 50)
                return false;
            ultimo.start();
            QScreen* schermo = w->screen();
            const QPoint origine = w->mapToGlobal(QPoint(0, 0));
            const QImage visto = schermo ? schermo->grabWindow(0, origine.x(), origine.y(), w->width(), w->height()).toImage()
                                         : QImage();
            const QImage proprio = w->grab().toImage();
            int colori = 0;
            const double quota = visto.isNull() ? 0 : somiglianza(visto, proprio, &colori);
            // The text is rewritten at each grab, so a failure reports the last state seen, and
            // `motivo` is left untouched on success.
            perche = QStringLiteral("%1 at %2,%3 %4x%5: %6% of the screen's pixels match the window, %7 colours")
                         .arg(nome)
                         .arg(origine.x())
                         .arg(origine.y())
                         .arg(w->width())
                         .arg(w->height())
                         .arg(int(quota * 100))
                         .arg(colori);
            // Nine pixels in ten must match, which leaves room for small differences such as a
            // blinking cursor. The colours are counted too, because a blank area of screen can
            // match a window that is mostly background.
            return quota >= 0.9 && colori > 2;
        },
        ms);
    if (!dipinta && motivo)
        *motivo = perche;
    return dipinta;
}

// ---- modal answers

namespace {

// The RisposteModali alive now: one of them answers, or fails and closes, every modal window.
int risposteVive = 0;

void chiudiModale(QWidget& finestra)
{
    // The modal form may be lying under a message box, so it is hidden only when this window is
    // its own. Otherwise the dialog in front is the one rejected.
    forms::Form* form = forms::Modali::istanza().formModale();
    if (form && form->finestra() == &finestra)
        form->Hide();
    else if (auto* d = qobject_cast<QDialog*>(&finestra))
        d->reject();
    else
        finestra.close();
}

} // namespace

// Keeps a test that has already failed from hanging on a question that nobody will answer: the
// window is reported with its texts and closed. The connection is never removed, so a single call
// covers all the tests that follow, and a second call would add a second handler.
void NessunaAttesaDopoUnFallimento()
{
    QObject::connect(
        &forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
        [](QWidget* finestra) {
            // While a RisposteModali lives, its own handler deals with the window, and acting here
            // too would close it before its answer.
            if (risposteVive > 0 || !testing::Test::HasFailure() || !forms::Modali::istanza().domanda(finestra))
                return;
            QString testo = finestra->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(finestra))
                testo += QStringLiteral(": ") + box->text();
            for (const QLabel* l : finestra->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().isEmpty())
                    testo += QStringLiteral(" | ") + l->text();
            ADD_FAILURE() << "the test had failed; a window waiting for its user closed: " << testo.toStdString();
            chiudiModale(*finestra);
        },
        Qt::DirectConnection);
}

RisposteModali::RisposteModali()
{
    ++risposteVive;
    // The connection belongs to Modali, not to this object, so it would outlive it. The destructor
    // has to cut it, or the next modal window would call into a destroyed object.
    collegamento_ = QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
                                     [this](QWidget* f) { aperta(f); }, Qt::DirectConnection);
}

RisposteModali::~RisposteModali()
{
    --risposteVive;
    QObject::disconnect(collegamento_);
    // An answer still queued means that an expected window never opened, which fails the test.
    EXPECT_EQ(coda_.size(), 0u) << "modal answers left unused";
}

// Queues an action for the next modal form. It runs while the form is open and has to end it:
// aperta fails the test when the form is still visible and modal afterwards.
void RisposteModali::form(std::function<void(forms::Form&)> azione)
{
    Risposta r;
    r.azione = std::move(azione);
    coda_.push_back(r);
}

// Queues the button to press, given as the value that MsgBox would return. `mentre`, when given,
// runs first with the box still on screen, so that a test can look at the state behind it.
void RisposteModali::msgBox(int risposta, std::function<void()> mentre)
{
    Risposta r;
    r.tipo = Tipo::MsgBox;
    r.valore = risposta;
    r.mentre = std::move(mentre);
    coda_.push_back(r);
}

void RisposteModali::inputBox(const QString& testo)
{
    Risposta r;
    r.tipo = Tipo::InputBox;
    r.testo = testo;
    coda_.push_back(r);
}

void RisposteModali::annullaInputBox()
{
    Risposta r;
    r.tipo = Tipo::InputBox;
    r.annulla = true;
    coda_.push_back(r);
}

void RisposteModali::file(const QStringList& percorsi)
{
    Risposta r;
    r.tipo = Tipo::File;
    r.percorsi = percorsi;
    coda_.push_back(r);
}

// Cancels the next window that is treated as a chooser. It fits a file chooser, a font chooser or
// another dialog of no special kind, but not a message or an InputBox.
void RisposteModali::annullaDialogo()
{
    Risposta r;
    r.tipo = Tipo::Annulla;
    r.annulla = true;
    coda_.push_back(r);
}

void RisposteModali::attesaServer(std::function<void(QWidget&)> azione)
{
    Risposta r;
    r.tipo = Tipo::AttesaServer;
    r.attesa = std::move(azione);
    coda_.push_back(r);
}

// Answers one modal window from inside the signal that announces it, while the code that opened it
// is still waiting. It lets the window settle, records its texts, works out its kind, and compares
// that with the front of the queue. On a match the answer is carried out. Otherwise the test fails
// and the window is closed, so that the run can go on.
void RisposteModali::aperta(QWidget* finestra)
{
    const bool attesaServer = finestra->objectName() == QLatin1String("AttesaServer");
    // The wait for the server comes and goes by itself, so it is ignored unless the next answer is
    // meant for it.
    if (attesaServer && (coda_.empty() || coda_.front().tipo != Tipo::AttesaServer))
        return;
    QPointer<QWidget> w(finestra);
    // Let the window become active and take its first focus, as it does for a user.
    for (int i = 0; i < 3 && w; ++i)
        QCoreApplication::processEvents();
    attendiAttivazione(w);
    // A window that went away while events ran needs no answer, and the queue stays as it is.
    if (!w || !w->isVisible())
        return;

    forms::Form* form = forms::Modali::istanza().formModale();
    // A message opened from a modal form leaves that form as the modal one, so the form counts
    // only when the window is its own.
    if (form && form->finestra() != w)
        form = nullptr;
    auto* box = qobject_cast<QMessageBox*>(w.data());
    auto* dialogoFile = qobject_cast<QFileDialog*>(w.data());
    auto* dialogoFont = qobject_cast<QFontDialog*>(w.data());
    const bool input = w->objectName() == QLatin1String("InputBox");
    // Texts are noted before the queue is checked, so even an unexpected window leaves its trace.
    // For an InputBox the text is the one proposed, read before the answer replaces it. Forms and
    // file choosers add only a title, so the two lists need not line up by index.
    if (box) {
        testi_ << box->text();
        titoli_ << box->windowTitle();
    } else if (input) {
        testi_ << w->findChild<QLineEdit*>(QStringLiteral("testo"))->text();
        titoli_ << w->windowTitle();
    } else if (form) {
        titoli_ << form->Caption();
    } else if (dialogoFile) {
        titoli_ << dialogoFile->windowTitle();
        // Buttons, filters and folder describe the latest file chooser only, while the titles pile
        // up.
        pulsantiFile_.clear();
        for (const QPushButton* b : dialogoFile->findChildren<QPushButton*>())
            if (b->isVisible())
                pulsantiFile_ << b->text();
        filtriFile_ = dialogoFile->nameFilters();
        cartellaFile_ = dialogoFile->directory().absolutePath();
    }

    // The tests run from the most specific kind to the least, and whatever is not recognised
    // counts as File, font choosers included.
    const Tipo atteso = attesaServer ? Tipo::AttesaServer
                        : form       ? Tipo::Form
                        : box        ? Tipo::MsgBox
                        : input      ? Tipo::InputBox
                                     : Tipo::File;
    const bool dialogo = atteso == Tipo::File;
    // On a mismatch the queued answer is not used up. It stays for a later window, or the
    // destructor reports it as unused.
    if (coda_.empty() || (coda_.front().tipo != atteso && !(dialogo && coda_.front().tipo == Tipo::Annulla))) {
        ADD_FAILURE() << "unexpected modal window: " << w->windowTitle().toStdString()
                      << (box ? " (MsgBox: " + box->text().toStdString() + ")" : std::string());
        if (form)
            form->Hide();
        else if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        return;
    }
    Risposta r = coda_.front();
    // The answer leaves the queue before it is carried out, because its action may open another
    // modal window. This method then runs again inside itself and must find the next answer at the
    // front.
    coda_.pop_front();

    switch (r.tipo) {
    case Tipo::AttesaServer:
        r.attesa(*w);
        return;
    case Tipo::Form:
        r.azione(*form);
        QCoreApplication::processEvents();
        // Being visible is not enough for an error: a form that Modali no longer lists as modal
        // may rightly stay on screen.
        if (w && w->isVisible() && forms::Modali::istanza().finestre().contains(w.data())) {
            ADD_FAILURE() << "the answer left the modal form open: " << form->Name().toStdString();
            form->Hide();
        }
        return;
    case Tipo::MsgBox:
        if (r.mentre) {
            r.mentre();
            // The callback can run events or close things, so the box is looked at again before
            // its buttons are used through a plain pointer.
            if (!w || !w->isVisible()) {
                ADD_FAILURE() << "the MsgBox went while its answer waited: " << r.valore;
                return;
            }
        }
        // Each button holds in "vbRisposta" the value that it makes MsgBox return, so the match
        // does not depend on captions or language.
        for (QAbstractButton* b : box->buttons())
            if (b->property("vbRisposta").toInt() == r.valore) {
                b->click();
                return;
            }
        ADD_FAILURE() << "the MsgBox has no button answering " << r.valore << ": " << box->text().toStdString();
        box->reject();
        return;
    case Tipo::InputBox:
        if (r.annulla) {
            w->findChild<QPushButton*>(QStringLiteral("annulla"))->click();
        } else {
            w->findChild<QLineEdit*>(QStringLiteral("testo"))->setText(r.testo);
            w->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        }
        return;
    case Tipo::File:
    case Tipo::Annulla: {
        auto* d = qobject_cast<QDialog*>(w.data());
        if (r.annulla || !d) {
            if (d)
                d->reject();
            return;
        }
        if (dialogoFile) {
            // Typed into the name box as a user does: one name, or several in quotes.
            if (!r.percorsi.isEmpty())
                dialogoFile->setDirectory(QFileInfo(r.percorsi.first()).absolutePath());
            QStringList nomi;
            for (const QString& p : r.percorsi)
                nomi << (r.percorsi.size() == 1 ? QFileInfo(p).fileName() : QStringLiteral("\"%1\"").arg(QFileInfo(p).fileName()));
            // This name belongs to the box in Qt's own file dialog. A chooser drawn by the system
            // has no such child, and the test fails below.
            auto* nome = dialogoFile->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nome) {
                ADD_FAILURE() << "the file dialog has no name box";
                d->reject();
                return;
            }
            nome->setText(nomi.join(QLatin1Char(' ')));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own checks of the name still run.
            static_cast<QDialog*>(dialogoFile)->accept();
            QCoreApplication::processEvents();
            // Those checks can refuse the name and keep the dialog open, for instance when the
            // file to open does not exist. It is then rejected, or the test would wait forever.
            if (w && w->isVisible()) {
                ADD_FAILURE() << "the file dialog refused " << nome->text().toStdString();
                d->reject();
            }
        } else if (dialogoFont) {
            static_cast<QDialog*>(dialogoFont)->accept();
        } else {
            d->accept();
        }
        return;
    }
    }
}

} // namespace testkit
