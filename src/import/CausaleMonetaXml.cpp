#include "import/CausaleMonetaXml.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/util/UtilGenerali.h"

#include <optional>

namespace CausaleMonetaXml {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString lit(const QString& testo)
{
    return ug().FormattaSql(testo, 8);
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

// The columns `colonne` of the first row of a read-only query on the company database;
// nothing when it has no row.
std::optional<QStringList> primaRiga(ContestoCaricamento& ctx, const QString& sql, const QStringList& colonne)
{
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(), sql, false,
                                             db::AccessoDati::Snapshot);
    std::optional<QStringList> riga;
    try {
        if (!accesso.NessunRecord(rs)) {
            riga.emplace();
            for (const QString& colonna : colonne)
                riga->append(accesso.LeggiCampo(rs, colonna).toString());
        }
    } catch (...) {
        accesso.ChiudiRecordset(rs);
        throw;
    }
    accesso.ChiudiRecordset(rs);
    return riga;
}

void scriviTestata(ContestoCaricamento& ctx, const QString& colonna, const QString& valore)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsTest, colonna, valore);
}

// The causale the user chose for the load, when it is one of the purchase register.
bool causaleScelta(ContestoCaricamento& ctx)
{
    const auto riga = primaRiga(ctx,
                                QStringLiteral("Select Causali.Prefisso, Causali.RevCharge") + QStringLiteral(" From Causali")
                                    + QStringLiteral(" Where Causali.Causale = ") + lit(ctx.CausaleDef)
                                    + QStringLiteral(" And Causali.TipoReg = ") + lit(QStringLiteral("A")),
                                {QStringLiteral("Prefisso")});
    if (!riga)
        return false;
    scriviTestata(ctx, QStringLiteral("Causale"), ctx.CausaleDef);
    scriviTestata(ctx, QStringLiteral("PreProt"), riga->at(0));
    return true;
}

// The code the causali know the document type by: its translation in TabTrascod ("§TD"),
// else the type itself.
QString codiceTipoDocumento(ContestoCaricamento& ctx, const QString& tipo)
{
    const auto riga = primaRiga(ctx,
                                QStringLiteral("Select CodExt from TabTrascod") + QStringLiteral(" Where Tabella = ")
                                    + lit(QStringLiteral("\u00A7TD")) + QStringLiteral(" and Codint1 = ") + lit(tipo),
                                {QStringLiteral("CodExt")});
    return riga ? riga->at(0) : tipo;
}

// One pass of the search: purchase causali of the document type, in the first sweep matched to
// the reverse charge of the VAT summary, narrowed by the Assosoftware codes of the pass
// (`codiciPassata` of them, an empty code adding no condition); best priority first.
QString interrogazionePassata(ContestoCaricamento& ctx, const QString& codiceTipo, int giro, int codiciPassata)
{
    QString sql = QStringLiteral("Select Causali.Causale, Causali.Prefisso, Causali.RevCharge")
        + QStringLiteral(" From Causali left join FattDocumenti")
        + QStringLiteral(" On FattDocumenti.Causale = Causali.Causale")
        + QStringLiteral(" Where Causali.FATipoDoc = ") + lit(codiceTipo)
        + QStringLiteral(" And Causali.TipoReg = ") + lit(QStringLiteral("A"));
    if (giro == 1 && ctx.ConNaturaN6)
        sql += QStringLiteral(" And Causali.RevCharge = ")
            + lit(ctx.ConAltreNature ? QStringLiteral("M") : QStringLiteral("S"));
    static const char* const colonneAsw[] = {"AFETipDoc", "AFECarDoc", "AFETratFisc"};
    for (int i = 1; i <= codiciPassata; ++i) {
        if (!vuoto(ctx.CodiciAswDoc[std::size_t(i)]))
            sql += QStringLiteral(" And ") + QString::fromLatin1(colonneAsw[i - 1]) + QStringLiteral(" = ")
                + lit(ctx.CodiciAswDoc[std::size_t(i)]);
    }
    sql += QStringLiteral(" Order by Causali.FA_TD_Prior desc");
    // Without reverse charge, a causale without it comes first among those of one priority.
    if (!ctx.ConNaturaN6)
        sql += QStringLiteral(", CASE WHEN Causali.RevCharge = 'N' THEN 0 ELSE 1 END");
    sql += QStringLiteral(", Causali.Causale");
    return sql;
}

} // namespace

bool CercaCausaleXml(ContestoCaricamento& ctx, const QString& tipoDocumento)
{
    if (!vuoto(ctx.CausaleDef))
        return causaleScelta(ctx);

    const QString codiceTipo = codiceTipoDocumento(ctx, tipoDocumento);
    // Pass p runs when the Assosoftware code of its own number is there (pass 3 depends on
    // the third code though it filters on the first alone); pass 4 always runs.
    struct Passata {
        int codiceRichiesto;  // 0: none
        int codiciFiltrati;
    };
    static constexpr Passata passate[] = {{1, 3}, {2, 2}, {3, 1}, {0, 0}};
    for (int giro = 1; giro <= 2; ++giro) {
        // Without reverse charge the second sweep would ask the first one's questions again.
        if (giro == 2 && !ctx.ConNaturaN6)
            break;
        for (const Passata& p : passate) {
            if (p.codiceRichiesto != 0 && vuoto(ctx.CodiciAswDoc[std::size_t(p.codiceRichiesto)]))
                continue;
            const auto riga = primaRiga(ctx, interrogazionePassata(ctx, codiceTipo, giro, p.codiciFiltrati),
                                        {QStringLiteral("Causale"), QStringLiteral("Prefisso")});
            if (riga) {
                scriviTestata(ctx, QStringLiteral("Causale"), riga->at(0));
                scriviTestata(ctx, QStringLiteral("PreProt"), riga->at(1));
                return true;
            }
        }
    }
    return false;
}

void CercaMonetaXml(ContestoCaricamento& ctx)
{
    const QString divisa = ctx.AccessoXml.LeggiCampo(ctx.RsTest, QStringLiteral("DGD_Divisa")).toString();
    if (vuoto(divisa))
        return;
    const auto riga = primaRiga(ctx, QStringLiteral("Select Moneta from Monete") + QStringLiteral(" Where Iso = ") + lit(divisa),
                                {QStringLiteral("Moneta")});
    if (riga)
        scriviTestata(ctx, QStringLiteral("Moneta"), riga->at(0));
}

} // namespace CausaleMonetaXml
