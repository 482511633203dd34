#pragma once

#include "VociMenu.h"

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
    // Prepares a launch of `voce` and answers the program's command line: one argument per
    // switch, in the order M, P, F, I.
    QStringList PreparaLancio(const VoceMenu& voce);
    // Switches to an open window (command "passaa" to its program).
    void PassaA(const QString& keySec);

signals:
    void Avviso(const QString& testo);

private:
    ServerMenu& server_;
    StatoMenu& stato_;
    QString programma_;
};
