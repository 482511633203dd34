/*
 * Collects the settings of a run from the menu's parameter store, the personal options and the INI
 * files into one ImpostazioniAvvio, then copies part of them into the common services. Small
 * helpers at the top turn each source into text or a colour and apply the defaults; the readers
 * below them fill separate groups of fields. InizializzaParametri needs the menu client to exist.
 * PubblicaImpostazioni copies what it finds at that moment, so the readers must run before it.
 */
#include "shell/ImpostazioniAvvio.h"

#include "common/ConnessioneDitta.h"
#include "common/ImportiIvaMonete.h"
#include "common/RicercheAiuto.h"
#include "common/SuonoAvviso.h"
#include "common/FunVarie.h"
#include "common/Windll.h"
#include "platform/help/OggettoAusiliario.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/AperturaDatabase.h"
#include "shell/Parametri.h"
#include "shell/OggettiProgramma.h"


// The instance is built on the first call and lives until the program ends; callers share it by
// reference.
ImpostazioniAvvio& ImpostazioniAvvio::Programma()
{
    static ImpostazioniAvvio imp;
    return imp;
}

namespace LetturaImpostazioni {

namespace {

const util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

menu::MenuClient& menuClient()
{
    // Raises error 91 instead of dereferencing a null client, so the start-up gets an error it can
    // report.
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("InizializzaParametri"));
    return *ggMenuClient;
}

// Joining to an empty string makes the variant follow the concatenation rules when it becomes
// text.
QString testo(const vb::Variant& v) { return vb::Variant::concat(QString(), v).toString(); }

QString parametro(const QString& chiave) { return testo(Parametri::LeggiParametro(chiave)); }

// A parameter of the store, or `predefinito` when it is empty.
QString parametroOPredefinito(const QString& chiave, const QString& predefinito)
{
    const vb::Variant v = Parametri::LeggiParametro(chiave);
    return ug().EVuoto(v, 8) ? predefinito : testo(v);
}

// Here the default is passed down to LeggiParPers, while parametroOPredefinito reads first and
// substitutes its default afterwards.
QString personale(const QString& chiave, const QString& predefinito)
{
    return testo(Parametri::LeggiParPers(QStringLiteral("Tutti"), chiave, vb::Variant(predefinito)));
}

// A colour parameter: its default when empty, else its value as a 32-bit number.
std::int32_t colore(const QString& chiave, std::int32_t predefinito)
{
    const vb::Variant v = Parametri::LeggiParametro(chiave);
    if (ug().EVuoto(v, 8))
        return predefinito;
    return v.toLong();
}

// The value comes back through `valore`; what LeggiIni returns is the length as text, which
// `lunghezza` passes on to callers that must tell an empty entry.
QString ini(const QString& sezione, const QString& chiave, const QString& predefinito, QString* lunghezza = nullptr)
{
    QString valore;
    const QString n = Parametri::LeggiIni(sezione, chiave, predefinito, valore);
    if (lunghezza)
        *lunghezza = n;
    return valore;
}

} // namespace

QString TipoForm(const QString& massimizzato, const QString& terminale)
{
    // The added comma lets "tutti" and "tutti," pass the same test. With "PC1, PC2" and terminal
    // "pc2", the split gives "PC1", " PC2" and an empty last item; trimming and ignoring case make
    // the second match, so the result is "2". The word "tutti" has its special meaning only when
    // it is the whole list.
    QString lista = massimizzato;
    if (!lista.endsWith(QLatin1Char(',')))
        lista += QLatin1Char(',');
    if (lista.compare(QLatin1String("tutti,"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("2");
    // Whole list items only: terminal C2 is not PC2. A nameless terminal matches nothing.
    if (terminale.isEmpty())
        return QString();
    for (const QString& voce : lista.split(QLatin1Char(','))) {
        if (voce.trimmed().compare(terminale, Qt::CaseInsensitive) == 0)
            return QStringLiteral("2");
    }
    return QString();
}

// Val stops at the first character that cannot belong to a number: "255xyz" gives 255 and
// "&H8080FF" gives 8421631. Text with no leading number gives 0.
std::int32_t NumeroIniziale(const QString& t) { return vb::CLng(vb::Val(t)); }

void InizializzaParametri(ImpostazioniAvvio& imp, const QString& nomeDbAzie)
{
    menu::MenuClient& menu = menuClient();
    imp.gtDataLavoro = menu.DataLavoro();
    imp.gsDescAzie = parametro(QStringLiteral("DescAzie"));

    // An empty setting means no decimals rather than a start-up that cannot go on.
    const vb::Variant qta = Parametri::LeggiParametro(QStringLiteral("Mag.NumDecQta"));
    imp.giNumDecQta = ug().EVuoto(qta, 8) ? std::int16_t(0) : qta.toInt();
    // Built from giNumDecQta, so it must follow the line that sets it.
    imp.gsMascheraQta = ug().FormattaNumero(0, imp.giNumDecQta, {}, true, QStringLiteral("#,###"), {}, QString(),
                                            QStringLiteral("^"));

    imp.gsMoneta = parametroOPredefinito(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
    imp.gsCodLira = parametroOPredefinito(QStringLiteral("Ditta.CodLira"), QStringLiteral("L."));
    imp.gsCodEuro = parametroOPredefinito(QStringLiteral("Ditta.CodEuro"), QStringLiteral("Euro"));
    imp.gsOperCambio = parametroOPredefinito(QStringLiteral("Ditta.OperCambio"), QStringLiteral("/"));
    imp.gsCambioLiraEuro = parametroOPredefinito(QStringLiteral("Ditta.CambioLiraEuro"), QStringLiteral("1936,27"));

    // Both LeggiMoneta calls need these arguments, but nothing reads them afterwards; only the
    // returned number of decimals is kept.
    QString operatore, cee;
    imp.giNumDecLira = ImportiIvaMonete::LeggiMoneta(imp.gsCodLira, nullptr, nullptr, operatore, cee);
    imp.giNumDecEuro = ImportiIvaMonete::LeggiMoneta(imp.gsCodEuro, nullptr, nullptr, operatore, cee);
    // Any company currency other than the lira code takes the euro decimals. With gsMoneta "Euro"
    // and gsCodLira "L." the result is giNumDecEuro. The amount mask below depends on this choice.
    imp.giNumDec = imp.gsMoneta.compare(imp.gsCodLira, Qt::CaseInsensitive) == 0 ? imp.giNumDecLira : imp.giNumDecEuro;
    imp.gsMascheraImporto = ug().FormattaNumero(0, imp.giNumDec, {}, true, QStringLiteral("#,##0"), {}, QString(),
                                                QStringLiteral("0"));

    imp.ColoreErrore = 255;
    imp.ColoreSfondo = -2147483643L;
    imp.ColoreTesto = -2147483640L;
    imp.ColoreTestoDisab = -2147483631L;
    imp.glColBackGotFocus = colore(QStringLiteral("ColBackGotFocus"), 0xFFFF80);
    imp.glColBackLostFocus = colore(QStringLiteral("ColBacklostFocus"), -2147483643);
    // Read as text through NumeroIniziale, unlike the two focus colours, so trailing characters
    // after the number are tolerated.
    imp.glColBackForm = NumeroIniziale(personale(QStringLiteral("ColBackForm"), QStringLiteral("0")));

    imp.gsTipoForm = TipoForm(personale(QStringLiteral("Massimizzato"), QString()), menu.NomeTerminale());

    imp.gsArrotIvaEuro = personale(QStringLiteral("ArrotIvaEuro"), QStringLiteral("A"));
    imp.gsTastierinoVirgola = personale(QStringLiteral("TastierinoVirgola"), QString());
    imp.gsDecodHelpAbil = personale(QStringLiteral("DecodHelpAbil"), QStringLiteral("N"));
    imp.gbDecodHelpPersKey =
        personale(QStringLiteral("DecodHelpPersKey"), QStringLiteral("N")).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;

    const QString login = parametro(QStringLiteral("SqlLogin"));
    const QString password = parametro(QStringLiteral("SqlPwd"));
    // If opening the database throws, the fields above are already filled, but the date format,
    // the auxiliary object and gbInChiusura are not yet set.
    imp.ggDbAzienda = AperturaDatabase::ApriDatabaseDao(ConnessioneDitta::ggConnessioneDb(), nomeDbAzie, login, password);

    imp.gsFormatoData = ini(QStringLiteral("Configurazioni"), QStringLiteral("FormatData"), QStringLiteral("dd/mm/yyyy"));

    help::OggettoAusiliario& ausiliario = OggettiProgramma::OggettoAusiliario();
    ausiliario.ImpostaIndicatore(true);
    ausiliario.ImpostaMenuClient(ggMenuClient);

    imp.gbInChiusura = false;
}

void LeggiFattoriVideo(ImpostazioniAvvio& imp, const std::function<double()>& rapportoSchermo)
{
    const auto fattore = [](const QString& chiave, const QString& predefinito) {
        return ug().ValoreDoppio(ini(QStringLiteral("Risoluzione Video"), chiave, predefinito), true);
    };
    imp.gdRisVidGenerale = fattore(QStringLiteral("Generale"), QStringLiteral("0"));
    // A general factor of -2 defers to PersBase; with any other value PersBase is not read and
    // simply repeats the general one.
    imp.gdRisVidPersBase =
        imp.gdRisVidGenerale == -2 ? fattore(QStringLiteral("PersBase"), QStringLiteral("0")) : imp.gdRisVidGenerale;
    const auto proprio = [&](const QString& chiave) {
        // A missing entry counts as -2, meaning inherit. With Generale -2, PersBase 2 and no
        // StaVid, StaVid becomes 2. With Generale 0 and no Help, Help inherits 0 and then takes
        // the screen ratio. An entry of 0 goes straight to the screen ratio without looking at the
        // general factor.
        double x = fattore(chiave, QStringLiteral("-2"));
        if (x == -2)
            x = imp.gdRisVidGenerale != -2 ? imp.gdRisVidGenerale : imp.gdRisVidPersBase;
        // Also catches the case where Generale and PersBase are both -2. An empty
        // `rapportoSchermo` falls back to measuring the real screen.
        if (x == -2 || x == 0)
            x = rapportoSchermo ? rapportoSchermo() : RapportoSchermo();
        return x;
    };
    imp.gdRisVidStaVid = proprio(QStringLiteral("StaVid"));
    imp.gdRisVidHelp = proprio(QStringLiteral("Help"));
    imp.gdRisVidMsgCom = proprio(QStringLiteral("MsgCom"));
}

void LeggiCartellaImgEmail(ImpostazioniAvvio& imp)
{
    QString letti;
    QString cartella = ini(QStringLiteral("Base"), QStringLiteral("DirImgEmail"), QString(), &letti);
    // A length of "0" means DirImgEmail is missing or empty, and only then is the general image
    // folder used.
    if (letti == QLatin1String("0"))
        cartella = ini(QStringLiteral("Base"), QStringLiteral("DirImmagini"), QString());
    // Mid counts from 1, so this looks for the colon of a drive such as "C:\img"; the second test
    // accepts network paths starting with two backslashes. Anything else, including an empty
    // folder, is completed with DriveDB.
    if (vb::Mid(cartella, 2, 1) != QLatin1String(":") && vb::Left(cartella, 2) != QLatin1String("\\\\")) {
        const QString drive = ini(QStringLiteral("Base"), QStringLiteral("DriveDB"), QString());
        cartella = ug().CompletaPercorso(QString(), drive, cartella);
    }
    imp.gsDirImgEmail = cartella;
}

void LeggiOpzioniSuonoELista(ImpostazioniAvvio& imp)
{
    imp.gsBeepCome = ini(QStringLiteral("Parametri Generali"), QStringLiteral("BeepCome"), QString());
    const auto si = [](const QString& chiave) {
        // Only a lone "S" or "s" turns the option on; "Si" leaves it off.
        return ini(QStringLiteral("Config"), chiave, QStringLiteral("N")).toUpper() == QLatin1String("S");
    };
    imp.gbLisSpostaCurs = si(QStringLiteral("LisSpostaCurs"));
    imp.gbLisClickNoSel = si(QStringLiteral("LisClickNoSel"));
}

void LeggiDataMinima(ImpostazioniAvvio& imp)
{
    imp.gsDataMinima = personale(QStringLiteral("DataMinima"), QStringLiteral("01/01/1900"));
}

void LeggiAccountHub(ImpostazioniAvvio& imp)
{
    imp.gsHubLogin = parametro(QStringLiteral("FEHubLogin"));
    imp.gsHubPwd = parametro(QStringLiteral("FEHubPwd"));
    imp.gsHubAzie = parametroOPredefinito(QStringLiteral("Fat.FEHubAzie"), QStringLiteral("001"));
    imp.gsHubUrl = parametro(QStringLiteral("FEHubUrl"));
    const QString tempoMassimo = parametro(QStringLiteral("FEHubTempoMassimo")).trimmed();
    bool numero = false;
    const int secondi = tempoMassimo.toInt(&numero);
    // "90" gives 90, while "0", "90000" and "10 min" give 600. The upper limit, 86400, is the
    // number of seconds in a day.
    imp.glHubTempoMassimo = numero && secondi > 0 && secondi <= 86400 ? secondi : 600;
    // A rejected text never parses to 600, so a difference here means the fallback was used. An
    // empty setting gets 600 without a warning.
    if (!tempoMassimo.isEmpty() && imp.glHubTempoMassimo != secondi)
        qWarning().noquote() << QStringLiteral("FEHubTempoMassimo non valido (%1): la chiamata all'Hub dura al più 600 secondi")
                                    .arg(tempoMassimo);
    // Depends on login and password alone; the address and company code play no part.
    imp.gbHubAttivo = !ug().EVuoto(imp.gsHubLogin, 8) && !ug().EVuoto(imp.gsHubPwd, 8);
}

double RapportoSchermo()
{
    // RapportoRisoluzione requires both variables, but only the ratio it returns is used.
    int larghezza = 0;
    int altezza = 0;
    return Windll::RapportoRisoluzione(larghezza, altezza);
}

void PubblicaImpostazioni(const ImpostazioniAvvio& imp)
{
    // A reference to the service's live settings, so each assignment takes effect there at once.
    // The values are copies: changing `imp` later does not reach the services until this function
    // runs again.
    ImportiIvaMonete::Impostazioni& i = ImportiIvaMonete::ImpostazioniCorrenti();
    i.gsMoneta = imp.gsMoneta;
    i.gsCodLira = imp.gsCodLira;
    i.gsCodEuro = imp.gsCodEuro;
    i.gsCambioLiraEuro = imp.gsCambioLiraEuro;
    i.gsOperCambio = imp.gsOperCambio;
    i.giNumDecLira = imp.giNumDecLira;
    i.giNumDecEuro = imp.giNumDecEuro;
    i.gsArrotIvaEuro = imp.gsArrotIvaEuro;
    i.gsDescAzie = imp.gsDescAzie;

    RicercheAiuto::Impostazioni& r = RicercheAiuto::ImpostazioniCorrenti();
    r.ColoreErrore = imp.ColoreErrore;
    r.glColBackGotFocus = imp.glColBackGotFocus;
    r.gsDecodHelpAbil = imp.gsDecodHelpAbil;
    r.gbDecodHelpPersKey = imp.gbDecodHelpPersKey;
    // The lookups receive these two functions as pointers and call them through their own
    // settings.
    r.NascondiFormAiuto = &FunVarie::NascondiFormAiuto;
    r.SelezionaTesto = &FunVarie::SelezionaTesto;

    // gsBeepCome is filled by LeggiOpzioniSuonoELista, not by InizializzaParametri, so that reader
    // must have run too.
    SuonoAvviso::ImpostazioniCorrenti().gsBeepCome = imp.gsBeepCome;
}

} // namespace LetturaImpostazioni
