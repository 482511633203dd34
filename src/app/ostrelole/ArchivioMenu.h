#pragma once

#include "platform/menu/ArchivioParametri.h"
#include "platform/vb/Variant.h"

#include <QObject>
#include <QString>
#include <memory>

class SegretiMenu;

// The menu's parameter store, kept in the common database (SQLite).
//
// Three scopes are stored: the menu's own set-up (company parameters "Table.Field", session
// keys, personal parameters), the PDF/e-mail parameters saved for every terminal ("g") and
// those saved for one terminal ("p"). A run sees them merged, this terminal over the common
// ones over the set-up. What the program writes lives for the run; the command keys
// "ScriviIniComuni" and "LeggiIniComuni" save, delete and reload the PDF/e-mail parameters,
// and "FEAppo" (a background job's answer) is handed on with RispostaLavoro.
class ArchivioMenu : public QObject {
    Q_OBJECT

public:
    explicit ArchivioMenu(QObject* parent = nullptr);
    ~ArchivioMenu() override;

    // Opens the common database (created when missing, readable only by its owner) and loads
    // the store as terminal `terminale` sees it. Refused, with nothing made or opened, when the
    // file or its folder lies where its locks would not hold (db::VerificaDiscoLocaleComune).
    // Refused when the key file of the secrets is missing while secrets encrypted with a key are
    // stored, unless a new key was allowed (ConsentiNuovaChiave): those secrets then read as empty;
    // refused too when the key file is there but unsafe (a link, open to others, another
    // user's, the wrong size), saying why. Secrets stored in clear by an older store are
    // stored encrypted.
    bool Apri(const QString& fileComune, const QString& terminale, QString* errore = nullptr);
    void ConsentiNuovaChiave(bool si) { nuovaChiave_ = si; }
    QString FileComune() const { return file_; }

    // The program's reads and writes (see MenuClient). Raise vb::ErroreVb.
    vb::Variant Leggi(const QString& chiave, const QString& predefinito = {});
    vb::Variant LeggiTipizzato(const QString& nome) const;
    void Scrivi(const QString& chiave, const vb::Variant& valore);
    // The "TastiCtrl" service: "D" + the text that "Personal.Tutti.§TastiCtrl" ("code=text;...")
    // lists for the key code, else "".
    QString RispostaTastoCtrl(const vb::Variant& codice) const;

    // The menu's set-up, kept across runs. Raise vb::ErroreVb.
    void ImpostaPredefinito(const QString& chiave, const vb::Variant& valore);
    // Several at once: all of them or none.
    void ImpostaPredefiniti(const QList<QPair<QString, vb::Variant>>& valori);
    // Only the keys the set-up does not hold yet.
    void AggiungiPredefinitiMancanti(const QList<QPair<QString, vb::Variant>>& valori);
    void ImpostaVoceMenu(const QString& chiave, const QString& chiaveSec, const QString& caption,
                         const QString& descrizione);

signals:
    void RispostaLavoro(const vb::Variant& risposta);

private:
    QString ambitoTerminale() const;
    void carica(const QString& ambito, bool soloPdfEmail);
    void scriviPredefiniti(const QList<QPair<QString, vb::Variant>>& valori, bool sostituisci);
    void ricaricaPdfEmail();
    void applicaMaschera(const QString& maschera);
    vb::Variant interroga(const QString& select, const QString& campi) const;
    bool segretiSenzaChiave();
    void cifraSegretiInChiaro();
    // The stored text of a value: secret keys encrypted, the others as codificaValore.
    QString codifica(const QString& chiave, const vb::Variant& valore);
    std::optional<vb::Variant> decodifica(const QString& chiave, const QString& testo);

    QString file_;
    QString terminale_;
    QString connessione_;
    QString connessioneLettura_;
    menu::ArchivioParametri valori_;
    std::unique_ptr<SegretiMenu> segreti_;
    bool nuovaChiave_ = false;
};
