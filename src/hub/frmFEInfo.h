#pragma once

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "hub/ElaborazioneHub.h"
#include "hub/WebService.h"
#include "platform/xml/XmlDocument.h"
#include "shell/ContrattoLancio.h"

#include <cstdint>
#include <memory>

// "Informazioni fatturazione elettronica per azienda corrente": what the Hub holds about the
// installation's account and the current company, and the copy of the company's transmission
// progressive into the invoicing settings.
class frmFEInfo : public forms::Form, public ContrattoLancio {
    Q_OBJECT

public:
    frmFEInfo();

    void PassaA() override;

    forms::Label* LabOper;
    forms::ControlArray<forms::Label> Label1{*this, QStringLiteral("Label1")};
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::CommandButton* ComEstrai;
    forms::CommandButton* ComSalvaProgr;
    forms::CommandButton* ComEsci;

    void ComEstrai_Click();
    void ComSalvaProgr_Click();
    void ComEsci_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;

private:
    // Joins the session for one button (the login's failure shown); false when refused.
    bool apriSessione();
    void chiudiSessione();
    // Through the session check and its one re-login; the answer left current.
    hub::HubRisposta chiama(const WebService::OperazioneHub& operazione);
    static QString erroreHub(const hub::HubRisposta& risposta);
    hub::HubRisposta leggiAzienda();
    void salvaProgressivo();
    // Loads the current answer's text into mgDocXml; answers its first node (null when none).
    xml::XmlNode caricaRisposta();
    void scriviAccount();
    void scriviAzienda();
    void scriviConsumi();
    void aggiungi(forms::TextBox& pannello, const QString& riga, bool prima);

    bool mbSessioneHub = false;  // true exactly while the form holds a use of the session
    // A Hub button's calls: the close asks, and stops them.
    ElaborazioneHub elaborazione_{*this};
    std::int16_t miUsiSessione = 0;
    std::unique_ptr<xml::XmlDocument> mgDocXml;
};
