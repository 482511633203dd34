#include "platform/forms/dialogs/FinestraAttesaServer.h"

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace forms {

namespace {

// Esc and the window's own close (Alt+F4) end nothing: "Interrompi" alone does.
class Finestra : public QDialog {
public:
    Finestra() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
    void reject() override {}
};

} // namespace

// The close box of every window does nothing while the wait lasts: the program's close, a form's
// unload, never run under the statement that waits. (Input to the other windows is kept from them
// by the window's application modality.) A statement may wait inside a paint (a list's grid reads
// the rows it shows): that window is not painted again inside its own paint, and is painted whole
// once the wait is over.
class FinestraAttesaServer::Filtro : public QObject {
public:
    Filtro()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QBackingStore* b = w->backingStore(); b && b->paintDevice() && b->paintDevice()->paintingActive())
                inPittura_.append(w);
    }
    ~Filtro() override
    {
        for (const QPointer<QWidget>& w : std::as_const(inPittura_))
            if (w) {
                w->update();
                QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            }
    }
    Filtro(const Filtro&) = delete;
    Filtro& operator=(const Filtro&) = delete;

    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Close && evento->spontaneous()) {
            evento->ignore();
            return true;
        }
        if ((evento->type() == QEvent::UpdateRequest || evento->type() == QEvent::Expose) && inPittura(oggetto))
            return true;
        return QObject::eventFilter(oggetto, evento);
    }

private:
    bool inPittura(const QObject* oggetto) const
    {
        return std::any_of(inPittura_.cbegin(), inPittura_.cend(), [oggetto](const QPointer<QWidget>& w) {
            return w && (w.data() == oggetto || w->windowHandle() == oggetto);
        });
    }
    QList<QPointer<QWidget>> inPittura_;
};

FinestraAttesaServer::FinestraAttesaServer() = default;

// "Ancora": a server that waits for another station's lock answers late, but answers. A COMMIT
// stopped may still be carried out by the server. A wait the program declared says what it is
// for, and how long it has left, itself; one whose reason it gave says that reason (a take waiting
// for another station's write has nothing of its own to save).
QString FinestraAttesaServer::testoDellAttesa()
{
    if (const db::AttesaDichiarata* dichiarata = db::AttesaDichiarata::InCorso())
        return dichiarata->Testo();
    if (const db::MotivoAttesa* motivo = db::MotivoAttesa::InCorso())
        return motivo->Testo();
    if (db::ConfermaInCorso())
        return QStringLiteral("Il server del database non risponde ancora alla conferma delle modifiche.\n"
                              "Il programma continua ad attendere e prosegue da solo appena arriva la risposta.\n\n"
                              "Con \"Interrompi\" smette di attendere, ma il server potrebbe salvare ugualmente le "
                              "modifiche: il programma dirà poi se risultano salvate o se non è noto.");
    return QStringLiteral("Il server del database non risponde ancora.\n"
                          "Il programma continua ad attendere e prosegue da solo appena arriva la risposta.\n\n"
                          "Con \"Interrompi\" smette di attendere: l'operazione in corso non viene completata e le "
                          "sue modifiche non vengono salvate.");
}

FinestraAttesaServer::~FinestraAttesaServer()
{
    if (!finestra_)
        return;
    QCoreApplication::instance()->removeEventFilter(filtro_.get());
    filtro_.reset();
    Modali::istanza().esce(finestra_.get());
    inCorso_.reset();  // what the wait held goes on from here
}

void FinestraAttesaServer::mostra()
{
    inCorso_.emplace();
    finestra_ = std::make_unique<Finestra>();
    finestra_->setObjectName(QStringLiteral("AttesaServer"));
    finestra_->setWindowTitle(App::Title());
    auto* testo = new QLabel(testoDellAttesa());
    testo->setObjectName(QStringLiteral("testo"));
    testo->setTextFormat(Qt::PlainText);
    testo->setWordWrap(true);
    testo_ = testo;
    auto* interrompi = new QPushButton(QStringLiteral("Interrompi"));
    interrompi->setObjectName(QStringLiteral("interrompi"));
    // Enter typed for the window below must not stop the wait.
    interrompi->setAutoDefault(false);
    QObject::connect(interrompi, &QPushButton::clicked, finestra_.get(), [this] {
        interrotta_ = true;
        if (ciclo_)
            ciclo_->quit();
    });
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(interrompi);
    auto* pila = new QVBoxLayout(finestra_.get());
    pila->addWidget(testo);
    pila->addLayout(pulsanti);
    finestra_->setMinimumWidth(420);
    finestra_->adjustSize();
    if (const Form* sotto = Screen::ActiveForm(); sotto && sotto->Visible())
        finestra_->move(sotto->finestra()->frameGeometry().center() - finestra_->rect().center());
    finestra_->setWindowModality(Qt::ApplicationModal);
    filtro_ = std::make_unique<Filtro>();
    QCoreApplication::instance()->installEventFilter(filtro_.get());
    Modali::istanza().entra(finestra_.get(), nullptr, GenereModale::AttesaServer);
    finestra_->show();
}

void FinestraAttesaServer::testoCambiato()
{
    if (!testo_ || db::AttesaDichiarata::InCorso())
        return;
    testo_->setText(testoDellAttesa());
    finestra_->adjustSize();
}

bool FinestraAttesaServer::attendi(int socket, bool scrittura)
{
    const db::AttesaDichiarata* dichiarata = db::AttesaDichiarata::InCorso();
    if (interrotta_ || (dichiarata && dichiarata->Finita()))
        return false;
    if (!finestra_)
        mostra();
    QEventLoop ciclo;
    // A declared wait ends by itself at its end, as "Interrompi" ends it; meanwhile its text
    // counts down the seconds left, from where the statements before this one left it.
    QTimer fine;
    QTimer secondi;
    bool finita = false;
    if (dichiarata) {
        // The text says the seconds left rounded up, so it changes as the time left comes to a
        // whole second: r ms left, in (r - 1) % 1000 + 1 ms (1000 when r is whole).
        const auto prossimoSecondo = [dichiarata] { return (dichiarata->Rimasti() + 999) % 1000 + 1; };
        testo_->setText(dichiarata->Testo());
        secondi.setSingleShot(true);
        // Both timers' lambdas name what they take: nothing of this block by reference, as the
        // block ends before the wait does.
        QObject::connect(&secondi, &QTimer::timeout, &ciclo, [this, &secondi, dichiarata, prossimoSecondo] {
            testo_->setText(dichiarata->Testo());
            secondi.start(prossimoSecondo());
        });
        secondi.start(prossimoSecondo());
        // Precise, and checked: a coarse timer may fire a little early.
        fine.setSingleShot(true);
        fine.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fine, &QTimer::timeout, &ciclo, [&fine, &finita, &ciclo, dichiarata] {
            if (!dichiarata->Finita()) {
                fine.start(dichiarata->Rimasti());
                return;
            }
            finita = true;
            ciclo.quit();
        });
        fine.start(dichiarata->Rimasti());
    }
    QSocketNotifier lettura(socket, QSocketNotifier::Read);
    QObject::connect(&lettura, &QSocketNotifier::activated, &ciclo, &QEventLoop::quit);
    std::optional<QSocketNotifier> invio;
    if (scrittura) {
        invio.emplace(socket, QSocketNotifier::Write);
        QObject::connect(&*invio, &QSocketNotifier::activated, &ciclo, &QEventLoop::quit);
    }
    // The wait counts as a handler on the stack, even where the statement runs outside one (a
    // list's paint): a form unloaded meanwhile is released, and the program's close tried, only
    // once the statement has its answer.
    const interno::GestoreInCorso inCorso;
    ciclo_ = &ciclo;
    ciclo.exec();
    ciclo_ = nullptr;
    return !interrotta_ && !finita;
}

} // namespace forms
