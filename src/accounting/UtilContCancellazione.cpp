/*
 * Deletes a registration from one of the three table sets and, for the journal, first reverses
 * what its rows had added to PdcProg. CancellaRegistrazione drives the work: it turns the letter
 * into a set, starts a transaction unless the caller holds one, and then calls
 * CancellaRigheRegistrazione table by table. The balances have to be reversed first because that
 * step joins the very rows about to be deleted. A vb::ErroreVb raised along the way reaches the
 * caller as a false result with number and text.
 */
#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"

namespace UtilCont {

using namespace interno;

namespace {

void annullaSenzaErrori()
{
    try {
        Transazioni::AnnullaTransazione();
    } catch (const vb::ErroreVb&) {
        // Any number: the error that stopped the deletion is the one reported.
    }
}

// Takes the registration's rows off the running balances, through the join of header, rows
// and balance rows (the layer writes the PdcProg columns back to PdcProg).
void stornaSaldi(std::int16_t anno, std::int32_t numReg)
{
    const QString h = QStringLiteral("MovPnTes");
    const QString r = QStringLiteral("MovPnDett");
    // Both joins are inner, so a registration row whose account has no PdcProg row for that year
    // drops out of the result and is deleted later without any balance being created for it.
    const QString sql = QStringLiteral("Select ") + h + QStringLiteral(".*, ") + r + QStringLiteral(".*, PdcProg.* ")
        + QStringLiteral(" From (") + h + QStringLiteral(" inner join ") + r + QStringLiteral(" On ") + r
        + QStringLiteral(".Anno = ") + h + QStringLiteral(".Anno and ") + r + QStringLiteral(".NumReg = ") + h
        + QStringLiteral(".NumReg) inner join PdcProg on PdcProg.Anno = ") + r
        + QStringLiteral(".Anno and PdcProg.PartTipo = ") + r + QStringLiteral(".TipoPartita and PdcProg.CoPartGruppo = ")
        + r + QStringLiteral(".GruppoPartita and PdcProg.CoPartMastro = ") + r
        + QStringLiteral(".MastroPartita and PdcProg.CoPartConto = ") + r + QStringLiteral(".ContoPartita where ") + h
        + QStringLiteral(".Anno = ") + lit(anno, 2) + QStringLiteral(" and ") + h + QStringLiteral(".NumReg = ")
        + lit(numReg, 3) + QStringLiteral(" Order by ") + r + QStringLiteral(".RigReg");
    db::AccessoDati ad;
    const QString hnd = ad.ApriRecordset(conn(), idDb(), QString(), sql, false, db::AccessoDati::Dynaset);
    db::ChiusuraRecordset chiusura{ad, hnd};
    if (ad.NessunRecord(hnd))
        return;  // nothing reached the balances
    // Read once, from the first joined row: the rows all belong to one header, so they share its
    // causale.
    const bool apertura = uguale(TipoCausale(ad.LeggiCampo(hnd, h + QStringLiteral(".Causale")).toString()), "AP");
    for (; !ad.FineRecordset(hnd); ad.RecordSuccessivo(hnd)) {
        const bool dare = uguale(ad.LeggiCampo(hnd, r + QStringLiteral(".DareAvere")).toString(), "D");
        ad.ModificaRecord(hnd);
        const vb::Currency importo = ad.LeggiCampo(hnd, r + QStringLiteral(".Importo")).toCurrency();
        QString colonna;
        // Mirror of MuoviSaldo, so the two must change together. A debit of 100 on an ordinary
        // causale takes ProgrDare from 500 to 400. On an "AP" causale a credit of 100 had lowered
        // SaldoIniziale, so here it is added back.
        vb::Currency variazione = -importo;
        if (apertura) {
            colonna = QStringLiteral("PdcProg.SaldoIniziale");
            if (!dare)
                variazione = importo;
        } else {
            colonna = dare ? QStringLiteral("PdcProg.ProgrDare") : QStringLiteral("PdcProg.ProgrAvere");
        }
        const vb::Currency attuale = ad.LeggiCampo(hnd, colonna).toCurrency();
        ad.ScriviCampo(hnd, colonna, ArrotondaDitta(attuale + variazione));
        ad.AggiornaRecord(hnd);
    }
}

} // namespace

// Touches no balances, even for the journal's own rows; CancellaRegistrazione has reversed them
// before it gets here. On success the error number and text keep whatever they held, so a caller
// should clear them beforehand.
bool CancellaRigheRegistrazione(InsiemePrimaNota insieme, TabellaPrimaNota tabella, std::int16_t anno,
                                std::int32_t numReg, long& numeroErrore, QString& testoErrore, bool transazionePropria)
{
    const QString t = NomeTabella(insieme, tabella);
    try {
        conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + t + QStringLiteral(" where ") + t
                                     + QStringLiteral(".Anno=") + lit(anno, 2) + QStringLiteral(" and ") + t
                                     + QStringLiteral(".NumReg=") + lit(numReg, 3));
        return true;
    } catch (const vb::ErroreVb& e) {
        if (transazionePropria)
            annullaSenzaErrori();
        numeroErrore = e.numero();
        testoErrore = e.descrizione();
        return false;
    }
}

bool CancellaRegistrazione(std::int16_t anno, std::int32_t numReg, long& numeroErrore, QString& testoErrore,
                           bool transazioneChiamante, bool testata, const QString& destinazione)
{
    numeroErrore = 0;
    testoErrore.clear();
    const std::optional<InsiemePrimaNota> insieme = InsiemeDaLettera(destinazione);
    if (!insieme) {
        numeroErrore = 5;
        testoErrore = QStringLiteral("Destinazione non valida: ") + destinazione;
        return false;
    }
    // With the caller's transaction the guard is not started, and a failure leaves the balance
    // changes and deletions already made pending in that transaction for the caller to roll back.
    const bool propria = !transazioneChiamante;
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    try {
        if (propria)
            transazione.Avvia();
        if (*insieme == InsiemePrimaNota::PrimaNota) {
            // Taken before the balances are read, so that stations using the same lock name cannot
            // change them between the read and the write.
            conn().BloccaRisorsa(idDb(), QStringLiteral("PrimaNota"));
            stornaSaldi(anno, numReg);
        }
        // The header comes last so that `testata` false can stop the loop just before it. The
        // header then stays without rows, and a second call finds nothing in the join and does not
        // reverse the balances twice.
        for (TabellaPrimaNota t : {TabellaPrimaNota::Iva, TabellaPrimaNota::Righe, TabellaPrimaNota::Testate}) {
            if (t == TabellaPrimaNota::Testate && !testata)
                break;
            if (!CancellaRigheRegistrazione(*insieme, t, anno, numReg, numeroErrore, testoErrore, propria))
                return false;
        }
        transazione.Consolida();  // nothing when the caller holds the transaction
        return true;
    } catch (const vb::ErroreVb& e) {
        // The error that stopped the deletion is the one reported, not a failed rollback's.
        (void)transazione.Annulla();
        numeroErrore = e.numero();
        testoErrore = e.descrizione();
        return false;
    }
}

} // namespace UtilCont
