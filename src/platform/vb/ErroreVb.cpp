#include "platform/vb/ErroreVb.h"

#include <QHash>

namespace vb {

ErroreVb::ErroreVb(long numero, QString descrizione, QString sorgente)
    : numero_(numero), descrizione_(std::move(descrizione)), sorgente_(std::move(sorgente))
{
    testo_ = QStringLiteral("Errore(%1): %2").arg(numero_).arg(descrizione_).toStdString();
}

QString DescrizioneErrore(long numero)
{
    static const QHash<long, QString> descrizioni = {
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {51, QStringLiteral("Internal error")},
        {52, QStringLiteral("Bad file name or number")},
        {53, QStringLiteral("File not found")},
        {58, QStringLiteral("File already exists")},
        {75, QStringLiteral("Path/File access error")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {94, QStringLiteral("Invalid use of Null")},
        {364, QStringLiteral("Object was unloaded")},
        {380, QStringLiteral("Invalid property value")},
        {401, QStringLiteral("Can't show non-modal form when modal form is displayed")},
        {438, QStringLiteral("Object doesn't support this property or method")},
        {3021, QStringLiteral("No current record.")},
        {3022, QStringLiteral("The changes you requested to the table were not successful because they would create duplicate values in the index, primary key, or relationship.")},
        {3146, QStringLiteral("ODBC--call failed.")},
        {3163, QStringLiteral("The field is too small to accept the amount of data you attempted to add.")},
        {3167, QStringLiteral("Record is deleted.")},
        {3186, QStringLiteral("Couldn't save; currently locked by another user.")},
        {3197, QStringLiteral("The data has been changed by another user.")},
        {3219, QStringLiteral("Invalid operation.")},
        {3260, QStringLiteral("Couldn't update; currently locked by another user.")},
        {3265, QStringLiteral("Item not found in this collection.")},
    };
    return descrizioni.value(numero, QStringLiteral("Application-defined or object-defined error"));
}

void SollevaErrore(long numero, const QString& sorgente, const QString& descrizione)
{
    throw ErroreVb(numero, descrizione.isEmpty() ? DescrizioneErrore(numero) : descrizione, sorgente);
}

} // namespace vb
