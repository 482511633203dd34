/*
 * Finds out whether a load was committed when the connection was lost before the answer came:
 * under a declared, limited wait it takes the year's numbering lock, then counts the headers with
 * the load's key and file name.
 */
#include "import/EsitoCaricamento.h"

#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/AttesaServer.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

namespace EsitoCaricamento {

std::optional<bool> CaricatoDopoConferma(ContestoCaricamento& ctx, std::int16_t anno, std::int32_t numero,
                                         const QString& nomeFile)
{
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    db::ConnessioneDb& connessione = ctx.ambiente->Connessione();
    const QString idDb = ctx.ambiente->IdDb();
    const db::AttesaDichiarata attesa(
        Transazioni::TestoVerificaEsito(QStringLiteral("il caricamento del documento"), QStringLiteral("il documento")),
        Transazioni::AttesaEsitoMassima);
    return Transazioni::EsitoDopoConferma(attesa, Transazioni::Operazioni(&connessione, false, idDb), [&] {
        // The lock must come before the count. The load holds it until its transaction ends, so
        // obtaining it means the outcome is settled; an earlier count could miss a header about to
        // be committed.
        connessione.BloccaProgressivo(idDb, QStringLiteral("FatXmlTest"), QStringLiteral("XmlNumRif"),
                                      {QString::number(anno)});
        db::AccessoDati ad;
        QString h;
        db::ChiusuraRecordset chiusura{ad, h};
        // The file name is part of the test because, after a rollback, another load may have taken
        // the same year and number; the key alone would then answer true for the wrong document.
        h = ad.ApriRecordset(connessione, idDb, QString(),
                             QStringLiteral("Select count(*) as Quanti from FatXmlTest Where XmlAnno = ")
                                 + ug.FormattaSql(vb::Variant(anno), 2) + QStringLiteral(" and XmlNumRif = ")
                                 + ug.FormattaSql(vb::Variant(numero), 3) + QStringLiteral(" and NomeFile = ")
                                 + ug.FormattaSql(vb::Variant(nomeFile), 8),
                             false, db::AccessoDati::Snapshot);
        return ad.ValoreCampo(h, QStringLiteral("Quanti")).toLong() > 0;
    });
}

} // namespace EsitoCaricamento
