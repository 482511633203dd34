#include "PreparaProgramma.h"

#include "FormProgramma.h"

#include "common/MessaggiMotori.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "editors/RegistraEditori.h"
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
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaForms.h"

void PreparaProgramma()
{
    InterfacciaShell::Imposta(std::make_unique<InterfacciaForms>());
    DispatcherForm::ImpostaForm(FormProgramma());
    // Import errors (from the loading form and from Hub downloads) go to the standard error box.
    AmbienteImport::Programma().mostraErrore = [](const vb::ErroreVb& e) { frmMsgCom::MsgErrfrm(e); };
    // The Hub client is made on its first use, on the address that the start-up has read by then.
    WebService::ImpostaFabbricaServizio(
        [] { return std::make_unique<hub::ClientHubHttp>(ImpostazioniAvvio::Programma().gsHubUrl); });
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
