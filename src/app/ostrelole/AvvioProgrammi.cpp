/*
 * Opens menu entries either by sending a command to a program already connected to the server or
 * by starting a new process. Both routes first hand the launch data to the shared menu state: the
 * connected program gets it under the entry's key, while a new process gets a token inside its /M
 * switch. Refusals, failed starts and abnormal ends all come back as the Avviso signal, since the
 * opening methods return nothing.
 */
#include "AvvioProgrammi.h"

#include "ProgrammaAvviato.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "platform/menu/ProtocolloMenu.h"

#include <QFileInfo>
#include <QPointer>

// The server and the state are held by reference, so both must outlive this object.
AvvioProgrammi::AvvioProgrammi(ServerMenu& server, StatoMenu& stato, const QString& programma, QObject* parent)
    : QObject(parent), server_(server), stato_(stato), programma_(programma)
{
}

namespace {

menu::DatiLancio datiSemplici(const VoceMenu& voce)
{
    menu::DatiLancio dati;
    // The parameter repeats the form switch: a form named frmFEAppo gives "/FfrmFEAppo".
    dati.osParam = QStringLiteral("/F") + voce.nomeForm;
    return dati;
}

} // namespace

QStringList AvvioProgrammi::PreparaLancio(const VoceMenu& voce)
{
    return PreparaLancio(voce, datiSemplici(voce));
}

QStringList AvvioProgrammi::PreparaLancio(const VoceMenu& voce, const menu::DatiLancio& dati)
{
    // The launch is registered before the arguments are built because its token goes into the /M
    // switch.
    const QString gettone = stato_.PreparaLancio(VociMenu::ChiaveProgramma(), voce.chiaveSec, dati);
    QStringList argomenti{QStringLiteral("/M") + server_.SwitchM(gettone),
                          QStringLiteral("/P") + VociMenu::ChiaveProgramma() + QLatin1Char(' ') + voce.chiaveSec,
                          QStringLiteral("/F") + voce.nomeForm};
    if (!stato_.fileIni.isEmpty())
        argomenti << QStringLiteral("/I") + stato_.fileIni;
    return argomenti;
}

void AvvioProgrammi::Apri(const VoceMenu& voce)
{
    Apri(voce, datiSemplici(voce));
}

void AvvioProgrammi::LanciaLavoro(const QString& comando)
{
    // Without a menu entry for this form the job is dropped with no message.
    const VoceMenu* voce = VociMenu::PerForm(QStringLiteral("frmFEAppo"));
    if (!voce)
        return;
    menu::DatiLancio dati = datiSemplici(*voce);
    dati.osChiLancia = VociMenu::ChiaveMenu();
    dati.osKeySecLancia = VociMenu::ChiaveMenu();
    dati.osParamLancia = comando;
    Apri(*voce, dati);
}

void AvvioProgrammi::Apri(const VoceMenu& voce, const menu::DatiLancio& dati)
{
    if (CollegamentoProgramma* c = server_.Programma(VociMenu::ChiaveProgramma())) {
        // The data must be in place before "attiva" is sent, as the command itself carries just
        // the entry's key.
        stato_.ImpostaDatiLancio(voce.chiaveSec, dati);
        const QString caption = voce.caption;
        // The reply may come after this object is gone, hence the guarded pointer and the caption
        // captured by value.
        c->InviaComando(QString(), voce.chiaveSec, QStringLiteral("attiva"), QString(),
                        [io = QPointer<AvvioProgrammi>(this), caption](const vb::Variant&, const QString& errore) {
                            if (!io)
                                return;
                            if (!errore.isEmpty())
                                emit io->Avviso(QStringLiteral("%1: %2").arg(caption, errore));
                            else
                                io->server_.ChiediFinestre();  // the form just opened joins the list
                        });
        return;
    }
    if (programma_.isEmpty() || !QFileInfo(programma_).isExecutable()) {
        emit Avviso(QStringLiteral("Programma da avviare non trovato: %1").arg(programma_));
        return;
    }
    ProgrammaAvviato* avviato = ProgrammaAvviato::Avvia(programma_, PreparaLancio(voce, dati), this);
    if (!avviato) {
        emit Avviso(QStringLiteral("Impossibile avviare %1").arg(programma_));
        return;
    }
    const qint64 pid = avviato->Pid();
    const QString caption = voce.caption;
    emit Avviso(QStringLiteral("Avviato %1 (%2)").arg(caption).arg(pid));
    // The refusal code counts only when no signal ended the process; otherwise an empty
    // description means a normal end and nothing is reported.
    connect(avviato, &ProgrammaAvviato::Terminato, this, [this, avviato, caption, pid](int codice, int segnale) {
        // A program that refused to start has shown its user why: that is no abnormal end.
        if (segnale == 0 && codice == menu::protocollo::UscitaAvvioRifiutato) {
            emit Avviso(QStringLiteral("Non avviato %1 (%2): il programma ha mostrato il motivo").arg(caption).arg(pid));
        } else if (const QString come = ProgrammaAvviato::ComeETerminato(codice, segnale); !come.isEmpty()) {
            emit Avviso(QStringLiteral("Terminato in modo anomalo %1 (%2): %3").arg(caption).arg(pid).arg(come));
        }
        // Deletion is deferred because this runs inside a signal of the object being deleted.
        avviato->deleteLater();
    });
}

void AvvioProgrammi::PassaA(const QString& keySec)
{
    const StatoMenu::Finestra* f = stato_.FinestraDi(keySec);
    // An unknown key and a window whose program has disconnected both end here silently.
    CollegamentoProgramma* c = f ? server_.Collegamento(f->collegamento) : nullptr;
    if (!c || !c->collegato)
        return;
    const QString form = f->nomeForm;
    c->InviaComando(QString(), f->keySec, QStringLiteral("passaa"), form,
                    [io = QPointer<AvvioProgrammi>(this), form](const vb::Variant&, const QString& errore) {
                        if (io && !errore.isEmpty())
                            emit io->Avviso(QStringLiteral("%1: %2").arg(form, errore));
                    });
}
