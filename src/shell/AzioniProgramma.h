#pragma once

#include "shell/ComandiMenu.h"

// What the menu's commands do to this program: the form dispatcher, the close and the
// program's state. The start-up installs it (ComandiMenu::ImpostaAzioni).
class AzioniProgramma : public AzioniComandiMenu {
public:
    void ImpostaInChiusura(bool inChiusura) override;
    vb::Variant ChiudiProgrammaHook() override;
    QString MotivoNoChiusura() const override;
    int NumeroFormCaricate() const override;
    void PassaA(int indice) override;
    bool FormCaricata(const QString& nome) const override;
    bool FormAiutoVisibile() const override;
    void AggiornaFormAiuto() override;
    void FuocoAllaFormAttiva() override;
    void ApriForm(const QString& nomeForm, int lancio, const QString& chiave, const QString& chiaveLancia,
                  const QString& keySecLancia, const QString& paramLancia) override;
    QString LanciaKeyPrim() const override;
    QString LanciaKeySec() const override;
    void MostraMessaggio(const QString& testo) override;

    // What the user reads when a close asked by the menu stops at the window `caption`.
    static QString TestoChiusuraRifiutata(const QString& caption);
};
