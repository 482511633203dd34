/*
 * Serves the WIN.INI calls by passing them to PrivateProfile with the path from File(). The single
 * instance holds the override path and is the sender of the change signal, so listeners connect to
 * Istanza(). Writing does not emit the signal: the caller follows it with BroadcastSettingChange.
 */
#include "platform/ini/WinIni.h"

#include "platform/ini/PrivateProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ini {

WinIni& WinIni::Istanza()
{
    static WinIni istanza;
    return istanza;
}

QString WinIni::File()
{
    const QString& scelto = Istanza().file_;
    if (!scelto.isEmpty())
        return scelto;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/zubarno/win.ini");
}

void WinIni::ImpostaFile(const QString& percorso)
{
    Istanza().file_ = percorso;
}

QString WinIni::GetProfileString(const QString& sezione, const QString& chiave, const QString& predefinito)
{
    return PrivateProfile::GetString(sezione, chiave, predefinito, File());
}

QStringList WinIni::GetProfileKeys(const QString& sezione)
{
    return PrivateProfile::GetKeyNames(sezione, File());
}

bool WinIni::WriteProfileString(const QString& sezione, const QString& chiave, const QString& valore)
{
    const QString file = File();
    // The atomic write puts its temporary file beside the target, so the folder must exist
    // beforehand, as on a user's first write.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return PrivateProfile::WriteString(file, sezione, chiave, valore);
}

void WinIni::BroadcastSettingChange(const QString& sezione)
{
    emit Istanza().ImpostazioniCambiate(sezione);
}

} // namespace ini
