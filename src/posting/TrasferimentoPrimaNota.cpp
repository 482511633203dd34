#include "posting/ContFatPas.h"

#include "accounting/UtilCont.h"
#include "common/ComLock.h"

namespace ContFatPas {

bool TrasferisciInPrimaNota(ContestoContabilizzazione& ctx, std::int32_t plNumReg, std::int16_t& piNumErrori,
                            QString& psTestoErrori, QString& psErrori, std::int16_t& piAnnoPn,
                            std::int32_t& plNumRegPn)
{
    piNumErrori = 0;
    // Inside the posting's transaction nobody is asked anything (every other station would wait on
    // the locks it holds): a registration in use refuses the transfer, and with it the posting.
    std::int16_t modo = ComLock::ModoPrendi;
    QString handle = ComLock::HandleStandard;
    QString utente, gestione = QStringLiteral("A"), varie, statoDetentore;
    const QString descrizione = QStringLiteral("Il Movimento");
    const std::int16_t blocco = ComLock::BloccaRecord(QStringLiteral("0"), QStringLiteral("T"), ctx.miAnno, plNumReg,
                                                      modo, 0, handle, descrizione, utente, gestione, varie, 0,
                                                      QString(), 0, 0, 0, statoDetentore);
    if (blocco != ComLock::BloccoPreso) {
        // The holding numbers start again from 1 once the journal takes a registration, so a row
        // nobody frees would stop every posting of the year: the text names who holds it, or says
        // how it is freed.
        psErrori += QStringLiteral("\r\n")
            + (blocco == ComLock::BloccoOccupato || blocco == ComLock::BloccoConteso
                   ? ComLock::TestoInUso(ComLock::Soggetto(descrizione, ctx.miAnno, plNumReg), QStringLiteral("in uso"),
                                         ComLock::UltimoDetentore())
                   : QStringLiteral("Errore n°") + QString::number(ComLock::NumeroUltimoErrore()) + QStringLiteral(" : ")
                       + ComLock::DescrizioneUltimoErrore())
            + QStringLiteral("\r\nErrore in contabilizzazione numero registrazione temp.: ") + QString::number(plNumReg);
        // Only the lock recordset closes: the row belongs to whoever holds the registration.
        ComLock::SbloccaRecord(nullptr, -1);
        return false;
    }

    UtilCont::ParametriContabMovPn p;
    p.origine = UtilCont::InsiemePrimaNota::Appoggio;
    p.transazioneChiamante = true;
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
            + QStringLiteral("\r\n in contabilizzazione numero registrazione temp.: ") + QString::number(plNumReg);
    ComLock::SbloccaRecord(nullptr, -1);
    return true;
}

} // namespace ContFatPas
