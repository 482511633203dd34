#pragma once

#include <QString>

namespace ini {

// The one place where a path stored the Windows way (in INI values, in the database) becomes
// a Linux path:
// - every "\" becomes "/", and repeated separators collapse (a leading "//" included);
// - a drive ("X:") or a network share ("\\server\share") at the start is the path's root: it is
//   replaced by `base` when `base` is a Linux folder (it starts with "/"), otherwise dropped, so
//   "X:\dati\fe" gives "/dati/fe" and "\\srv\zub\fe" gives "/fe";
// - a relative path stays relative; a Linux path is returned unchanged (but for separators).
// Installations on Linux store Linux paths; this mapping keeps INI files copied from Windows
// usable when their drives are mounted at the same place or under `base`.
QString PercorsoLinux(const QString& percorso, const QString& base = {});

// True for a path with a root of its own: "/...", "\...", "X:..." or "\\server\share".
bool PercorsoAssoluto(const QString& percorso);

} // namespace ini
