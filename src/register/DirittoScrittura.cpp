/*
 * Lets the card write an invoice only after asking who holds it. The engine's state steers the
 * checks: in state 1 Controllo asks about a holder and Prendi takes a lock, in other states both
 * let the write pass. The invoice is identified from boxes 20 and 10 at each call, so they must
 * still show the one to be written. The lock lives in presa_ from Prendi until Rilascia.
 */
#include "register/DirittoScrittura.h"

#include "common/frmMsgCom.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/util/UtilGenerali.h"
#include "register/frmFEPassTest.h"

#include <optional>

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// A command that would save first, on a read-only card holding changes.
const QString ModificheNonSalvabili =
    QStringLiteral("La maschera è in sola lettura: le modifiche sullo schermo non si possono salvare.\r\n"
                   "«Annulla» mostra di nuovo la fattura com'è salvata, poi si può ripetere il comando.");

} // namespace

const QString& DirittoScrittura::TestoSenzaMarcaCaricamento()
{
    static const QString testo = QStringLiteral(
        "La fattura non si può salvare, cancellare, segnare né contabilizzare: all'archivio della ditta manca la "
        "colonna IdCaricamento della tabella FatXmlTest, senza la quale la scheda non riconosce un documento "
        "sostituito da un nuovo caricamento. Il programma la aggiunge quando apre la ditta, se il database lo "
        "permette.");
    return testo;
}

std::int16_t DirittoScrittura::stato() const
{
    // Without an engine the state is 0, so Controllo and Prendi return before they use the engine
    // pointer.
    const motori::MotoreScheda* motore = scheda_.ogTirsel();
    return motore ? motore->LeggiStato() : std::int16_t(0);
}

std::pair<std::int16_t, std::int32_t> DirittoScrittura::fatturaMostrata() const
{
    return {std::int16_t(ug().ValoreIntero(scheda_.txt(20).Text())),
            std::int32_t(ug().ValoreLungo(scheda_.txt(10).Text()))};
}

motori::RifiutoScrittura DirittoScrittura::Controllo() const
{
    if (stato() != 1)
        return {};
    // Without the load's mark a document another station loaded over the one shown looks the same.
    if (scheda_.ogTirsel()->IstanzaMancante())
        return {TestoSenzaMarcaCaricamento(), motori::RifiutoScrittura::Seguito::SolaLettura};
    const auto [anno, numero] = fatturaMostrata();
    return BloccoFattura::RifiutoScrittura(anno, numero, BloccoFattura::Detenuto(anno, numero));
}

std::int16_t DirittoScrittura::Livello() const
{
    const motori::MotoreScheda* motore = scheda_.ogTirsel();
    return motore ? motore->oiAbilRW() : scheda_.oiAbilRW;
}

bool DirittoScrittura::Prendi(const QString& nonFatto)
{
    if (stato() != 1)
        return true;
    const auto [anno, numero] = fatturaMostrata();
    // The guard stays local until its result is known: a refused one is destroyed on return and
    // leaves presa_ alone, but it must live until the message has read its risultato.
    auto presa = std::make_unique<BloccoFattura::Guardia>(anno, numero);
    if (presa->esito() == BloccoFattura::Esito::Preso) {
        presa_ = std::move(presa);
        return true;
    }
    motori::Messaggio(
        scheda_.ogTirsel()->Porta().Rifiuta(BloccoFattura::RifiutoPresa(anno, numero, presa->risultato(), nonFatto)));
    return false;
}

bool DirittoScrittura::PortaAperta()
{
    const QString rifiuto = scheda_.ogTirsel()->Porta().Chiedi();
    if (!rifiuto.isEmpty())
        motori::Messaggio(rifiuto);
    return rifiuto.isEmpty();
}

bool DirittoScrittura::SalvaPrima()
{
    if (!scheda_.InVar())
        return true;
    if (Livello() == 0) {
        // A card in a state other than 1 stops here without a message.
        if (stato() == 1)
            frmMsgCom::msgCom(ModificheNonSalvabili, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80,
                              false, 600);
        return false;
    }
    // Read before the command, as a save can change the state: from state 2 the answer is false
    // even when no changes are left, otherwise InVar tells whether the save went through.
    const std::int16_t prima = stato();
    scheda_.ButtonComando(QStringLiteral("Salva"));
    return prima != 2 && !scheda_.InVar();
}
