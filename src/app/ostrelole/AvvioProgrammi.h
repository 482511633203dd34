#pragma once

#include "VociMenu.h"
#include "platform/menu/DatiLancio.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ServerMenu;
class StatoMenu;

// Opens the menu's entries: in the program when it is already connected (command
// "attiva" with the entry's key), else by starting the program with its switches.
class AvvioProgrammi : public QObject {
    Q_OBJECT

public:
    AvvioProgrammi(ServerMenu& server, StatoMenu& stato, const QString& programma, QObject* parent = nullptr);

    void Apri(const VoceMenu& voce);
    // Opens `voce` with launch data of the caller's own (a launcher, its parameter).
    void Apri(const VoceMenu& voce, const menu::DatiLancio& dati);
    // Runs a background job of the transfer form on the menu's own behalf: the command
    // ("FEAttesa", "FEInvio", "FEInfo ...") is the launch parameter, the menu the launcher.
    void LanciaLavoro(const QString& comando);
    // Prepares a launch of `voce` and answers the program's command line: one argument per
    // switch, in the order M, P, F, I.
    QStringList PreparaLancio(const VoceMenu& voce);
    QStringList PreparaLancio(const VoceMenu& voce, const menu::DatiLancio& dati);
    // Switches to an open window (command "passaa" to its program).
    void PassaA(const QString& keySec);

signals:
    void Avviso(const QString& testo);

private:
    ServerMenu& server_;
    StatoMenu& stato_;
    QString programma_;
};
