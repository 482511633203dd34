/*
 * Builds the text of the SQL statements that decode a code and fill a lookup list for one kind;
 * nothing is run here. The conditions for code, option and search text are made separately, may
 * come back empty, and are joined with AND once the blank ones are dropped. Column names taken
 * from a caller are first resolved to the table's own names. SqlElenco and SqlConteggio take a
 * finished condition, so a caller must give both the same one for the total to agree with the
 * rows.
 */
#include "platform/help/InterrogazioneAiuto.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/util/UtilGenerali.h"

namespace help {

namespace {

QString letterale(const QString& testo)
{
    return util::UtilGenerali::Globale().FormattaSql(testo, 8);
}

// A LIKE pattern whose wildcards in the text are taken as plain characters.
QString modelloLike(const QString& testo, bool iniziaCon)
{
    QString t = testo;
    // Backslashes are doubled first: done later, this would also double the ones added before %
    // and _.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    // The outer % signs are added after the escaping, so they stay wildcards: "10%" becomes 10\%%
    // for a prefix match and %10\%% for a match anywhere.
    return letterale((iniziaCon ? QString() : QStringLiteral("%")) + t + QStringLiteral("%"))
           + QStringLiteral(" ESCAPE '\\'");
}

// Pieces are joined as they stand, so one with an OR at its top level must bring its own brackets.
// When all are blank the result is empty, and no stray AND is left.
QString unisci(const QStringList& condizioni)
{
    QStringList c;
    for (const QString& x : condizioni) {
        if (!x.trimmed().isEmpty())
            c.append(x);
    }
    return c.join(QStringLiteral(" AND "));
}

} // namespace

// The definition is kept by reference and must outlive this object; the table description is
// owned.
InterrogazioneAiuto::InterrogazioneAiuto(const DefinizioneTipo& tipo, db::TableDef tabella)
    : tipo_(tipo), tabella_(std::move(tabella))
{
}

QString InterrogazioneAiuto::NomeColonna(const QString& nome) const
{
    QString n = nome.trimmed();
    const int punto = n.indexOf(QLatin1Char('.'));
    if (punto >= 0) {
        // A prefix naming another table makes the column unknown, even if this table has a column
        // of that name.
        if (n.left(punto).trimmed().compare(tipo_.tabella, Qt::CaseInsensitive) != 0)
            return QString();
        n = n.mid(punto + 1).trimmed();
    }
    for (const db::Field& f : tabella_.Fields()) {
        if (f.Name().compare(n, Qt::CaseInsensitive) == 0)
            return f.Name();
    }
    return QString();
}

// Unlike NomeColonna this strips neither spaces nor a table prefix, so pass it a resolved name; an
// unknown one counts as not text.
bool InterrogazioneAiuto::ColonnaTesto(const QString& nome) const
{
    for (const db::Field& f : tabella_.Fields()) {
        if (f.Name().compare(nome, Qt::CaseInsensitive) == 0)
            return f.Type() == db::dbText || f.Type() == db::dbMemo;
    }
    return false;
}

QStringList InterrogazioneAiuto::ColonneDaElenco(const QString& elenco) const
{
    QString testo = elenco;
    // Turning the markers into commas keeps the names on either side apart; the blank pieces this
    // leaves are dropped by NomeColonna below.
    testo.replace(QStringLiteral("§pri§"), QStringLiteral(","), Qt::CaseInsensitive);
    testo.replace(QStringLiteral("§dop§"), QStringLiteral(","), Qt::CaseInsensitive);
    QStringList risultato;
    QStringList escluse = tipo_.colonneCodice;
    escluse.append(tipo_.colonnaDescrizione);
    for (const QString& parte : testo.split(QLatin1Char(','))) {
        const QString nome = NomeColonna(parte);
        if (nome.isEmpty() || escluse.contains(nome, Qt::CaseInsensitive) || risultato.contains(nome, Qt::CaseInsensitive))
            continue;
        risultato.append(nome);
    }
    return risultato;
}

QString InterrogazioneAiuto::CondizioneCodice(const QString& codice) const
{
    const QString t = codice.trimmed();
    if (!tipo_.CodiceConto())
        return tipo_.colonneCodice.at(0) + QStringLiteral(" = ") + letterale(t);
    QStringList parti;
    if (t.contains(QLatin1Char('-'))) {
        const QStringList p = t.split(QLatin1Char('-'));
        // Anything after the second dash is run together: "40-01-00-01" gives 40, 01, 0001.
        // Missing parts become empty strings and are compared as such.
        parti = {p.value(0), p.value(1), p.mid(2).join(QString())};
    } else if (t.size() <= 2) {
        return tipo_.colonneCodice.at(1) + QStringLiteral(" = ") + letterale(t);
    } else {
        // The edit shape is cut by position: "40010001" gives 40, 01 and 0001.
        parti = {t.left(2), t.mid(2, 2), t.mid(4)};
    }
    QStringList c;
    // Relies on an account kind having exactly its three code columns in the order group, ledger,
    // account.
    for (int i = 0; i < 3; ++i)
        c.append(tipo_.colonneCodice.at(i) + QStringLiteral(" = ") + letterale(parti.at(i).trimmed()));
    return c.join(QStringLiteral(" AND "));
}

QString InterrogazioneAiuto::CondizioneOpzione(const OpzioneAiuto& opzione) const
{
    if (opzione.Mancante())
        return QString();
    switch (tipo_.opzione) {
    case UsoOpzione::TipoConto: {
        const QString tipo = RegistroTipi::TipoConto(opzione.Testo());
        // An empty result lifts the restriction rather than matching nothing, so accounts of every
        // type remain.
        if (tipo.isEmpty() || NomeColonna(QStringLiteral("Tipo")).isEmpty())
            return QString();
        return QStringLiteral("Tipo = ") + letterale(tipo);
    }
    case UsoOpzione::GruppoDelMastro:
        return QStringLiteral("Gruppo = ") + letterale(opzione.Testo().trimmed());
    case UsoOpzione::Nessuno:
        break;
    }
    return QString();
}

QString InterrogazioneAiuto::CondizioneRicerca(const QString& testo, const QStringList& colonne, Ricerca dove) const
{
    QString t = testo.trimmed();
    if (t.isEmpty())
        return QString();
    QStringList alternative;
    QString codice = t;
    // The code columns are joined without separators, so "40-01" must be looked for as 4001. The
    // description and text columns are still searched with the dashes.
    if (tipo_.CodiceConto())
        codice.remove(QLatin1Char('-'));
    // A lone "-" leaves no code here, and its pattern would be a bare % that matches every row.
    if (!codice.isEmpty() && dove != Ricerca::Descrizione)
        alternative.append(espressioneCodice() + QStringLiteral(" LIKE ") + modelloLike(codice, true));
    QStringList testi;
    if (dove != Ricerca::Codice)
        testi.append(tipo_.colonnaDescrizione);
    if (dove == Ricerca::Tutto)
        testi.append(colonne);
    for (const QString& c : testi) {
        if (!c.isEmpty() && ColonnaTesto(c))
            alternative.append(c + QStringLiteral(" LIKE ") + modelloLike(t, false));
    }
    // There was a text but nothing to compare it with, such as "-" searched in account codes only:
    // no row may match, whereas an empty text restricts nothing.
    if (alternative.isEmpty())
        return QStringLiteral("1 = 0");
    return QStringLiteral("(") + alternative.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

QString InterrogazioneAiuto::CondizioneBase(const OpzioneAiuto& opzione, const QString& filtro) const
{
    // Without the brackets an OR inside the filter would let rows past the fixed and option
    // conditions.
    const QString f = filtro.trimmed().isEmpty() ? QString() : QStringLiteral("(") + filtro + QStringLiteral(")");
    return unisci({tipo_.condizioneFissa, CondizioneOpzione(opzione), f});
}

QString InterrogazioneAiuto::SqlDecodifica(const QString& codice, const OpzioneAiuto& opzione,
                                           const QString& filtro) const
{
    // The code condition is never blank, so WHERE always has something after it. Ordering before
    // LIMIT 1 settles which row wins when several match, as with a ledger alone.
    return QStringLiteral("SELECT * FROM ") + tipo_.tabella + QStringLiteral(" WHERE ")
           + unisci({CondizioneCodice(codice), CondizioneBase(opzione, filtro)}) + QStringLiteral(" ORDER BY ")
           + ordinaCodice(false) + QStringLiteral(" LIMIT 1");
}

QString InterrogazioneAiuto::SqlElenco(const QStringList& colonne, const QString& condizione, const QString& ordine,
                                       bool discendente, int limite, int scarto) const
{
    QStringList scelte = tipo_.colonneCodice;
    scelte.append(tipo_.colonnaDescrizione);
    for (const QString& c : colonne) {
        const QString nome = NomeColonna(c);
        if (!nome.isEmpty() && !scelte.contains(nome, Qt::CaseInsensitive))
            scelte.append(nome);
    }
    QString sql = QStringLiteral("SELECT ") + scelte.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tipo_.tabella;
    if (!condizione.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condizione;
    // Only a column of the list may sort it: the name is the table's own, never the caller's text.
    const QString colonnaOrdine = NomeColonna(ordine);
    // An unknown sort column falls back to the code instead of failing.
    const bool perCodice = colonnaOrdine.isEmpty() || tipo_.colonneCodice.contains(colonnaOrdine, Qt::CaseInsensitive);
    sql += QStringLiteral(" ORDER BY ");
    if (!perCodice)
        sql += db::TermineOrdinamento(colonnaOrdine, discendente, ColonnaTesto(colonnaOrdine)) + QStringLiteral(", ");
    // After another column the code is an ascending tie-breaker whatever the direction. It keeps
    // rows with equal values in a steady order, so successive LIMIT/OFFSET blocks neither repeat
    // nor skip them.
    sql += ordinaCodice(perCodice && discendente);
    sql += QStringLiteral(" LIMIT ") + QString::number(limite) + QStringLiteral(" OFFSET ") + QString::number(scarto);
    return sql;
}

QString InterrogazioneAiuto::SqlConteggio(const QString& condizione) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) AS Righe FROM ") + tipo_.tabella;
    if (!condizione.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condizione;
    return sql;
}

QString InterrogazioneAiuto::CodiceDaParti(const QStringList& parti) const
{
    if (!tipo_.CodiceConto())
        return parti.value(0);
    return parti.value(0) + QLatin1Char('-') + parti.value(1) + QLatin1Char('-') + parti.value(2);
}

QString InterrogazioneAiuto::espressioneCodice() const
{
    if (tipo_.colonneCodice.size() == 1)
        return tipo_.colonneCodice.at(0);
    // Gives the edit shape, 40 || 01 || 0001 being 40010001; the brackets make it one operand for
    // LIKE.
    return QStringLiteral("(") + tipo_.colonneCodice.join(QStringLiteral(" || ")) + QStringLiteral(")");
}

QString InterrogazioneAiuto::ordinaCodice(bool discendente) const
{
    QStringList c;
    // DESC applies to a single column in SQL, so each code column needs its own.
    for (const QString& col : tipo_.colonneCodice)
        c.append(discendente ? col + QStringLiteral(" DESC") : col);
    return c.join(QStringLiteral(", "));
}

} // namespace help
