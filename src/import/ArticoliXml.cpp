/*
 * Picks one archive query from the kind of an article code, runs it and copies the first row into
 * the load context. That context is both input and output: the supplier account must already be in
 * it for a supplier's own code to match, and a caller sees a match only in its line fields.
 */
#include "import/ArticoliXml.h"

#include "import/RicercaArchivio.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <exception>

namespace ArticoliXml {

void CercaArticoloXml(ContestoCaricamento& ctx, const QString& codiceTipo, const QString& codiceValore)
{
    using RicercaArchivio::Lit;
    // The literals below are lower case and compared exactly, so "EAN13" must become "ean13" to
    // reach the barcode query by its prefix.
    const QString tipo = codiceTipo.toLower();
    // A supplier's article code means nothing without the supplier.
    if (util::UtilGenerali::Globale().EVuoto(ctx.ContoFor, 8) && tipo == QLatin1String("aswartfor"))
        return;

    // Qualified by table because ArticoliFor has an Articolo column too, which the join would make
    // ambiguous.
    const QString colonne =
        QStringLiteral("Articoli.Articolo,Articoli.GruppoMerAcq,Articoli.MastroMerAcq,Articoli.ContoMerAcq");
    QString sql;
    if (tipo == QLatin1String("aswartfor")) {
        sql = QStringLiteral("Select ") + colonne + QStringLiteral(" from ArticoliFor")
            + QStringLiteral(" inner join Articoli") + QStringLiteral(" On ArticoliFor.Articolo = Articoli.Articolo")
            + QStringLiteral(" Where ArticoliFor.ArticoloFor = ") + Lit(codiceValore)
            + QStringLiteral(" And ArticoliFor.GruppoFor = ") + Lit(ctx.GruppoFor)
            + QStringLiteral(" And ArticoliFor.MastroFor = ") + Lit(ctx.MastroFor)
            + QStringLiteral(" And ArticoliFor.ContoFor = ") + Lit(ctx.ContoFor);
    } else if (tipo == QLatin1String("aswcodean") || tipo.startsWith(QLatin1String("ean"))) {
        sql = QStringLiteral("Select ") + colonne + QStringLiteral(" from Articoli")
            + QStringLiteral(" Where Barcode = ") + Lit(codiceValore);
    } else {
        // An empty or unknown kind ends here too.
        sql = QStringLiteral("Select ") + colonne + QStringLiteral(" from Articoli")
            + QStringLiteral(" Where Articolo = ") + Lit(codiceValore);
    }

    try {
        const auto riga = RicercaArchivio::PrimaRiga(
            ctx, sql,
            {QStringLiteral("Articolo"), QStringLiteral("GruppoMerAcq"), QStringLiteral("MastroMerAcq"),
             QStringLiteral("ContoMerAcq")});
        // A miss leaves the values of an earlier match standing.
        if (!riga)
            return;
        ctx.ArticoloRiga = riga->at(0).toString();
        ctx.GruppoRiga = riga->at(1).toString();
        ctx.MastroRiga = riga->at(2).toString();
        ctx.ContoRiga = riga->at(3).toString();
    } catch (const vb::ErroreVb& e) {
        ctx.MostraErrore(e);
    } catch (const std::exception& e) {
        // Not rethrown, so the caller carries on after the box.
        ctx.MostraErrore(vb::ErroreDaEccezione(e).conSorgente(QStringLiteral("CercaArticoloXml")));
    }
}

} // namespace ArticoliXml
