#include "shell/ServiziAiuto.h"

#include "platform/vb/ErroreVb.h"

namespace {

class AiutoAssente : public ServiziAiuto {
public:
    void ImpostaIndicatore(bool) override {}
    void ImpostaMenuClient(menu::MenuClient*) override {}
    void Inizializza(ContestoAiuto&) override {}
    void ImpostaProprieta(const QString&, int, const vb::Variant&) override {}
    void ImpostaRisVid(double) override {}
    void ImpostaSpostaCursore(std::int16_t) override {}
    bool FormAiutoVisibile() override { return false; }
    // There is no form to focus, so this raises 91 rather than doing nothing; callers test
    // FormAiutoVisibile() first or catch the error.
    void FuocoFormAiuto() override { vb::SollevaErrore(91, QStringLiteral("FormAiuto")); }
    void AggiornaFormAiuto() override {}
    void NascondiFormAiuto() override {}
    QString FormServita() override { vb::SollevaErrore(91, QStringLiteral("FormAiuto")); }
};

std::unique_ptr<ServiziAiuto>& istanza()
{
    static std::unique_ptr<ServiziAiuto> s = ServiziAiuto::Assenti();
    return s;
}

} // namespace

ServiziAiuto& ServiziAiuto::Programma() { return *istanza(); }

void ServiziAiuto::Imposta(std::unique_ptr<ServiziAiuto> servizi)
{
    // The former services are destroyed here, so references from Programma() end with them.
    istanza() = servizi ? std::move(servizi) : Assenti();
}

std::unique_ptr<ServiziAiuto> ServiziAiuto::Assenti() { return std::make_unique<AiutoAssente>(); }
