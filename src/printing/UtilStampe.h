#pragma once

#include "common/StampaAttiva.h"
#include "platform/print/DescrittoreFont.h"
#include "platform/print/MotoreStampa.h"

#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <functional>
#include <optional>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace forms {
class Control;
class Form;
}

// The shared print module: set-up of a new job, the standard and custom fonts.
namespace UtilStampe {

// The job of the latest print whose parameters were loaded.
inline QPointer<stampa::MotoreStampa> StampaCorrente;

// Prepares a new job: windows, printer, terminal, working folder, PDF folder, default font
// names, named options, the user fonts of the common database.
void InizializzaStampa(stampa::MotoreStampa& job);
// "Base" "DirPdf", completed with "DriveDb" when relative; "" when not set.
QString CartellaPdf();
// The four header fonts, the "FontPersTes" customisations, then "AttendiPdfNoStampa" 0.
void DefinisciFontTestata(stampa::MotoreStampa& job, stampa::DescrittoreFont& font);
// The six body fonts and the "FontPersCor" customisations.
void DefinisciFontCorpo(stampa::MotoreStampa& job, stampa::DescrittoreFont& font);
QFont FontCampoPredefinito();
void CaricaFontPersStampa(stampa::MotoreStampa& job, const QString& chiave);
void ApplicaFontPersonali(stampa::MotoreStampa& job, const QString& sezione, std::int16_t quanti);

// Asks the user for the e-mail data of the current print; false when not given.
bool RichiediDatiEmail();

// ---- printers, the WIN.INI default and terminal sessions

// 1 once the program has changed the current printer.
inline std::int16_t StampanteCambiata = 0;
// The terminal-server session of the process and the session mark of printer names ("%§" is
// the session number).
inline long glNumSessione = 0;
inline QString gsTermSessAggNome;
// The per-printer margin corrections applied so far.
inline float gfCorrMrSin = 0, gfCorrMrDes = 0, gfCorrMrAlt = 0, gfCorrMrBas = 0;

void CorreggiMarginiStampante(stampa::MotoreStampa& job);
bool ImpostaStampanteSalvata(QString& nome, stampa::OpzioniStampa& opzioni, bool ripristina);
std::optional<stampa::Stampante> LeggiStampantePredefinita(QString& nome, QString& nomeMancante, QString& porta);
QString NomeStampanteSessione(const QString& nome);
QString NomeStampanteGenerico(const QString& nome);
// Raises 5 when the default printer is not among the printers (the callers trap it).
void RipristinaStampantePredefinita(QString& nome, QString& nomeMancante, QString& porta);
bool ImpostaStampante(stampa::OpzioniStampa& opzioni, std::int16_t messaggio);
bool StampanteAltraSessione(const QString& nome, long sessione);
void ElencoStampanti(QStringList& nomi, QStringList& porte);
QString LeggiPortaStampante(const QString& nome, QString& driver);
void SeparaDriverPorta(const QString& valore, QString& driver, QString& porta);
bool ImpostaPredefinitaWindows(const QString& nome);
void ScriviDevicePredefinito(const QString& nome, const QString& driver, const QString& porta);
// Says that the default printer is missing and clears the key; nothing when the system has no
// default printer at all (an empty name).
void AvvisoPredefinitaMancante(const QString& chiave, const QString& nome, const QString& sezione);
bool ImpostaStampanteDaNome(const QString& nome, std::int16_t messaggio, const QString& nomeRipiego);
bool StampanteDiRete(const stampa::Stampante& p);
bool ImpostaPortaStampante(stampa::OpzioniStampa& opzioni, const QString& nome);

// ---- print parameters of a job

// The geometry of the job from the print's section, "Opzioni Stampa" or the caller's values;
// the printer and the automatic PDF name of a printer print (mode 0).
void IniParamStampa(const QString& codSta, stampa::MotoreStampa& job, std::optional<vb::Variant> mrSin = {},
                    std::optional<vb::Variant> mrDes = {}, std::optional<vb::Variant> mrAlt = {},
                    std::optional<vb::Variant> mrBas = {}, std::optional<vb::Variant> fatt = {},
                    std::optional<vb::Variant> dx = {}, std::optional<vb::Variant> dy = {},
                    std::optional<vb::Variant> forzaVert = {}, std::optional<vb::Variant> interl = {},
                    std::int16_t modo = 0);
// The automatic PDF of a print to the printer whose options ask for one ("PdfAutomAbil"): the
// job becomes the current print; the PDF printer's parameters, the name from the template of the
// parameters and, when the print is to be mailed, its e-mail (-123 when data is missing). For the
// prints that do not load their parameters through IniParamStampa (the list print).
void PreparaPdfAutomatico(stampa::MotoreStampa& job);
// The automatic PDF name: the template with its placeholders filled; values from outside have
// path characters replaced so they can neither add a folder nor climb out of one.
QString NomePdfAutomatico(const QString& modello, const stampa::OpzioniStampa& opzioni, const QDateTime& adesso);
// The clock of the placeholders (tests pin it).
void ImpostaOrologio(std::function<QDateTime()> orologio);

// ---- print options of a form

// Loads the options of a print form: the print's section (code, or the program key + the
// form key + suffix), then "Opzioni Stampa", then the current values.
void IniOpzSta(stampa::OpzioniStampa& opzioni, const QString& osKeySec, const QString& codice = {},
               const QString& suffisso = {}, const QString& esclusi = {}, const QString& pdfPredefinito = {});
void LeggiTitoloMenu(stampa::OpzioniStampa& opzioni, const QString& osKeySec);

// ---- PDF and e-mail parameters

vb::Variant LeggiParPdfEmail(const QString& nome);
// The e-mail address of an account for `txt`(indice) of the form: the account lookup on F2-F5
// with the four e-mail columns, then the clicked e-mail cell or the preferred column.
QString IndirizziEmailConto(forms::Form& form, int indice, int codiceTasto, const vb::Variant& modo);
// The focus colour of a text field of the print dialogs.
void ColoreFuocoTxt(forms::Control& campo);
void PreparaInvioEmail();

} // namespace UtilStampe
