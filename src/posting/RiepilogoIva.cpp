/*
 * Builds the VAT side of the main holding registration from its detail rows. The rows are first
 * summed per VAT code into ctx.mgRiepilogoIva, then the stored non-deductible tax is brought into
 * line with those sums, and at last MovPnIvaFatt is rewritten. The summary must therefore be
 * loaded before the other two steps, and the levelling must come before the VAT rows are written,
 * because one of the two ways of writing them reads the detail rows back from the database. The
 * two table lookups, for the non-deductible share and for ventilation, serve that row-by-row way.
 * The steps share the posting context and find the registration by its miAnno and mlNumReg.
 */
#include "posting/ContFatPas.h"
#include "posting/TestataLetta.h"

#include "accounting/UtilPN.h"
#include "common/ConnessioneDitta.h"
#include "common/ImportiIvaMonete.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/util/UtilGenerali.h"
#include "shell/ImpostazioniAvvio.h"

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
// Only the database or context value is trimmed, and case is ignored, so "s " counts as "S"; a
// blank value matches no flag.
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
std::int16_t decimali() { return ImpostazioniAvvio::Programma().giNumDec; }
db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
const QString& idDb() { return ConnessioneDitta::IdDb(); }

vb::Currency valuta(const vb::Variant& v) { return v.toCurrency(); }

// Works from the taxable amount, the tax and the rows' tax already in the record, so those must be
// set before the call. With 22.00 of tax and 40 percent non-deductible the share is 8.80. A code
// of another type gets zeros whatever its percentage says.
void calcolaIndetraibile(scIvaApp& r)
{
    if (!uguale(r.osTipoIva, "1")) {
        r.ouImponibileNDMon = r.ouImponibileND = r.ouImpostaNDMon = r.ouImpostaND = vb::Currency();
        r.ouImpostaNDTotRigheMon = r.ouImpostaNDTotRighe = vb::Currency();
        return;
    }
    r.ouImponibileNDMon = valuta(ImportiIvaMonete::CalcolaIvaRiga(r.ouImponibileMon, r.odPercNonDetr, decimali()));
    r.ouImponibileND = r.ouImponibileNDMon;
    r.ouImpostaNDMon = valuta(ImportiIvaMonete::CalcolaIvaRec(r.ouImpostaMon, r.odPercNonDetr, decimali()));
    r.ouImpostaND = r.ouImpostaNDMon;
    // The share of the rows' own tax total is kept beside the share of the recalculated tax,
    // because forced codes are posted with the former and the others with the latter.
    r.ouImpostaNDTotRigheMon = valuta(ImportiIvaMonete::CalcolaIvaRec(r.ouImpostaTotRigheMon, r.odPercNonDetr, decimali()));
    r.ouImpostaNDTotRighe = r.ouImpostaNDTotRigheMon;
}

QString fornitore(ContestoContabilizzazione& ctx, const char* c)
{
    return LeggiTestata(ctx, QLatin1String(c)).toString();
}

} // namespace

// Clears the list before filling it, so a second call replaces the summary instead of doubling it.
// A registration without rows leaves it empty.
void CaricaRiepilogoIva(ContestoContabilizzazione& ctx)
{
    ctx.mgRiepilogoIva.clear();
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       UtilPN::SqlRiepilogoIva(ctx.miAnno, ctx.mlNumReg, UtilCont::InsiemePrimaNota::Appoggio)
                                           + QStringLiteral(" ORDER BY 1"),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const auto c = [&](const char* nome) { return ad.LeggiCampo(h, QLatin1String(nome)); };
        scIvaApp r;
        r.osIva = c("Iva").toString();
        r.osForzatura = c("ValForzatura").toString();
        r.odAliquota = c("ValAliquota").toDouble();
        r.odPercNonDetr = c("ValPercNonDetr").toDouble();
        r.osTipoIva = c("ValTipoIva").toString();
        r.ouImponibileMon = valuta(c("TotImportoMon"));
        r.ouImponibile = r.ouImponibileMon;
        r.ouImponibileRighe = valuta(c("TotImporto"));
        // The tax is worked out again on the code's whole taxable amount, which can differ from
        // the sum of the row taxes read below. At 22 percent and two decimals, two rows of 10.02
        // carry 2.20 each, 4.40 together, while 20.04 gives 4.41.
        r.ouImpostaMon = valuta(ImportiIvaMonete::CalcolaIva(r.ouImponibileMon, r.odAliquota, decimali()));
        r.ouImpostaTotRigheMon = valuta(c("TotImpostaMon"));
        r.ouImpostaTotRighe = valuta(c("TotImposta"));
        // A forced code keeps the tax its rows add up to; the recalculated figure would override
        // the forced one.
        r.ouImposta = uguale(r.osForzatura, "S") ? r.ouImpostaTotRigheMon : r.ouImpostaMon;
        r.ouImpVentilazione = valuta(c("ValVentilazione"));
        r.osSbiancaIndetrIva = c("SbiancaIndetrIva").toString();
        r.osRevCharge = c("ValRevCharge").toString();
        // Has to stay after the assignments above: it reads the type, the percentage, the taxable
        // amount and both tax figures.
        calcolaIndetraibile(r);
        ctx.mgRiepilogoIva.append(r);
    }
}

// Rounding each row by itself can leave the rows a few cents away from the code's total. For each
// code the whole difference is put on a single row, both in the table and in the running total of
// the context.
void QuadraIvaIndetraibile(ContestoContabilizzazione& ctx)
{
    for (const scIvaApp& r : ctx.mgRiepilogoIva) {
        if (!uguale(r.osTipoIva, "1"))
            continue;
        db::AccessoDati ad;
        // Row 1 of the registration stays out of both the sum and the choice of the row to
        // correct. The order by RigReg also settles ties further down.
        QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                     QStringLiteral("Select RigReg, ImpostaMon, ImpostaIndetrMon from MovPnDettFatt where "
                                                    "Anno = ")
                                         + lit(ctx.miAnno, 2) + QStringLiteral(" AND NumReg = ") + lit(ctx.mlNumReg, 3)
                                         + QStringLiteral(" AND RigReg > 1 AND Iva = ") + lit(r.osIva, 8)
                                         + QStringLiteral(" ORDER BY RigReg"),
                                     false, db::AccessoDati::Snapshot);
        vb::Currency somma;
        // The residue of each row (stored minus its exact share), kept in Currency.
        struct Residuo {
            std::int32_t rigReg;
            vb::Currency residuo;
        };
        QVector<Residuo> residui;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            const vb::Currency nd = ad.LeggiCampo(h, QStringLiteral("ImpostaIndetrMon")).toCurrency();
            const vb::Currency imposta = ad.LeggiCampo(h, QStringLiteral("ImpostaMon")).toCurrency();
            somma += nd;
            // Positive when the row was rounded up. Tax 10.01 at 50 percent has an exact share of
            // 5.005; stored as 5.01 it leaves 0.005.
            residui.append({ad.LeggiCampo(h, QStringLiteral("RigReg")).toLong(), nd - imposta * (r.odPercNonDetr / 100.0)});
        }
        ad.ChiudiRecordset(h);
        // The same choice between forced and recalculated tax that ScriviRigheIva makes per code;
        // if the two parted, detail rows and VAT rows would disagree.
        const vb::Currency obiettivo = uguale(r.osForzatura, "S") ? r.ouImpostaNDTotRigheMon : r.ouImpostaNDMon;
        // Without rows there is nothing to correct, even when the summary's figure is not zero.
        if (somma == obiettivo || residui.isEmpty())
            continue;
        const vb::Currency differenza = somma - obiettivo;
        // Too high: the row rounded up the most gives; too low: the one rounded down the most takes.
        int scelta = 0;
        // The comparison is strict, so among equal residues the lowest RigReg is corrected.
        for (int i = 1; i < residui.size(); ++i) {
            const bool meglio = differenza > vb::Currency() ? residui[i].residuo > residui[scelta].residuo
                                                            : residui[i].residuo < residui[scelta].residuo;
            if (meglio)
                scelta = i;
        }
        h = ad.ApriRecordset(conn(), idDb(), QString(),
                             QStringLiteral("Select * from MovPnDettFatt where Anno = ") + lit(ctx.miAnno, 2)
                                 + QStringLiteral(" AND NumReg = ") + lit(ctx.mlNumReg, 3)
                                 + QStringLiteral(" AND RigReg = ") + lit(residui[scelta].rigReg, 3));
        db::ChiusuraRecordset chiusura{ad, h};
        ad.ModificaRecord(h);
        // Two rows stored as 5.01 against a target of 10.01 give a difference of 0.01, and the
        // chosen row becomes 5.00. A negative difference raises the row instead.
        const vb::Currency nuovo = ad.LeggiCampo(h, QStringLiteral("ImpostaIndetrMon")).toCurrency() - differenza;
        ad.ScriviCampo(h, QStringLiteral("ImpostaIndetrMon"), nuovo);
        ad.ScriviCampo(h, QStringLiteral("ImpostaIndetr"), nuovo);
        ad.AggiornaRecord(h);
        // The VAT row is worked out from this total: it moves with the row.
        ctx.muTotIndetraibile -= differenza;
    }
}

void LeggiPercNonDetr(const QString& iva, vb::Currency importo, vb::Currency& ndMon, vb::Currency& nd)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from TabIva Where Iva = ") + lit(iva, 8), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    // Cleared before the lookup is tested, so an unknown code returns zeros and not the caller's
    // earlier values.
    ndMon = nd = vb::Currency();
    if (ad.NessunRecord(h))
        return;
    ndMon = valuta(ImportiIvaMonete::CalcolaIvaRiga(importo, ad.LeggiCampo(h, QStringLiteral("PercNonDetr")), decimali()));
    nd = ndMon;
}

// Looks up the account first and the VAT code only for a ventilation account; an unknown account
// or code gives zero.
vb::Currency VerificaVentilazione(const QString& gruppo, const QString& mastro, const QString& conto,
                                  vb::Currency importo, vb::Currency imposta, const QString& iva)
{
    db::AccessoDati ad;
    QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                 QStringLiteral("Select Ventilazione from Pianoconti Where Gruppo = ") + lit(gruppo, 8)
                                     + QStringLiteral(" And Mastro = ") + lit(mastro, 8) + QStringLiteral(" And Conto = ")
                                     + lit(conto, 8),
                                 false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h) || !uguale(ad.LeggiCampo(h, QStringLiteral("Ventilazione")).toString(), "S"))
        return vb::Currency();
    h = ad.ApriRecordset(conn(), idDb(), h, QStringLiteral("Select TipoIva from TabIva Where Iva = ") + lit(iva, 8), false,
                         db::AccessoDati::Snapshot);
    if (ad.NessunRecord(h))
        return vb::Currency();
    const QString tipo = ad.LeggiCampo(h, QStringLiteral("TipoIva")).toString().trimmed();
    if (tipo == QLatin1String("2") || tipo == QLatin1String("3") || tipo == QLatin1String("4") || tipo == QLatin1String("5"))
        return vb::Currency();
    // Reached by every other type, a blank one included: 100.00 plus 22.00 gives 122.00.
    return importo + imposta;
}

// On False the old rows are gone and the ones inserted so far remain, so the caller's transaction
// has to be rolled back.
bool ScriviRigheIva(ContestoContabilizzazione& ctx, QString& psErrori)
{
    const QString t = QStringLiteral("MovPnIvaFatt");
    // Numbering restarts at 1 below, so rows of an earlier run must go first or they would stand
    // beside the new ones.
    conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + t + QStringLiteral(" Where Anno = ") + lit(ctx.miAnno, 2)
                                 + QStringLiteral(" And NumReg = ") + lit(ctx.mlNumReg, 3));
    const bool perCodice = uguale(ctx.msTipoContabilita, "G") && !uguale(ctx.msRegimeMargine, "S");
    const bool nega = uguale(ctx.msSegnoPrinc, "D");
    // With sign "D" each amount of the row is negated on its way into the SQL: 100.00 is written
    // as -100.00, and an amount already negative becomes positive.
    const auto importo = [&](vb::Currency v) { return lit(vb::Variant(nega ? -v : v), 5); };
    std::int32_t rigaIva = 0;
    // The list must hold nine amounts in the order of the columns from ImponibileMon to
    // ImpVentilazione; they are matched by position only.
    const auto inserisci = [&](const QString& iva, const QList<vb::Currency>& importi) {
        ++rigaIva;
        QStringList valori{lit(ctx.miAnno, 2),          lit(ctx.mlNumReg, 3),           lit(rigaIva, 3),
                           lit(iva, 8),                 lit(QStringLiteral("2"), 8),    lit(fornitore(ctx, "GruppoFor"), 8),
                           lit(fornitore(ctx, "MastroFor"), 8), lit(fornitore(ctx, "ContoFor"), 8)};
        for (vb::Currency v : importi)
            valori << importo(v);
        conn().EseguiSql(idDb(), QStringLiteral("INSERT INTO ") + t
                                     + QStringLiteral("(Anno, NumReg, RigaIva, Iva, TipoPartita, GruppoPartita, "
                                                      "MastroPartita, ContoPartita, ImponibileMon, Imponibile, ImpostaMon, "
                                                      "Imposta, ImpostaNDMon, ImpostaND, ImponibileNDMon, ImponibileND, "
                                                      "ImpVentilazione) VALUES (")
                                     + valori.join(u',') + u')');
        // Has to be read right after the INSERT, before another statement on this connection
        // replaces the count.
        if (conn().DatabaseDao(idDb()).RecordsAffected() < 1) {
            psErrori += QStringLiteral("\r\nRiga Iva non inserita (") + iva + u')';
            return false;
        }
        return true;
    };
    if (perCodice) {
        for (const scIvaApp& r : ctx.mgRiepilogoIva) {
            const bool forzato = uguale(r.osForzatura, "S");
            // Blanking wins over forcing and empties only the four non-deductible columns; the
            // full tax is still written.
            const bool bianco = uguale(r.osSbiancaIndetrIva, "S");
            const vb::Currency zero;
            if (!inserisci(r.osIva, {r.ouImponibileMon, r.ouImponibile, forzato ? r.ouImpostaTotRigheMon : r.ouImpostaMon,
                                     forzato ? r.ouImpostaTotRighe : r.ouImposta,
                                     bianco ? zero : forzato ? r.ouImpostaNDTotRigheMon : r.ouImpostaNDMon,
                                     bianco ? zero : forzato ? r.ouImpostaNDTotRighe : r.ouImpostaND,
                                     bianco ? zero : r.ouImponibileNDMon, bianco ? zero : r.ouImponibileND,
                                     r.ouImpVentilazione}))
                return false;
        }
        return true;
    }
    // Per row, as the rows are stored now (the per-rate check changed some of them).
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from MovPnDettFatt where Anno = ") + lit(ctx.miAnno, 2)
                                           + QStringLiteral(" And NumReg = ") + lit(ctx.mlNumReg, 3)
                                           + QStringLiteral(" Order by RigReg"),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const auto c = [&](const char* nome) { return ad.LeggiCampo(h, QLatin1String(nome)); };
        const QString iva = c("Iva").toString();
        // Rows without a VAT code are skipped before the counter moves, so RigaIva stays without
        // gaps.
        if (ug().EVuoto(iva, 8, 1, false))
            continue;
        vb::Currency ndMon, nd;
        // The non-deductible taxable amount is looked up only when the row itself carries
        // non-deductible tax; otherwise both figures stay zero, even if the code has a percentage.
        if (c("ImportoMon").toCurrency() != vb::Currency() && c("ImpostaIndetrMon").toCurrency() != vb::Currency())
            LeggiPercNonDetr(iva, c("ImportoMon").toCurrency(), ndMon, nd);
        if (!inserisci(iva, {c("ImportoMon").toCurrency(), c("Importo").toCurrency(), c("ImpostaMon").toCurrency(),
                             c("Imposta").toCurrency(), c("ImpostaIndetrMon").toCurrency(), c("ImpostaIndetr").toCurrency(),
                             ndMon, nd,
                             VerificaVentilazione(c("GruppoPartita").toString(), c("MastroPartita").toString(),
                                                  c("ContoPartita").toString(), c("Importo").toCurrency(),
                                                  c("Imposta").toCurrency(), iva)}))
            return false;
    }
    return true;
}

} // namespace ContFatPas
