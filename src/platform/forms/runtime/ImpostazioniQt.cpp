#include "platform/forms/runtime/ImpostazioniQt.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace forms {

namespace {
bool isolate = false;
} // namespace

bool IsolaImpostazioniQt()
{
    if (isolate)
        return true;
    // Removed with what Qt wrote in it when the process ends.
    static const QTemporaryDir cartella(QDir::tempPath() + QStringLiteral("/plimor-impostazioni-qt-XXXXXX"));
    if (!cartella.isValid())
        return false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cartella.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cartella.path());
    isolate = true;
    return true;
}

bool ImpostazioniQtIsolate() { return isolate; }

} // namespace forms
