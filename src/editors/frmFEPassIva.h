#pragma once

#include "editors/EditoreRighe.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/OptionButton.h"

// "Fatture Passive - Dati Iva": the VAT summary rows (FatXmlIva) of one received invoice on
// the line-grid frame; rows can be added, inserted at a position and deleted, and their
// numbers stay 1..n (NumeriRiepilogoIva, inside the engine's transaction of each operation).
class frmFEPassIva : public EditoreRighe {
public:
    frmFEPassIva();

    QString ButtonComando(const QString& chiave, const QString& testo = {}) override;
    QString PrepSql() override;
    void PersColonne() override;
    void AggNonText() override;
    // Numbering and its checks raise to the engine's operation, which rolls it back.
    std::int16_t PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override;
    std::int16_t PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override;
    void AnnullaIns() override;

    // Checks the new row and gives it its number: "" or the message.
    QString RicUltNum();

    std::int32_t NumeroInserimento() const { return numeroIns_; }

    forms::Frame* fraEsigibilita;
    forms::ControlArray<forms::OptionButton> OptEsigibilitaIVA{*this, QStringLiteral("OptEsigibilitaIVA")};

protected:
    void mostraLivello() override;
    void DefinisciCampi() override;
    void DopoImmagini() override;
    bool Numerico(int campo) const override;
    bool Ricerca(int campo, int tasto) override;
    void Uscita(int campo, bool cambiato) override;
    std::int16_t Prima(std::int16_t op, vb::Variant& pvRit) override;
    void Dopo(std::int16_t op, vb::Variant& pvRit) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;

private:
    void creaPagine();
    void decodifica(int campo);
    std::int16_t anno() const;
    std::int32_t numero() const;
    void annullaNumero();
    QString oltreLimite();

    std::int32_t numeroIns_ = 0;     // where the next new row goes; 0 after the last
    bool inserimentoPendente_ = false;
    std::int32_t numeroCanc_ = 0;    // the row being deleted, 0 for several
};
