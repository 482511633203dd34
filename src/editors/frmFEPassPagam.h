/*
 * Adapts the shared line-grid editor to payment instalments by overriding its query, column, field
 * and before/after operation hooks, and adds a frame and an array of option buttons of its own.
 */
#pragma once

#include "editors/EditoreRighe.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/OptionButton.h"

// "Fatture Passive - Dati Pagamenti": the payment instalments (FatXmlPag) of one received
// invoice on the line-grid frame.
class frmFEPassPagam : public EditoreRighe {
public:
    frmFEPassPagam();

    QString PrepSql() override;
    void PersColonne() override;
    void AggNonText() override;

    forms::Frame* fraCondizioni;
    // Built from *this while the members are initialised: the EditoreRighe base is complete by
    // then, but the body of this class's constructor has not run yet.
    forms::ControlArray<forms::OptionButton> OptCondizioniPagamento{*this, QStringLiteral("OptCondizioniPagamento")};

protected:
    void DefinisciCampi() override;
    bool Numerico(int campo) const override;
    bool Ricerca(int campo, int tasto) override;
    void Uscita(int campo, bool cambiato) override;
    std::int16_t Prima(std::int16_t op, vb::Variant& pvRit) override;
    void Dopo(std::int16_t op, vb::Variant& pvRit) override;

private:
    void creaPagine();
    void decodifica(int campo, bool visualizza);
};
