#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace menu {
class MenuClient;
}

// The INI files of this run, found at start-up: the terminal's own INI and the second
// ("common") INI chosen from its list, empty when there is none.
extern QString gsFileIni;
extern QString gsFileIniDBase;
// The menu client of the run, set by the start-up once the menu link exists.
extern menu::MenuClient* ggMenuClient;

// The program's readers and writers of its configuration: parameters of the menu's store, the
// user's personal options kept there, and the keys of the two INI files.
namespace Parametri {

// A parameter of the menu's store ("Ditta.PartIva", "SqlLogin" ...), Empty default. Errors of the
// menu reach the caller (91 when there is no menu client yet).
vb::Variant LeggiParametro(const QString& chiave);
void ScriviParametro(const QString& chiave, const vb::Variant& valore);

// The personal option "Personal." + section + ".§" + key. When the store does not hold it (it
// answers the absence marker) and both the alternative section and key are given, that option is
// read instead. `pvLetto` receives the store's raw answer. The result is the default when the
// answer is the marker and a default was given, else the answer (the marker itself when absent
// and no default was given).
vb::Variant LeggiParPers(const QString& psSezione, const QString& psChiave,
                         const std::optional<vb::Variant>& pvPredefinito = std::nullopt,
                         vb::Variant* pvLetto = nullptr,
                         const std::optional<vb::Variant>& pvSezioneAlt = std::nullopt,
                         const std::optional<vb::Variant>& pvChiaveAlt = std::nullopt);

// An INI value: the main INI first, then the second INI, then the default (a key present with an
// empty value counts as absent). `psValore` receives it; the result is its length as decimal
// text ("0" when nothing was found and the default is empty).
QString LeggiIni(const QString& psSezione, const QString& psChiave, const QString& psPredefinito,
                 QString& psValore);

// Writes a key, deletes a key (`piCancChiave` not 0) or deletes a whole section (`piCancSezione`
// not 0) in the INI that holds a non-empty value for the key: the main INI, else the second.
// When neither does: with `pvCrea` False nothing is written and the result is false; otherwise
// the second INI when there is one and `piLivello` >= 2, else the main INI. `pvFile` names the
// target explicitly. True when the file was written; with `pvMsg` True a failure is also shown.
bool ScriviIni(const QString& psSezione, const QString& psChiave, const QString& psValore,
               std::optional<bool> pvMsg = std::nullopt, std::optional<bool> pvCrea = std::nullopt,
               std::int16_t piLivello = 0, std::int16_t piCancSezione = 0, std::int16_t piCancChiave = 0,
               const std::optional<QString>& pvFile = std::nullopt);

// "A" for "D" (any case), "D" for anything else: swaps debit and credit.
vb::Variant InvertiDA(const QString& psSegno);

} // namespace Parametri
