/*
 * Reads and rewrites the row numbers of one invoice's VAT summary directly in the database. The
 * statements share the table name and the invoice condition built by the helpers here. Shifting
 * uses two updates over a range of rows, renumbering walks the rows one by one, and both open a
 * write scope on that table before changing anything.
 */
#include "editors/NumeriRiepilogoIva.h"

#include "common/ConnessioneDitta.h"
#include "import/TabelleFatXml.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/util/UtilGenerali.h"

namespace NumeriRiepilogoIva {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString tabella()
{
    return TabelleFatXml::Nome(TabelleFatXml::Tabella::Iva);
}

// Begins with a blank and the where keyword, so it must directly follow the table name or the Set
// clause; callers append further AND conditions or the order after it.
QString fattura(std::int16_t anno, std::int32_t numero)
{
    return QStringLiteral(" where XmlAnno = ") + ug().FormattaSql(anno, 2) + QStringLiteral(" AND XmlNumRif = ")
           + ug().FormattaSql(numero, 3);
}

void esegui(const QString& sql)
{
    ConnessioneDitta::ggConnessioneDb().EseguiSql(ConnessioneDitta::IdDb(), sql);
}

} // namespace

std::int32_t UltimoNumero(std::int16_t anno, std::int32_t numero)
{
    db::AccessoDati ad;
    QString h;
    db::ChiusuraRecordset chiusura{ad, h};
    h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                         QStringLiteral("Select XmlRigDet from ") + tabella() + fattura(anno, numero)
                             + QStringLiteral(" order by XmlRigDet DESC LIMIT 1"),
                         false, db::AccessoDati::Snapshot);
    return ad.NessunRecord(h) ? 0 : std::int32_t(ad.LeggiCampo(h, QStringLiteral("XmlRigDet")).toLong());
}

// The numbering writes under a scope of its own: it is a hook of the VAT summary editor's line
// grid, whose save and delete call it after their door, inside their level.
void SpostaRighe(std::int16_t anno, std::int32_t numero, std::int32_t da, std::int32_t passo)
{
    const db::ScritturaAmmessa ammessa(db::Modifiche, QStringList{tabella()},
                                       "the VAT summary's renumbering, a hook of its line grid's save after its door");
    const QString offset = QString::number(Spostamento);
    // With rows 1 to 4, da 3 and passo 1, this turns 3 and 4 into 10003 and 10004, out of the way
    // of the numbers still in use.
    esegui(QStringLiteral("Update ") + tabella() + QStringLiteral(" Set XmlRigDet = XmlRigDet + ") + offset
           + fattura(anno, numero) + QStringLiteral(" AND XmlRigDet >= ") + ug().FormattaSql(da, 3));
    if (passo == 0)
        return;
    // The rows at the offset or above are just those moved by the first update, provided stored
    // numbers stay below it. In the same example 10003 and 10004 come back as 4 and 5, leaving 3
    // free.
    esegui(QStringLiteral("Update ") + tabella() + QStringLiteral(" Set XmlRigDet = XmlRigDet - ") + offset
           + (passo > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ")) + QString::number(std::abs(passo))
           + fattura(anno, numero) + QStringLiteral(" AND XmlRigDet >= ") + ug().FormattaSql(Spostamento, 3));
}

void RenumRighe(std::int16_t anno, std::int32_t numero)
{
    db::AccessoDati ad;
    QString h;
    db::ChiusuraRecordset chiusura{ad, h};
    h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                         QStringLiteral("Select * from ") + tabella() + fattura(anno, numero)
                             + QStringLiteral(" order by XmlRigDet"),
                         false, db::AccessoDati::Dynaset);
    const db::ScritturaAmmessa ammessa(db::Modifiche, QStringList{tabella()},
                                       "the VAT summary's renumbering, a hook of its line grid's delete after its door");
    std::int32_t n = 1;
    // Going upwards, distinct positive numbers can only fall, onto a value already vacated: 1, 3,
    // 4 becomes 1, 2, 3. Rows already in place are not written.
    for (ad.PrimoRecord(h); !ad.FineRecordset(h); ad.RecordSuccessivo(h), ++n) {
        if (ad.LeggiCampo(h, QStringLiteral("XmlRigDet")).toLong() == n)
            continue;
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, QStringLiteral("XmlRigDet"), n);
        ad.AggiornaRecord(h);
    }
}

} // namespace NumeriRiepilogoIva
