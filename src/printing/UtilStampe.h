#pragma once

#include "common/StampaAttiva.h"
#include "platform/print/DescrittoreFont.h"
#include "platform/print/MotoreStampa.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <cstdint>

// The shared print module: set-up of a new job, the standard and custom fonts.
namespace UtilStampe {

// The job of the latest print whose parameters were loaded.
inline QPointer<stampa::MotoreStampa> StampaCorrente;

// Prepares a new job: windows, printer, terminal, working folder, default font names, named
// options, the user fonts of the common database.
void InizializzaStampa(stampa::MotoreStampa& job);
// The four header fonts, the "FontPersTes" customisations, then "AttendiPdfNoStampa" 0.
void DefinisciFontTestata(stampa::MotoreStampa& job, stampa::DescrittoreFont& font);
// The six body fonts and the "FontPersCor" customisations.
void DefinisciFontCorpo(stampa::MotoreStampa& job, stampa::DescrittoreFont& font);
QFont FontCampoPredefinito();
void CaricaFontPersStampa(stampa::MotoreStampa& job, const QString& chiave);
void ApplicaFontPersonali(stampa::MotoreStampa& job, const QString& sezione, std::int16_t quanti);

// Asks the user for the e-mail data of the current print; false when not given.
bool RichiediDatiEmail();

} // namespace UtilStampe
