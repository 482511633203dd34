#include "invoice_print/StFatPas.h"

#include "common/ConnessioneDitta.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

QString dataTesto(const vb::Variant& v)
{
    return v.IsNull() || v.toString().isEmpty() ? QString() : vb::Format(v, QStringLiteral("dd/mm/yyyy"));
}

} // namespace

// One copy of the current document: header, lines, footer.
void StFatPas::StampaDoc(bool& ok)
{
    ok = false;
    RoutineCorrente = QStringLiteral("StampaDoc");
    DocumentoStampato = true;
    TotaleMerce = vb::Currency();
    StampaTestata(true);
    StampaDettaglio();
    RoutineCorrente = QStringLiteral("StampaDoc");
    StPiede(true);
    ok = true;
}

void StFatPas::FatPasStCampo(float x, float y, float xFine, const QString& testo, const QString& font, const QString& allin)
{
    ogStampa->SelezionaFont(font);
    ogStampa->Allineamento = allin;
    ogStampa->XInizioCampo = ogStampa->MrSin + x;
    ogStampa->XFineCampo = ogStampa->MrSin + xFine;
    ogStampa->PosizioneY = y;
    ogStampa->MultiRiga = 0;
    QString riga = testo;
    riga.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    ogStampa->StampaTesto(0, riga);
}

void StFatPas::FP_StampaLinea(float x1, float y1, float x2, float y2, const QString& modo)
{
    ogStampa->SpessoreLinea = 1;
    ogStampa->Linea(ogStampa->MrSin + x1, y1, ogStampa->MrSin + x2, y2, {}, modo);
}

// Room for `righe` rows in the body; otherwise the page is closed with "SEGUE" and the header
// starts the next one.
void StFatPas::ctrRiga(int righe)
{
    if (PosizioneCorpo + float(righe) * AltezzaRiga <= AltezzaTestata + AltezzaCorpo - AltezzaRiga)
        return;
    StPiede(false);
    ogStampa->NuovaPagina();
    StampaTestata(false);
}

void StFatPas::StampaTestata(bool primaPag)
{
    ++PaginaDocumento;
    ++PagineStampa;
    auto v = [&](const char* c) { return ad_.LeggiCampo(RecTestata, QString::fromLatin1(c)).toString(); };
    QString fornitore = v("CP_DA_Anagrafica_Denominazione");
    if (fornitore.isEmpty())
        fornitore = (v("CP_DA_Anagrafica_Cognome") + QLatin1Char(' ') + v("CP_DA_Anagrafica_Nome")).trimmed();
    FP_StampaLinea(0.2f, 5, 196, 60, QStringLiteral("B"));
    FatPasStCampo(2, 7, 120, QStringLiteral("Fornitore"), QStringLiteral("Titolo"));
    FatPasStCampo(2, 12, 120, fornitore, QStringLiteral("TestaTitolo"));
    FatPasStCampo(2, 19, 120, (v("CP_Sede_Indirizzo") + QLatin1Char(' ') + v("CP_Sede_NumeroCivico")).trimmed(),
                  QStringLiteral("TestaData"));
    FatPasStCampo(2, 24, 120,
                  (v("CP_Sede_CAP") + QLatin1Char(' ') + v("CP_Sede_Comune") +
                   (v("CP_Sede_Provincia").isEmpty() ? QString() : QStringLiteral(" (") + v("CP_Sede_Provincia") + QLatin1Char(')')))
                      .trimmed(),
                  QStringLiteral("TestaData"));
    FatPasStCampo(2, 30, 120, QStringLiteral("P.IVA ") + v("CP_DA_IdFiscaleIVA_IdPaese") + v("CP_DA_IdFiscaleIVA_IdCodice"),
                  QStringLiteral("TestaData"));
    if (!v("CP_DA_CodiceFiscale").isEmpty())
        FatPasStCampo(2, 35, 120, QStringLiteral("C.F. ") + v("CP_DA_CodiceFiscale"), QStringLiteral("TestaData"));
    FatPasStCampo(125, 7, 194, QStringLiteral("Tipo documento"), QStringLiteral("Titolo"));
    FatPasStCampo(125, 12, 194, v("DGD_TipoDocumento"), QStringLiteral("TestaData"));
    FatPasStCampo(125, 19, 160, QStringLiteral("Numero"), QStringLiteral("Titolo"));
    FatPasStCampo(162, 19, 194, QStringLiteral("Data"), QStringLiteral("Titolo"));
    FatPasStCampo(125, 24, 160, v("DGD_Numero"), QStringLiteral("TestaData"));
    FatPasStCampo(162, 24, 194, dataTesto(ad_.ValoreCampo(RecTestata, QStringLiteral("DGD_Data"))), QStringLiteral("TestaData"));
    FatPasStCampo(125, 31, 194, QStringLiteral("Rif. %1/%2").arg(v("XmlAnno"), v("XmlNumRif")), QStringLiteral("TestaData"));
    FatPasStCampo(125, 50, 194, QStringLiteral("Pag. %1").arg(PaginaDocumento), QStringLiteral("TestaData"), QStringLiteral("D"));
    Q_UNUSED(primaPag);
    // Column titles of the body.
    const float y = AltezzaTestata - 8;
    FP_StampaLinea(0.2f, y - 1, 196, y + 5, QStringLiteral("B"));
    FatPasStCampo(2, y, 24, QStringLiteral("Codice"), QStringLiteral("Titolo"));
    FatPasStCampo(26, y, 98, QStringLiteral("Descrizione"), QStringLiteral("Titolo"));
    FatPasStCampo(100, y, 120, QStringLiteral("Quantità"), QStringLiteral("Titolo"), QStringLiteral("D"));
    FatPasStCampo(122, y, 150, QStringLiteral("Prezzo"), QStringLiteral("Titolo"), QStringLiteral("D"));
    FatPasStCampo(152, y, 180, QStringLiteral("Importo"), QStringLiteral("Titolo"), QStringLiteral("D"));
    FatPasStCampo(182, y, 195, QStringLiteral("IVA"), QStringLiteral("Titolo"), QStringLiteral("D"));
    PosizioneCorpo = AltezzaTestata;
}

void StFatPas::StampaDettaglio()
{
    RoutineCorrente = QStringLiteral("StampaDettaglio");
    auto& u = ug();
    const QString sql = QStringLiteral("SELECT * FROM FatXmlDett WHERE XmlAnno = ") +
                        u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
                        QStringLiteral(" AND XmlNumRif = ") +
                        u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3) +
                        QStringLiteral(" ORDER BY XmlRigDet");
    const QString h = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                        db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad_, h};
    for (; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
        QString descrizione = ad_.LeggiCampo(h, QStringLiteral("Descrizione")).toString();
        descrizione.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const vb::Variant totale = ad_.ValoreCampo(h, QStringLiteral("PrezzoTotale"));
        const vb::Variant quantita = ad_.ValoreCampo(h, QStringLiteral("Quantita"));
        const vb::Variant prezzo = ad_.ValoreCampo(h, QStringLiteral("PrezzoUnitario"));
        // The description wraps over as many rows as it needs.
        ogStampa->SelezionaFont(QStringLiteral("CorpoCampo"));
        bool prima = true;
        int giri = 0;
        do {
            ctrRiga(1);
            ogStampa->Allineamento = QStringLiteral("S");
            ogStampa->XInizioCampo = ogStampa->MrSin + 26;
            ogStampa->XFineCampo = ogStampa->MrSin + 98;
            ogStampa->PosizioneY = PosizioneCorpo;
            ogStampa->MultiRiga = 2;
            ogStampa->SelezionaFont(QStringLiteral("CorpoCampo"));
            ogStampa->StampaTesto(0, descrizione);
            const QString resto = ogStampa->TestoResiduo;
            if (prima) {
                prima = false;
                FatPasStCampo(2, PosizioneCorpo, 24, ad_.LeggiCampo(h, QStringLiteral("CA_CodiceValore")).toString(),
                              QStringLiteral("CorpoCampo"));
                if (!quantita.IsNull())
                    FatPasStCampo(100, PosizioneCorpo, 120, u.FormattaNumero(quantita, 2), QStringLiteral("CorpoCampo"),
                                  QStringLiteral("D"));
                if (!prezzo.IsNull())
                    FatPasStCampo(122, PosizioneCorpo, 150, vb::Format(prezzo, MascheraPiede), QStringLiteral("CorpoCampo"),
                                  QStringLiteral("D"));
                if (!totale.IsNull())
                    FatPasStCampo(152, PosizioneCorpo, 180, vb::Format(totale, MascheraPiede), QStringLiteral("CorpoCampo"),
                                  QStringLiteral("D"));
                FatPasStCampo(182, PosizioneCorpo, 195,
                              u.FormattaNumero(ad_.LeggiCampo(h, QStringLiteral("AliquotaIVA")), 2),
                              QStringLiteral("CorpoCampo"), QStringLiteral("D"));
            }
            PosizioneCorpo += AltezzaRiga;
            if (resto.isEmpty() || resto.size() >= descrizione.size() || ++giri > 200)
                break;
            descrizione = resto;
        } while (true);
        if (!totale.IsNull())
            TotaleMerce += totale.toCurrency();
    }
}

// The footer: on the last page the VAT summary and the totals, otherwise "SEGUE".
void StFatPas::StPiede(bool ultima)
{
    const float y0 = 219;
    FP_StampaLinea(0.2f, y0 + 2, 196, y0 + 47, QStringLiteral("B"));
    FP_StampaLinea(0.2f, y0 + 10, 196, y0 + 10);
    FP_StampaLinea(0.2f, y0 + 37, 196, y0 + 37);
    if (!ultima) {
        FatPasStCampo(80, y0 + 20, 120, QStringLiteral("SEGUE"), QStringLiteral("TestaTitolo"), QStringLiteral("C"));
        return;
    }
    FatPasStCampo(2, y0 + 3, 40, QStringLiteral("TOTALE MERCE"), QStringLiteral("Titolo"));
    FatPasStCampo(2, y0 + 6, 40, vb::Format(TotaleMerce, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
    FatPasStCampo(100, y0 + 11, 120, QStringLiteral("Aliquota"), QStringLiteral("Titolo"), QStringLiteral("D"));
    FatPasStCampo(122, y0 + 11, 155, QStringLiteral("Imponibile"), QStringLiteral("Titolo"), QStringLiteral("D"));
    FatPasStCampo(157, y0 + 11, 194, QStringLiteral("Imposta"), QStringLiteral("Titolo"), QStringLiteral("D"));
    auto& u = ug();
    const QString sql = QStringLiteral("SELECT * FROM FatXmlIva WHERE XmlAnno = ") +
                        u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
                        QStringLiteral(" AND XmlNumRif = ") +
                        u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3) +
                        QStringLiteral(" ORDER BY XmlRigDet");
    vb::Currency imponibile, imposta;
    {
        const QString h = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                            db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad_, h};
        float y = y0 + 15;
        for (int n = 0; !ad_.FineRecordset(h); ad_.RecordSuccessivo(h), ++n) {
            const vb::Currency imp = ad_.LeggiCampo(h, QStringLiteral("ImponibileImporto")).toCurrency();
            const vb::Currency iva = ad_.LeggiCampo(h, QStringLiteral("Imposta")).toCurrency();
            imponibile += imp;
            imposta += iva;
            if (n >= 5)
                continue;  // the band holds five rows; the totals still cover every row
            QString aliquota = u.FormattaNumero(ad_.LeggiCampo(h, QStringLiteral("AliquotaIVA")), 2);
            const QString natura = ad_.LeggiCampo(h, QStringLiteral("Natura")).toString();
            if (!natura.isEmpty())
                aliquota += QLatin1Char(' ') + natura;
            FatPasStCampo(100, y, 120, aliquota, QStringLiteral("CorpoCampo"), QStringLiteral("D"));
            FatPasStCampo(122, y, 155, vb::Format(imp, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
            FatPasStCampo(157, y, 194, vb::Format(iva, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
            y += 4;
        }
    }
    FatPasStCampo(2, y0 + 38, 45, QStringLiteral("TOTALE IMPONIBILE"), QStringLiteral("Titolo"));
    FatPasStCampo(2, y0 + 42, 45, vb::Format(imponibile, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
    FatPasStCampo(47, y0 + 38, 90, QStringLiteral("TOTALE IVA"), QStringLiteral("Titolo"));
    FatPasStCampo(47, y0 + 42, 90, vb::Format(imposta, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
    FatPasStCampo(93, y0 + 38, 120, QStringLiteral("TOTALE FATTURA"), QStringLiteral("Titolo"));
    const vb::Variant totale = ad_.ValoreCampo(RecTestata, QStringLiteral("DGD_ImportoTotaleDocumento"));
    if (!totale.IsNull())
        FatPasStCampo(93, y0 + 42, 120, vb::Format(totale, MascheraPiede), QStringLiteral("CorpoCampo"), QStringLiteral("D"));
}

