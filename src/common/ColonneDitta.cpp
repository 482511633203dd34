/*
 * Brings an older company database up to the columns listed in Aggiunte. Completa compares the
 * list with the catalogue, issues an ALTER TABLE for what is missing, then compares again. The
 * second reading decides the outcome, not the success of the statements; the error is kept beside
 * it as an explanation. The answer goes back in Esito and, when something was missing, to the log
 * too.
 */
#include "common/ColonneDitta.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"

#include <QDebug>

#include <algorithm>

namespace ColonneDitta {
namespace {

struct Colonna {
    const char* tabella;
    const char* nome;
    const char* tipo;  // as schema/company.sql declares it
};

// Each column a later version added to a table of company.sql, in the order added.
constexpr Colonna Aggiunte[] = {
    {"FatXmlTest", "IdCaricamento", "VARCHAR(40)"},
};

QString nomeIntero(const Colonna& c)
{
    return QString::fromLatin1(c.tabella) + u'.' + QString::fromLatin1(c.nome);
}

// The columns of the list the database lacks; a table it lacks altogether is not this module's.
QList<const Colonna*> mancanti(db::ConnessioneDb& connessione, const QString& idDb)
{
    // The pointers refer to the constant list, so they stay valid after this function returns and
    // across both readings.
    QList<const Colonna*> elenco;
    const db::Database ditta = connessione.DatabaseDao(idDb);
    for (const Colonna& c : Aggiunte) {
        db::TableDef tabella;
        try {
            tabella = ditta.TableDefs(QString::fromLatin1(c.tabella));
        } catch (const vb::ErroreVb& e) {
            if (e.numero() != 3265)  // 3265: no such table
                throw;
            continue;
        }
        // Names are compared without regard to case, as SQL does for plain column names; an exact
        // comparison could ask for a column that is already there.
        const QVector<db::Field>& campi = tabella.Fields();
        if (std::none_of(campi.cbegin(), campi.cend(), [&](const db::Field& f) {
                return f.Name().compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0;
            }))
            elenco << &c;
    }
    return elenco;
}

} // namespace

Esito Completa(db::ConnessioneDb& connessione, const QString& idDb)
{
    if (db::Transazione::Livello() > 0)
        vb::SollevaErrore(5, QStringLiteral("ColonneDitta::Completa"));
    Esito esito;
    // Outside the try blocks on purpose: if the catalogue cannot be read at this point, nothing
    // has been attempted and the error goes to the caller.
    const QList<const Colonna*> prima = mancanti(connessione, idDb);
    if (prima.isEmpty())
        return esito;
    // The first refusal ends the loop: the columns after it are not tried, and those already added
    // stay.
    try {
        for (const Colonna* c : prima)
            connessione.EseguiSql(idDb,
                                  QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                      .arg(QString::fromLatin1(c->tabella), QString::fromLatin1(c->nome),
                                           QString::fromLatin1(c->tipo)),
                                  db::ConnessioneDb::AttesaBreve);
    } catch (const vb::ErroreVb& e) {
        esito.numero = e.numero();
        esito.descrizione = e.descrizione();
    }
    // Read again whatever the answer: a change whose answer the server lost may have been made.
    QList<const Colonna*> dopo;
    try {
        dopo = mancanti(connessione, idDb);
    } catch (const vb::ErroreVb& e) {
        // The first error is kept, since it tells why the change was refused; the reading's own
        // error counts when there was none before.
        if (esito.numero == 0) {
            esito.numero = e.numero();
            esito.descrizione = e.descrizione();
        }
        // With the catalogue unread, the columns missing at the start are all reported as still
        // missing, so that none is taken for present without proof.
        dopo = prima;
    }
    for (const Colonna* c : std::as_const(dopo))
        esito.mancanti << nomeIntero(*c);
    // This can be reached after an error too, when the change was made but its answer was lost:
    // `numero` may then be non-zero beside Aggiunte, so callers must judge by `stato`.
    if (dopo.isEmpty()) {
        esito.stato = Esito::Stato::Aggiunte;
        QStringList aggiunte;
        for (const Colonna* c : prima)
            aggiunte << nomeIntero(*c);
        qWarning().noquote() << QStringLiteral("Archivio della ditta: aggiunte le colonne %1").arg(aggiunte.join(QStringLiteral(", ")));
        return esito;
    }
    esito.stato = Esito::Stato::NonAggiunte;
    qWarning().noquote() << QStringLiteral("Archivio della ditta: colonne %1 non aggiunte (errore %2 %3): la scheda delle "
                                           "fatture ricevute non ne scrive nessuna")
                                .arg(esito.mancanti.join(QStringLiteral(", ")))
                                .arg(esito.numero)
                                .arg(esito.descrizione);
    return esito;
}

} // namespace ColonneDitta
