/*
 * Stands in for the forms and the closing that menu commands act on. A test sets the first group
 * of fields to say which forms seem loaded and which actions fail, runs a command, then reads the
 * second group, where the overridden actions leave counts and list entries. Only a successful
 * close changes the set-up, by taking the form count to zero.
 */
#pragma once

#include "platform/vb/ErroreVb.h"
#include "shell/ComandiMenu.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Records what the menu's commands ask of the forms and the closing.
class AzioniFinte : public AzioniComandiMenu {
public:
    struct Apertura {
        QString nome;
        // The tests expect -1 after "attiva" and 0 after "passaa" or "ritornoa".
        int lancio;
        QString chiave, chiaveLancia, keySecLancia, paramLancia;
        bool operator==(const Apertura&) const = default;
    };

    // State the test sets.
    int formCaricate = 2;
    bool chiusuraRiesce = true;  // the close unloads every form
    QString motivo;
    QStringList nomiCaricati;
    // Form indexes whose PassaA raises error 438.
    QSet<int> senzaPassaA;
    bool aiutoVisibile = false;
    bool fuocoFallisce = false;
    QString keyPrim, keySec;

    // What happened.
    QList<bool> inChiusura;
    int chiusure = 0;
    QList<int> passaA;
    int aggiornamentiAiuto = 0;
    int fuochi = 0;
    QList<Apertura> aperture;
    QStringList messaggi;

    void ImpostaInChiusura(bool v) override { inChiusura << v; }
    vb::Variant ChiudiProgrammaHook() override
    {
        ++chiusure;
        if (chiusuraRiesce)
            formCaricate = 0;
        // A refused close leaves formCaricate as it was.
        return chiusuraRiesce;
    }
    QString MotivoNoChiusura() const override { return motivo; }
    int NumeroFormCaricate() const override { return formCaricate; }
    void PassaA(int i) override
    {
        // Raises before recording, so passaA lists just the forms that accepted the call.
        if (senzaPassaA.contains(i))
            vb::SollevaErrore(438);
        passaA << i;
    }
    bool FormCaricata(const QString& nome) const override { return nomiCaricati.contains(nome, Qt::CaseInsensitive); }
    bool FormAiutoVisibile() const override { return aiutoVisibile; }
    void AggiornaFormAiuto() override { ++aggiornamentiAiuto; }
    void FuocoAllaFormAttiva() override
    {
        // Counted before the error, so a failing attempt still shows in fuochi.
        ++fuochi;
        if (fuocoFallisce)
            vb::SollevaErrore(5);
    }
    void ApriForm(const QString& nome, int lancio, const QString& chiave, const QString& chiaveLancia,
                  const QString& keySecLancia, const QString& paramLancia) override
    {
        aperture << Apertura{nome, lancio, chiave, chiaveLancia, keySecLancia, paramLancia};
    }
    QString LanciaKeyPrim() const override { return keyPrim; }
    QString LanciaKeySec() const override { return keySec; }
    void MostraMessaggio(const QString& testo) override { messaggi << testo; }
};
