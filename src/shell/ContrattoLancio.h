#pragma once

#include <QString>
#include <cstdint>

// The launch contract of the forms that the dispatcher opens. The dispatcher writes the
// launch members before the form loads (and again when another program brings an open form
// forward); the form's load sets oiLoadOk to -1 at its start and to 1 once it has loaded, so
// that -1 afterwards means the form refused to open; its unload hands control back through
// DispatcherForm::ChiusuraForm.
class ContrattoLancio {
public:
    virtual ~ContrattoLancio() = default;

    // The window key the menu gave the form; a form may make it a property of its own.
    virtual QString osKeySec() const { return osKeySec_; }
    virtual void osKeySec(const QString& chiave) { osKeySec_ = chiave; }

    QString osKeyLancia;     // key of the launching program, empty when the menu launched it
    QString osKeySecLancia;  // that program's secondary key
    QString osParamLancia;   // what the launcher passes
    QString osParam;         // the menu's launch switches ("/RO" opens read-only)
    std::int16_t oiLoadOk = 0;
    std::int16_t oiAbilRW = 1;  // 0 read only

    // Registers the window in the menu's window list (MenuClient::AggiungiFinestra).
    virtual void PassaA() = 0;
    // Acts on new launch data when another program brings the open form forward. Forms
    // without it raise 438, which the dispatcher ignores.
    virtual void AttivatoDaAltri();
    // The form's "Menu" command: brings the menu forward. 438 for forms without a command bar.
    virtual void MenuFrm();

private:
    QString osKeySec_;
};
