#pragma once

namespace menu {
class MenuClient;
}

namespace help {

class AiutoDecod;

// The auxiliary object set up once at start-up and handed to the help object and to the
// record-card and line-grid engines: it carries the menu client they talk to, whether they show
// their progress indicator, and the help object their field lookups go through.
class OggettoAusiliario {
public:
    void ImpostaIndicatore(bool attivo) { indicatore_ = attivo; }
    void ImpostaMenuClient(menu::MenuClient* client) { menuClient_ = client; }

    // The help object links itself here when it is initialised with this object.
    void ImpostaAiuto(AiutoDecod* aiuto) { aiuto_ = aiuto; }
    AiutoDecod* Aiuto() const { return aiuto_; }

    bool Indicatore() const { return indicatore_; }
    menu::MenuClient* MenuClient() const { return menuClient_; }

private:
    bool indicatore_ = false;
    menu::MenuClient* menuClient_ = nullptr;
    AiutoDecod* aiuto_ = nullptr;
};

} // namespace help
