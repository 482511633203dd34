/*
 * Resolves a VAT code from the rate, natura and exemption held in the load context. CercaIvaRiga
 * tries three sources in turn and stops at the first that fits: the default pairs, the supplier's
 * code, then the VAT table through CercaIvaTabIva. LeggiIvaDefault has to fill the pairs' rates
 * beforehand, because the rate comparison reads them from the same context. A code from a default
 * pair travels with a mark that the functions at the end build, recognise and remove. The searches
 * raise on failure, and the two entry points that fill or read the current load turn that into an
 * error box.
 */
#include "import/IvaXml.h"

#include "import/ConversioniXml.h"
#include "import/RicercaArchivio.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Currency.h"
#include "platform/vb/ErroreVb.h"

#include <exception>
#include <optional>

namespace IvaXml {

namespace {

using RicercaArchivio::Lit;

const QString MarcaCoppia = QStringLiteral("\u00A7$");  // "§$"
const vb::Currency NessunaAliquota = vb::Currency(-999);

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// A rate text of the document ("22.00") as the utility object reads numbers.
QString testoNumerico(const QString& aliquota)
{
    // QString::replace changes its object, so a copy is taken. With a comma as separator "22.00"
    // becomes "22,00"; with a point the text stays the same.
    return QString(aliquota).replace(QLatin1Char('.'), ug().SeparatoreDecimali());
}

std::optional<vb::Currency> numero(const QString& testo)
{
    try {
        return vb::Currency::parse(testo);
    } catch (const vb::ErroreVb&) {  // too large to be a rate: compared as text
        return std::nullopt;
    }
}

// FENatura related to the natura `n` (upper case): a shorter code it stands for (N2 for N2.2)
// when `n` is longer than two characters, else every code that begins with it (N2.1, N2.2
// for N2). Compared by position rather than LIKE, so that no character of the document acts
// as a wildcard.
QString naturaCorrelata(const QString& n)
{
    // For N2.2 this accepts the codes N2 and N2.2 but not N2.1. `n` goes into the SQL as given, so
    // a lower-case natura would never equal upper(FENatura).
    if (n.size() > 2)
        return QStringLiteral("substr(") + Lit(n) + QStringLiteral(", 1, length(FENatura)) = upper(FENatura)")
            + QStringLiteral(" And FENatura is not null");
    return QStringLiteral("substr(upper(FENatura), 1, ") + QString::number(n.size()) + QStringLiteral(") = ") + Lit(n)
        + QStringLiteral(" And FENatura is not null");
}

void mostra(ContestoCaricamento& ctx, const vb::ErroreVb& e)
{
    ctx.MostraErrore(e);
}

// Every failure of a search that goes on without a result, as a run-time error for the box.
template <typename Fn>
bool intercetta(ContestoCaricamento& ctx, const QString& sorgente, Fn&& fn)
{
    // A false answer tells the caller to drop whatever `fn` had begun to produce. An exception
    // that is not derived from std::exception is not caught here and reaches the caller.
    try {
        fn();
        return true;
    } catch (const vb::ErroreVb& e) {
        mostra(ctx, e);
    } catch (const std::exception& e) {
        mostra(ctx, vb::ErroreDaEccezione(e).conSorgente(sorgente));
    }
    return false;
}

QString cercaIvaRiga(ContestoCaricamento& ctx)
{
    // Tested before the natura as well: a line with a valid natura but an unreadable rate gets no
    // code from any source.
    if (AliquotaIllegibile(ctx.AliquotaIvaRiga))
        return QString();
    // Default pairs. A pair the user left wholly empty (no code, no natura) is not in use.
    auto inUso = [&](int i) { return !ctx.IvaDef[i].isEmpty() || !ctx.NaturaDef[i].isEmpty(); };
    // A line with a natura is compared with the pairs by natura alone. When none fits, the pairs
    // are not tried again by rate; the search moves on to the supplier. A pair with a natura but
    // no code still answers its mark, so the result is then not empty.
    if (!ug().EVuoto(ctx.NaturaRiga, 8)) {
        for (int i = 1; i <= 3; ++i) {
            if (inUso(i) && StessaNatura(ctx.NaturaDef[i], ctx.NaturaRiga))
                return CodiceCoppia(i, ctx.IvaDef[i]);
        }
    } else {
        for (int i = 1; i <= 3; ++i) {
            if (!inUso(i))
                continue;
            // A pair that has a natura is not taken by rate, so a 0 rate without natura does not
            // pick up an exempt pair. With AliquotaRiga 22 and pairs at 10 and 22, both without
            // natura, pair 2 answers.
            const bool perAliquota = ctx.NaturaDef[i].isEmpty() && ctx.AliquotaIvaDef[i] == ctx.AliquotaRiga;
            const bool soloImposta = ctx.AliquotaRiga == NessunaAliquota && ctx.AliquotaIvaDef[i] > vb::Currency();
            if (perAliquota || soloImposta)
                return CodiceCoppia(i, ctx.IvaDef[i]);
        }
    }

    // The supplier's own code, when its rate and natura are the line's.
    if (!ug().EVuoto(ctx.IvaFor, 8)) {
        const vb::Currency aliquota = ug().ValoreValuta(testoNumerico(ctx.AliquotaIvaRiga), true);
        // Two empty naturas count as the same, so an ordinary taxed line fits a supplier code
        // without natura, while a supplier code with one is passed over.
        if (aliquota == ctx.AliquotaFor && StessaNatura(ctx.FENaturaFor, ctx.NaturaRiga))
            return ctx.IvaFor;
    }

    // Without a rate text the table is not searched, not even for an N6 natura, whose search would
    // ignore the rate.
    if (ug().EVuoto(ctx.AliquotaIvaRiga, 8))
        return QString();
    return CercaIvaTabIva(ctx, ctx.AliquotaIvaRiga, ctx.NaturaRiga, ctx.AFEIvaEseRiga);
}

} // namespace

void LeggiIvaDefault(ContestoCaricamento& ctx, const QString& codice, std::int16_t indice)
{
    if (ug().EVuoto(codice, 8) || indice < 1 || indice > 3)
        return;
    intercetta(ctx, QStringLiteral("LeggiIvaDefault"), [&] {
        const auto riga = RicercaArchivio::PrimaRiga(
            ctx, QStringLiteral("Select * from tabiva") + QStringLiteral(" Where Iva = ") + Lit(codice),
            {QStringLiteral("Aliquota"), QStringLiteral("FENatura"), QStringLiteral("AFEIvaEse")});
        // Leaves only the lambda: a code missing from the table counts as success and shows no
        // box.
        if (!riga)
            return;
        // Positions follow the list of names given to PrimaRiga. The rate read here decides
        // matches in CercaIvaRiga; the natura comparison there uses NaturaDef, not the FENatura
        // stored below.
        ctx.AliquotaIvaDef[indice] = riga->at(0).toCurrency();
        ctx.FENaturaIvaDef[indice] = riga->at(1).toString();
        ctx.AFEIvaEseIvaDef[indice] = riga->at(2).toString();
    });
}

QString CercaIvaRiga(ContestoCaricamento& ctx)
{
    QString codice;
    if (!intercetta(ctx, QStringLiteral("CercaIvaRiga"), [&] { codice = cercaIvaRiga(ctx); }))
        return QString();
    return codice;
}

QString CercaIvaTabIva(ContestoCaricamento& ctx, const QString& aliquota, const QString& natura,
                       const QString& esenzione)
{
    const QString base = QStringLiteral("Select Iva,TipoIva,PercNonDetr from tabiva");
    const QString n = natura.toUpper();
    const bool inversione = n.startsWith(QLatin1String("N6"));

    QString parteAliquota;
    if (!inversione) {
        const vb::Currency valore = ug().ValoreValuta(testoNumerico(aliquota), false);
        // A zero rate also accepts table rows without a rate. The brackets are needed because And
        // binds tighter than or: without them the natura condition would apply to only one of the
        // two alternatives.
        parteAliquota = QStringLiteral(" Where (Aliquota=") + ug().FormattaSql(vb::Variant(valore.toDouble()), 5)
            + (valore == vb::Currency() ? QStringLiteral(" or Aliquota is null)") : QStringLiteral(")"));
    }

    // From strict to loose, so a related natura is considered only after the exact one has failed
    // with and without the exemption code. With an empty natura passes 3 and 4 repeat 1 and 2;
    // with an empty exemption code passes 1 and 2 are alike, as are 3 and 4.
    for (int passata = 1; passata <= 4; ++passata) {
        const bool esatta = passata <= 2;
        QString sql = base;
        if (!inversione) {
            sql += parteAliquota;
            // A missing natura is a condition too: it excludes exempt codes that share the rate,
            // such as those at 0.
            if (n.isEmpty())
                sql += QStringLiteral(" And coalesce(FENatura, '') = ''");
            else if (esatta)
                sql += QStringLiteral(" And upper(FENatura) = ") + Lit(n);
            else
                sql += QStringLiteral(" And ") + naturaCorrelata(n);
        } else if (esatta) {
            sql += QStringLiteral(" Where upper(FENatura) = ") + Lit(n);
        } else {
            sql += QStringLiteral(" Where ") + naturaCorrelata(n);
        }
        if ((passata == 1 || passata == 3) && !ug().EVuoto(esenzione, 8))
            sql += QStringLiteral(" And upper(AFEIvaEse) = ") + Lit(esenzione.toUpper());
        sql += QStringLiteral(" order by FA_Iva_Prior desc, Iva");

        const auto riga = RicercaArchivio::PrimaRiga(ctx, sql, {QStringLiteral("Iva")});
        if (riga)
            return riga->at(0).toString();
    }
    return QString();
}

bool AliquotaIllegibile(const QString& aliquota)
{
    return !ug().EVuoto(aliquota, 8) && !ConversioniXml::ValutaDiTesto(aliquota);
}

QString CodiceCoppia(int coppia, const QString& codice)
{
    return MarcaCoppia + QString::number(coppia) + MarcaCoppia + codice;
}

bool HaMarcaCoppia(const QString& codice)
{
    return codice.startsWith(MarcaCoppia);
}

int NumeroCoppia(const QString& codice)
{
    if (!HaMarcaCoppia(codice))
        return 0;
    return ug().ValoreIntero(codice.mid(MarcaCoppia.size(), 1), true);
}

QString TogliMarcaCoppia(const QString& codice)
{
    if (!HaMarcaCoppia(codice))
        return codice;
    // Two marks of two characters and one digit make 5: "§$2§$22" gives "22". A pair number of two
    // digits would break this count and NumeroCoppia.
    return codice.mid(2 * MarcaCoppia.size() + 1);
}

bool StessaAliquota(const QString& a, const QString& b)
{
    const QString ta = a.trimmed();
    const QString tb = b.trimmed();
    if (ta.isEmpty() || tb.isEmpty())
        return ta.isEmpty() && tb.isEmpty();
    // Numbers are compared only when both texts convert; otherwise the trimmed texts must be
    // identical, letter case included.
    const auto na = numero(ta);
    const auto nb = numero(tb);
    if (na && nb)
        return *na == *nb;
    return ta == tb;
}

bool StessaNatura(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace IvaXml
