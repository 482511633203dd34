#pragma once

#include "platform/db/public/Database.h"
#include "platform/vb/Date.h"

#include <QString>
#include <cstdint>
#include <functional>

// The shared settings of the run: written once by the start-up, read everywhere afterwards. A
// change of the menu's parameters, personal options or INI takes effect at the next run.
//
// Programma() is the run's instance; a test builds its own (a default-constructed object is a
// fresh one) and fills it with the same readers.
struct ImpostazioniAvvio {
    static ImpostazioniAvvio& Programma();

    // ---- InizializzaParametri
    vb::Date gtDataLavoro;
    QString gsDescAzie;            // suffix of every form caption
    std::int16_t giNumDecQta = 0;  // decimals of quantities
    QString gsMascheraQta;
    QString gsMoneta;              // company currency
    QString gsCodLira;
    QString gsCodEuro;
    QString gsOperCambio;          // "/" lire -> euro divide by the rate
    QString gsCambioLiraEuro;
    std::int16_t giNumDecLira = 2;
    std::int16_t giNumDecEuro = 2;
    std::int16_t giNumDec = 2;     // decimals of the company currency
    QString gsMascheraImporto;
    // Colours as signed 32-bit numbers (system colours &H800000nn are negative).
    long ColoreErrore = 255;
    long ColoreSfondo = -2147483643L;      // &H80000005 window background
    long ColoreTesto = -2147483640L;       // &H80000008 window text
    long ColoreTestoDisab = -2147483631L;  // &H80000011 grey text
    std::int32_t glColBackGotFocus = 0xFFFF80;
    std::int32_t glColBackLostFocus = -2147483643;
    std::int32_t glColBackForm = 0;  // 0 keeps the designed colours
    QString gsTipoForm;              // "2" forms open maximised on this terminal
    QString gsArrotIvaEuro = QStringLiteral("A");
    QString gsTastierinoVirgola;
    QString gsDecodHelpAbil = QStringLiteral("N");
    bool gbDecodHelpPersKey = false;
    db::Database ggDbAzienda;        // DAO handle on the company database
    QString gsFormatoData = QStringLiteral("dd/mm/yyyy");
    bool gbInChiusura = false;       // closing on the menu's command, or after a failed form load

    // ---- the start-up's own steps
    QString gsTipoImmagini = QStringLiteral("p");  // image set of the engines
    bool gbSuonaMsg = false;
    double gdRisVidGenerale = 0;
    double gdRisVidPersBase = 0;
    double gdRisVidStaVid = 0;
    double gdRisVidMsgCom = 0;
    double gdRisVidHelp = 0;         // handed to the help form, not read elsewhere
    QString gsDirImgEmail;
    QString gsBeepCome;
    bool gbLisSpostaCurs = false;
    bool gbLisClickNoSel = false;
    QString gsDataMinima = QStringLiteral("01/01/1900");
    QString gsHubLogin;
    QString gsHubPwd;                // never shown nor logged
    QString gsHubAzie;
    QString gsHubUrl;                // the Hub address (session key "FEHubUrl")
    std::int32_t glHubTempoMassimo = 600;  // seconds a Hub call may last (session key "FEHubTempoMassimo")
    bool gbHubAttivo = false;
};

// The readers that fill the settings. They read the menu through the program's menu client
// (ggMenuClient) and the INI files of the run (gsFileIni, gsFileIniDBase), and raise the
// errors of what they call: the start-up reports them.
namespace LetturaImpostazioni {

// Work date, company, currencies and masks, colours, display mode, personal options, DAO
// handle on `nomeDbAzie`, date format; sets up the auxiliary object (OggettiProgramma).
// Currencies are read from the run's company database (ConnessioneDitta). An empty
// "Mag.NumDecQta" gives 0 decimals; a text that is not a number raises 13.
void InizializzaParametri(ImpostazioniAvvio& imp, const QString& nomeDbAzie);

// "2" when this terminal's name followed by "," occurs in the list (case ignored), or the
// list is "tutti" (with or without its final comma); else "".
QString TipoForm(const QString& massimizzato, const QString& terminale);

// The number a text begins with, as the colour settings are written ("&H8080FF", "255xyz").
std::int32_t NumeroIniziale(const QString& testo);

// [Risoluzione Video]: Generale, PersBase, StaVid, Help, MsgCom. A factor left at -2 or 0
// becomes the screen's ratio to 800 x 600, which `rapportoSchermo` gives.
void LeggiFattoriVideo(ImpostazioniAvvio& imp, const std::function<double()>& rapportoSchermo);
// [Base] DirImgEmail (else DirImmagini), completed with DriveDB unless it has a root.
void LeggiCartellaImgEmail(ImpostazioniAvvio& imp);
// [Parametri Generali] BeepCome, [Config] LisSpostaCurs and LisClickNoSel.
void LeggiOpzioniSuonoELista(ImpostazioniAvvio& imp);
// The personal option "DataMinima" of "Tutti".
void LeggiDataMinima(ImpostazioniAvvio& imp);
// "FEHubLogin", "FEHubPwd", "Fat.FEHubAzie" ("001" when empty), "FEHubUrl"; active with login and
// password. "FEHubTempoMassimo": a whole number of seconds up to a day, else 600.
void LeggiAccountHub(ImpostazioniAvvio& imp);

// The screen's ratio to 800 x 600 (the smaller of the two), to two decimals; 1 when unknown.
double RapportoSchermo();

// The settings that the common services read (amounts and currencies, lookups and decoding,
// warning sound), copied from `imp`.
void PubblicaImpostazioni(const ImpostazioniAvvio& imp);

} // namespace LetturaImpostazioni
