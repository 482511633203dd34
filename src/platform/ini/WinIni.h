#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace ini {

// The user's WIN.INI of the Windows calls GetProfileString/WriteProfileString: the default
// printer ("windows"/"device" = "name,driver,port") and the printers' ports ("PrinterPorts").
// It is a private-profile file of the user, ~/.config/zubarno/win.ini unless File() is set.
class WinIni : public QObject {
    Q_OBJECT

public:
    static WinIni& Istanza();

    static QString File();
    // Another file (tests; an empty path goes back to the user's own).
    static void ImpostaFile(const QString& percorso);

    static QString GetProfileString(const QString& sezione, const QString& chiave, const QString& predefinito);
    // The key names of the section, in file order (the form with no key).
    static QStringList GetProfileKeys(const QString& sezione);
    static bool WriteProfileString(const QString& sezione, const QString& chiave, const QString& valore);
    // Tells every listener that a section changed (the printers layer follows a new default).
    static void BroadcastSettingChange(const QString& sezione);

signals:
    void ImpostazioniCambiate(const QString& sezione);

private:
    WinIni() = default;
    QString file_;
};

} // namespace ini
