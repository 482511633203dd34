/*
 * Runs the program's start-up, from linking to the menu to opening the first form, and offers the
 * entry points for commands, closing and reset. Main hands over to AvviaCollegamentoMenu, which
 * connects to the menu, reads the launch data and then runs passiSuccessivi: databases, settings,
 * help object, first form. A failure in any of these three stages shows a message, sets the flag
 * behind AvvioFallito and begins the close. State lives in the program-wide StatoAvvio and
 * ImpostazioniAvvio objects and in ggMenuClient, so Azzera must put them all back before a fresh
 * start.
 */
#include "shell/AvvioProgramma.h"

#include "common/ConnessioneDitta.h"
#include "common/ImportiIvaMonete.h"
#include "common/RicercheAiuto.h"
#include "common/SuonoAvviso.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/FormAiuto.h"
#include "platform/menu/MenuClientIpc.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/AperturaDatabase.h"
#include "shell/AzioniProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ComandiMenu.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaShell.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "shell/TabelleAvvio.h"
#include "shell/frmPrincipale.h"
#include "shell/scMenuComandiClie.h"
#include "shell/scZubUtilPrg.h"

#include <new>

namespace Avvio {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool& fallito()
{
    static bool f = false;
    return f;
}

const util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

QString testo(const vb::Variant& v) { return vb::Variant::concat(QString(), v).toString(); }

menu::MenuClient& menuClient()
{
    // Raises VB error 91 in place of using a null pointer, so that the traps of the start-up can
    // report a missing link like any other error.
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("Avvio"));
    return *ggMenuClient;
}

AzioniProgramma& azioni()
{
    // Static because ComandiMenu is given its address: the object has to outlive the start-up call
    // that registers it.
    static AzioniProgramma a;
    return a;
}

// The start-up cannot go on: the close at the next tick, whatever is open.
void interrompi()
{
    // The flag is set before the close begins, so code running during the close already sees the
    // start-up as failed.
    fallito() = true;
    Chiusura::AvviaChiusura();
}

void domanda(const QString& testo) { InterfacciaShell::Programma().MsgCom(testo, {QStringLiteral("&Ok")}); }

// The message of an error of the start-up's later steps. Only the menu's own absence is
// reported as such; any other error 5 shows its own text.
void segnalaErroreAvvio(long numero, const QString& descrizione, const QString& sorgente = {})
{
    const QString n = ug().NumeroInTesto(vb::Variant(numero));
    InterfacciaShell& ui = InterfacciaShell::Programma();
    // Tested first and with the source as well, since the number alone does not identify the
    // menu's absence. Number 7 is also what the bad_alloc trap passes in.
    if (menu::EMenuAssente(numero, sorgente))
        ui.MsgBox(QStringLiteral("Il menu principale non è in esecuzione") + kCrLf
                      + QStringLiteral("Questo programma non può essere eseguito autonomamente"),
                  forms::vbCritical);
    else if (n == QLatin1String("7"))
        ui.MsgBox(QStringLiteral("Memoria esaurita") + kCrLf + QStringLiteral("Chiudere qualche programma e riprovare"),
                  forms::vbCritical);
    else
        ui.MsgBox(QStringLiteral("Errore (") + n + QStringLiteral("): ") + AperturaDatabase::MascheraPassword(descrizione)
                      + kCrLf + QStringLiteral("Probabilmente il menù non è stato avviato correttamente"),
                  forms::vbOKOnly);
}

// Steps from the INI to the first form; errors reach the third trap.
void passiSuccessivi(const QString& rigaComando)
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    StatoAvvio& stato = StatoAvvio::Programma();
    menu::MenuClient& menu = menuClient();

    // May come back blank, in which case ApriDatabaseDitta searches for the INI itself.
    gsFileIni = menu.NomeFileIni();
    MostraVersione(-1, -1);
    // Name and connect string must be in place before ApriDatabaseDitta, which takes both from
    // StatoAvvio.
    stato.gsNomeDbAzie = testo(menu.LeggiValoreParametro(QStringLiteral("NomeDBAzie")));
    stato.gsConnectDbAzie = testo(menu.LeggiValoreParametro(QStringLiteral("ConnectDBAzie")));

    // A reference to the shared id, so what the opening writes is at once what
    // ConnessioneDitta::IdDb() gives elsewhere.
    QString& idDb = ConnessioneDitta::IdDb();
    if (AperturaDatabase::ApriDatabaseDitta(QStringLiteral("zubarno.ini"), ConnessioneDitta::ggConnessioneDb(), idDb,
                                            AperturaDatabase::LuoghiIni::DelProgramma(rigaComando))
        != 0) {
        interrompi();
        return;
    }
    // The opening has shown why it failed.
    if (ug().EVuoto(idDb, 8) || vb::Left(idDb, 4).compare(QLatin1String("Err:"), Qt::CaseInsensitive) == 0) {
        // The zero returned above says just that the open was attempted; an empty id or an "Err:
        // ..." text must stop the start-up too.
        interrompi();
        return;
    }

    // Has to follow the company opening, which stores the password that the common database is
    // opened with.
    InizializzaProgramma();
    LetturaImpostazioni::LeggiFattoriVideo(imp, &LetturaImpostazioni::RapportoSchermo);
    LetturaImpostazioni::LeggiCartellaImgEmail(imp);

    scZubUtilPrg& zub = OggettiProgramma::CreaZubUtilPrg();
    help::AiutoDecod& aiuto = zub.ogZubAiuto();
    aiuto.FormAiuto()->odRisVid = imp.gdRisVidHelp;

    forms::Form* principale = &Chiusura::FormPrincipale();
    menu::MenuClient* client = ggMenuClient;
    help::OggettoAusiliario* ausiliario = &OggettiProgramma::OggettoAusiliario();
    db::ConnessioneDb* connessione = &ConnessioneDitta::ggConnessioneDb();
    aiuto.Inizializza(principale, client, ausiliario, connessione, idDb, imp.ggDbAzienda, imp.ColoreSfondo,
                      imp.ColoreErrore, imp.gsTipoImmagini, imp.gsFormatoData);

    const QString cursore = testo(Parametri::LeggiParPers(QStringLiteral("Help"), QStringLiteral("HlpSpost"),
                                                          vb::Variant(QString())));
    // An empty setting leaves the help form's own values alone; any text, even "0", sets the lock
    // and stores its number.
    if (!ug().EVuoto(cursore, 8)) {
        aiuto.FormAiuto()->obLockSpostaCurs = true;
        aiuto.FormAiuto()->oiSpostaCurs = ug().ValoreIntero(cursore, true, true);
    }

    const QString nomeForm = ug().ValoreSwitch(rigaComando, QStringLiteral("F")).trimmed();
    LetturaImpostazioni::LeggiOpzioniSuonoELista(imp);
    LetturaImpostazioni::LeggiDataMinima(imp);
    // Published a second time because the sound, list and minimum date options were read after the
    // publication in InizializzaProgramma.
    LetturaImpostazioni::PubblicaImpostazioni(imp);
    RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;

    const menu::DatiLancio dati = menu.DatiLancio();
    // The first form comes from switch F of the command line, while the launcher's details come
    // from the menu.
    DispatcherForm::ApriForm(nomeForm, -1, stato.gsChiaveSecPrg, dati.osChiLancia, dati.osKeySecLancia,
                             dati.osParamLancia);
}

} // namespace

ChiaviProgramma DividiSwitchP(const QString& switchP)
{
    // Just the first blank divides: "ABC 12 3" is found at position 4 and gives "ABC" and "12 3".
    // Without a blank the whole text is the key and the secondary key is empty.
    const int blank = vb::InStr(1, switchP, QStringLiteral(" "));
    if (blank == 0)
        return {switchP, QString()};
    return {vb::Left(switchP, blank - 1), vb::Mid(switchP, blank + 1)};
}

void Main(const QString& rigaComando, menu::MenuClient* client)
{
    AvviaCollegamentoMenu(rigaComando, client);
    // Runs after a failed start-up too, so the help object may not exist yet. The path is passed
    // this late because gsNomeDbMenu gets its value during the start-up.
    if (help::AiutoDecod* aiuto = OggettiProgramma::ZubAiuto()) {
        try {
            aiuto->ImpostaProprieta(QStringLiteral("PathDbMenu"), 12, StatoAvvio::Programma().gsNomeDbMenu);
        } catch (const vb::ErroreVb&) {  // any number: the help object reads the path when it has it
        }
    }
}

void AvviaCollegamentoMenu(const QString& rigaComando, menu::MenuClient* client)
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    StatoAvvio& stato = StatoAvvio::Programma();
    // Cleared at the start so that the result of an earlier run in the same process does not count
    // for this one.
    fallito() = false;

    imp.gsTipoImmagini = QStringLiteral("p");
    imp.gbSuonaMsg = false;
    stato.gsMotivoNoChiusura.clear();
    stato.gsSwitchM = ug().ValoreSwitch(rigaComando, QStringLiteral("M")).trimmed();
    // Trimmed before the split; a leading blank would otherwise be taken as the divider and leave
    // the key empty.
    const ChiaviProgramma chiavi = DividiSwitchP(ug().ValoreSwitch(rigaComando, QStringLiteral("P")).trimmed());
    stato.gsChiavePrg = chiavi.chiave;
    stato.gsChiaveSecPrg = chiavi.chiaveSecondaria;
    Chiusura::FormPrincipale();
    // Registered before the menu link is made, so that a command arriving through PassaComando
    // finds its actions.
    ComandiMenu::ImpostaAzioni(&azioni());

    try {
        // Without a client from the caller a MenuClientIpc is created here, and `proprio` tells
        // CreaCollegamento which of the two cases it is.
        const bool proprio = client == nullptr;
        scMenuComandiClie& link = OggettiProgramma::CreaCollegamento(proprio ? new menu::MenuClientIpc() : client, proprio);
        // Set before Connetti, so the link can already deliver commands when the connection is
        // made.
        link.ImpostaPassaComando(&PassaComando);
        menuClient().Connetti(stato.gsSwitchM, stato.gsChiavePrg, stato.gsChiaveSecPrg);
    } catch (const vb::ErroreVb&) {  // any number: the menu is not there
        domanda(QStringLiteral("Il menu principale non è in esecuzione") + kCrLf
                + QStringLiteral("Questo programma non può essere eseguito autonomamente"));
        interrompi();
        return;
    }

    try {
        // Switch H is looked up in the parameters the menu holds for this launch, not in the
        // command line.
        stato.gsFileHelp = ug().ValoreSwitch(menuClient().DatiLancio().osParam, QStringLiteral("H")).trimmed();
    } catch (const vb::ErroreVb&) {  // any number: the launch data cannot be read
        domanda(QStringLiteral("Problemi col collegamento col menù") + kCrLf
                + QStringLiteral("Forse questo programma non è stato lanciato correttamente"));
        interrompi();
        return;
    }

    try {
        // The traps go from specific to general: bad_alloc derives from std::exception and must be
        // caught before it. Any other standard exception is reported as error 51 with that
        // number's standard text.
        passiSuccessivi(rigaComando);
    } catch (const vb::ErroreVb& e) {
        segnalaErroreAvvio(e.numero(), e.descrizione(), e.sorgente());
        interrompi();
    } catch (const std::bad_alloc&) {
        segnalaErroreAvvio(7, QString());
        interrompi();
    } catch (const std::exception& e) {
        segnalaErroreAvvio(51, vb::DescrizioneErrore(51));
        interrompi();
    }
}

void InizializzaProgramma()
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    // The settings are filled in before they are published, since PubblicaImpostazioni passes on
    // what `imp` holds at that moment.
    LetturaImpostazioni::InizializzaParametri(imp, StatoAvvio::Programma().gsNomeDbAzie);
    LetturaImpostazioni::PubblicaImpostazioni(imp);
    TabelleAvvio::CaricaStatiFE();
    TabelleAvvio::InitTipiDatiGen();
    LetturaImpostazioni::LeggiAccountHub(imp);
    // A common database that does not open has been reported; the start-up goes on.
    AperturaDatabase::ApriDbComune();
}

bool AvvioFallito() { return fallito(); }

void RilasciaProgramma() { OggettiProgramma::RilasciaOggetti(); }

vb::Variant ChiudiProgrammaHook() { return vb::Variant(Chiusura::ChiudiProgramma()); }

void PassaComando(const QString& testo, const QString& chiave, const QString& comando, vb::Variant& parametro,
                  vb::Variant& risposta)
{
    ComandiMenu::EseguiComandoMenu(testo, chiave, comando, parametro, risposta);
}

vb::Variant TerminaConnessioni(std::int16_t flag) { return OggettiProgramma::TerminaConnessioni(flag); }

void MostraVersione(std::int16_t carica, std::int16_t accesso)
{
    // Needs the menu link and raises error 91 without it. The two flags are VB booleans, so any
    // value other than 0, usually -1, counts as true.
    menu::MenuClient& menu = menuClient();
    const QString versione = testo(menu.LeggiValoreParametro(QStringLiteral("Versione")));
    const QString data = testo(menu.LeggiValoreParametro(QStringLiteral("DataVersione")));
    InterfacciaShell::Programma().MostraVersione(carica != 0, accesso != 0, QStringLiteral("Versione ") + versione,
                                                 QStringLiteral("del ") + data);
}

vb::Variant PiattaformaOS() { return menuClient().LeggiValoreParametro(QStringLiteral("OSPlatform")); }

void Azzera()
{
    // The actions are detached first, so ComandiMenu no longer points to them while the program's
    // objects are being reset.
    ComandiMenu::ImpostaAzioni(nullptr);
    OggettiProgramma::Azzera();
    // Assigning a freshly built object restores the defaults in place, so references to the shared
    // instance stay valid.
    ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
    ImportiIvaMonete::ImpostazioniCorrenti() = ImportiIvaMonete::Impostazioni();
    RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
    SuonoAvviso::ImpostazioniCorrenti() = SuonoAvviso::Impostazioni();
    StatoAvvio::Programma() = StatoAvvio();
    ConnessioneDitta::IdDb().clear();
    gsFileIni.clear();
    gsFileIniDBase.clear();
    // This clears the pointer and deletes nothing; from here menuClient() raises error 91 until a
    // new link is made.
    ggMenuClient = nullptr;
    fallito() = false;
}

} // namespace Avvio
