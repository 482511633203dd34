#pragma once

#include "CollegamentoProgramma.h"
#include "platform/vb/Variant.h"

#include <QList>
#include <QObject>
#include <QString>

class ArchivioMenu;
class QLocalServer;
class StatoMenu;

// The menu's end of the link: listens on a local socket in the user's private folder,
// accepts only processes of the same user, binds each program to the launch whose token it
// presents, and serves the MenuClient members.
class ServerMenu : public QObject {
    Q_OBJECT

public:
    ServerMenu(ArchivioMenu& archivio, StatoMenu& stato, QObject* parent = nullptr);
    ~ServerMenu() override;

    // Listens on `cartella`/`nome`; `cartella` must be a folder only its owner can enter.
    bool Avvia(const QString& cartella, const QString& nome, QString* errore = nullptr);
    void Ferma();
    QString Nome() const { return nome_; }
    QString Percorso() const;
    // Switch M of a program started for the launch `gettone`.
    QString SwitchM(const QString& gettone) const { return nome_ + QLatin1Char(':') + gettone; }

    // Programs connected to a launch.
    QList<CollegamentoProgramma*> Collegamenti() const;
    // The connected program with that key (case-blind), preferring the one that shows the
    // window `keySec`; nullptr when none.
    CollegamentoProgramma* Programma(const QString& chiavePrg, const QString& keySec = {}) const;
    CollegamentoProgramma* Collegamento(quint64 id) const;
    // Asks the connected programs (or one) to register their open windows: each form's PassaA
    // answers with AggiungiFinestra, which fills the window list.
    void ChiediFinestre();
    static void ChiediFinestre(CollegamentoProgramma& c);
    // What the menu shows of the answer of a job it launched itself.
    static QString TestoRispostaLavoro(const vb::Variant::Array& risposta);

signals:
    void Messaggio(const QString& testo);  // the "MsgBox" service
    void MostraMenuRichiesto();
    void StatoCambiato();                  // connections or windows changed
    void Avviso(const QString& testo);     // what the menu's log shows (refused peers, job answers)
    void RispostaLavoroMenu(const QString& testo);  // the answer of a job the menu launched

private:
    void nuovaConnessione();
    vb::Variant servi(CollegamentoProgramma& c, const QString& membro, const vb::Variant::Array& argomenti);
    void consegnaRispostaLavoro(const vb::Variant& risposta);
    void chiuso(CollegamentoProgramma* c);

    ArchivioMenu& archivio_;
    StatoMenu& stato_;
    QLocalServer* server_ = nullptr;
    QString nome_;
    quint64 prossimoId_ = 1;
    QList<CollegamentoProgramma*> collegamenti_;
};
