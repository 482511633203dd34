#include "platform/forms/runtime/Applicazione.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <utility>

namespace forms {

namespace {

QString& titolo()
{
    static QString t;
    return t;
}

QPointer<Form>& attiva()
{
    static QPointer<Form> f;
    return f;
}

int& puntatore()
{
    static int p = vbDefault;
    return p;
}

int giriInCorso = 0;

void giro(QEventLoop::ProcessEventsFlags flag)
{
    const interno::GiroDiEventi giro;
    QCoreApplication::processEvents(flag);
}

Qt::CursorShape formaCursore(int p)
{
    switch (p) {
    case vbHourglass: return Qt::WaitCursor;
    case vbArrowHourglass: return Qt::BusyCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5: case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 12: return Qt::ForbiddenCursor;
    case 99: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

const QList<Form*>& Forms() { return interno::formCaricate(); }

void DoEvents() { giro(QEventLoop::AllEvents); }

void Ridisegna() { giro(QEventLoop::ExcludeUserInputEvents); }

int GestoriInCorso() { return interno::GestoreInCorso::Quanti(); }

namespace {

// A user action under way: the depth of waits its first handler started at, and what was told
// in it (an error as "number|database" or "number||source", or another teller's key).
struct Azione {
    int attese;
    QSet<QString> dette;
};

QList<Azione>& azioni()
{
    static QList<Azione> a;
    return a;
}

QString chiaveDetta(const vb::ErroreVb& e)
{
    return QString::number(e.numero()) + QLatin1Char('|')
           + (e.database().isEmpty() ? QLatin1Char('|') + e.sorgente() : e.database());
}

} // namespace

bool DiciUnaVoltaPerAzione(const vb::ErroreVb& errore, const std::function<bool()>& di)
{
    if (errore.numero() != db::errore::ConnessioneOdbc)
        return di();
    return DiciUnaVoltaPerAzione(chiaveDetta(errore), di);
}

bool DiciUnaVoltaPerAzione(const QString& chiave, const std::function<bool()>& di)
{
    if (azioni().isEmpty())
        return di();
    if (azioni().last().dette.contains(chiave))
        return false;
    if (!di())
        return false;
    // The action may have ended under `di` (a wait inside it that outlived its handler).
    if (!azioni().isEmpty())
        azioni().last().dette.insert(chiave);
    return true;
}

QString App::Title()
{
    return titolo().isEmpty() ? QCoreApplication::applicationName() : titolo();
}

void App::setTitle(const QString& t) { titolo() = t; }

QString App::Path() { return QCoreApplication::applicationDirPath(); }

QString App::EXEName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

Form* Screen::ActiveForm()
{
    Form* f = attiva();
    return f && f->Caricata() ? f : nullptr;
}

Control* Screen::ActiveControl()
{
    Form* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

int Screen::MousePointer() { return puntatore(); }

void Screen::setMousePointer(int p)
{
    const bool avevaCursore = puntatore() != vbDefault;
    puntatore() = p;
    if (p == vbDefault) {
        if (avevaCursore)
            QApplication::restoreOverrideCursor();
    } else if (avevaCursore) {
        QApplication::changeOverrideCursor(QCursor(formaCursore(p)));
    } else {
        QApplication::setOverrideCursor(QCursor(formaCursore(p)));
    }
}

int Screen::Width()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? TwipsDaPixelX(s->geometry().width()) : 800 * 15;
}

int Screen::Height()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? TwipsDaPixelY(s->geometry().height()) : 600 * 15;
}

int Screen::TwipsPerPixelX() { return forms::TwipsPerPixelX(); }
int Screen::TwipsPerPixelY() { return forms::TwipsPerPixelY(); }

namespace interno {

QList<Form*>& formCaricate()
{
    static QList<Form*> l;
    return l;
}

Form* formAttiva() { return attiva(); }

void impostaFormAttiva(Form* f) { attiva() = f; }

QList<QPointer<Form>>& storiaAttivazioni()
{
    static QList<QPointer<Form>> l;
    return l;
}

namespace {
int gestoriInCorso = 0;

QList<QPointer<Form>>& daRilasciare()
{
    static QList<QPointer<Form>> forme;
    return forme;
}

// How deep in waits the code runs now: the event loops the thread runs (the main one counts)
// and the turns code runs on them (DoEvents, Ridisegna, the test kit's).
int profonditaAttese() { return QThread::currentThread()->loopLevel() + giriInCorso; }

// Deletes an unloaded form at the event loop's next turn; no handler is on the stack. Inside a
// wait (a turn below the main loop's own) that means code outside the trap waits under the
// release and may resume in the deleted form: the log says so.
void elimina(Form* f)
{
    if (profonditaAttese() > 1)
        qWarning("%s: %s", AvvisoRilascioFuoriDaiGestori, qPrintable(f->Name()));
    f->deleteLater();
}
} // namespace

GiroDiEventi::GiroDiEventi() { ++giriInCorso; }
GiroDiEventi::~GiroDiEventi() { --giriInCorso; }

GestoreInCorso::GestoreInCorso()
    : apreAzione_(azioni().isEmpty() || profonditaAttese() > azioni().last().attese)
{
    ++gestoriInCorso;
    if (apreAzione_)
        azioni().append(Azione{profonditaAttese(), {}});
}

GestoreInCorso::~GestoreInCorso()
{
    if (apreAzione_ && !azioni().isEmpty())
        azioni().removeLast();
    if (--gestoriInCorso > 0)
        return;
    // The last handler has returned: what was unloaded under it can go now.
    const QList<QPointer<Form>> forme = std::exchange(daRilasciare(), {});
    for (const QPointer<Form>& f : forme)
        if (f)
            elimina(f);
}

int GestoreInCorso::Quanti() { return gestoriInCorso; }

void rilascia(Form* f)
{
    if (gestoriInCorso == 0) {
        elimina(f);
        return;
    }
    if (!daRilasciare().contains(f))
        daRilasciare().append(f);
}

void trattieni(Form* f)
{
    daRilasciare().removeAll(QPointer<Form>(f));
    QCoreApplication::removePostedEvents(f, QEvent::DeferredDelete);
}

void formDistrutta(Form* f)
{
    formCaricate().removeAll(f);
    storiaAttivazioni().removeAll(QPointer<Form>(f));
}

void collegaFuoco()
{
    static bool fatto = false;
    if (fatto || !qApp)
        return;
    fatto = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* ora) {
        if (Control* c = Control::DaWidget(ora))
            c->Parent().fuocoA(c);
    });
}

} // namespace interno

int ProfonditaAttese() { return interno::profonditaAttese(); }

} // namespace forms
