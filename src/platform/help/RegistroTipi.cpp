/*
 * Holds the fixed table of field kinds and the rules for reading an account option. The table is
 * built at the first call to Tutti and not changed afterwards, so the pointers Trova returns into
 * it stay good between calls. TipoConto stands apart from the table: it works on the option's text
 * alone.
 */
#include "platform/help/RegistroTipi.h"

namespace help::RegistroTipi {

namespace {

// Entries are filled by position, in the field order of DefinizioneTipo: a field added or moved
// there shifts the values here.
QVector<DefinizioneTipo> crea()
{
    QVector<DefinizioneTipo> t;
    // Chart of accounts: groups have no ledger and no account, ledgers no account.
    t.append({QStringLiteral("Conto"), QStringLiteral("Piano dei conti"), QStringLiteral("PianoConti"),
              {QStringLiteral("Gruppo"), QStringLiteral("Mastro"), QStringLiteral("Conto")},
              QStringLiteral("Descrizione"),
              {QStringLiteral("PartIva"), QStringLiteral("CodFisc"), QStringLiteral("Comune"), QStringLiteral("Pr")},
              QStringLiteral("Mastro <> '' AND Conto <> ''"), UsoOpzione::TipoConto});
    // Shares PianoConti with Conto and Mastro, so the fixed condition is what keeps their rows
    // apart. Having one code column, it is not an account code for CodiceConto().
    t.append({QStringLiteral("Gruppo"), QStringLiteral("Gruppi"), QStringLiteral("PianoConti"), {QStringLiteral("Gruppo")},
              QStringLiteral("Descrizione"), {}, QStringLiteral("Mastro = '' AND Conto = ''"), UsoOpzione::Nessuno});
    t.append({QStringLiteral("Mastro"), QStringLiteral("Mastri"), QStringLiteral("PianoConti"), {QStringLiteral("Mastro")},
              QStringLiteral("Descrizione"), {QStringLiteral("Gruppo")}, QStringLiteral("Mastro <> '' AND Conto = ''"),
              UsoOpzione::GruppoDelMastro});
    t.append({QStringLiteral("Causale"), QStringLiteral("Causali contabili"), QStringLiteral("Causali"), {QStringLiteral("Causale")},
              QStringLiteral("DescrAgg"), {QStringLiteral("TipoCausale"), QStringLiteral("TipoReg")}, QString(),
              UsoOpzione::Nessuno});
    t.append({QStringLiteral("Iva"), QStringLiteral("Codici IVA"), QStringLiteral("TabIva"), {QStringLiteral("Iva")},
              QStringLiteral("DescrizioneBreve"), {QStringLiteral("Aliquota"), QStringLiteral("FENatura")}, QString(),
              UsoOpzione::Nessuno});
    t.append({QStringLiteral("Decodifiche"), QStringLiteral("Decodifiche"), QStringLiteral("Decodifiche"), {QStringLiteral("Codice")},
              QStringLiteral("Descrizione"), {}, QString(), UsoOpzione::Nessuno});
    t.append({QStringLiteral("Moneta"), QStringLiteral("Monete"), QStringLiteral("Monete"), {QStringLiteral("Moneta")},
              QStringLiteral("Descrizione"), {QStringLiteral("Iso"), QStringLiteral("NumDec")}, QString(),
              UsoOpzione::Nessuno});
    t.append({QStringLiteral("Banca"), QStringLiteral("Banche"), QStringLiteral("Banche"), {QStringLiteral("Banca")},
              QStringLiteral("Descrizione"), {QStringLiteral("Abi"), QStringLiteral("Cab")}, QString(),
              UsoOpzione::Nessuno});
    t.append({QStringLiteral("Articolo"), QStringLiteral("Articoli"), QStringLiteral("Articoli"), {QStringLiteral("Articolo")},
              QStringLiteral("Descrizione"), {QStringLiteral("Barcode")}, QString(), UsoOpzione::Nessuno});
    t.append({QStringLiteral("PagTipo"), QStringLiteral("Tipi di pagamento"), QStringLiteral("PagTipi"), {QStringLiteral("PagTipo")},
              QStringLiteral("Descrizione"), {QStringLiteral("FETipPag")}, QString(), UsoOpzione::Nessuno});
    return t;
}

} // namespace

const QVector<DefinizioneTipo>& Tutti()
{
    // A local static is built once, even when several threads make the first call together.
    static const QVector<DefinizioneTipo> tipi = crea();
    return tipi;
}

const DefinizioneTipo* Trova(const QString& nome)
{
    // Outer spaces are ignored; an empty name matches no kind and ends in nullptr.
    const QString n = nome.trimmed();
    for (const DefinizioneTipo& t : Tutti()) {
        if (t.nome.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Strips one leading minus, then one letter, and accepts the rest only if it is a known kind. "-2"
// gives "2", "c3" gives "3" and "-c3" also "3", while "g0" leaves "0" and "-4" leaves "4", which
// both give "".
QString TipoConto(const QString& opzione)
{
    QString o = opzione.trimmed();
    if (o.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
        return QString();
    if (o.startsWith(QLatin1Char('-')))
        o = o.mid(1);
    // The empty test must come first, because at(0) needs a character and "-" alone has become
    // empty by now.
    if (!o.isEmpty() && QStringLiteral("gcf").contains(o.at(0).toLower()))
        o = o.mid(1);
    // The whole remainder must match: "12" gives "", and so does "c 3", since the inner space is
    // not trimmed.
    if (o == QLatin1String("1") || o == QLatin1String("2") || o == QLatin1String("3"))
        return o;
    return QString();
}

} // namespace help::RegistroTipi
