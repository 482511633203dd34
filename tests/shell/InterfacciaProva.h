#pragma once

#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"
#include "shell/InterfacciaShell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The shell's dialogs for tests: every box is recorded and answered from a queue (the first
// button when the queue is empty).
class InterfacciaProva : public InterfacciaShell {
public:
    struct Voce {
        QString tipo;  // "MsgBox", "InputBox", "MsgCom", "MsgErrfrm", "MsgErrore", "Connessione", "ScaricaConnessione", "Versione"
        QString testo;
        int stile = 0;
        QStringList pulsanti;
        long numero = 0;
    };

    QList<int> risposteMsgBox;
    QStringList risposteInput;
    QList<int> risposteMsgCom;
    QList<Voce> voci;
    // Runs when a box shows (before it answers): what a user might do meanwhile.
    std::function<void(const Voce&)> durante;

    int MsgBox(const QString& testo, int stile, const QString&) override
    {
        registra({QStringLiteral("MsgBox"), testo, stile, {}, 0});
        if (!risposteMsgBox.isEmpty())
            return risposteMsgBox.takeFirst();
        const int pulsanti = stile & 7;
        return pulsanti == 3 || pulsanti == 4 ? 6 : 1;
    }
    // Recorded as a MsgBox, with the caption of the form it stands above in `pulsanti`.
    int MsgBoxSopra(forms::Form& form, const QString& testo, int stile) override
    {
        registra({QStringLiteral("MsgBox"), testo, stile, {form.Caption()}, 0});
        return risposteMsgBox.isEmpty() ? 1 : risposteMsgBox.takeFirst();
    }
    QString InputBox(const QString& prompt, const QString&, const QString& predefinito) override
    {
        registra({QStringLiteral("InputBox"), prompt, 0, {}, 0});
        return risposteInput.isEmpty() ? predefinito : risposteInput.takeFirst();
    }
    int MsgCom(const QString& testo, const QStringList& pulsanti) override
    {
        registra({QStringLiteral("MsgCom"), testo, 0, pulsanti, 0});
        return risposteMsgCom.isEmpty() ? 1 : risposteMsgCom.takeFirst();
    }
    void MsgErrfrm(const vb::ErroreVb& e) override
    {
        registra({QStringLiteral("MsgErrfrm"), e.descrizione() + QStringLiteral("|") + e.sorgente(), 0, {}, e.numero()});
    }
    void MsgErrore(const vb::ErroreVb& e) override
    {
        registra({QStringLiteral("MsgErrore"), e.descrizione(), 0, {}, e.numero()});
    }
    void MostraConnessione(const QString& caption) override { registra({QStringLiteral("Connessione"), caption, 0, {}, 0}); }
    void ScaricaConnessione() override { registra({QStringLiteral("ScaricaConnessione"), {}, 0, {}, 0}); }
    void MostraVersione(bool, bool, const QString& versione, const QString& data) override
    {
        registra({QStringLiteral("Versione"), versione + QStringLiteral("|") + data, 0, {}, 0});
    }

    QList<Voce> DiTipo(const QString& tipo) const
    {
        QList<Voce> r;
        for (const Voce& v : voci)
            if (v.tipo == tipo)
                r << v;
        return r;
    }
    // The texts of the boxes the user saw (message, input, question and error boxes).
    QStringList Messaggi() const
    {
        QStringList r;
        for (const Voce& v : voci)
            if (v.tipo.startsWith(QLatin1String("Msg")) || v.tipo == QLatin1String("InputBox"))
                r << v.testo;
        return r;
    }

private:
    void registra(const Voce& v)
    {
        voci << v;
        if (durante)
            durante(v);
    }
};
