/*
 * Prints three optional blocks of the document body: the causale, the pension fund rows and the
 * withholding rows. Each block claims its rows through ctrRiga before printing, and a true result
 * from it means the print has been stopped, so the block gives up. The first withholding block is
 * read from the header row in RecTestata, while the other rows come from a recordset that LeggiADG
 * opens and the block has to close.
 */
#include "invoice_print/StFatPas.h"

#include "common/frmMsgCom.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// The joiner the import puts between two causale texts.
const QString separatoreCausale = QStringLiteral("§çé^?");

} // namespace

void StFatPas::StCausale()
{
    const QString causale = ad_.LeggiCampo(RecTestata, QStringLiteral("DGD_Causale")).toString();
    if (ug().EVuoto(causale, 8))
        return;
    if (ctrRiga(1, AltezzaRiga))
        return;
    ogStampa->Allineamento = QStringLiteral("S");
    // The joiner becomes a line break, so that each causale text starts on a row of its own. The
    // first row uses the room just claimed; FatPasStMemo claims the later ones itself.
    FatPasStMemo(26, 0.5f, 63, ug().SostituisciTesto(causale, separatoreCausale, QStringLiteral("\r\n")), true);
}

void StFatPas::StCassaPrevid()
{
    QString h;
    if (LeggiADG(h, QStringLiteral("DatiCassaPrevidenziale"), QString()) <= 0)
        return;
    // The guard closes the recordset on each way out, including the returns in the middle of the
    // loop.
    db::ChiusuraRecordset chiusura{ad_, h};
    bool primo = true;
    for (; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
        auto campo = [&](const char* c) { return ad_.LeggiCampo(h, QString::fromLatin1(c)); };
        if (primo) {
            primo = false;
            // Three rows kept together, two advanced: an empty row stands before the title.
            if (ctrRiga(3, 2 * AltezzaRiga))
                return;
            ogStampa->Allineamento = QStringLiteral("S");
            FatPasStMemo(26, 0.5f, 63, QStringLiteral("Cassa Previdenza"), true);
        }
        if (ctrRiga(1, AltezzaRiga))
            return;
        ogStampa->Allineamento = QStringLiteral("D");
        FatPasStCampo(100, 0.5f, 20, vb::Format(campo("DGD_DCP_AlCassa"), QStringLiteral("0.00")) + QLatin1Char('%'));
        FatPasStCampo(122, 0.5f, 23, vb::Format(campo("DGD_DCP_ImponibileCassa"), MascheraPiede));
        FatPasStCampo(165, 0.5f, 22, vb::Format(campo("DGD_DCP_ImportoContributoCassa"), MascheraPiede));
        const QString natura = campo("DGD_DCP_Natura").toString();
        const QString testoIva = ug().EVuoto(natura, 8)
                                     ? ug().FormattaNumero(campo("DGD_DCP_AliquotaIVA"), 2, {}, false,
                                                           QStringLiteral("#,###"), {}, {}, QStringLiteral("^"))
                                     : natura;
        ogStampa->Allineamento = QStringLiteral("C");
        FatPasStCampo(187.5f, 0.5f, 8, testoIva);
        const QString descrizione = Decodifica(QStringLiteral("FETipoCassa"), campo("DGD_DCP_TipoCassa"));
        ogStampa->Allineamento = QStringLiteral("S");
        // The description goes last because it may wrap: each wrapped row moves PosizioneCorpo,
        // and amounts printed after it would land beside its last row.
        FatPasStMemo(26, 0.5f, 63, descrizione, true);
    }
}

// Text, rate and amount of one withholding block, read from the current row of `h`.
void StFatPas::StampaBloccoRitenuta(const QString& h)
{
    auto campo = [&](const char* c) { return ad_.LeggiCampo(h, QString::fromLatin1(c)); };
    const QString tipo = campo("DGD_DR_TipoRitenuta").toString();
    ogStampa->Allineamento = QStringLiteral("S");
    const QString testo = tipo + QLatin1Char(' ') + Decodifica(QStringLiteral("FETipoRitenuta"), tipo) +
                          QStringLiteral(" con causale pagamento: ") +
                          Decodifica(QStringLiteral("FE770"), campo("DGD_DR_CausalePagamento"));
    FatPasStMemo(26, 0.5f, 63, testo, true);
    // The memo comes first here, so rate and amount stand beside its last row when it wraps.
    ogStampa->Allineamento = QStringLiteral("D");
    FatPasStCampo(100, 0.5f, 20, vb::Format(campo("DGD_DR_AliquotaRitenuta"), QStringLiteral("0.00")) + QLatin1Char('%'));
    FatPasStCampo(165, 0.5f, 22, vb::Format(campo("DGD_DR_ImportoRitenuta"), MascheraPiede));
}

void StFatPas::StRitAcconto()
{
    // Without a type on the header row nothing is printed, not even the DatiRitenuta rows.
    if (ug().EVuoto(ad_.LeggiCampo(RecTestata, QStringLiteral("DGD_DR_TipoRitenuta")), 8))
        return;
    if (ctrRiga(1, AltezzaRiga))
        return;
    StampaBloccoRitenuta(RecTestata);
    QString h;
    try {
        // LeggiADG leaves h empty when it returns 0, so this return has nothing to close.
        if (LeggiADG(h, QStringLiteral("DatiRitenuta"), QString()) <= 0)
            return;
        for (; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
            // A break and not a return, so that a stopped print still reaches the close below.
            if (ctrRiga(1, AltezzaRiga))
                break;
            StampaBloccoRitenuta(h);
        }
        ad_.ChiudiRecordset(h);
    } catch (const vb::ErroreVb& e) {
        ad_.ChiudiRecordset(h);
        frmMsgCom::MsgErrfrm(e);
    }
}
