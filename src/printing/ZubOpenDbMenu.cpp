/*
 * Reads and writes two tables of the database named by `gsIdDbMenu`: fonts go from their table
 * into a print job, text pairs move between a row and the caller's variables. Both functions open
 * a recordset, tie its handle to a scope guard and then work through that handle. An `ErroreVb`
 * raised meanwhile is shown in a box and does not reach the caller, so the text function reports
 * failure through its result, while the font function reports nothing back.
 */
#include "printing/ZubOpenDbMenu.h"

#include "common/ConnessioneDitta.h"
#include "common/RecordETabelle.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/print/MotoreStampa.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/StatoAvvio.h"

namespace ZubOpenDbMenu {

namespace {
util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// A lower-case "s" counts too; other content, an empty field included, reads as false.
bool flagS(const vb::Variant& v) { return v.toString().toUpper() == QLatin1String("S"); }
}

void CaricaFontPersonali(stampa::MotoreStampa& job)
{
    const QString idDb = StatoAvvio::Programma().gsIdDbMenu;
    if (ug().EVuoto(idDb, 8) || !RecordETabelle::EsisteTabella(QStringLiteral("StaLasFontPers"), idDb))
        return;
    db::AccessoDati ad;
    QString h;
    try {
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                             QStringLiteral("Select * from StaLasFontPers") + QStringLiteral(" Order by Progressivo"), false,
                             db::AccessoDati::Snapshot);
        // Declared inside the try block, so the guard is destroyed before the catch block shows
        // its message, and also at the normal end of the loop.
        db::ChiusuraRecordset chiusura{ad, h};
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            stampa::DescrittoreFont d;
            d.Font.setFamily(ad.LeggiCampo(h, QStringLiteral("Nome")).toString());
            const double size = ad.LeggiCampo(h, QStringLiteral("Size")).toDouble();
            // Qt accepts only point sizes above zero; a row without one keeps the default size of
            // `QFont`.
            if (size > 0)
                d.Font.setPointSizeF(size);
            d.Font.setBold(flagS(ad.LeggiCampo(h, QStringLiteral("Bold"))));
            d.Font.setItalic(flagS(ad.LeggiCampo(h, QStringLiteral("Italic"))));
            d.Font.setStrikeOut(flagS(ad.LeggiCampo(h, QStringLiteral("Strike"))));
            d.Font.setUnderline(flagS(ad.LeggiCampo(h, QStringLiteral("Underline"))));
            const std::int16_t progr = ad.LeggiCampo(h, QStringLiteral("Progressivo")).toInt();
            // The padding depends on the number: 7 gives "07", 99 gives "99" and 100 gives "0100".
            // Code that looks a font up by name has to build it in the same way.
            const QString nome = QStringLiteral("FFPers-§-") +
                                 QString::number(progr).rightJustified(progr > 99 ? 4 : 2, QLatin1Char('0'));
            job.FontAdd(d, nome);
        }
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
}

bool TestoAppoggio(QString& codice, std::int16_t& numero, QString& testo, bool& scrivi, bool& messaggioNonTrovato,
                   QString& descrizione, bool& scriviDescrizione)
{
    bool risultato = false;
    // The number becomes part of the column names, 3 giving `Memo3` and `Descr3`, so it is checked
    // before any query. A number out of range empties both texts even when the call was meant to
    // write them.
    if (numero < 1 || numero > 5) {
        testo.clear();
        descrizione.clear();
        return false;
    }
    const QString memo = QStringLiteral("Memo") + QString::number(numero);
    const QString descr = QStringLiteral("Descr") + QString::number(numero);
    db::AccessoDati ad;
    try {
        // A dynaset, because the write path adds or edits through this same recordset; the font
        // reader only moves forward and takes a snapshot.
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), StatoAvvio::Programma().gsIdDbMenu, QString(),
                                           QStringLiteral("Select * from Appoggio") + QStringLiteral(" Where Codice = ") +
                                               ug().FormattaSql(codice, 8),
                                           false, db::AccessoDati::Dynaset);
        db::ChiusuraRecordset chiusura{ad, h};
        // When reading, a found row gives true even if its pair is empty; false means no row or an
        // error.
        if (!scrivi) {
            if (ad.NessunRecord(h)) {
                if (messaggioNonTrovato)
                    frmMsgCom::msgCom(QStringLiteral("Dati non trovati"));
                testo.clear();
                descrizione.clear();
                return false;
            }
            descrizione = ad.LeggiCampo(h, descr).toString();
            testo = ad.LeggiCampo(h, memo).toString();
            return true;
        }
        if (ad.NessunRecord(h)) {
            ad.NuovoRecord(h);
            ad.ScriviCampo(h, QStringLiteral("Codice"), codice);
        } else {
            // Only a stored memo triggers the question; a description stored alone is replaced
            // without asking. The question comes before `ModificaRecord`, so a refusal returns
            // with no edit begun on the row.
            if (!ug().EVuoto(ad.LeggiCampo(h, memo), 8) &&
                frmMsgCom::msgCom(QStringLiteral("Dati già esistenti: confermi sovrascrittura"), QStringLiteral("&Sì"),
                                  QStringLiteral("&No")) != 1)
                return false;
            ad.ModificaRecord(h);
        }
        ad.ScriviCampo(h, memo, testo);
        if (scriviDescrizione)
            ad.ScriviCampo(h, descr, descrizione);
        ad.AggiornaRecord(h);
        // Reached only after the update went through, so an error on the way leaves the result
        // false.
        risultato = true;
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
    return risultato;
}

} // namespace ZubOpenDbMenu
