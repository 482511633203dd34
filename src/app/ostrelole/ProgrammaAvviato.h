#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// A program the menu starts and watches until it ends, so that the menu can tell a program that
// ended abnormally. QProcess::startDetached hands the program to the system and its end goes
// unseen; a plain QProcess would tie the program to the menu (its channels, its end with the
// menu's). Here the program is the menu's own child, started as startDetached would start it
// (the menu's environment, folder and standard channels), watched through a descriptor of the
// process (pidfd) and reaped by this object alone; it goes on living when the menu ends.
class ProgrammaAvviato : public QObject {
    Q_OBJECT

public:
    // Starts `programma` with `argomenti`: nullptr when it cannot be started, with the system's
    // reason in `errore`.
    static ProgrammaAvviato* Avvia(const QString& programma, const QStringList& argomenti, QObject* parent,
                                   QString* errore = nullptr);
    ~ProgrammaAvviato() override;

    qint64 Pid() const { return pid_; }

    // How a program ended, as the menu tells it: empty for a normal end (exit code 0); else
    // "segnale 9 (SIGKILL)" or "codice di uscita 3".
    static QString ComeETerminato(int codiceUscita, int segnale);

signals:
    // Once, when the program ended: its exit code, or the signal that ended it (0 when none).
    void Terminato(int codiceUscita, int segnale);

private:
    ProgrammaAvviato(qint64 pid, int pidfd, QObject* parent);
    void raccogli();

    qint64 pid_;
    int pidfd_;
    QSocketNotifier* notifica_ = nullptr;
    QTimer* controllo_ = nullptr;  // where no pidfd can be had: asked now and then
    bool finito_ = false;
};
