/*
 * Reads and writes the program's settings in two places: the menu's store, through ggMenuClient,
 * and the two INI files named by gsFileIni and gsFileIniDBase. The start-up must have set these
 * globals before the functions are used. Store errors pass to the caller, while ScriviIni() turns
 * a failed update into false and, on request, a message.
 */
#include "shell/Parametri.h"

#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <exception>

QString gsFileIni;
QString gsFileIniDBase;
menu::MenuClient* ggMenuClient = nullptr;

namespace Parametri {

namespace {

menu::MenuClient& menuClient()
{
    // Each store access passes here, so a missing client raises VB's "object variable not set"
    // instead of dereferencing null.
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("Parametri"));
    return *ggMenuClient;
}

QString chiavePersonale(const QString& sezione, const QString& chiave)
{
    // Section "Stampa" and key "Copie" give "Personal.Stampa.§Copie".
    return QStringLiteral("Personal.") + sezione + QStringLiteral(".§") + chiave;
}

// A plain message box with the OK button alone.
void mostraAvviso(const QString& testo)
{
    forms::MsgBox(testo, forms::vbOKOnly);
}

} // namespace

vb::Variant LeggiParametro(const QString& chiave)
{
    return menuClient().LeggiValoreParametro(chiave, QString());
}

void ScriviParametro(const QString& chiave, const vb::Variant& valore)
{
    menuClient().ScriviValoreParametro(chiave, valore);
}

vb::Variant LeggiParPers(const QString& psSezione, const QString& psChiave,
                         const std::optional<vb::Variant>& pvPredefinito, vb::Variant* pvLetto,
                         const std::optional<vb::Variant>& pvSezioneAlt, const std::optional<vb::Variant>& pvChiaveAlt)
{
    vb::Variant v = menuClient().LeggiValoreParametro(chiavePersonale(psSezione, psChiave), QString());
    // The second read needs both alternative parts; with only one given, the first answer stands.
    if (menu::EMarcatoreAssente(v) && pvSezioneAlt && pvChiaveAlt) {
        v = menuClient().LeggiValoreParametro(
            chiavePersonale(pvSezioneAlt->toString(), pvChiaveAlt->toString()), QString());
    }
    // Stored before the default is applied, so the caller can still tell an absent option from one
    // that equals the default. After a second read it holds that read's answer.
    if (pvLetto)
        *pvLetto = v;
    if (menu::EMarcatoreAssente(v) && pvPredefinito)
        return *pvPredefinito;
    return v;
}

QString LeggiIni(const QString& psSezione, const QString& psChiave, const QString& psPredefinito, QString& psValore)
{
    const int lunghezza = util::UtilGenerali::Globale().LeggiValoreIniPers(psSezione, psChiave, psPredefinito,
                                                                          psValore, gsFileIni, gsFileIniDBase);
    return QString::number(vb::CInt(double(lunghezza)));
}

bool ScriviIni(const QString& psSezione, const QString& psChiave, const QString& psValore, std::optional<bool> pvMsg,
               std::optional<bool> pvCrea, std::int16_t piLivello, std::int16_t piCancSezione,
               std::int16_t piCancChiave, const std::optional<QString>& pvFile)
{
    const bool messaggi = pvMsg.value_or(false);
    const bool crea = pvCrea.value_or(true);
    // Built once here because each failure below adds its own ending, which tells the stages
    // apart.
    const QString testo = QStringLiteral("Aggiornamento del valore : ") + psValore + QStringLiteral("\r\n")
                          + QStringLiteral("nella sezione : ") + psSezione + QStringLiteral("\r\n")
                          + QStringLiteral("parametro : ") + psChiave + QStringLiteral("\r\n")
                          + QStringLiteral("NON RIUSCITO.") + QStringLiteral("\r\n");

    QString file;
    // An explicit file skips the search, so `pvCrea` and `piLivello` then have no effect.
    if (pvFile) {
        file = *pvFile;
    } else {
        const util::UtilGenerali& util = util::UtilGenerali::Globale();
        QString letto;
        // The default passed is empty, so a result of 0 means that this file has no value for the
        // key.
        if (util.LeggiValoreIni(psSezione, psChiave, QString(), letto, gsFileIni) != 0) {
            file = gsFileIni;
        } else if (!gsFileIniDBase.isEmpty() && gsFileIniDBase.compare(gsFileIni, Qt::CaseInsensitive) != 0
                   && util.LeggiValoreIni(psSezione, psChiave, QString(), letto, gsFileIniDBase) > 0) {
            file = gsFileIniDBase;
        } else if (!crea) {
            if (messaggi)
                mostraAvviso(testo + QStringLiteral("durante la ricerca"));
            return false;
        } else {
            // A new key with `piLivello` 2 goes to the second INI if there is one; with 1 it goes
            // to the main INI.
            file = (!gsFileIniDBase.isEmpty() && piLivello >= 2) ? gsFileIniDBase : gsFileIni;
        }
    }

    bool riuscito = false;
    try {
        // Inside the try, so an exception from the path conversion is handled like one from the
        // write.
        const QString percorso = ini::PercorsoLinux(file);
        // Deleting the section wins when both flags are set, and neither deletion uses `psValore`.
        if (piCancSezione != 0)
            riuscito = ini::PrivateProfile::DeleteSection(percorso, psSezione);
        else if (piCancChiave != 0)
            riuscito = ini::PrivateProfile::DeleteKey(percorso, psSezione, psChiave);
        else
            riuscito = ini::PrivateProfile::WriteString(percorso, psSezione, psChiave, psValore);
    } catch (const std::exception&) {
        // Ending (2) marks an exception, ending (1) below a write or deletion that answered false.
        if (messaggi)
            mostraAvviso(testo + QStringLiteral("durante l' aggiornamento(2)"));
        return false;
    }
    if (!riuscito) {
        if (messaggi)
            mostraAvviso(testo + QStringLiteral("durante l' aggiornamento(1)"));
        return false;
    }
    return true;
}

vb::Variant InvertiDA(const QString& psSegno)
{
    // "d" gives "A"; "A" and an empty text both give "D".
    return psSegno.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? QStringLiteral("A") : QStringLiteral("D");
}

} // namespace Parametri
