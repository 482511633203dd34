#include "AvvioProgrammi.h"

#include "ServerMenu.h"
#include "StatoMenu.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

AvvioProgrammi::AvvioProgrammi(ServerMenu& server, StatoMenu& stato, const QString& programma, QObject* parent)
    : QObject(parent), server_(server), stato_(stato), programma_(programma)
{
}

QStringList AvvioProgrammi::PreparaLancio(const VoceMenu& voce)
{
    menu::DatiLancio dati;
    dati.osParam = QStringLiteral("/F") + voce.nomeForm;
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
    if (CollegamentoProgramma* c = server_.Programma(VociMenu::ChiaveProgramma())) {
        menu::DatiLancio dati;
        dati.osParam = QStringLiteral("/F") + voce.nomeForm;
        stato_.ImpostaDatiLancio(voce.chiaveSec, dati);
        const QString caption = voce.caption;
        c->InviaComando(QString(), voce.chiaveSec, QStringLiteral("attiva"), QString(),
                        [io = QPointer<AvvioProgrammi>(this), caption](const vb::Variant&, const QString& errore) {
                            if (io && !errore.isEmpty())
                                emit io->Avviso(QStringLiteral("%1: %2").arg(caption, errore));
                        });
        return;
    }
    if (programma_.isEmpty() || !QFileInfo(programma_).isExecutable()) {
        emit Avviso(QStringLiteral("Programma da avviare non trovato: %1").arg(programma_));
        return;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(programma_, PreparaLancio(voce), QString(), &pid))
        emit Avviso(QStringLiteral("Impossibile avviare %1").arg(programma_));
    else
        emit Avviso(QStringLiteral("Avviato %1 (%2)").arg(voce.caption).arg(pid));
}

void AvvioProgrammi::PassaA(const QString& keySec)
{
    const StatoMenu::Finestra* f = stato_.FinestraDi(keySec);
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
