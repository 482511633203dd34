#include "posting/ContFatPas.h"

#include "accounting/UtilCont.h"
#include "common/ComLock.h"

namespace ContFatPas {

namespace {
int attesaTrasferimentoMs = 10000;
}

int ImpostaAttesaTrasferimentoMs(int ms)
{
    const int precedente = attesaTrasferimentoMs;
    attesaTrasferimentoMs = ms;
    return precedente;
}

bool TrasferisciInPrimaNota(ContestoContabilizzazione& ctx, std::int32_t plNumReg, std::int16_t& piNumErrori,
                            QString& psTestoErrori, QString& psErrori, std::int16_t& piAnnoPn,
                            std::int32_t& plNumRegPn)
{
    piNumErrori = 0;
    std::int16_t rifiuto = 0;
    std::int16_t modo = ComLock::ModoPrendi;
    QString handle = ComLock::HandleStandard;
    QString utente, gestione = QStringLiteral("A"), varie;
    std::int16_t numeroErroriBlocco = 0;
    QString testoErroriBlocco;
    // A holding number is reused once its registration has moved on, so the previous owner's
    // transfer may still hold the lock for a moment: wait for it before asking. Any other
    // holder is asked about at once.
    // The question names the holding registration: "Il Movimento <number> in uso da <user>".
    ComLock::BloccaConRiprova(rifiuto, QStringLiteral("0"), QStringLiteral("T"), ctx.miAnno, plNumReg, modo, 0, handle,
                              QStringLiteral("Il Movimento ") + QString::number(plNumReg), utente, gestione, varie, 0,
                              QString(), 0, 0, numeroErroriBlocco, testoErroriBlocco, attesaTrasferimentoMs);
    if (rifiuto != 0) {
        psErrori += QStringLiteral("\r\nErrore in contabilizzazione numero registrazione temp.: ")
            + QString::number(plNumReg);
        // Only the lock recordset closes: the row belongs to whoever holds the registration.
        ComLock::SbloccaRecord(nullptr, -1);
        return false;
    }

    UtilCont::ParametriContabMovPn p;
    p.origine = UtilCont::InsiemePrimaNota::Appoggio;
    p.destinazione = UtilCont::InsiemePrimaNota::PrimaNota;
    p.piScadenze = -1;
    p.piAnno = ctx.miAnno;
    p.plNumRegDa = plNumReg;
    p.plNumRegA = plNumReg;
    p.psDocOrig = QStringLiteral("X");
    p.unitaArrotAddebito = vb::Currency::fromRaw(1000);
    p.tipoArrotAddebito = QStringLiteral("5");
    UtilCont::ContabMovPn(p);
    piNumErrori = p.piNumErrori;
    psTestoErrori = p.psErrori;
    piAnnoPn = p.piAnnoPn;
    plNumRegPn = p.plNumRegPn;
    if (piNumErrori > 0)
        psErrori += QStringLiteral("\r\nErrore ") + psTestoErrori
            + QStringLiteral("\r\n in contabilizzazione numero registrazione temp.: ") + QString::number(plNumReg)
            + QStringLiteral("\r\nDati in prima nota di appoggio");
    ComLock::SbloccaRecord(nullptr, -1);
    return true;
}

} // namespace ContFatPas
