/*
 * Keeps the running balances in PdcProg and supplies the table names, rounding, causale lookup and
 * numbered save that the journal routines build on. MuoviSaldo finds or creates the balance row of
 * an account and year, picks the column from causale type and sign, and stores the rounded sum. It
 * opens no transaction, so the move stands or falls with whatever transaction is active on the
 * connection.
 */
#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"

namespace UtilCont {

using namespace interno;

vb::Currency interno::ArrotondaDitta(vb::Currency valore)
{
    // The decimals are passed as a negative exponent: two company decimals become -2, rounding to
    // hundredths.
    return ug().Arrotonda(vb::Variant(valore), QStringLiteral("A"), 1, -ImpostazioniAvvio::Programma().giNumDec)
        .toCurrency();
}

QString NomeTabella(InsiemePrimaNota insieme, TabellaPrimaNota tabella)
{
    QString nome;
    switch (tabella) {
    case TabellaPrimaNota::Testate: nome = QStringLiteral("MovPnTes"); break;
    case TabellaPrimaNota::Righe: nome = QStringLiteral("MovPnDett"); break;
    case TabellaPrimaNota::Iva: nome = QStringLiteral("MovPnIva"); break;
    }
    // The journal's tables carry no suffix. A new set added to the enum without a case here would
    // therefore resolve to the journal's own names, and deletions meant for it would hit the
    // journal.
    switch (insieme) {
    case InsiemePrimaNota::PrimaNota: break;
    case InsiemePrimaNota::Appoggio: nome += QStringLiteral("Fatt"); break;
    case InsiemePrimaNota::Terza: nome += QStringLiteral("Fitt"); break;
    }
    return nome;
}

// Blanks around the letter are ignored through uguale. An empty text matches nothing, and
// CancellaRegistrazione then refuses with error 5 before starting a transaction.
std::optional<InsiemePrimaNota> InsiemeDaLettera(const QString& lettera)
{
    if (uguale(lettera, "N"))
        return InsiemePrimaNota::PrimaNota;
    if (uguale(lettera, "A"))
        return InsiemePrimaNota::Appoggio;
    if (uguale(lettera, "F"))
        return InsiemePrimaNota::Terza;
    return std::nullopt;
}

void MuoviSaldo(db::AccessoDati& ad, const RigaSaldo& riga, const QString& tipoCausale, const vb::Date& dataReg)
{
    const QString sql = QStringLiteral(" Select PdcProg.* from PdcProg where Anno= ") + lit(riga.anno, 2)
        + QStringLiteral(" and PartTipo= ") + lit(riga.tipoPartita, 8) + QStringLiteral(" and CoPartGruppo= ")
        + lit(riga.gruppo, 8) + QStringLiteral(" and CoPartMastro= ") + lit(riga.mastro, 8)
        + QStringLiteral(" and CoPartConto= ") + lit(riga.conto, 8);
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(), sql, false, db::AccessoDati::Dynaset);
    db::ChiusuraRecordset chiusura{ad, h};
    const bool nuovo = ad.NessunRecord(h);
    if (nuovo) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), riga.anno);
        ad.ScriviCampo(h, QStringLiteral("PartTipo"), riga.tipoPartita);
        ad.ScriviCampo(h, QStringLiteral("CoPartGruppo"), riga.gruppo);
        ad.ScriviCampo(h, QStringLiteral("CoPartMastro"), riga.mastro);
        ad.ScriviCampo(h, QStringLiteral("CoPartConto"), riga.conto);
    } else {
        ad.ModificaRecord(h);
    }
    const bool apertura = uguale(tipoCausale, "AP");
    const bool dare = uguale(riga.dareAvere, "D");
    QString colonna;
    vb::Currency variazione = riga.importo;
    // The opening balance is one signed column, debit positive: a credit of 100 on 30 leaves -70.
    // Other causali add the amount unsigned to one of two totals, so a credit of 100 raises
    // ProgrAvere by 100. Any sign other than "D" counts as credit.
    if (apertura) {
        colonna = QStringLiteral("SaldoIniziale");
        if (!dare)
            variazione = -variazione;
    } else {
        colonna = dare ? QStringLiteral("ProgrDare") : QStringLiteral("ProgrAvere");
    }
    const vb::Currency attuale = ad.LeggiCampo(h, colonna).toCurrency();  // unset reads 0
    ad.ScriviCampo(h, colonna, ArrotondaDitta(attuale + variazione));
    const vb::Variant ultAgg = ad.ValoreCampo(h, QStringLiteral("UltAgg"));
    // A registration dated earlier than the last update still moves the balance but leaves UltAgg
    // as it is.
    if (ultAgg.IsNull() || ultAgg.toDate().isNessunaData() || dataReg > ultAgg.toDate())
        ad.ScriviCampo(h, QStringLiteral("UltAgg"), dataReg);
    ad.AggiornaRecord(h);
}

// The caller must already have a new or edited row pending on `psHnd` with `psCampo` filled in,
// since the first attempt saves that number unchanged.
void UpdateNoKeyDoppia(db::AccessoDati& ad, const QString& psHnd, const QString& psCampo, std::int32_t& plNumero)
{
    int tentativi = 0;
    try {
        plNumero = ad.LeggiCampo(psHnd, psCampo).toLong();
        for (;;) {
            try {
                ad.AggiornaRecord(psHnd);
                return;
            } catch (const vb::ErroreVb& e) {
                const bool doppia = e.numero() == db::errore::ChiaveDuplicata || e.numero() == db::errore::ChiamataOdbc;
                // Starting from 57, the saves try 57 to 67: the first attempt plus ten raises. If
                // 67 is a duplicate too, the error leaves with `plNumero` at 67, which was not
                // saved.
                if (!doppia || tentativi >= 10)
                    throw;
                ++tentativi;
                plNumero = ad.LeggiCampo(psHnd, psCampo).toLong() + 1;
                ad.ScriviCampo(psHnd, psCampo, plNumero);
            }
        }
    } catch (const vb::ErroreVb& e) {
        // The outer try also covers the field reads and writes, so their errors carry the same
        // source name.
        throw e.conSorgente(QStringLiteral("UpdateNoKeyDoppia"));
    }
}

// An unknown causale answers "", which MuoviSaldo and the reversal on deletion both treat as an
// ordinary, non-opening one.
QString TipoCausale(const QString& causale)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select TipoCausale from Causali where Causale = ")
                                           + lit(causale, 8),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return ad.LeggiCampo(h, QStringLiteral("TipoCausale")).toString();
}

} // namespace UtilCont
