/*
 * Shows a window with one centred label and carries it through the launch contract. Loading adds
 * the company to the caption and works out read-only mode; unloading hands control back through
 * DispatcherForm. The two share oiLoadOk, which decides whether the hand-back happens.
 */
#include "shell/FormSegnaposto.h"

#include "common/ImportiIvaMonete.h"
#include "platform/forms/controls/Label.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/Parametri.h"

FormSegnaposto::FormSegnaposto(const QString& nome, const QString& caption, const QString& titoloFinestra)
    : forms::Form(nome), titoloFinestra_(titoloFinestra)
{
    setCaption(caption);
    Move(0, 0, 7200, 2400);
    lblCaption = Aggiungi<forms::Label>(QStringLiteral("lblCaption"), {240, 480, ScaleWidth() - 480, 600, caption});
    lblCaption->setAlignment(forms::vbCenter);
    lblCaption->setUseMnemonic(false);
    QFont f = lblCaption->Font();
    f.setPointSize(12);
    f.setBold(true);
    lblCaption->setFont(f);
}

void FormSegnaposto::PassaA()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name());
    ggMenuClient->AggiungiFinestra(titoloFinestra_.isEmpty() ? Caption() : titoloFinestra_, Name(), osKeySec());
}

void FormSegnaposto::Form_Load()
{
    // Stays at -1 if a later step throws, so Form_Unload then skips ChiusuraForm.
    oiLoadOk = -1;
    // The preparation every form makes: caption with the company, read-only launch.
    setCaption(ImportiIvaMonete::TitoloConDitta(Caption()));
    // "/RO" among the launch parameters gives 0, read-only; otherwise 1.
    oiAbilRW = util::UtilGenerali::Globale().ValoreSwitch(osParam, QStringLiteral("RO")) == QLatin1String("/RO") ? 0 : 1;
    oiLoadOk = 1;
}

void FormSegnaposto::Form_Unload(int&)
{
    if (oiLoadOk == 1)
        DispatcherForm::ChiusuraForm(*this, -1);
}
