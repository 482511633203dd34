#include "FormProgramma.h"

#include "common/AttesaDelServer.h"
#include "common/Intercetta.h"
#include "common/MessaggiMotori.h"
#include "common/frmMsgCom.h"
#include "editors/RegistraEditori.h"
#include "hub/WebService.h"
#include "import/ContestoCaricamento.h"
#include "platform/hub/ClientHubHttp.h"
#include "posting_followups/EntratePosting.h"
#include "printing/ElencoStampabile.h"
#include "printing/FrmParselStampa.h"
#include "printing/FrmSceltaStam.h"
#include "printing/SceltaStampa.h"
#include "printing/frmStampaInCorso.h"
#include "printing/frmVStaPar.h"
#include "register/frmFEPassTestLis.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaForms.h"
#include "hub/frmFEAppo.h"
#include "hub/frmFEInfo.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisPas.h"
#include "import/frmFECarXML.h"
#include "invoice_print/frmFEStFtPass.h"
#include "posting_followups/frmFEContab.h"
#include "register/frmFEPassTest.h"

// One line per form of the program.
QList<DispatcherForm::VoceForm> FormProgramma()
{
    return {
        {QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }},
        {QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }},
        {QStringLiteral("frmFEAppo"), [] { return new frmFEAppo; }},
        {QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }},
        {QStringLiteral("frmFEInfo"), [] { return new frmFEInfo; }},
        {QStringLiteral("frmFEStFtPass"), [] { return new frmFEStFtPass; }},
        {QStringLiteral("frmFEContab"), [] { return new frmFEContab; }},
        {QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }},
    };
}

void CollegaProgramma()
{
    // An error that reaches the edge of any event handler shows in the standard error box.
    forms::ImpostaGestoreErrore(MostraEccezione);
    // A database server that does not answer within seconds is shown, with a way to stop waiting.
    AttesaDelServer::Installa();
    InterfacciaShell::Imposta(std::make_unique<InterfacciaForms>());
    DispatcherForm::ImpostaForm(FormProgramma());
    // Import errors (from the loading form and from Hub downloads) go to the standard error box.
    AmbienteImport::Programma().mostraErrore = [](const vb::ErroreVb& e) { frmMsgCom::MsgErrfrm(e); };
    // The Hub client is made on its first use, on the address that the start-up has read by then.
    WebService::ImpostaFabbricaServizio([] {
        const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        auto client = std::make_unique<hub::ClientHubHttp>(imp.gsHubUrl);
        client->ImpostaTempoMassimo(imp.glHubTempoMassimo * 1000);
        return client;
    });
    // The form engines ask their questions in the program's own dialog.
    MessaggiMotori::Installa();
    // The record card opens its detail editors by kind.
    RegistraEditoriFattura();
    // The card's posting and reversal commands.
    ContFatPas::CollegaEntrateRegistro();
    // The print destination dialog, and the preview's zoom window that every print job gets.
    RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    RegistroFormStampa::RegistraZoomAnteprima([] { return static_cast<QObject*>(&frmVStaPar::Programma()); });
    // The list's print: the list engine's job and print, its dialog and progress window.
    CollegaStampaElenco();
    frmFEPassTestLis::RegistraFormStampa([] { return static_cast<forms::Form*>(&FrmParselStampa::Programma()); },
                                         [] { return static_cast<forms::Form*>(&frmStampaInCorso::Programma()); });
}
