/*
 * Builds SQL text for the detail rows of one registration and, except for the VAT summary, runs it
 * on conn(). The row table's name comes from righe, values go in as literals through lit, and
 * registrazione supplies the Where clause to which the other functions append their own AND
 * conditions. Counter-parties are written in two ways: one account named by the caller, or the
 * single account found on the opposite side of the entry.
 */
#include "accounting/UtilPN.h"
#include "accounting/UtilContComune.h"

#include "common/CodiciConto.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace UtilPN {

using namespace UtilCont::interno;
using UtilCont::NomeTabella;
using UtilCont::TabellaPrimaNota;

namespace {

QString righe(InsiemePrimaNota insieme) { return NomeTabella(insieme, TabellaPrimaNota::Righe); }

// The clause brings its own leading space and Where, so callers append it straight after the table
// or the joins and go on with AND. Both columns carry the table name because the summary query
// joins other tables.
QString registrazione(const QString& t, std::int16_t anno, std::int32_t numReg)
{
    return QStringLiteral(" Where ") + t + QStringLiteral(".Anno = ") + lit(anno, 2) + QStringLiteral(" And ") + t
        + QStringLiteral(".NumReg = ") + lit(numReg, 3);
}

} // namespace

QString SqlRiepilogoIva(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme)
{
    const QString t = righe(insieme);
    QString s = QStringLiteral("SELECT ") + t + QStringLiteral(".Iva");
    for (const char* c : {"ImportoMon", "Importo", "ImpostaMon", "Imposta", "ImpostaIndetrMon", "ImpostaIndetr"})
        s += QStringLiteral(", Sum(") + t + u'.' + QLatin1String(c) + QStringLiteral(") AS Tot") + QLatin1String(c);
    // Grouping is by VAT code alone, so every other column has to sit in an aggregate.
    // ValVentilazione counts Importo plus Imposta only for rows whose account has Ventilazione S
    // and whose code is not of type 2 to 5: 100.00 and 22.00 add 122.00 for such a row, 0 for the
    // rest. The LEFT JOIN keeps rows without a matching account in the sums; their Ventilazione is
    // null and takes the ELSE branch.
    s += QStringLiteral(", max(") + t + QStringLiteral(".Forzatura) AS ValForzatura")
        + QStringLiteral(", max(TabIva.TipoIva) as ValTipoIva, max(TabIva.Aliquota) as ValAliquota")
        + QStringLiteral(", max(TabIva.RevCharge) as ValRevCharge")
        + QStringLiteral(", max(TabIva.EsclBollato) as SbiancaIndetrIva")
        + QStringLiteral(", max(TabIva.PercNonDetr) as ValPercNonDetr")
        + QStringLiteral(", Sum(CASE WHEN upper(PianoConti.Ventilazione) = 'S' And TabIva.TipoIva <> '2'")
        + QStringLiteral(" And TabIva.TipoIva <> '3' And TabIva.TipoIva <> '4' And TabIva.TipoIva <> '5' THEN ") + t
        + QStringLiteral(".Importo + ") + t + QStringLiteral(".Imposta ELSE 0 END) AS ValVentilazione")
        + QStringLiteral(" From (") + t + QStringLiteral(" INNER JOIN TabIva ON ") + t
        + QStringLiteral(".Iva = TabIva.Iva) LEFT JOIN PianoConti ON (") + t
        + QStringLiteral(".ContoPartita = PianoConti.Conto) AND (") + t
        + QStringLiteral(".MastroPartita = PianoConti.Mastro) AND (") + t
        + QStringLiteral(".GruppoPartita = PianoConti.Gruppo)") + registrazione(t, piAnno, plNumReg)
        + QStringLiteral(" GROUP BY ") + t + QStringLiteral(".Iva HAVING ") + t + QStringLiteral(".Iva IS NOT NULL");
    return s;
}

void SommaIndetraibile(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme, const QString& psSegno)
{
    // The sign becomes an SQL operator in the text below, not a literal, so anything but these two
    // must be stopped before the statement is built.
    if (psSegno != QLatin1String("+") && psSegno != QLatin1String("-"))
        vb::SollevaErrore(5, QStringLiteral("SommaIndetraibile"));
    const QString t = righe(insieme);
    // The CASE protects an amount whose non-deductible tax is null: adding null would turn the
    // amount itself into null. Nothing on the row records that the tax was added, so each "+"
    // needs exactly one "-" to undo it: 100.00 with 8.80 becomes 108.80 and then 100.00 again,
    // while a second "+" would give 117.60.
    conn().EseguiSql(idDb(), QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ImportoMon = CASE WHEN ImpostaIndetrMon IS NULL")
                                 + QStringLiteral(" THEN ImportoMon ELSE ImportoMon ") + psSegno
                                 + QStringLiteral(" ImpostaIndetrMon END, Importo = CASE WHEN ImpostaIndetr IS NULL")
                                 + QStringLiteral(" THEN Importo ELSE Importo ") + psSegno
                                 + QStringLiteral(" ImpostaIndetr END") + registrazione(t, piAnno, plNumReg)
                                 + QStringLiteral(" AND upper(Forzatura) <> ") + lit(QStringLiteral("I"), 8)
                                 + QStringLiteral(" AND Iva IS NOT NULL"));
}

std::int32_t UltimaRigaReg(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme, bool pbSuccessiva,
                           bool pbSoloForzate)
{
    const QString t = righe(insieme);
    QString sql = QStringLiteral("Select RigReg from ") + t + registrazione(t, piAnno, plNumReg);
    if (pbSoloForzate)
        sql += QStringLiteral(" AND upper(Forzatura) = ") + lit(QStringLiteral("I"), 8);
    sql += QStringLiteral(" order by RigReg DESC LIMIT 1");
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(), sql, false, db::AccessoDati::Snapshot);
    // Declared after ad, so it is destroyed before ad on every way out.
    db::ChiusuraRecordset chiusura{ad, h};
    // With rows 1, 2 and 5 the answer is 5, or 6 with pbSuccessiva. If pbSoloForzate is set and
    // only row 2 is forced, it is 2 or 3, and 3 may then already belong to an ordinary row.
    const std::int32_t agg = pbSuccessiva ? 1 : 0;
    if (ad.NessunRecord(h))
        return agg;
    return ad.LeggiCampo(h, QStringLiteral("RigReg")).toLong() + agg;
}

bool InserisciRigaDifferenza(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                             std::int32_t& plRigReg, const vb::Variant& pvPreProt, const vb::Variant& pvNumProt,
                             const vb::Variant& pvDataProt, const vb::Variant& pvPreDoc, const vb::Variant& pvNumDoc,
                             const vb::Variant& pvDataDoc, const QString& psGruppo, const QString& psMastro,
                             const QString& psConto, const QString& psDareAvere, vb::Currency puImportoMon1,
                             vb::Currency puImporto1, vb::Currency puImportoMon2, vb::Currency puImporto2,
                             double pdCambio, QString& psErrore)
{
    psErrore.clear();
    try {
        // The ImportoMon pair alone decides: a difference in Importo only writes no row. The
        // caller gets true here as well, so the 0 is what tells it that no row was added.
        if (puImportoMon1 == puImportoMon2) {
            plRigReg = 0;
            return true;
        }
        const QString t = righe(insieme);
        // The order must match the column list of the INSERT, value for column; plRigReg fills
        // both RigReg and RigLiv. The differences keep their sign, 100.00 against 100.05 giving
        // -0.05, and psDareAvere is not turned round for a negative one.
        const QStringList valori{lit(piAnno, 2),
                                 lit(plNumReg, 3),
                                 lit(plRigReg, 3),
                                 lit(plRigReg, 3),
                                 lit(pvPreProt, 8),
                                 lit(pvNumProt, 3),
                                 lit(pvDataProt, 7),
                                 lit(pvPreDoc, 8),
                                 lit(pvNumDoc, 8),
                                 lit(pvDataDoc, 7),
                                 lit(QStringLiteral("1"), 8),
                                 lit(psGruppo, 8),
                                 lit(psMastro, 8),
                                 lit(psConto, 8),
                                 lit(psDareAvere, 8),
                                 lit(puImportoMon1 - puImportoMon2, 6),
                                 lit(puImporto1 - puImporto2, 6),
                                 lit(pdCambio, 5),
                                 lit(QStringLiteral("I"), 8),
                                 lit(QStringLiteral("I"), 8)};
        conn().EseguiSql(idDb(), QStringLiteral("INSERT INTO ") + t
                                     + QStringLiteral("(Anno, NumReg, RigReg, RigLiv, PreProt, NumProt, DataProt, PreDoc, "
                                                      "NumDoc, DataDoc, TipoPartita, GruppoPartita, MastroPartita, "
                                                      "ContoPartita, DareAvere, ImportoMon, Importo, Cambio, Forzatura, "
                                                      "ForzaturaMonCor) VALUES (")
                                     + valori.join(u',') + u')');
        return true;
    } catch (const vb::ErroreVb& e) {
        // Only vb::ErroreVb becomes a text and false; an exception of another type goes on to the
        // caller.
        psErrore = QStringLiteral("Errore(") + QString::number(e.numero()) + QStringLiteral("): ") + e.descrizione();
        return false;
    }
}

void ImpostaContropartitaIva(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                             const vb::Variant& pvTipo, const QString& psConto)
{
    QString gruppo, mastro, conto;
    CodiciConto::DividiConto(psConto, gruppo, mastro, conto);
    const QString t = righe(insieme);
    // The parentheses round the Or are essential: AND binds tighter, so without them the forced
    // rows of other registrations would be updated too.
    conn().EseguiSql(idDb(), QStringLiteral("UPDATE ") + t + QStringLiteral(" Set TipoCPartita = ") + lit(pvTipo, 8)
                                 + QStringLiteral(", GruppoCPartita = ") + lit(gruppo, 8)
                                 + QStringLiteral(", MastroCPartita = ") + lit(mastro, 8)
                                 + QStringLiteral(", ContoCPartita = ") + lit(conto, 8)
                                 + registrazione(t, piAnno, plNumReg) + QStringLiteral(" AND RigReg > 1")
                                 + QStringLiteral(" AND (Iva IS NOT NULL Or upper(Forzatura) = ")
                                 + lit(QStringLiteral("I"), 8) + u')');
}

void ImpostaContropartite(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme, std::int32_t piDaRiga,
                          bool pbSoloNonIva, bool pbSempre)
{
    // The passes do not disturb each other: they read the Partita columns and write the CPartita
    // ones. With one D row and three A rows, the first pass gives D's account to the three; the
    // second finds three rows and leaves the D row alone, or clears it with pbSempre.
    ImpostaContropartiteLato(piAnno, plNumReg, insieme, QStringLiteral("D"), piDaRiga, pbSoloNonIva, pbSempre);
    ImpostaContropartiteLato(piAnno, plNumReg, insieme, QStringLiteral("A"), piDaRiga, pbSoloNonIva, pbSempre);
}

void ImpostaContropartiteLato(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                              const QString& psLato, std::int32_t piDaRiga, bool pbSoloNonIva, bool pbSempre)
{
    const QString t = righe(insieme);
    // One filter serves both the reading of side psLato and the update of the other side, so
    // piDaRiga and pbSoloNonIva limit the two alike.
    const auto filtro = [&](const QString& lato) {
        QString f = registrazione(t, piAnno, plNumReg) + QStringLiteral(" AND RigReg >= ") + lit(piDaRiga, 3)
            + QStringLiteral(" AND upper(DareAvere) = ") + lit(lato.trimmed().toUpper(), 8);
        if (pbSoloNonIva)
            f += QStringLiteral(" AND Iva IS NULL AND upper(Forzatura) <> ") + lit(QStringLiteral("I"), 8);
        return f;
    };
    db::AccessoDati ad;
    // The Group by makes a side without rows return no record, where a bare count would return one
    // with 0. Max is only a way to read the columns beside the count: over several rows the four
    // maxima could come from different accounts, so they are used only when the count is 1.
    const QString h = ad.ApriRecordset(
        conn(), idDb(), QString(),
        QStringLiteral("Select count(*) as TotRighe, Max(TipoPartita) AS TipoPartitaU, Max(GruppoPartita) AS "
                       "GruppoPartitaU, Max(MastroPartita) AS MastroPartitaU, Max(ContoPartita) AS ContoPartitaU From ")
            + t + filtro(psLato) + QStringLiteral(" Group by upper(DareAvere)"),
        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    const bool una = !ad.NessunRecord(h) && ad.LeggiCampo(h, QStringLiteral("TotRighe")).toLong() == 1;
    if (!una && !pbSempre)
        return;
    const auto valore = [&](const char* campo) {
        return lit(una ? ad.LeggiCampo(h, QLatin1String(campo)).toString() : QString(), 8);
    };
    conn().EseguiSql(idDb(), QStringLiteral("UPDATE ") + t + QStringLiteral(" Set TipoCPartita = ") + valore("TipoPartitaU")
                                 + QStringLiteral(", GruppoCPartita = ") + valore("GruppoPartitaU")
                                 + QStringLiteral(", MastroCPartita = ") + valore("MastroPartitaU")
                                 + QStringLiteral(", ContoCPartita = ") + valore("ContoPartitaU")
                                 + filtro(Parametri::InvertiDA(psLato).toString()));
}

} // namespace UtilPN
