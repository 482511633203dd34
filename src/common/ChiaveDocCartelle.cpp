/*
 * Builds texts and paths that depend on the company: a document key put together from parameters
 * and the current row, a long name cut into two fields, and a folder narrowed to the company's
 * own. The three functions are independent and keep no state between calls. ChiaveDocAttivo reads
 * fields of a recordset its caller has opened and placed on a row; CartellaAzienda reads settings
 * and looks at the disk, but creates nothing.
 */
#include "common/ChiaveDocCartelle.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"
#include "shell/Parametri.h"

#include <QFileInfo>

namespace ChiaveDocCartelle {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool uguali(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ChiaveDocAttivo(db::AccessoDati& accesso, const QString& handle)
{
    const QString partitaIva = Parametri::LeggiParametro(QStringLiteral("Ditta.PartIva")).toString();
    const vb::Variant dataDoc = accesso.LeggiCampo(handle, QStringLiteral("FatTest.DataDoc"));
    const bool noteSeparate =
        uguali(Parametri::LeggiParametro(QStringLiteral("Ditta.NumNCSepar")).toString(), QStringLiteral("S"));
    const bool nota = uguali(accesso.LeggiCampo(handle, QStringLiteral("FattDocumenti.Segno")).toString(),
                             QStringLiteral("-"));
    const QString prefisso = accesso.LeggiCampo(handle, QStringLiteral("FatTest.PreDoc")).toString();

    // Credit note 42 of 2026 with prefix "a" and separate numbering gives "26NVA00042" after the
    // VAT number. Without "NV" it would have the same key as invoice 42 of that year and prefix.
    QString chiave = QStringLiteral("ZubPc") + partitaIva + vb::Format(dataDoc, QStringLiteral("yy"));
    if (noteSeparate && nota)
        chiave += QStringLiteral("NV");
    chiave += vb::UCase(prefisso);
    if (accesso.LeggiCampo(handle, QStringLiteral("FatTest.PreDoc")).toString() == QStringLiteral("§"))
        chiave += vb::UCase(accesso.LeggiCampo(handle, QStringLiteral("FatTest.ContoCli")).toString());
    chiave += vb::Format(accesso.LeggiCampo(handle, QStringLiteral("FatTest.NumDoc")), QStringLiteral("00000"));
    return chiave;
}

void DividiDenominazione(const QString& nome, QString& intera, QString& parte1, QString& parte2,
                         std::int16_t larghezzaTotale, std::int16_t larghezzaParte)
{
    // Negative widths count as zero, so the cuts below never get a negative length.
    const int totale = qMax<int>(0, larghezzaTotale);
    const int parte = qMax<int>(0, larghezzaParte);
    intera = vb::Left(nome, totale);
    if (totale >= nome.size()) {
        parte1.clear();
        parte2.clear();
        return;
    }
    const QString testa = vb::Left(nome, parte);
    // The later of the two separators wins; the cut falls after it, so a "." stays with the first
    // part while a blank is trimmed away.
    const int taglio = qMax(ug().UltimaPosizione(testa, QStringLiteral(" ")), ug().UltimaPosizione(testa, QStringLiteral(".")));
    if (taglio > 0) {
        const QString a = vb::Trim(vb::Left(nome, taglio));
        const QString resto = vb::Trim(vb::Mid(nome, int(a.size()) + 1));
        // "Alfa Beta Gamma" with parts of 10 gives "Alfa Beta" and "Gamma". With parts of 8 the
        // rest, "Beta Gamma", is too long, so the plain cut below gives "Alfa Bet" and "a Gamma".
        if (resto.size() <= parte) {
            parte1 = a;
            parte2 = resto;
            return;
        }
    }
    parte1 = vb::Left(nome, parte);
    parte2 = vb::Mid(nome, parte + 1, parte);
}

QString CartellaAzienda(const QString& cartella, const QString& chiaveIni)
{
    QString sotto = Parametri::LeggiParPers(QStringLiteral("DirPerAzie"), chiaveIni, vb::Variant(QString())).toString();
    if (ug().EVuoto(sotto, 8))
        sotto = Parametri::LeggiParPers(QStringLiteral("DirPerAzie"), QStringLiteral("Tutte"), vb::Variant(QString()))
                    .toString();
    // The folder goes back exactly as received, without a separator added; a caller that needs one
    // adds it itself.
    if (ug().EVuoto(sotto, 8))
        return cartella;

    const QString codice = Parametri::LeggiParametro(QStringLiteral("codiceazie")).toString();
    const QString id = Parametri::LeggiParametro(QStringLiteral("idazienda")).toString();
    sotto = ug().SostituisciTesto(1, sotto, QStringLiteral("§CodiceAzie§"), codice, 1);
    sotto = ug().SostituisciTesto(1, sotto, QStringLiteral("§IdAzienda§"), id, 1);

    // Folders are Linux paths here: "/" joins them, a trailing "\" of a setting counts as one.
    QString percorso = cartella;
    if (!percorso.endsWith(QLatin1Char('/')) && !percorso.endsWith(QLatin1Char('\\')))
        percorso += QLatin1Char('/');
    percorso += sotto;
    return QFileInfo::exists(percorso) ? percorso : cartella;
}

} // namespace ChiaveDocCartelle
