#pragma once

#include <QString>
#include <QStringList>

namespace ini {

// The Windows private-profile calls over an INI file on disk, with their rules:
// - section and key names compared without regard to case; the first section of a name wins;
// - "key=value" lines, the value trimmed of blanks and of one pair of enclosing double quotes;
//   ";" lines are comments; a line without "=" is a key with an empty value;
// - a missing file reads as empty and is created by the first write;
// - files are Windows-1252 (a file starting with a UTF-8 or UTF-16 byte-order mark is read and
//   written back in that encoding); a Windows-1252 file that is to hold a character outside the
//   code page is written whole as UTF-8 with a byte-order mark instead, never with "?" in its
//   place; lines are written with CR LF;
// - nothing is cached: every call reads the file again, since the menu and other terminals
//   write the same files;
// - a write keeps the order, spelling and comments of every other line and replaces the file
//   atomically (temporary file + rename).
// Paths are Linux paths: map stored Windows paths with PercorsoLinux before calling.
// Nothing here raises; a write answers false when it could not be done.
class PrivateProfile {
public:
    // The value of `chiave` in `sezione`, or `predefinito` when the file, the section or the key
    // is missing. A key present with an empty value answers "" (not the default), as on Windows.
    static QString GetString(const QString& sezione, const QString& chiave, const QString& predefinito,
                             const QString& file, bool* trovata = nullptr);
    // The whole number at the start of the value (an optional sign, then digits; "12abc" is 12);
    // `predefinito` when the key is missing, 0 when the value does not start with a number.
    static int GetInt(const QString& sezione, const QString& chiave, int predefinito, const QString& file);
    // Key names of a section in file order (the form of GetPrivateProfileString with no key).
    static QStringList GetKeyNames(const QString& sezione, const QString& file);
    static QStringList GetSectionNames(const QString& file);

    // Writes `valore` under `chiave`, creating the file and the section when needed. A text
    // holding a line break (or a section holding "]", a key holding "=") is refused: it would
    // write other keys or sections than the one asked.
    static bool WriteString(const QString& file, const QString& sezione, const QString& chiave,
                            const QString& valore);
    // Removes the key; true also when there was nothing to remove.
    static bool DeleteKey(const QString& file, const QString& sezione, const QString& chiave);
    // Removes the section with all its lines; true also when there was nothing to remove.
    static bool DeleteSection(const QString& file, const QString& sezione);
};

} // namespace ini
