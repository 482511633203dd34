/*
 * Draws the footer of each page and works out the VAT summary. StPiede prints frame and labels,
 * then either the continuation mark or the totals. CalcolaRiepilogoIva fills riepilogoIva_ once
 * per copy, from the buckets of a simplified invoice or from FatXmlIva. Its rows and notes are
 * then shared out: StampaIvaDet prints the first RigheBandaIva in the footer, and
 * StRiepilogoIvaSegue prints the others in the body beforehand.
 */
#include "invoice_print/StFatPas.h"

#include "common/ConnessioneDitta.h"
#include "common/FunVarie.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool zero(const vb::Variant& v) { return FunVarie::ConfrontaValori(v, 0, -8) == 0; }

QString aliquota(const vb::Variant& v)
{
    return ug().FormattaNumero(v, 2, {}, false, QStringLiteral("#,###"), {}, {}, QStringLiteral("^"));
}

} // namespace

// Called by ctrRiga at a page break and by StampaDoc at the end. It changes zone, font and
// alignment without setting them back, so ctrRiga saves and restores what the body needs.
void StFatPas::StPiede(bool pbUltima)
{
    ZonaStampa = QStringLiteral("P");
    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    struct Tratto {
        float x, y, x1, y1;
        bool riquadro;
        std::int16_t spessore;
    };
    static const Tratto tratti[] = {
        {0.2f, 2, 196, 47, true, 1}, {93, 39, 120, 47, true, 1},  {170, 39, 196, 47, true, 4},
        {0.2f, 10, 196, 10, false, 1}, {41, 2, 41, 10, false, 1},  {61, 2, 61, 10, false, 1},
        {106, 2, 106, 10, false, 1}, {134, 2, 134, 10, false, 1}, {166, 2, 166, 10, false, 1},
        {115, 14, 196, 14, false, 1}, {115, 10, 115, 39, false, 1}, {134, 10, 134, 39, false, 1},
        {145, 10, 145, 39, false, 1}, {170, 10, 170, 39, false, 1}, {0, 39, 196, 39, false, 1},
        {25, 39, 25, 47, false, 1},   {45, 39, 45, 47, false, 1},   {73, 39, 73, 47, false, 1},
        {145, 39, 145, 47, false, 1},
    };
    for (const Tratto& t : tratti) {
        // FP_StampaLinea changes the coordinates it receives. The table is shared by all pages, so
        // it is given copies.
        float x = t.x, y = t.y, x1 = t.x1, y1 = t.y1;
        FP_StampaLinea(x, y, x1, y1, t.riquadro ? S : N, t.spessore, N, N);
    }

    FatPasFont(5, N);
    ogStampa->Allineamento = S;
    struct Etichetta {
        const char* testo;
        float x, y, larghezza;
        const char* allineamento;
    };
    static const Etichetta etichette[] = {
        {"TOTALE MERCE", 2, 2.5f, 37, nullptr},
        {"TOTALE SPESE ACCESSORIE", 63, 2.5f, 41, nullptr},
        {"TRASPORTO/IMBALLO", 108, 2.5f, 28, nullptr},
        {"VARIE", 136, 2.5f, 28, nullptr},
        {"SPESE INCASSO EFFETTI", 168, 2.5f, 26, nullptr},
        {"ANNOTAZIONI - VARIAZIONI", 2, 10.5f, 101, nullptr},
        {"COD.IVA", 117, 11, 12, "C"},
        {"% IVA", 134, 11, 11, nullptr},
        {"IMPONIBILE", 147, 11, 23, nullptr},
        {"IMPORTO IVA", 172, 11, 22, nullptr},
        {"TOTALE IMPONIBILE", 2, 39.5f, 21, "S"},
        {"TOTALE IVA", 27, 39.5f, 21, nullptr},
        {"TOT. ESENTE", 47, 39.5f, 24, nullptr},
        {"BOLLI EFFETTI", 75, 39.5f, 16, nullptr},
        {"TOTALE FATTURA", 94, 39.5f, 24, nullptr},
    };
    for (const Etichetta& e : etichette) {
        // A null alignment keeps the one before it, so the order of the table matters: the C of
        // COD.IVA also holds for the next three labels, until TOTALE IMPONIBILE goes back to S.
        if (e.allineamento)
            ogStampa->Allineamento = QString::fromLatin1(e.allineamento);
        FatPasStCampo(e.x, e.y, e.larghezza, QString::fromLatin1(e.testo));
    }
    FatPasFont(5, S);
    FatPasStCampo(171, 39.5f, 24, QStringLiteral("TOT. PAGARE"));

    // Totals are printed only on the last page. At a page break the body is still being printed,
    // and TotalePagare may not be complete.
    if (!pbUltima) {
        FatPasFont(6, N);
        ogStampa->Allineamento = QStringLiteral("C");
        FatPasStCampo(71, 43, 24, QStringLiteral("SEGUE"));
        return;
    }
    FatPasFont(9, N);
    ogStampa->Allineamento = QStringLiteral("D");
    FatPasStCampo(1, 6, 39, vb::Format(TotaleMerce, MascheraPiede));
    if (!ug().EVuoto(SpesaTrasportoStr, 8))
        FatPasStCampo(106, 6, 26, XmlAllinStr(SpesaTrasportoStr, -1));
    if (!ug().EVuoto(SpesaIncassoStr, 8))
        FatPasStCampo(167, 6, 28, XmlAllinStr(SpesaIncassoStr, -1));
    // Null is tested before the conversion, and an amount of zero or less leaves the box empty.
    const vb::Variant bollo = ad_.ValoreCampo(RecTestata, QStringLiteral("DGD_DB_ImportoBollo"));
    if (!bollo.IsNull() && bollo.toCurrency() > vb::Currency())
        FatPasStCampo(74, 43, 18, vb::Format(bollo, MascheraPiede));
    // A document without a total leaves its box empty.
    const vb::Variant totale = ad_.ValoreCampo(RecTestata, QStringLiteral("DGD_ImportoTotaleDocumento"));
    if (!totale.IsNull())
        FatPasStCampo(94, 43, 25, vb::Format(totale, MascheraPiede));
    // Printed even when it is zero, unlike the stamp duty and the VAT totals.
    FatPasStCampo(171, 43, 24, vb::Format(TotalePagare, MascheraPiede));
    StampaIvaDet();
}

// The summary rows, notes and totals of the current document, computed once before its last
// footer.
void StFatPas::CalcolaRiepilogoIva()
{
    // The result is built in a local and assigned at the end, so an error while reading leaves
    // riepilogoIva_ as it was, still marked as not calculated.
    RiepilogoIva r;
    r.calcolato = true;
    const QString& m = MascheraPiede;
    if (FatturaSemplificata) {
        for (std::size_t j = 0; j < RiepilogoImporti.size(); ++j) {
            // b holds rate, taxable amount and tax. A bucket of 22, 100, 22 adds 100 to imponibile
            // and 22 to iva, while 0, 50, 0 adds 50 to esente. RiepilogoTesti must have an entry
            // for each bucket, because it is read with the same index.
            const auto& b = RiepilogoImporti[j];
            const bool senzaImposta = zero(b[2]);
            if (senzaImposta) {
                r.esente += b[1];
            } else {
                r.imponibile += b[1];
                r.iva += b[2];
            }
            RigaRiepilogoIva riga;
            if (j > 0)
                riga.codice = RiepilogoTesti[j][1];
            riga.imponibile = vb::Format(b[1], m);
            // Bucket 0 has no code, and it shows rate and tax even when the tax is zero. A later
            // bucket without tax leaves both empty and adds a note instead.
            if (!senzaImposta || j == 0) {
                riga.aliquota = aliquota(b[0]);
                riga.imposta = vb::Format(b[2], m);
            } else {
                r.note << ug().NumeroInTesto(b[0]) + QLatin1Char('=') + RiepilogoTesti[j][2];
            }
            r.righe << riga;
        }
        riepilogoIva_ = r;
        return;
    }
    QString sql;
    auto& u = ug();
    sql = QStringLiteral("SELECT FatXmlIva.* FROM FatXmlIva Where FatXmlIva.XmlAnno =  ") +
          u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
          QStringLiteral(" And FatXmlIva.XmlNumRif =  ") +
          u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3) + QStringLiteral(" Order By XmlRigDet");
    const QString h = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                        db::AccessoDati::Snapshot);
    // The rows are only needed in this method, so the guard closes them on leaving it, an
    // exception included.
    db::ChiusuraRecordset chiusura{ad_, h};
    for (; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
        auto campo = [&](const char* c) { return ad_.LeggiCampo(h, QString::fromLatin1(c)); };
        const vb::Variant al = campo("AliquotaIVA"), imponibile = campo("ImponibileImporto"), imposta = campo("Imposta");
        // Rate, taxable amount and tax must all be zero for a row to be hidden. A hidden row is
        // left out entirely, so its SpeseAccessorie is not added either.
        if (zero(al) && zero(imponibile) && zero(imposta) && NascondiRigheZero)
            continue;
        // The rate decides here, while for a simplified invoice it is the tax amount.
        if (zero(al)) {
            r.esente += imponibile.toCurrency();
        } else {
            r.imponibile += imponibile.toCurrency();
            r.iva += imposta.toCurrency();
        }
        r.speseAccessorie += campo("SpeseAccessorie").toCurrency();
        const QString natura = campo("Natura").toString();
        QString codice = u.EVuoto(natura, 8) ? aliquota(al) : natura;
        const std::int16_t numIvaDoppia = campo("NumIvaDoppia").toInt();
        // The number is appended directly to the code: N4 with NumIvaDoppia 2 becomes N42, which
        // keeps apart rows that would otherwise show the same code.
        if (numIvaDoppia > 0)
            codice += vb::Format(numIvaDoppia, QStringLiteral("0")).trimmed();
        const QString esigibilita = campo("EsigibilitaIVA").toString().toUpper();
        const QString suffisso = esigibilita == QLatin1String("I")   ? QStringLiteral(" (Imm)")
                                 : esigibilita == QLatin1String("D") ? QStringLiteral(" (Dif)")
                                 : esigibilita == QLatin1String("S") ? QStringLiteral(" (Split)")
                                                                     : QString();
        RigaRiepilogoIva riga;
        riga.codice = codice + suffisso;
        riga.imponibile = vb::Format(imponibile, m);
        if (!zero(al)) {
            riga.aliquota = aliquota(al);
            riga.imposta = vb::Format(imposta, m);
        } else {
            const QString codiceEsenzione = campo("AFEIvaEse").toString();
            // The decoded exemption code comes first; RiferimentoNormativo is used only when that
            // code is empty.
            const QString descrizione = u.EVuoto(codiceEsenzione, 8) ? campo("RiferimentoNormativo").toString()
                                                                      : Decodifica(QStringLiteral("AFEIvaEse"), codiceEsenzione);
            r.note << codice + QLatin1Char('=') + descrizione;
        }
        r.righe << riga;
    }
    riepilogoIva_ = r;
}

// Rows and notes beyond the footer's six, in the body under their own title.
void StFatPas::StRiepilogoIvaSegue()
{
    const auto& r = riepilogoIva_;
    // Either list alone can call for the continuation. With six in the footer, 8 rows and 7 notes
    // bring 2 rows and 1 note here.
    if (r.righe.size() <= RigheBandaIva && r.note.size() <= RigheBandaIva)
        return;
    ZonaStampa = QStringLiteral("C");
    // Keeps an empty row, the title and the first continued row together, and advances two of
    // them.
    if (ctrRiga(3, 2 * AltezzaRiga))
        return;
    ogStampa->Allineamento = QStringLiteral("S");
    FatPasStMemo(26, 0.5f, 63, QStringLiteral("Riepilogo IVA (segue)"), true);
    for (int k = RigheBandaIva; k < r.righe.size(); ++k) {
        const RigaRiepilogoIva& riga = r.righe.at(k);
        if (ctrRiga(1, AltezzaRiga))
            return;
        ogStampa->Allineamento = QStringLiteral("D");
        if (!riga.aliquota.isEmpty())
            FatPasStCampo(100, 0.5f, 20, riga.aliquota);
        FatPasStCampo(122, 0.5f, 23, riga.imponibile);
        if (!riga.imposta.isEmpty())
            FatPasStCampo(165, 0.5f, 22, riga.imposta);
        ogStampa->Allineamento = QStringLiteral("S");
        // Printed after the amounts because a long code may wrap and move PosizioneCorpo away from
        // their row.
        FatPasStMemo(26, 0.5f, 63, riga.codice, true);
    }
    for (int k = RigheBandaIva; k < r.note.size(); ++k) {
        if (ctrRiga(1, AltezzaRiga))
            return;
        ogStampa->Allineamento = QStringLiteral("S");
        FatPasStMemo(26, 0.5f, 63, r.note.at(k), true);
    }
}

void StFatPas::StampaIvaDet()
{
    // StampaDoc has normally filled the summary already; this covers a last footer printed without
    // that step.
    if (!riepilogoIva_.calcolato)
        CalcolaRiepilogoIva();
    const auto& r = riepilogoIva_;
    const QString& m = MascheraPiede;
    for (int k = 0; k < std::min<int>(RigheBandaIva, int(r.righe.size())); ++k) {
        const RigaRiepilogoIva& riga = r.righe.at(k);
        // The rows start at 15, just under the line at 14 that closes the column titles.
        const float y = AltezzaRigaIva * float(k) + 15;
        if (!riga.codice.isEmpty()) {
            ogStampa->Allineamento = QStringLiteral("S");
            FatPasStCampo(117, y, 23, riga.codice);
        }
        ogStampa->Allineamento = QStringLiteral("D");
        FatPasStCampo(145, y, 23, riga.imponibile);
        if (!riga.aliquota.isEmpty() || !riga.imposta.isEmpty()) {
            FatPasStCampo(134, y, 10, riga.aliquota);
            FatPasStCampo(172, y, 22, riga.imposta);
        }
    }
    ogStampa->Allineamento = QStringLiteral("S");
    // Notes have their own count, so note k does not belong to row k. If the first row has a rate
    // and the second is exempt, the note of the second stands on the first line.
    for (int k = 0; k < std::min<int>(RigheBandaIva, int(r.note.size())); ++k)
        FatPasStCampo(1, 15 + AltezzaRigaIva * float(k), 113, r.note.at(k));
    ogStampa->Allineamento = QStringLiteral("D");
    // The totals include the rows continued in the body, not just those shown above. A zero total
    // leaves its box empty.
    if (!zero(r.imponibile))
        FatPasStCampo(1, 43, 23, vb::Format(r.imponibile, m));
    if (!zero(r.iva))
        FatPasStCampo(26, 43, 18, vb::Format(r.iva, m));
    if (!zero(r.esente))
        FatPasStCampo(46, 43, 26, vb::Format(r.esente, m));
    if (!zero(r.speseAccessorie))
        FatPasStCampo(64, 6, 39, vb::Format(r.speseAccessorie, m));
}
