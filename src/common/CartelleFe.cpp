/*
 * Finds a folder by trying INI keys in order of preference, then turns the setting into a path
 * ready for a file name to be appended. Both public functions end in completa, which completes the
 * path, moves it into the company's sub-folder and closes it with a separator.
 */
#include "common/CartelleFe.h"

#include "common/ChiaveDocCartelle.h"
#include "platform/util/UtilGenerali.h"
#include "shell/Parametri.h"

namespace CartelleFe {

namespace {

const QString Sezione = QStringLiteral("Base");

// An answer of "0" counts as key not found and sends the caller on to its next key.
bool letta(const QString& chiave, QString& cartella)
{
    return Parametri::LeggiIni(Sezione, chiave, QString(), cartella) != QLatin1String("0");
}

// `chiaveAzienda` names the company's sub-folder key.
QString completa(QString cartella, const QString& chiaveAzienda)
{
    QString unita;
    Parametri::LeggiIni(Sezione, QStringLiteral("DriveDb"), QString(), unita);
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    if (cartella.mid(1, 1) != QLatin1String(":") && !cartella.startsWith(QLatin1String("\\\\")))
        cartella = ug.CompletaPercorso(QString(), unita, cartella);
    else
        cartella = ug.CompletaPercorso(QString(), QString(), cartella);
    cartella = ChiaveDocCartelle::CartellaAzienda(cartella, chiaveAzienda);
    // An empty path stays empty: a separator added to it would name the root folder.
    if (!cartella.isEmpty() && !cartella.endsWith(QLatin1Char('/')) && !cartella.endsWith(QLatin1Char('\\')))
        cartella += QLatin1Char('/');
    return cartella;
}

} // namespace

QString CartellaRicevute()
{
    QString cartella;
    // Stays "DirFeScar" even when the folder comes from "DirCarica", so the company's sub-folder
    // is then looked up under "DirFeScar".
    QString chiave = QStringLiteral("DirFeScar");
    if (!letta(QStringLiteral("DirFeScar"), cartella)) {
        if (letta(QStringLiteral("DirFe"), cartella))
            chiave = QStringLiteral("DirFe");
        else
            letta(QStringLiteral("DirCarica"), cartella);
    }
    return completa(cartella, chiave);
}

QString CartellaEmesse()
{
    QString cartella;
    if (!letta(QStringLiteral("DirFe"), cartella))
        letta(QStringLiteral("DirCarica"), cartella);
    return completa(cartella, QStringLiteral("DirFe"));
}

} // namespace CartelleFe
