/*
 * Turns the result of a query into text that a test can compare. RigheSql opens a snapshot
 * recordset, collects the column names once, then walks the rows and reads each value by its name.
 * The formatting of a value depends on its type, and decimal numbers also pass through a clean-up
 * of their zeros. ElencoSql joins those same rows into one string.
 */
#include "support/ElencoSql.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/vb/Variant.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace testkit {
namespace {

// Up to four decimals, trailing zeros dropped.
QString numero(QString testo)
{
    testo.replace(u',', u'.');
    // Zeros go only after a point: "104.5000" becomes "104.5" and "3.0000" becomes "3", while
    // "100" keeps its zeros.
    if (testo.contains(u'.')) {
        while (testo.endsWith(u'0'))
            testo.chop(1);
        if (testo.endsWith(u'.'))
            testo.chop(1);
    }
    // A tiny negative such as -0.0000001 is written "-0.000000" with six decimals and reaches this
    // line as "-0".
    return testo == QStringLiteral("-0") ? QStringLiteral("0") : testo;
}

QString testo(const vb::Variant& v, const QString& nullo)
{
    switch (v.tipo()) {
    case vb::TipoVar::Null:
        return nullo;
    case vb::TipoVar::Currency:
        return numero(v.toCurrency().toXml(4));
    case vb::TipoVar::Double:
        return numero(QString::number(v.toDouble(), 'f', 6));
    case vb::TipoVar::Date: {
        const vb::Date d = v.toDate();
        const QString giorno = d.toXml();
        // A date whose time is exactly midnight equals its own day, so it is written without a
        // time.
        if (d == d.soloData())
            return giorno;
        return giorno + u' ' + v.toQVariant().toDateTime().toString(QStringLiteral("hh:mm:ss"));
    }
    default:
        return v.toString();
    }
}

} // namespace

QList<QStringList> RigheSql(db::ConnessioneDb& conn, const QString& idDb, const QString& sql, const QString& nullo)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn, idDb, QString(), sql, false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    db::RecordsetModel* m = ad.RecordsetDao(h);
    QStringList nomi;
    for (int i = 0; i < m->FieldCount(); ++i) {
        const QString nome = m->Fields(i).Name();
        // Values are read by name below, so names equal but for case would not tell two columns
        // apart. The test is marked failed, but the reading goes on.
        if (nomi.contains(nome, Qt::CaseInsensitive))
            ADD_FAILURE() << "colonna senza un nome suo (as ...): " << nome.toStdString() << " in "
                          << sql.toStdString();
        nomi << nome;
    }
    QList<QStringList> righe;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        QStringList colonne;
        for (const QString& nome : nomi)
            colonne << testo(ad.ValoreCampo(h, nome), nullo);
        righe << colonne;
    }
    return righe;
}

QString ElencoSql(db::ConnessioneDb& conn, const QString& idDb, const QString& sql, const QString& traRighe,
                  const QString& traColonne, const QString& nullo)
{
    QStringList righe;
    for (const QStringList& colonne : RigheSql(conn, idDb, sql, nullo))
        righe << colonne.join(traColonne);
    return righe.join(traRighe);
}

} // namespace testkit
