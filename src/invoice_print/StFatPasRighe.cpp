/*
 * Prints the body of a passive invoice, one detail record at a time. StampaDettaglio reads the
 * current record of RecDettagli, keeps stamp, transport and collection charges out of the body,
 * prints the columns and the description, then passes the line number to StampaAltriDati, which
 * queries that line's extra data and prints the texts composed by TestoAltroDato. Amounts are
 * added to TotaleMerce and, on simplified invoices, to RiepilogoTesti and RiepilogoImporti, so
 * handling the same record twice would count it twice. Alignment is state held by ogStampa and
 * must be set before the field it applies to.
 */
#include "invoice_print/StFatPas.h"

#include "common/ConnessioneDitta.h"
#include "common/FunVarie.h"
#include "common/ImportiIvaMonete.h"
#include "common/TestoXml.h"
#include "common/frmMsgCom.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "shell/ImpostazioniAvvio.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Case is ignored, so a data type matches however the sender capitalised it: "ASWRIFRIGA" below
// also accepts "AswRifRiga".
bool uguale(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool nonZero(const vb::Variant& v) { return FunVarie::ConfrontaValori(v, 0, -8) != 0; }

QString aliquota(const vb::Variant& v)
{
    return ug().FormattaNumero(v, 2, {}, false, QStringLiteral("#,###"), {}, {}, QStringLiteral("^"));
}

const QString crlf = QStringLiteral("\r\n");

} // namespace

// An empty result means that the row prints nothing, and StampaAltriDati skips it. The flag
// prezzoLordo is cleared on entry and raised for one type only, whose number the caller prints in
// the price column because the text does not contain it. Types without a branch of their own reach
// the generic form at the end.
QString StFatPas::TestoAltroDato(const QString& tipo, const QString& testo, const vb::Variant& numero,
                                 const vb::Variant& data, bool& prezzoLordo)
{
    prezzoLordo = false;
    const QString dataTesto = data.IsNull() ? QString() : vb::Format(data, QStringLiteral("dd/mm/yyyy"));
    if (uguale(tipo, "AswSpSanit"))
        return QStringLiteral("Spese sanitarie: ") + testo;
    // Quantity and expiry each add a line only when not null: lot L7 with a date but no quantity
    // gives two lines, "Lotto:L7" and "Data scadenza: " with the date.
    if (uguale(tipo, "AswLottSca")) {
        QString t = QStringLiteral("Lotto:") + testo;
        if (!numero.IsNull())
            t += crlf + QStringLiteral("Quantità: ") + ug().NumeroInTesto(numero);
        if (!data.IsNull())
            t += crlf + QStringLiteral("Data scadenza: ") + dataTesto;
        return t;
    }
    // These types are dropped whatever their text, number or date; without this loop they would
    // come out in the generic "type:text" form.
    for (const char* saltato : {"AswSconMag", "AswTRiga", "AswCodIVA", "AswRelStd", "AswSwHouse"})
        if (uguale(tipo, saltato))
            return {};
    if (uguale(tipo, "AswPrLordo")) {
        prezzoLordo = true;
        return QStringLiteral("Prezzo lordo");
    }
    if (uguale(tipo, "AswTratSco"))
        return QStringLiteral("Sconti di testata: ") + testo;
    if (uguale(tipo, "AswTipoPag"))
        return QStringLiteral("Scadenza ") + vb::Format(numero, QStringLiteral("0")) + QStringLiteral(": ") + testo;
    // Only the texts that begin with the eleven characters "RIGA SCONTO" are dropped; any other
    // text of this type goes on to the generic form.
    if (uguale(tipo, "ASWRIFRIGA") && testo.left(11).compare(QLatin1String("RIGA SCONTO"), Qt::CaseInsensitive) == 0)
        return {};
    QString t = tipo + QLatin1Char(':') + testo;
    if (!numero.IsNull())
        t += crlf + QStringLiteral("Numero: ") + aliquota(numero);
    if (!data.IsNull())
        t += crlf + QStringLiteral("Data: ") + dataTesto;
    return t;
}

// Prints the current record of RecDettagli and does not move the recordset, so advancing it is up
// to the caller.
void StFatPas::StampaDettaglio()
{
    RoutineCorrente = QStringLiteral("StampaDettaglio");
    ZonaStampa = QStringLiteral("C");
    const QString& h = RecDettagli;
    auto campo = [&](const char* c) { return ad_.LeggiCampo(h, QString::fromLatin1(c)); };
    auto testo = [&](const char* c) { return campo(c).toString(); };

    // The three charge tests come before ctrRiga, so these records take no room in the body and
    // add nothing to TotaleMerce. Transport and collection amounts are kept as text in members; a
    // second record of the same kind overwrites the first.
    if (uguale(testo("SpesaBollo"), "S"))
        return;
    if (uguale(testo("SpesaTrasporto"), "S")) {
        SpesaTrasportoStr = testo("PrezzoTotaleStr");
        return;
    }
    if (uguale(testo("SpesaIncasso"), "S")) {
        SpesaIncassoStr = testo("PrezzoTotaleStr");
        return;
    }
    if (ctrRiga(1, AltezzaRiga))
        return;
    const QString tipoRiga = testo("TipoRiga");
    // An "ID" row prints neither columns nor description, but its extra data is still printed at
    // the end.
    if (!uguale(tipoRiga, "ID")) {
        // A row with both quantity and total at zero, or of type "DE", is treated as plain text:
        // the columns stay blank and only the description is printed. The x positions and widths
        // used below follow the column titles laid out by StampaTestata, so the two must change
        // together.
        if ((nonZero(campo("Quantita")) || nonZero(campo("PrezzoTotale"))) && !uguale(tipoRiga, "DE")) {
            // Columns.
            FatPasFont(9, QStringLiteral("N"));
            ogStampa->Allineamento = QStringLiteral("S");
            FatPasStCampo(1, 0.5f, 23, testo("CA_CodiceValore"));
            FatPasStCampo(91, 0.5f, 7, testo("UnitaMisura"));
            ogStampa->Allineamento = QStringLiteral("D");
            if (!ug().EVuoto(testo("QuantitaStr"), 8))
                FatPasStCampo(100, 0.5f, 20, XmlAllinStr(testo("QuantitaStr"), DecimaliQuantita));
            const QString natura = testo("Natura");
            // The nature code, when there is one, takes the place of the rate in the VAT column.
            QString testoIva = ug().EVuoto(natura, 8) ? aliquota(campo("AliquotaIVA")) : natura;
            const std::int16_t numIvaDoppia = campo("NumIvaDoppia").toInt();
            // On a simplified invoice the columns at 122 and 165 hold the net amount and the tax
            // instead of unit price and total, matching the titles that StampaTestata switches on
            // the same flag.
            if (FatturaSemplificata) {
                const vb::Currency totale = campo("PrezzoTotale").toCurrency();
                const vb::Currency al = campo("AliquotaIVA").toCurrency();
                const QString m = MascheraPiede;
                // With -999 the AliquotaIVA field is handled as a tax amount, not as a rate. A
                // total of 50 with 9 in that field prints 41 and 9, and both are added to slot 0
                // of the summary, which must therefore exist already.
                if (numIvaDoppia == -999) {
                    auto& b = RiepilogoImporti.at(0);
                    // The whole row is tax: the net column shows a plain 0 and TotaleMerce is left
                    // alone.
                    if (FunVarie::ConfrontaValori(totale, al, -8) == 0) {
                        FatPasStCampo(122, 0.5f, 23, QStringLiteral("0"));
                        FatPasStCampo(165, 0.5f, 22, vb::Format(al, m));
                        b[2] += al;
                    } else {
                        FatPasStCampo(122, 0.5f, 23, vb::Format(totale - al, m));
                        FatPasStCampo(165, 0.5f, 22, vb::Format(al, m));
                        b[1] += totale - al;
                        b[2] += al;
                        TotaleMerce += totale - al;
                    }
                } else {
                    // The total includes tax, so the net part is extracted from it. The tax is
                    // then the difference, not a second calculation, so the two columns add up to
                    // the total whatever the rounding: a net of 100 out of 122 leaves 22.
                    const vb::Currency imponibile =
                        ImportiIvaMonete::ScorporaIva(totale, al, ImpostazioniAvvio::Programma().giNumDecEuro).toCurrency();
                    FatPasStCampo(122, 0.5f, 23, vb::Format(imponibile, m));
                    FatPasStCampo(165, 0.5f, 22, vb::Format(totale - imponibile, m));
                    const QString iva = testo("Iva");
                    // Zero doubles as "not found", which works because slot 0 belongs to the -999
                    // rows and the search starts at 1.
                    std::size_t j = 0;
                    for (std::size_t k = 1; k < RiepilogoTesti.size(); ++k)
                        if (RiepilogoTesti[k][1].compare(iva, Qt::CaseInsensitive) == 0) {
                            j = k;
                            break;
                        }
                    // The two vectors are parallel and must grow together, since the same index j
                    // addresses both. A new slot starts from zero amounts, so the additions below
                    // serve first and later rows alike.
                    if (j == 0) {
                        RiepilogoImporti.push_back({});
                        RiepilogoTesti.push_back({});
                        j = RiepilogoImporti.size() - 1;
                    }
                    RiepilogoTesti[j][1] = iva;
                    RiepilogoTesti[j][2] = testo("RiferimentoNormativo");
                    RiepilogoImporti[j][0] = al;
                    RiepilogoImporti[j][1] += imponibile;
                    RiepilogoImporti[j][2] += totale - imponibile;
                    TotaleMerce += imponibile;
                }
            } else {
                if (nonZero(campo("PrezzoUnitario")))
                    FatPasStCampo(122, 0.5f, 23, XmlAllinStr(testo("PrezzoUnitarioStr"), DecimaliPrezzo));
                ogStampa->Allineamento = QStringLiteral("C");
                // A discount amount wins over the percentage, except when it is zero or when
                // numIvaDoppia is -998.
                const QString sconto = nonZero(campo("SM_Importo")) && numIvaDoppia != -998
                                           ? XmlAllinStr(testo("SM_ImportoStr"), DecimaliPrezzo)
                                           : testo("SM_Percentuale");
                FatPasStCampo(147, 0.5f, 16, sconto);
                // An "AC" row still prints its total but stays out of TotaleMerce.
                if (!uguale(testo("TipoCessionePrestazione"), "AC"))
                    TotaleMerce += campo("PrezzoTotale").toCurrency();
                ogStampa->Allineamento = QStringLiteral("D");
                if (nonZero(campo("PrezzoTotale")))
                    FatPasStCampo(165, 0.5f, 22, XmlAllinStr(testo("PrezzoTotaleStr"), DecimaliTotale));
                // The number is appended to the text, not added: nature N4 with 2 reads "N42".
                if (numIvaDoppia > 0)
                    testoIva += vb::Format(numIvaDoppia, QStringLiteral("0")).trimmed();
            }
            ogStampa->Allineamento = QStringLiteral("C");
            FatPasStCampo(187.5f, 0.5f, 8, testoIva);
        }
        ogStampa->Allineamento = QStringLiteral("S");
        FatPasStMemo(26, 0.5f, 63, testo("Descrizione"), true);
    }
    std::int32_t riga = campo("XmlRigDet").toLong();
    StampaAltriDati(riga);
}

void StFatPas::StampaAltriDati(std::int32_t& plRiga)
{
    QString h;
    try {
        auto& u = ug();
        const bool descrittiva = uguale(ad_.LeggiCampo(RecDettagli, QStringLiteral("TipoRiga")).toString(), "DE");
        QString sql = QStringLiteral("Select * from FatXmlDatiGen Where XmlAnno =  ") +
                      u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
                      QStringLiteral(" And XmlNumRif =  ") +
                      u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3) +
                      QStringLiteral(" And XMLIdent = ") + u.FormattaSql(QStringLiteral("AltriDatiGestionali"), 8) +
                      QStringLiteral(" And XmlRigDet = ") + u.FormattaSql(plRiga, 3);
        // The parentheses matter: And binds tighter than Or in SQL, so without them 'CassaPrev'
        // rows of every invoice would match.
        if (descrittiva)
            sql += QStringLiteral(" And (ADG_TipoDato = 'Cassa-Prev' or ADG_TipoDato = 'CassaPrev')");
        sql += QStringLiteral(" Order By XmlNumEle");
        h = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                              db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad_, h};
        for (; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
            if (descrittiva) {
                // Only the first pension-fund row, on the line's last row.
                ogStampa->Allineamento = QStringLiteral("D");
                FatPasStCampo(100, 0.5f, 20,
                              TestoXml::CampoTraCancelletti(ad_.LeggiCampo(h, QStringLiteral("ADG_RiferimentoTesto")).toString()));
                FatPasStCampo(165, 0.5f, 22,
                              u.FormattaNumero(ad_.LeggiCampo(h, QStringLiteral("ADG_RiferimentoNumero")), 2, {}, false,
                                               QStringLiteral("#,###"), {}, {}, QStringLiteral("0")));
                return;
            }
            bool prezzoLordo = false;
            const QString testo = TestoAltroDato(ad_.LeggiCampo(h, QStringLiteral("ADG_TipoDato")).toString(),
                                                 ad_.LeggiCampo(h, QStringLiteral("ADG_RiferimentoTesto")).toString(),
                                                 ad_.ValoreCampo(h, QStringLiteral("ADG_RiferimentoNumero")),
                                                 ad_.ValoreCampo(h, QStringLiteral("ADG_RiferimentoData")), prezzoLordo);
            // Skipped before ctrRiga is called, so a row without text does not claim room on the
            // page.
            if (testo.isEmpty())
                continue;
            if (ctrRiga(1, AltezzaRiga))
                return;
            // The gross price goes in the unit price column, beside the words "Prezzo lordo" that
            // the memo below prints in the description column.
            if (prezzoLordo) {
                ogStampa->Allineamento = QStringLiteral("D");
                FatPasStCampo(122, 0.5f, 23,
                              u.FormattaNumero(ad_.LeggiCampo(h, QStringLiteral("ADG_RiferimentoNumero")), 25, {}, false,
                                               QStringLiteral("#,###"), {}, {}, QStringLiteral("^")));
            }
            ogStampa->Allineamento = QStringLiteral("S");
            FatPasStMemo(26, 0.5f, 63, testo, true);
        }
    } catch (const vb::ErroreVb& e) {
        ad_.ChiudiRecordset(h);
        frmMsgCom::MsgErrfrm(e);
    }
}
