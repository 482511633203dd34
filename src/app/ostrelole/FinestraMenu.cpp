#include "FinestraMenu.h"

#include "AvvioProgrammi.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "VociMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

FinestraMenu::FinestraMenu(ServerMenu& server, StatoMenu& stato, AvvioProgrammi& avvio,
                           const QString& descrizioneAzienda, QWidget* parent)
    : QWidget(parent), server_(server), stato_(stato), avvio_(avvio)
{
    // Two stations of one company on one screen (the server demo) tell their menus apart by the terminal.
    setWindowTitle((descrizioneAzienda.isEmpty() ? QStringLiteral("Ostrelole - Menu principale")
                                                 : QStringLiteral("Ostrelole - Menu principale - ") + descrizioneAzienda)
                   + QStringLiteral(" - Terminale ") + stato_.terminale);
    resize(560, 520);

    sessione_ = new QLabel(QStringLiteral("Azienda: %1    Data di lavoro: %2    Terminale: %3    Utente: %4")
                               .arg(descrizioneAzienda, stato_.dataLavoro.toString(), stato_.terminale, stato_.utente),
                           this);
    voci_ = new QListWidget(this);
    voci_->setObjectName(QStringLiteral("voci"));
    for (const VoceMenu& v : VociMenu::Tutte()) {
        auto* item = new QListWidgetItem(v.caption, voci_);
        item->setData(Qt::UserRole, v.nomeForm);
        item->setToolTip(v.nomeForm);
    }
    finestre_ = new QListWidget(this);
    finestre_->setObjectName(QStringLiteral("finestre"));
    registro_ = new QPlainTextEdit(this);
    registro_->setReadOnly(true);
    registro_->setMaximumBlockCount(1000);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sessione_);
    layout->addWidget(new QLabel(QStringLiteral("Programmi (doppio clic per avviare):"), this));
    layout->addWidget(voci_, 3);
    layout->addWidget(new QLabel(QStringLiteral("Finestre aperte:"), this));
    layout->addWidget(finestre_, 2);
    auto* lavori = new QHBoxLayout;
    lavori->addWidget(new QLabel(QStringLiteral("Lavori:"), this));
    const auto pulsante = [&](const char* nome, const QString& testo, auto azione) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        connect(b, &QPushButton::clicked, this, azione);
        lavori->addWidget(b);
    };
    pulsante("lavoroAttesa", QStringLiteral("Fatture passive in attesa"), [this] { LavoroAttesa(); });
    pulsante("lavoroInvio", QStringLiteral("Invio fatture"), [this] { LavoroInvio(); });
    pulsante("lavoroInfo", QStringLiteral("Informazioni documento"), [this] {
        bool ok = false;
        const QString id = QInputDialog::getText(this, windowTitle(), QStringLiteral("Id Hub del documento:"), QLineEdit::Normal,
                                                 QString(), &ok);
        if (ok && !id.trimmed().isEmpty())
            LavoroInfo(id.trimmed());
    });
    lavori->addStretch();
    layout->addLayout(lavori);
    layout->addWidget(new QLabel(QStringLiteral("Messaggi:"), this));
    layout->addWidget(registro_, 2);

    connect(voci_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (const VoceMenu* v = VociMenu::PerForm(item->data(Qt::UserRole).toString()))
            avvio_.Apri(*v);
    });
    connect(finestre_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { avvio_.PassaA(item->data(Qt::UserRole).toString()); });
    connect(&server_, &ServerMenu::StatoCambiato, this, &FinestraMenu::aggiornaFinestre);
    connect(&server_, &ServerMenu::Messaggio, this, &FinestraMenu::MostraMessaggio);
    connect(&server_, &ServerMenu::Avviso, this, &FinestraMenu::Annota);
    connect(&server_, &ServerMenu::RispostaLavoroMenu, this, &FinestraMenu::Annota);
    connect(&server_, &ServerMenu::MostraMenuRichiesto, this, &FinestraMenu::portaAvanti);
    connect(&avvio_, &AvvioProgrammi::Avviso, this, &FinestraMenu::Annota);
}

QStringList FinestraMenu::Registro() const
{
    return registro_->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void FinestraMenu::Annota(const QString& testo)
{
    registro_->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + testo);
}

void FinestraMenu::LavoroAttesa()
{
    avvio_.LanciaLavoro(QStringLiteral("FEAttesa"));
}

void FinestraMenu::LavoroInvio()
{
    avvio_.LanciaLavoro(QStringLiteral("FEInvio"));
}

// The rest of "FEInfo" is three parts: the first argument (given back in the answer), a second
// one and the document id.
void FinestraMenu::LavoroInfo(const QString& idHub)
{
    const QString separatore = QStringLiteral("§*");
    avvio_.LanciaLavoro(QStringLiteral("FEInfo ") + idHub + separatore + separatore + idHub);
}

void FinestraMenu::MostraMessaggio(const QString& testo)
{
    Annota(testo);
    // Not modal: the program that asked is waiting for the answer to its call.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), testo, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void FinestraMenu::changeEvent(QEvent* evento)
{
    // Back on the menu: the programs report the windows they have open now.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        server_.ChiediFinestre();
    QWidget::changeEvent(evento);
}

void FinestraMenu::aggiornaFinestre()
{
    finestre_->clear();
    for (const auto& f : stato_.Finestre()) {
        auto* item = new QListWidgetItem(f.caption, finestre_);
        item->setData(Qt::UserRole, f.keySec);
        item->setToolTip(f.nomeForm);
    }
}

void FinestraMenu::portaAvanti()
{
    showNormal();
    raise();
    activateWindow();
}

void FinestraMenu::closeEvent(QCloseEvent* evento)
{
    if (chiusuraConcessa_ || server_.Collegamenti().isEmpty()) {
        evento->accept();
        emit Chiusa();
        return;
    }
    evento->ignore();
    if (!chiusuraInCorso_)
        chiudiProgrammi();
}

// Each connected program is asked to end ("fine"); the menu closes when every one of them
// answered "", else it says who refused and why. A program that answers "No Chiudi" has told
// its user which of its windows refused, above that window: the menu only notes it, since a
// box of its own would open behind the program's windows. A program that does not answer
// within attesaRisposteMs_ is given up; the time does not run while the program says that its
// answer waits for its user (a question such as "Salvare le modifiche?") or for the database
// server (its wait window, which its user may end), so that a user who takes a while to answer
// finds the menu closing after the program rather than refusing.
void FinestraMenu::chiudiProgrammi()
{
    chiusuraInCorso_ = true;
    struct Programma {
        QString chi;
        bool risposto = false;  // answered, gone, or given up
        bool attesaDetta = false;
        bool attesaServerDetta = false;
        std::unique_ptr<QTimer> tempo;
    };
    struct Raccolta {
        std::vector<Programma> programmi;
        bool conclusa = false;
        int senzaRisposta = 0;
        QStringList rifiuti;
        QStringList detti;  // refusals the program explained itself
    };
    auto raccolta = std::make_shared<Raccolta>();
    const auto collegamenti = server_.Collegamenti();
    raccolta->programmi.resize(size_t(collegamenti.size()));
    QPointer<FinestraMenu> io(this);
    // The timers, which the collection owns, reach it only while it lives.
    auto concludi = [io](Raccolta& r) {
        Raccolta* raccolta = &r;
        if (!io || raccolta->conclusa)
            return;
        for (const Programma& p : raccolta->programmi)
            if (!p.risposto)
                return;
        raccolta->conclusa = true;
        io->chiusuraInCorso_ = false;
        if (raccolta->senzaRisposta > 0)
            raccolta->rifiuti << (raccolta->senzaRisposta == 1
                                      ? QStringLiteral("nessuna risposta da 1 programma")
                                      : QStringLiteral("nessuna risposta da %1 programmi").arg(raccolta->senzaRisposta));
        if (raccolta->rifiuti.isEmpty() && raccolta->detti.isEmpty()) {
            io->chiusuraConcessa_ = true;
            io->close();
            return;
        }
        const QString testo = QStringLiteral("Il menu non può chiudersi:\n") + (raccolta->rifiuti + raccolta->detti).join(u'\n');
        if (raccolta->rifiuti.isEmpty())
            io->Annota(testo);
        else
            io->MostraMessaggio(testo);
    };
    for (qsizetype i = 0; i < collegamenti.size(); ++i) {
        CollegamentoProgramma* c = collegamenti[i];
        Programma& p = raccolta->programmi[size_t(i)];
        p.chi = c->chiavePrg;
        // A program that does not answer does not keep the menu waiting for ever.
        p.tempo = std::make_unique<QTimer>();
        p.tempo->setSingleShot(true);
        QObject::connect(p.tempo.get(), &QTimer::timeout, [debole = std::weak_ptr<Raccolta>(raccolta), concludi, i] {
            const std::shared_ptr<Raccolta> raccolta = debole.lock();
            if (!raccolta || raccolta->programmi[size_t(i)].risposto)
                return;
            raccolta->programmi[size_t(i)].risposto = true;
            ++raccolta->senzaRisposta;
            concludi(*raccolta);
        });
        p.tempo->start(attesaRisposteMs_);
        const auto esito = [raccolta, concludi, i](const vb::Variant& risposta, const QString& errore) {
            Programma& p = raccolta->programmi[size_t(i)];
            if (p.risposto)
                return;  // given up already: its late answer changes nothing
            p.risposto = true;
            p.tempo->stop();
            const QString& chi = p.chi;
            if (!errore.isEmpty()) {
                if (errore != QStringLiteral("Programma non più collegato"))
                    raccolta->rifiuti << chi + QStringLiteral(": ") + errore;
            } else if (!risposta.IsEmpty() && !risposta.IsNull() && !risposta.IsArray() && !risposta.toString().isEmpty()) {
                const QString motivo = risposta.toString();
                if (motivo == QLatin1String("No Chiudi"))
                    raccolta->detti << chi + QStringLiteral(": una sua finestra non si è chiusa");
                else if (motivo == QLatin1String("Maschera Modal"))
                    raccolta->rifiuti << chi + QStringLiteral(": una sua finestra di dialogo è aperta");
                else
                    raccolta->rifiuti << chi + QStringLiteral(": ") + motivo;
            }
            QTimer::singleShot(0, [raccolta, concludi] { concludi(*raccolta); });
        };
        const auto attesaUtente = [io, raccolta, i](menu::Attesa attesa) {
            Programma& p = raccolta->programmi[size_t(i)];
            if (p.risposto || !io)
                return;
            if (attesa == menu::Attesa::Nessuna) {
                p.tempo->start(io->attesaRisposteMs_);
                return;
            }
            p.tempo->stop();
            const bool utente = attesa == menu::Attesa::Utente;
            if (!std::exchange(utente ? p.attesaDetta : p.attesaServerDetta, true))
                io->Annota((utente ? QStringLiteral("%1 attende la risposta dell'utente")
                                   : QStringLiteral("%1 attende la risposta del server del database"))
                                   .arg(p.chi)
                           + QStringLiteral(": il menu si chiuderà al termine del programma"));
        };
        c->InviaComando(QString(), c->chiaveSec, QStringLiteral("fine"), QString(), esito, attesaUtente);
    }
}
