#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The PDF and e-mail parameters that the print set-up saves to, deletes from or reloads
// from the menu's "INI" scopes, and the mask that names them.
namespace ParametriPdfEmail {

// Every key of the set, the per-configuration ones also with the suffixes "1" to "3".
QStringList TutteLeChiavi();
// True for a key that exists once per e-mail configuration (bare name, no suffix).
bool PerConfigurazione(const QString& chiave);

struct Maschera {
    bool salva = false;      // "+" save, "-" delete
    bool comune = false;     // "g" the scope common to every terminal, "p" this terminal's
    QStringList chiavi;      // the marked keys
};

// Reads "+"/"-", "g"/"p", 67 marks "S"/"N"/"X" and "V" (69 characters); nothing when the
// text is not such a mask.
std::optional<Maschera> LeggiMaschera(const QString& testo);

} // namespace ParametriPdfEmail
