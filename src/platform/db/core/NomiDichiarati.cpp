/*
 * Restores the upper and lower case of result column names. RicordaDichiarazioni splits a script
 * into statements and stores the column names that its CREATE TABLE and ALTER TABLE ... ADD
 * declare, in one process-wide table keyed by lower-case table and column. NomeRisultato consults
 * that table for a column under its own name, and otherwise falls back on the words NomiScritti
 * took from the select list. A declaration affects only the names asked for after it was recorded.
 */
#include "platform/db/core/NomiDichiarati.h"

#include "platform/db/core/AnalisiSql.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace db::interno {
namespace {

// Held around every use of dichiarate(), which hands out a bare reference. A QMutex is not
// recursive: code holding it must not call RicordaDichiarazioni or NomeRisultato.
QMutex& guardia()
{
    static QMutex m;
    return m;
}

// "tabella.colonna" in lower case -> the column as declared.
QHash<QString, QString>& dichiarate()
{
    static QHash<QString, QString> h;
    return h;
}

// The parts of a list at its top-level commas, up to the bracket that closes it.
QStringList parti(const QString& lista)
{
    QStringList r;
    // Brackets opened inside the list; the caller has already cut off the list's own. In "Id int,
    // Importo numeric(10,2))" the comma after 10 stands at level 1 and splits nothing, and the
    // last bracket takes the level to -1, ending the list with two parts.
    int livello = 0;
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const QChar c = lista[i];
        // A quoted stretch is skipped whole, so a comma or bracket in a default value does not
        // count. One never closed runs to the end of the text.
        if (c == u'\'' || c == u'"') {
            const qsizetype chiusa = lista.indexOf(c, i + 1);
            i = chiusa < 0 ? lista.size() - 1 : chiusa;
        } else if (c == u'(') {
            ++livello;
        } else if (c == u')' && --livello < 0) {
            r << lista.mid(inizio, i - inizio);
            return r;
        } else if (c == u',' && livello == 0) {
            r << lista.mid(inizio, i - inizio);
            inizio = i + 1;
        }
    }
    r << lista.mid(inizio);
    return r;
}

// The caller holds guardia(). A column declared again replaces the earlier spelling.
void ricorda(const QString& tabella, const QString& colonna)
{
    dichiarate().insert(tabella.toLower() + u'.' + colonna.toLower(), colonna);
}

// The words of a text outside its literals, as written; a quoted name without its quotes.
QStringList parole(const QString& testo)
{
    // A single-quoted literal is matched but captured in no group, so its words are consumed
    // without being listed.
    static const QRegularExpression parola(QStringLiteral("'(?:[^']|'')*'?|\"([^\"]*)\"?|([A-Za-z_][A-Za-z0-9_$]*)"));
    QStringList r;
    for (auto it = parola.globalMatch(testo); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedLength(2) > 0)
            r << m.captured(2);
        else if (m.capturedLength(1) > 0)
            r << m.captured(1);
    }
    return r;
}

} // namespace

void RicordaDichiarazioni(const QString& sql)
{
    static const QRegularExpression crea(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP(?:ORARY)?\\s+)?TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:\\w+\\.)?(\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression modifica(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(?:IF\\s+EXISTS\\s+)?(?:ONLY\\s+)?(?:\\w+\\.)?(\\w+)\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression aggiunta(
        QStringLiteral("^\\s*ADD\\s+(?:COLUMN\\s+)?(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colonna(QStringLiteral("^\\s*(\\w+)\\s"));
    // A table constraint opens with a word just as a column does: without this test PRIMARY KEY
    // (...) would be recorded as a column named PRIMARY.
    static const QRegularExpression vincolo(
        QStringLiteral("^\\s*(PRIMARY|UNIQUE|CONSTRAINT|FOREIGN|CHECK|EXCLUDE|LIKE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(QLatin1String("TABLE"), Qt::CaseInsensitive))
        return;
    const QMutexLocker blocco(&guardia());
    for (const QString& istruzione : IstruzioniSql(sql)) {
        if (const auto m = crea.match(istruzione); m.hasMatch()) {
            // The blank added to each part lets a bare column name, with no type after it, still
            // match a pattern that ends in white space.
            for (const QString& parte : parti(istruzione.mid(m.capturedEnd())))
                if (const auto c = colonna.match(parte + u' '); c.hasMatch() && !vincolo.match(parte).hasMatch())
                    ricorda(m.captured(1), c.captured(1));
        } else if (const auto a = modifica.match(istruzione); a.hasMatch()) {
            for (const QString& parte : parti(a.captured(2)))
                if (const auto c = aggiunta.match(parte + u' '); c.hasMatch())
                    ricorda(a.captured(1), c.captured(1));
        }
    }
}

QStringList NomiScritti(const QString& sql)
{
    const AnalisiSelect analisi = AnalizzaSelect(sql);
    return parole(analisi.posizioneFrom > 0 ? sql.left(analisi.posizioneFrom) : sql);
}

QString NomeRisultato(const QString& nome, const QString& tabella, const QString& origine, const QStringList& scritti)
{
    // An alias differs from `origine`, so it skips the declarations and is settled by the select
    // list.
    if (!tabella.isEmpty() && origine.compare(nome, Qt::CaseInsensitive) == 0) {
        if (origine != origine.toLower())
            return origine;  // the file keeps the declared name
        const QMutexLocker blocco(&guardia());
        if (const auto it = dichiarate().constFind(tabella.toLower() + u'.' + origine.toLower()); it != dichiarate().cend())
            return it.value();
    }
    // A capital shows that the engine did not fold this name, so it stands.
    if (nome != nome.toLower())
        return nome;
    for (const QString& p : scritti)
        if (p.compare(nome, Qt::CaseInsensitive) == 0)
            return p;
    return nome;
}

} // namespace db::interno
