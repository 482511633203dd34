#pragma once

#include "platform/menu/DatiLancio.h"
#include "platform/vb/Date.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// What the menu knows of the session: the launches waiting for their program, the launch
// data of each key, the open windows, and the identities it hands out.
class StatoMenu {
public:
    struct Lancio {
        QString chiavePrg;
        QString chiaveSec;
        menu::DatiLancio dati;
    };
    struct Finestra {
        QString caption;
        QString nomeForm;
        QString keySec;
        quint64 collegamento = 0;  // the program's link that registered it
    };

    // Records a launch and its launch data (also under its key); answers the token that the
    // started program presents when it connects.
    QString PreparaLancio(const QString& chiavePrg, const QString& chiaveSec, const menu::DatiLancio& dati);
    // The launch of a token, once: a token is good for one connection.
    std::optional<Lancio> PrendiLancio(const QString& gettone);

    void ImpostaDatiLancio(const QString& chiave, const menu::DatiLancio& dati);
    // The launch data of a key; empty data for a key the menu does not know.
    menu::DatiLancio DatiLancio(const QString& chiave) const;

    // The window list, one entry per window key (a new registration replaces the old one).
    // False when the window was already listed as it is.
    bool AggiungiFinestra(const Finestra& f);
    bool RilasciaChiave(const QString& keySec);
    void RimuoviFinestreDi(quint64 collegamento);
    const QList<Finestra>& Finestre() const { return finestre_; }
    const Finestra* FinestraDi(const QString& keySec) const;

    vb::Date dataLavoro = vb::Date::Oggi().soloData();
    QString terminale = QStringLiteral("T01");
    QString utente = QStringLiteral("UT1");
    QString fileIni;

private:
    static QString chiaveNorm(const QString& k) { return k.toCaseFolded(); }
    QHash<QString, Lancio> lanci_;
    QHash<QString, menu::DatiLancio> datiPerChiave_;
    QList<Finestra> finestre_;
};
