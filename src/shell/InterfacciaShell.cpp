/*
 * Keeps the one interface through which the shell talks to the user, and supplies a mute one that
 * answers by itself. The holder starts with the mute one and Imposta() never leaves it empty, so
 * Programma() can dereference it without a test.
 */
#include "shell/InterfacciaShell.h"

#include "platform/forms/runtime/Costanti.h"

namespace {

class Silenziosa : public InterfacciaShell {
public:
    int MsgBox(const QString&, int stile, const QString&) override
    {
        // The low three bits of a VB style are its button set: vbYesNo + vbQuestion is 4 + 32 =
        // 36, and 36 & 7 gives back 4, so the answer is vbYes.
        const int pulsanti = stile & 7;
        return pulsanti == forms::vbYesNo || pulsanti == forms::vbYesNoCancel ? forms::vbYes : forms::vbOK;
    }
    int MsgBoxSopra(forms::Form&, const QString& testo, int stile) override { return MsgBox(testo, stile, {}); }
    QString InputBox(const QString&, const QString&, const QString& predefinito) override { return predefinito; }
    int MsgCom(const QString&, const QStringList&) override { return 1; }
    void MsgErrfrm(const vb::ErroreVb&) override {}
    void MsgErrore(const vb::ErroreVb&) override {}
    void MostraConnessione(const QString&) override {}
    void ScaricaConnessione() override {}
    void MostraVersione(bool, bool, const QString&, const QString&) override {}
};

std::unique_ptr<InterfacciaShell>& istanza()
{
    static std::unique_ptr<InterfacciaShell> i = InterfacciaShell::Silenziosa();
    return i;
}

} // namespace

InterfacciaShell& InterfacciaShell::Programma() { return *istanza(); }

void InterfacciaShell::Imposta(std::unique_ptr<InterfacciaShell> interfaccia)
{
    // The former interface is destroyed here, so a reference taken earlier from Programma() must
    // not be kept across this call.
    istanza() = interfaccia ? std::move(interfaccia) : Silenziosa();
}

// The leading :: picks the class above; inside this member the plain name would find the function
// itself.
std::unique_ptr<InterfacciaShell> InterfacciaShell::Silenziosa() { return std::make_unique<::Silenziosa>(); }
