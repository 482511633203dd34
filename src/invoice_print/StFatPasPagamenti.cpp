/*
 * Prints the payment terms of the document and adds up TotalePagare, which the last footer prints.
 * A first pass over RecPagamenti decides whether the instalments are uniform, and a second pass
 * builds the texts. Uniform instalments are gathered into one title and one list placed under the
 * footer frame. Otherwise they go row by row into the body, with a new heading where the terms or
 * the bank change.
 */
#include "invoice_print/StFatPas.h"

#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool vuoto(const QString& t) { return ug().EVuoto(t, 8); }

// Case does not count, so codes that differ only in upper and lower case belong to the same group.
bool diverso(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) != 0; }

// More instalments than this do not fit under the footer frame: they go to the body.
constexpr long MassimoRateRiepilogo = 8;

} // namespace

// MP05 shows the IBAN; other codes join ABI and CAB, each behind a dash, and mid(1) drops the
// first dash: 01234 and 05678 give -01234-05678, then "Banca 01234-05678" followed by the
// institute. With ABI, CAB and institute empty the result is empty, and StPagamenti prints no bank
// row for it.
QString StFatPas::TestoBanca(const QString& modalita, const QString& iban, const QString& abi, const QString& cab,
                             const QString& istituto)
{
    QString t;
    if (!diverso(modalita, QStringLiteral("MP05"))) {
        t = QStringLiteral("Iban: ") + iban;
    } else {
        if (!vuoto(abi))
            t += QLatin1Char('-') + abi;
        if (!vuoto(cab))
            t += QLatin1Char('-') + cab;
        if (!vuoto(istituto) || !vuoto(t))
            t = QStringLiteral("Banca ") + t.mid(1);
    }
    return (t + QLatin1Char(' ') + istituto).trimmed();
}

QString StFatPas::DescPagBanca()
{
    auto c = [&](const char* campo) { return ad_.LeggiCampo(RecPagamenti, QString::fromLatin1(campo)).toString(); };
    return TestoBanca(c("ModalitaPagamento"), c("IBAN"), c("ABI"), c("CAB"), c("IstitutoFinanziario"));
}

void StFatPas::StPagamenti()
{
    // Reset before the early return, so a document without instalments shows zero and not the
    // total of the previous copy.
    TotalePagare = vb::Currency();
    const QString& h = RecPagamenti;
    if (h.isEmpty() || ad_.NessunRecord(h))
        return;
    auto c = [&](const char* campo) { return ad_.LeggiCampo(h, QString::fromLatin1(campo)).toString(); };

    // Uniformity.
    ad_.PrimoRecord(h);
    const QString condizioni0 = c("CondizioniPagamento"), modalita0 = c("ModalitaPagamento"), tipo0 = c("AFETipPag");
    const QString banca0 = DescPagBanca();
    bool uniforme = true;
    int misto = 0;
    for (ad_.RecordSuccessivo(h); !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
        if (diverso(c("CondizioniPagamento"), condizioni0) || diverso(c("ModalitaPagamento"), modalita0) ||
            diverso(c("AFETipPag"), tipo0)) {
            // misto tells the second pass that condition, method or type varies. A different bank
            // alone leaves it 0 but still ends uniformity. Once it is set the banks need no more
            // comparing, hence the break.
            misto = 1;
            uniforme = false;
            break;
        }
        if (diverso(DescPagBanca(), banca0))
            uniforme = false;
    }
    if (uniforme && ad_.ContaRecord(h) > MassimoRateRiepilogo)
        uniforme = false;

    QString elenco, testoModalita, testoBanca;
    QString condizioniPrec, modalitaPrec, tipoPrec, bancaPrec;
    bool prima = true;
    const QString S = QStringLiteral("S");
    auto data = [&](QString& testo) {
        const vb::Variant d = ad_.LeggiCampo(h, QStringLiteral("DataScadenzaPagamento"));
        if (d.IsNull() || ug().EVuoto(d, 7))
            return false;
        testo = vb::Format(d, QStringLiteral("dd/mm/yyyy"));
        return true;
    };
    for (ad_.PrimoRecord(h); !ad_.FineRecordset(h); ad_.RecordSuccessivo(h)) {
        const QString tipo = c("AFETipPag");
        if (!vuoto(tipo)) {
            // The decoded type ends with seven characters that are not printed; a shorter
            // description leaves no text.
            const QString d = Decodifica(QStringLiteral("AFETipPag"), tipo);
            testoModalita = d.size() >= 7 ? d.left(d.size() - 7) : QString();
        } else {
            testoModalita = Decodifica(QStringLiteral("FEModPag"), c("ModalitaPagamento"));
        }
        const QString importo = vb::Format(ad_.LeggiCampo(h, QStringLiteral("ImportoPagamento")), MascheraPiede);
        QString scadenza;
        if (uniforme) {
            testoBanca = DescPagBanca();
            if (data(scadenza))
                elenco += QLatin1Char('\t') + QStringLiteral("il ") + scadenza;
            else if (!vuoto(c("CodicePagamento")))
                elenco += QLatin1Char('\t') + c("CodicePagamento");
            elenco += QStringLiteral(" di ") + importo;
        } else {
            const QString banca = DescPagBanca();
            const bool cambio = diverso(c("CondizioniPagamento"), condizioniPrec) ||
                                diverso(c("ModalitaPagamento"), modalitaPrec) || diverso(tipo, tipoPrec);
            if (prima) {
                QString titolo = QStringLiteral("Scadenze ");
                if (misto == 0)
                    titolo += testoModalita;
                // Four rows are an empty one, the title, the bank and the first instalment; misto
                // adds one for the method. Only two are advanced, but asking for them together
                // keeps the title from standing alone at the foot of a page.
                if (ctrRiga(std::int16_t(4 + misto), 2 * AltezzaRiga))
                    return;
                ogStampa->Allineamento = S;
                FatPasStMemo(26, 0.5f, 63, titolo, true);
            }
            if (misto == 1 && cambio && !vuoto(testoModalita)) {
                // Keeps the method, the bank and the first instalment of the group on one page.
                if (ctrRiga(3, AltezzaRiga))
                    return;
                ogStampa->Allineamento = S;
                FatPasStMemo(26, 0.5f, 63, testoModalita, true);
            }
            // prima is tested too because a first row whose terms are all empty equals the empty
            // previous values and gives no cambio.
            if (cambio || prima || diverso(banca, bancaPrec)) {
                if (!vuoto(banca)) {
                    if (ctrRiga(2, AltezzaRiga))
                        return;
                    ogStampa->Allineamento = S;
                    FatPasStMemo(26, 0.5f, 63, banca, true);
                }
            }
            condizioniPrec = c("CondizioniPagamento");
            modalitaPrec = c("ModalitaPagamento");
            tipoPrec = tipo;
            bancaPrec = banca;
            if (ctrRiga(1, AltezzaRiga))
                return;
            ogStampa->Allineamento = S;
            const QString riga = (data(scadenza) ? QStringLiteral("il ") + scadenza : c("CodicePagamento")) +
                                 QStringLiteral(" di ") + importo;
            FatPasStMemo(26, 0.5f, 63, riga, true);
        }
        TotalePagare += ad_.LeggiCampo(h, QStringLiteral("ImportoPagamento")).toCurrency();
        prima = false;
    }
    if (!uniforme)
        return;
    ZonaStampa = QStringLiteral("P");
    ogStampa->Allineamento = S;
    QString titolo = QStringLiteral("Scadenze ") + testoModalita;
    if (!vuoto(testoBanca))
        titolo += QStringLiteral(" - ") + testoBanca;
    // Without row control a memo starts from ScostamentoPiede = -AltezzaRiga and adds AltezzaRiga
    // for each further row. The title therefore starts one row above 51, and the list, placed one
    // row lower, starts at 51.
    FatPasStMemo(1, 51, 190, titolo, false);
    FatPasStMemo(1, AltezzaRiga + 51, 190, elenco, false);
    // The last footer prints in the same zone right after this, and a leftover offset would shift
    // its frame.
    ScostamentoPiede = 0;
}
