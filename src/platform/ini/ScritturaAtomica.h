#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace ini {

// Replaces the content of `percorso` all at once: the bytes go to a temporary file in the
// same folder, which is then renamed over the old file. A crash at any point leaves either
// the old file or the new one, never half of one. The old file's permissions are kept and a
// symbolic link is followed (its target is replaced, not the link).
// `primaDiRinominare` runs after the temporary file is written and before the rename (tests
// use it to stop the process there). Answers false when the file could not be replaced, or is one
// of an open database's files (vb::FileRiservati).
bool ScriviFileAtomico(const QString& percorso, const QByteArray& dati,
                       const std::function<void()>& primaDiRinominare = {});

} // namespace ini
