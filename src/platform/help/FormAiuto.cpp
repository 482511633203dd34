#include "platform/help/FormAiuto.h"

namespace help {

FormAiuto::FormAiuto() : forms::Form(QStringLiteral("frmAiuto"))
{
    setCaption(QStringLiteral("Aiuto"));
}

void FormAiuto::ButtonComando(const QString& chiave, const QString& testo)
{
    (void)testo;
    if (chiave.compare(QLatin1String("Aggiorna"), Qt::CaseInsensitive) == 0 && Visible())
        Refresh();
}

void FormAiuto::HideFrm()
{
    Hide();
    attiva_ = nullptr;
}

void FormAiuto::ChiudiAiuto()
{
    // The closing counts the loaded forms: the help form must leave them, not just hide.
    HideFrm();
    Unload();
}

} // namespace help
