/*
 * Declares an editor that plugs into the shared line editor by overriding its hooks for the query,
 * field definitions, lookups and operation callbacks. Beside the inherited grid it declares a
 * second grid and data control, with a data access object and a string kept privately for them.
 */
#pragma once

#include "editors/EditoreRighe.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/OptionButton.h"

// "Fatture Passive - Dati Righe di Dettaglio": the lines (FatXmlDett) of one received invoice
// on the line-grid frame, with the line's other management data on page 4.
class frmFEPassDett : public EditoreRighe {
public:
    frmFEPassDett();
    ~frmFEPassDett() override;

    QString PrepSql() override;
    void PersColonne() override;
    void AggNonText() override;
    void MostraGridAltri();

    // The natura lookup's filter.
    static QString FiltroNatura();

    // The arrays are built with *this as owner in member initializers, so the base form is already
    // constructed when they attach to it.
    forms::ControlArray<forms::Frame> fraGruppo{*this, QStringLiteral("fraGruppo")};
    forms::ControlArray<forms::OptionButton> OptTipoCessionePrestazione{*this, QStringLiteral("OptTipoCessionePrestazione")};
    forms::ControlArray<forms::OptionButton> OptSM_Tipo{*this, QStringLiteral("OptSM_Tipo")};
    forms::ControlArray<forms::OptionButton> OptKitPadreFiglio{*this, QStringLiteral("OptKitPadreFiglio")};
    forms::ControlArray<forms::CheckBox> Che{*this, QStringLiteral("Che")};
    // These two pointers get no value here, so nothing may read them before they are assigned.
    forms::DataGrid* dbgAltriDati;
    forms::DataControl* DatRigaAltri;

protected:
    void DefinisciCampi() override;
    bool Numerico(int campo) const override;
    bool Ricerca(int campo, int tasto) override;
    void Uscita(int campo, bool cambiato) override;
    void FormaModifica(int campo) override;
    void UscitaInvariata(int campo) override;
    std::int16_t Prima(std::int16_t op, vb::Variant& pvRit) override;
    void Dopo(std::int16_t op, vb::Variant& pvRit) override;
    void AllaChiusura() override;
    forms::Control* PrimoControllo(int pagina) override;
    void PaginaMostrata(int pagina) override;

private:
    void creaPagine();
    void decodificaConto(bool interattiva);
    void chiudiAltri();

    // Held by value, so it is destroyed before the EditoreRighe base part of the form.
    db::AccessoDati altri_;
    QString hAltri_;
};
