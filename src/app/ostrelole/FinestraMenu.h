#pragma once

#include <QPointer>
#include <QWidget>

class AvvioProgrammi;
class QCloseEvent;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class ServerMenu;
class StatoMenu;

// The menu's window: the program's entries (a double click opens one), the open windows
// (a double click switches to one), and what the menu was asked to show.
class FinestraMenu : public QWidget {
    Q_OBJECT

public:
    FinestraMenu(ServerMenu& server, StatoMenu& stato, AvvioProgrammi& avvio, const QString& descrizioneAzienda,
                 QWidget* parent = nullptr);

    QListWidget* Voci() const { return voci_; }
    QListWidget* Finestre() const { return finestre_; }
    QStringList Registro() const;

    void Annota(const QString& testo);
    void MostraMessaggio(const QString& testo);
    // The background jobs the menu runs on its own behalf.
    void LavoroAttesa();
    void LavoroInvio();
    void LavoroInfo(const QString& idHub);
    // How long a close waits for a program's answer (15 s by default), not counting the time its
    // answer waits for its user.
    void ImpostaAttesaRisposte(int millisecondi) { attesaRisposteMs_ = millisecondi; }

signals:
    // The menu closed: every program agreed to end, or none was connected.
    void Chiusa();

protected:
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void aggiornaFinestre();
    void portaAvanti();
    void chiudiProgrammi();

    ServerMenu& server_;
    StatoMenu& stato_;
    AvvioProgrammi& avvio_;
    QListWidget* voci_;
    QListWidget* finestre_;
    QPlainTextEdit* registro_;
    QLabel* sessione_;
    bool chiusuraInCorso_ = false;
    bool chiusuraConcessa_ = false;
    int attesaRisposteMs_ = 15000;
};
