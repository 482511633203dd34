#pragma once

#include <QByteArray>
#include <QString>

namespace ini {

// Windows-1252, the ANSI code page of the suite's INI files. Qt has no codec for it without
// ICU, and the table is small. The five bytes the code page leaves undefined map to the C1
// controls of the same value, so any byte sequence decodes and encodes back unchanged.
QString DaCp1252(const QByteArray& byte);
// Characters outside the code page become "?", as the Windows ANSI calls write them.
QByteArray ACp1252(const QString& testo);
// True when every character of the text is in the code page (ACp1252 keeps it whole).
bool InCp1252(const QString& testo);

} // namespace ini
