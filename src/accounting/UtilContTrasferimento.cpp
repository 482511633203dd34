#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "common/ComLock.h"
#include "common/Transazioni.h"
#include "platform/db/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace UtilCont {

using namespace interno;

namespace {

QString filtroIntervallo(const ParametriContabMovPn& p, const QString& campoDa, const QString& campoA)
{
    QString f;
    if (p.plNumRegDa > 0)
        f += campoDa + lit(p.plNumRegDa, 3);
    if (p.plNumRegA > 0)
        f += campoA + lit(p.plNumRegA, 3);
    return f;
}

// Whether the due-date step applies to the registration: a payment code on the header, the
// step enabled, and a causale of sales, purchases or unpaid items.
bool scadenzeRichieste(const ParametriContabMovPn& p, db::AccessoDati& ad, const QString& hTes,
                       const QString& causale, const QString& tipoCausale)
{
    if (p.piScadenze != -1 || ug().EVuoto(ad.ValoreCampo(hTes, QStringLiteral("Pagamento")), 8))
        return false;
    const QString t = tipoCausale.trimmed().toUpper();
    if (t == QLatin1String("A") || t == QLatin1String("AS") || t == QLatin1String("V") || t == QLatin1String("VS"))
        return true;
    db::AccessoDati lettura;
    const QString h = lettura.ApriRecordset(conn(), idDb(), QString(),
                                            QStringLiteral("Select RegInsoluto from Causali where Causale = ")
                                                + lit(causale, 8),
                                            false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{lettura, h};
    return uguale(lettura.LeggiCampo(h, QStringLiteral("RegInsoluto")).toString(), "S");
}

} // namespace

void ContabMovPn(ParametriContabMovPn& p)
{
    p.piNumErrori = 0;
    const QString tesO = NomeTabella(p.origine, TabellaPrimaNota::Testate);
    const QString dettO = NomeTabella(p.origine, TabellaPrimaNota::Righe);
    const QString ivaO = NomeTabella(p.origine, TabellaPrimaNota::Iva);
    const QString tesD = NomeTabella(p.destinazione, TabellaPrimaNota::Testate);
    const QString dettD = NomeTabella(p.destinazione, TabellaPrimaNota::Righe);
    const QString ivaD = NomeTabella(p.destinazione, TabellaPrimaNota::Iva);

    db::AccessoDati ad;
    QString hTes, hDett, hIva, hTesD, hDettD, hIvaD;
    db::ChiusuraRecordset c1{ad, hTes}, c2{ad, hDett}, c3{ad, hIva}, c4{ad, hTesD}, c5{ad, hDettD}, c6{ad, hIvaD};
    bool transazioneAperta = false;
    bool primaRiga = true;

    try {
        hTes = ad.ApriRecordset(conn(), idDb(), QString(),
                                QStringLiteral("Select * from ") + tesO + QStringLiteral(" where Anno = ")
                                    + lit(p.piAnno, 2)
                                    + filtroIntervallo(p, QStringLiteral(" And NumReg >= "),
                                                       QStringLiteral(" And NumReg <= "))
                                    + QStringLiteral(" Order by Anno, Numreg"),
                                false, db::AccessoDati::Snapshot);
        if (ad.NessunRecord(hTes)) {
            p.psMsg = QStringLiteral("Non ci sono movimenti nell'intervallo");
            return;
        }
        const bool azzera = uguale(Parametri::LeggiParametro(QStringLiteral("Coge.Azzera")).toString(), "S");

        for (; !ad.FineRecordset(hTes); ad.RecordSuccessivo(hTes)) {
            const vb::Variant anno = ad.ValoreCampo(hTes, QStringLiteral("Anno"));
            const vb::Variant numReg = ad.ValoreCampo(hTes, QStringLiteral("NumReg"));
            const QString chiaveDett = QStringLiteral(" where ") + dettO + QStringLiteral(".Anno=") + lit(anno, 2)
                + QStringLiteral(" and ") + dettO + QStringLiteral(".NumReg=") + lit(numReg, 3);
            const QString chiaveIva = QStringLiteral(" where ") + ivaO + QStringLiteral(".Anno=") + lit(anno, 2)
                + QStringLiteral(" and ") + ivaO + QStringLiteral(".NumReg=") + lit(numReg, 3);

            hDett = ad.ApriRecordset(conn(), idDb(), hDett,
                                     QStringLiteral("Select ") + dettO + QStringLiteral(".*, Tabiva.RevCharge from ")
                                         + dettO + QStringLiteral(" Left Join Tabiva On ") + dettO
                                         + QStringLiteral(".Iva = Tabiva.Iva") + chiaveDett + QStringLiteral(" Order by ")
                                         + dettO + QStringLiteral(".Anno, ") + dettO + QStringLiteral(".Numreg, ")
                                         + dettO + QStringLiteral(".Rigreg"),
                                     false, db::AccessoDati::Snapshot);
            if (ad.NessunRecord(hDett))
                continue;  // a header without rows: the final deletion takes it
            hIva = ad.ApriRecordset(conn(), idDb(), hIva, QStringLiteral("Select * from ") + ivaO + chiaveIva
                                                                 + QStringLiteral(" Order by RigaIva"),
                                    false, db::AccessoDati::Snapshot);
            hTesD = ad.ApriRecordset(conn(), idDb(), hTesD, QStringLiteral("Select * from ") + tesD
                                                                   + QStringLiteral(" where 1 = 0"));
            hDettD = ad.ApriRecordset(conn(), idDb(), hDettD, QStringLiteral("Select * from ") + dettD
                                                                     + QStringLiteral(" where 1 = 0"));
            hIvaD = ad.ApriRecordset(conn(), idDb(), hIvaD, QStringLiteral("Select * from ") + ivaD
                                                                   + QStringLiteral(" where 1 = 0"));
            const QString causale = ad.LeggiCampo(hTes, QStringLiteral("Causale")).toString();
            const QString tipoCausale = TipoCausale(causale);
            const vb::Date dataReg = ad.LeggiCampo(hTes, QStringLiteral("DataReg")).toDate();

            Transazioni::IniziaTransazione();
            transazioneAperta = true;
            // Numbers and balances are read only under the journal's lock (see NumeratoreLibroIva).
            conn().BloccaRisorsa(idDb(), QStringLiteral("PrimaNota"));

            std::int32_t numero = ComLock::ProssimoNumero(p.piAnno, tesD, QStringLiteral("NumReg"), azzera ? 0 : 1);
            ad.CopiaRecord(hTes, hTesD);
            ad.ScriviCampo(hTesD, QStringLiteral("NumReg"), numero);
            UpdateNoKeyDoppia(ad, hTesD, QStringLiteral("NumReg"), numero);
            p.plNumRegPn = numero;

            for (; !ad.FineRecordset(hDett); ad.RecordSuccessivo(hDett)) {
                ad.CopiaRecord(hDett, hDettD);
                ad.ScriviCampo(hDettD, QStringLiteral("NumReg"), numero);
                if (primaRiga) {
                    p.piAnnoPn = ad.LeggiCampo(hDett, QStringLiteral("Anno")).toInt();
                    primaRiga = false;
                }
                ad.AggiornaRecord(hDettD);
                if (p.destinazione == InsiemePrimaNota::PrimaNota) {
                    RigaSaldo r;
                    r.anno = ad.LeggiCampo(hDett, QStringLiteral("Anno")).toInt();
                    r.tipoPartita = ad.LeggiCampo(hDett, QStringLiteral("TipoPartita")).toString();
                    r.gruppo = ad.LeggiCampo(hDett, QStringLiteral("GruppoPartita")).toString();
                    r.mastro = ad.LeggiCampo(hDett, QStringLiteral("MastroPartita")).toString();
                    r.conto = ad.LeggiCampo(hDett, QStringLiteral("ContoPartita")).toString();
                    r.dareAvere = ad.LeggiCampo(hDett, QStringLiteral("DareAvere")).toString();
                    r.importo = ad.LeggiCampo(hDett, QStringLiteral("Importo")).toCurrency();
                    MuoviSaldo(ad, r, tipoCausale, dataReg);
                }
            }
            for (; !ad.FineRecordset(hIva); ad.RecordSuccessivo(hIva)) {
                ad.CopiaRecord(hIva, hIvaD);
                ad.ScriviCampo(hIvaD, QStringLiteral("NumReg"), numero);
                ad.AggiornaRecord(hIvaD);
            }

            if (scadenzeRichieste(p, ad, hTes, causale, tipoCausale))
                // Leaving a registration with payment terms without its open items would lose them.
                throw vb::ErroreVb(5, QStringLiteral("Scadenze da termini di pagamento non gestite: registrazione "
                                                     "lasciata in prima nota provvisoria"),
                                   QStringLiteral("ContabMovPn"));

            // The registration leaves the source whole: rows, VAT rows and header together.
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + dettO + chiaveDett);
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + ivaO + chiaveIva);
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + tesO + QStringLiteral(" where ") + tesO
                                         + QStringLiteral(".Anno=") + lit(anno, 2) + QStringLiteral(" and ") + tesO
                                         + QStringLiteral(".NumReg=") + lit(numReg, 3));
            Transazioni::ConfermaTransazione();
            transazioneAperta = false;
        }

        // Headers of the range left without rows (skipped above); never one whose registration
        // is still whole in the source.
        conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + tesO + QStringLiteral(" where Anno = ")
                                     + lit(p.piAnno, 2)
                                     + filtroIntervallo(p, QStringLiteral(" and NumReg >= "),
                                                        QStringLiteral(" and NumReg <= "))
                                     + QStringLiteral(" and not exists (Select 1 from ") + dettO
                                     + QStringLiteral(" where ") + dettO + QStringLiteral(".Anno = ") + tesO
                                     + QStringLiteral(".Anno and ") + dettO + QStringLiteral(".NumReg = ") + tesO
                                     + QStringLiteral(".NumReg)"));
    } catch (const vb::ErroreVb& e) {
        ++p.piNumErrori;
        p.psErrori += QStringLiteral(" (ContabMovPn) Errore n°") + ug().NumeroInTesto(vb::Variant(e.numero()))
            + QStringLiteral(" ") + e.descrizione();
        if (transazioneAperta) {
            try {
                Transazioni::AnnullaTransazione();
            } catch (const vb::ErroreVb& r) {
                ++p.piNumErrori;
                p.psErrori += QStringLiteral(" (ContabMovPn) Errore n°") + ug().NumeroInTesto(vb::Variant(r.numero()))
                    + QStringLiteral(" ") + r.descrizione();
            }
            p.plNumRegPn = 0;  // that number was rolled back
        }
    }
}

} // namespace UtilCont
