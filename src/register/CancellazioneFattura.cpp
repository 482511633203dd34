/*
 * Brackets the delete of an invoice with its lock, its confirmation questions and a separate
 * transaction level for its child rows. blocco_ carries the locked year and number from Prepara to
 * CancellaRighe, which builds its SQL from them and leaves the open level in righe_ for Concludi.
 * The calls run in that order, with Rilascia last, because CancellaRighe refuses to work once
 * blocco_ is empty.
 */
#include "register/CancellazioneFattura.h"

#include "common/BloccoFattura.h"
#include "common/ConnessioneDitta.h"
#include "common/Intercetta.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/util/UtilGenerali.h"

#include <exception>

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

} // namespace

bool CancellazioneFattura::Prepara(const QString& numero, const QString& anno, bool contabilizzata)
{
    // One exit for every refusal: Rilascia does nothing while blocco_ is empty, so it also serves
    // the case where the lock was not obtained.
    auto ferma = [this] {
        Rilascia();
        return false;
    };
    // No delete while another program has the invoice open (an editor, a posting).
    const auto a = std::int16_t(ug().ValoreIntero(anno));
    const auto n = std::int32_t(ug().ValoreLungo(numero));
    const BloccoFattura::Risultato r = BloccoFattura::Prendi(a, n);
    if (r.esito != BloccoFattura::Esito::Preso) {
        frmMsgCom::msgCom(r.esito == BloccoFattura::Esito::Errore ? r.descrizione
                                                                  : BloccoFattura::TestoInUso(numero, anno, r),
                          QStringLiteral("&Ok"));
        return ferma();
    }
    // Set only once the lock is really held, so that neither Rilascia nor the destructor lets go
    // of a lock another program owns.
    blocco_ = std::make_pair(a, n);
    // An answer of 2 is the second button, Annulla. The last argument preselects a button: Annulla
    // for a posted invoice, Ok in the general question below.
    if (contabilizzata
        && frmMsgCom::msgCom(QStringLiteral("Confermi Cancellazione di una fattura contabilizzata"), QStringLiteral("&Ok"),
                             QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 2)
               == 2)
        return ferma();
    if (frmMsgCom::msgCom(QStringLiteral("Confermi cancellazione di questa fattura\r\nE di tutti i suoi dati"),
                          QStringLiteral("&Ok"), QStringLiteral("Annulla"), std::nullopt, std::nullopt, 80, false, 600,
                          std::nullopt, 1)
        == 2)
        return ferma();
    return true;
}

bool CancellazioneFattura::CancellaRighe()
{
    if (!blocco_)
        return false;
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    righe_ = std::make_unique<db::GuardiaTransazione>(Transazioni::Operazioni());
    righe_->Avvia();
    try {
        const db::ScritturaAmmessa ammessa(db::Cancellazioni, {"FatXmlDett", "FatXmlPag", "FatXmlIva", "FatXmlDatiGen"},
                                           "the card's delete of the invoice's rows, a hook of its delete after its "
                                           "door, under the card's own lock of the invoice");
        const QString condizione = QStringLiteral(" Where XmlAnno = ") + ug().FormattaSql(vb::Variant(blocco_->first), 2)
                                   + QStringLiteral(" And XmlNumRif = ") + ug().FormattaSql(vb::Variant(blocco_->second), 3);
        for (const QString& tabella : {QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlPag"), QStringLiteral("FatXmlIva"),
                                      QStringLiteral("FatXmlDatiGen")})
            connessione.EseguiSql(ConnessioneDitta::IdDb(), QStringLiteral("DELETE FROM ") + tabella + condizione);
    } catch (const std::exception& e) {
        // Dropped before the message, so the level is not left open while the user reads it.
        righe_.reset();  // rolled back
        MostraEccezione(e);
        return false;
    }
    // On success the level is still open in righe_; Concludi must follow to commit or drop it.
    return true;
}

void CancellazioneFattura::Concludi(bool riuscita)
{
    // Ended on every road: a level that fails to close rolls back, and the engine's own then
    // raises at its commit.
    std::unique_ptr<db::GuardiaTransazione> righe = std::move(righe_);
    // righe is null when CancellaRighe failed or never ran, and then nothing is committed here.
    if (righe && riuscita)
        righe->Consolida();
}

void CancellazioneFattura::Rilascia()
{
    if (blocco_) {
        BloccoFattura::Rilascia(blocco_->first, blocco_->second);
        // Emptying the pair makes a repeated call do nothing, as when the destructor follows an
        // explicit release.
        blocco_.reset();
    }
}
