/*
 * Holds the field exits and supplier searches that panels of received invoices share. CampoPerso
 * formats or checks a field by its index. DecodPartiva looks a supplier up in Pianoconti by VAT
 * number and tax code, while ScegliFornitore lets the user pick one from the account lookup and
 * fills both codes, leaving the description empty so that the caller can run DecodPartiva on the
 * new values.
 */
#include "common/PannelloFatture.h"

#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/help/AiutoDecod.h"
#include "platform/util/UtilGenerali.h"

namespace PannelloFatture {

QString FiltroTipoDocumento()
{
    return QStringLiteral("TipoTab = ") + util::UtilGenerali::Globale().FormattaSql(QStringLiteral("FETipDoc"), 8);
}

bool CampoPerso(forms::TextBox& campo, int indice, forms::Control& descrizioneTipo)
{
    switch (indice) {
    case 10:
        DecodificaCampi::DecodificaCampo(QStringLiteral("Decodifiche"), campo, descrizioneTipo, {}, 0, 0, QString(), nullptr,
                                         FiltroTipoDocumento(), 0, 0);
        return true;
    case 30:
    case 40:
    case 50:
    case 60:
        util::UtilGenerali::Globale().FormattaCampo(campo, 3, QStringLiteral("0"));
        return true;
    case 70:
    case 80:
    case 110:
    case 120:
        FunVarie::ControllaData(campo, -2, FunVarie::MARCA_COLORE);
        return true;
    default:
        return false;
    }
}

QString DecodPartiva(const QString& partitaIva, const QString& codiceFiscale)
{
    util::UtilGenerali& u = util::UtilGenerali::Globale();
    const bool senzaPartitaIva = u.EVuoto(partitaIva, 8);
    const bool senzaCodiceFiscale = u.EVuoto(codiceFiscale, 8);
    // Without this exit the query would filter on Tipo alone and the first supplier account would
    // be described as if it had been searched for.
    if (senzaPartitaIva && senzaCodiceFiscale)
        return QString();
    QString sql = QStringLiteral("Select Gruppo, Mastro, Conto, Descrizione From Pianoconti Where Tipo = ")
        + u.FormattaSql(QStringLiteral("2"), 8);
    // The conditions add up: when both codes are given, one account must carry both. A supplier
    // matching only the VAT number is then reported as not existing.
    if (!senzaPartitaIva)
        sql += QStringLiteral(" And PartIva = ") + u.FormattaSql(partitaIva, 8);
    if (!senzaCodiceFiscale)
        sql += QStringLiteral(" And CodFisc = ") + u.FormattaSql(codiceFiscale, 8);
    // The first row is the one described, so this order is what makes the highest account win when
    // several match.
    sql += QStringLiteral(" Order by Gruppo desc, mastro desc, conto desc");
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql,
                                       false, db::AccessoDati::Snapshot);
    // Closes the recordset on each return below and on an error; declared after `ad`, it is
    // destroyed while `ad` still exists.
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return QStringLiteral("Non esistente in archivio fornitori");
    const QString descrizione = ad.LeggiCampo(h, QStringLiteral("Descrizione")).toString();
    return ad.ContaRecord(h) > 1 ? QStringLiteral("DUPLICATO - ") + descrizione : descrizione;
}

bool ScegliFornitore(forms::TextBox& campo, forms::TextBox& partitaIva, forms::TextBox& codiceFiscale,
                     forms::Control& descrizione, int codiceTasto)
{
    // Kept because the lookup works directly on the pressed field and may leave other text in it
    // when nothing is chosen.
    const QString prima = campo.Text();
    int scelto = 0;
    // The lookup searches for what the pressed field holds and writes the account code into
    // it: the chosen row's own columns replace it.
    RicercheAiuto::PreparaAiuto(QStringLiteral("Conto"), campo, descrizione, codiceTasto, help::OpzioneAiuto("2"),
                                scelto, QStringLiteral("PianoConti.PartIva"), 0, QString());
    if (scelto == 0) {
        campo.setText(prima);
        return false;
    }
    const auto valore = [](const char* colonna) {
        const vb::Variant v = RicercheAiuto::Aiuto().OggettoRicerca().RetVal(QLatin1String(colonna));
        return v.IsNull() || v.IsEmpty() ? QString() : v.toString();
    };
    // `campo` has to be one of these two boxes: these assignments replace the account code that
    // the lookup wrote into it. A Null column empties its box.
    partitaIva.setText(valore("PartIva"));
    codiceFiscale.setText(valore("CodFisc"));
    descrizione.setCaption(QString());
    return true;
}

} // namespace PannelloFatture
