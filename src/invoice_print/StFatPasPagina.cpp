/*
 * Drives the print of one document copy and holds the tools that its blocks share. StampaDoc
 * prepares the rows, prints the header and the lines, then the closing blocks and the last footer,
 * and gives up as soon as Fermata reports a stop. Printing is relative to ZonaStampa:
 * PosizioneZona turns zone coordinates into page coordinates, using PosizioneCorpo for the body
 * and ScostamentoPiede for the footer. ctrRiga moves PosizioneCorpo down and changes page when the
 * room runs out, so body rows have to ask it before they print.
 */
#include "invoice_print/StFatPas.h"

#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "shell/Parametri.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool si(const QString& flag) { return flag.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }

} // namespace

// One copy of the current document: header, lines, blocks, payment terms, last footer.
void StFatPas::StampaDoc(bool& ok)
{
    RoutineCorrente = QStringLiteral("StampaDoc");
    // Turns true only after the last footer; a stop anywhere before leaves it false for the
    // caller.
    ok = false;
    DocumentoStampato = true;
    PreparaDocumento();
    // Every copy starts from the first instalment and from empty buckets.
    if (!RecPagamenti.isEmpty() && !ad_.NessunRecord(RecPagamenti))
        ad_.PrimoRecord(RecPagamenti);
    if (FatturaSemplificata) {
        // Both lists keep one empty bucket at index 0, because CalcolaRiepilogoIva walks them with
        // the same index and treats bucket 0 in its own way.
        RiepilogoImporti.assign(1, {});
        RiepilogoTesti.assign(1, {});
    }
    // Clears calcolato as well, so the summary of a previous copy cannot be printed again.
    riepilogoIva_ = RiepilogoIva{};

    StampaTestata(true);
    // Besides counting decimals this rewinds RecDettagli. The loop below depends on it, since a
    // previous copy leaves the recordset at its end.
    LeggiNumDec();

    SpesaTrasportoStr.clear();
    SpesaIncassoStr.clear();
    TotaleMerce = vb::Currency();
    ScostamentoPiede = 0;
    // One row above the start of the body: the first ctrRiga(1, AltezzaRiga) then lands exactly on
    // the first row.
    PosizioneCorpo = AltezzaTestata - RiduzioneTestata - AltezzaRiga;

    while (!ad_.FineRecordset(RecDettagli) && !Fermata()) {
        StampaDettaglio();
        forms::DoEvents();
        ad_.RecordSuccessivo(RecDettagli);
    }
    if (Fermata())
        return;
    StCausale();
    StCassaPrevid();
    if (Fermata())
        return;
    StRitAcconto();
    if (Fermata())
        return;
    // A summary longer than the footer's band goes on in the body, before the payment terms.
    CalcolaRiepilogoIva();
    StRiepilogoIvaSegue();
    if (Fermata())
        return;
    // Has to come before the last footer, which prints the TotalePagare added up here, and after
    // the other body blocks, because it can leave ZonaStampa on the footer.
    StPagamenti();
    if (Fermata())
        return;
    StPiede(true);
    ok = true;
}

// The rows of the current document and its per-document settings, unless the run has opened
// them for this document already.
void StFatPas::PreparaDocumento()
{
    // A handle different from righeProprie_ was opened by someone else and is kept, together with
    // the settings made for it. A handle equal to righeProprie_ comes from an earlier call here
    // and is read again, because RecTestata may now stand on another document.
    if (!RecDettagli.isEmpty() && RecDettagli != righeProprie_)
        return;
    auto& u = ug();
    const QString tipo = ad_.LeggiCampo(RecTestata, QStringLiteral("DGD_TipoDocumento")).toString().toUpper();
    // TD07, TD08 and TD09 are the simplified invoice and its credit and debit notes. They take
    // their VAT summary from the buckets and not from FatXmlIva.
    FatturaSemplificata = tipo == QLatin1String("TD07") || tipo == QLatin1String("TD08") || tipo == QLatin1String("TD09");
    NascondiRigheZero =
        Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("RigaZeroDescr"), QStringLiteral("S")).toString().toUpper() ==
        QLatin1String("S");
    const QString chiave = QStringLiteral(" Where XmlAnno =  ") +
                           u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
                           QStringLiteral(" And XmlNumRif =  ") +
                           u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3);
    ad_.ChiudiRecordset(RecDettagli);
    RecDettagli = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                                    QStringLiteral("SELECT FatXmlDett.* FROM FatXmlDett") + chiave +
                                        QStringLiteral(" Order By XmlRigDet"),
                                    false, db::AccessoDati::Snapshot);
    righeProprie_ = RecDettagli;
    ad_.ChiudiRecordset(RecPagamenti);
    RecPagamenti = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                                     QStringLiteral("SELECT FatXmlPag.* FROM FatXmlPag") + chiave +
                                         QStringLiteral(" Order By XmlRigDet,NumCond"),
                                     false, db::AccessoDati::Snapshot);
}

bool StFatPas::Fermata() const { return ogStampa->obFineStampa; }

// ---------------------------------------------------------------- zones and lines

void StFatPas::PosizioneZona(float& x, float& y)
{
    // Changes its arguments in place, so converting the same pair twice would shift it twice. A
    // zone other than T, C or P gets only the left margin and keeps y as a page coordinate.
    x += ogStampa->MrSin;
    const QString z = ZonaStampa.toUpper();
    if (z == QLatin1String("T"))
        y += OrigineTestata;
    else if (z == QLatin1String("C"))
        y += PosizioneCorpo;
    else if (z == QLatin1String("P"))
        y += OrigineTestata + AltezzaTestata + AltezzaCorpo + ScostamentoPiede;
}

// The four coordinates come back converted to the page, so callers pass copies that they do not
// use again. With a box, a width of 0 draws no frame but still allows the grey fill and the
// shadow; a plain line is drawn at width 1.
void StFatPas::FP_StampaLinea(float& pnLinX, float& pnLinY, float& pnLinX1, float& pnLinY1, const QString& psLinBox,
                              std::int16_t piLinDrawWidth, const QString& psLinOmbra, const QString& psLinGrigio)
{
    PosizioneZona(pnLinX, pnLinY);
    PosizioneZona(pnLinX1, pnLinY1);
    ogStampa->SpessoreLinea = piLinDrawWidth > 0 ? piLinDrawWidth : std::int16_t(1);
    if (!si(psLinBox)) {
        ogStampa->Linea(pnLinX, pnLinY, pnLinX1, pnLinY1, std::nullopt, QString());
        return;
    }
    if (si(psLinGrigio)) {
        // The fill goes before the frame so that the frame stays on top. The mode is set back to
        // 13 at once, or the lines that follow would be drawn in mode 10.
        ogStampa->ModoDisegno = 10;
        ogStampa->Linea(pnLinX, pnLinY, pnLinX1, pnLinY1, ColoreGrigio, QStringLiteral("BF"));
        ogStampa->ModoDisegno = 13;
    }
    if (piLinDrawWidth > 0)
        ogStampa->Linea(pnLinX, pnLinY, pnLinX1, pnLinY1, std::nullopt, QStringLiteral("B"));
    if (si(psLinOmbra)) {
        // Two strips one unit thick, right and below, each starting one unit in. A box from 10,10
        // to 50,20 gets 50,11 to 51,21 and 11,20 to 51,21.
        ogStampa->Linea(pnLinX1, pnLinY + 1, pnLinX1 + 1, pnLinY1 + 1, ColoreOmbra, QStringLiteral("BF"));
        ogStampa->Linea(pnLinX + 1, pnLinY1, pnLinX1 + 1, pnLinY1 + 1, ColoreOmbra, QStringLiteral("BF"));
    }
}

// ---------------------------------------------------------------- fonts and texts

void StFatPas::FatPasFont(vb::Currency puFontSize, QString& psFontName, const QString& psGrassetto,
                          const QString& psSottolineato, const QString& psStrikethrough, const QString& psItalico)
{
    // The default name is also written back to the caller's variable.
    if (ug().EVuoto(psFontName, 8))
        psFontName = QStringLiteral("Arial");
    QFont f(psFontName);
    f.setUnderline(si(psSottolineato));
    f.setStrikeOut(si(psStrikethrough));
    f.setBold(si(psGrassetto));
    f.setItalic(si(psItalico));
    f.setPointSizeF(puFontSize.toDouble());
    // One key per font: registering it again replaces it, so the job's table does not grow.
    const QString chiave =
        psFontName + ug().NumeroInTesto(puFontSize) + psGrassetto + psItalico + psSottolineato + psStrikethrough;
    ogStampa->AggiungiFont(stampa::DescrittoreFont(f), chiave);
    ogStampa->SelezionaFont(chiave);
    // ctrRiga reads this key to select the same font again after a page break.
    FontCorrente = chiave;
}

void StFatPas::FatPasFont(vb::Currency puFontSize, const QString& psGrassetto)
{
    QString nome;
    const QString n = QStringLiteral("N");
    FatPasFont(puFontSize, nome, psGrassetto, n, n, n);
}

void StFatPas::FatPasStCampo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa,
                             QString& psResto, const QString& psMultiRiga, bool pbTogliReturn, bool pbCtrRiga)
{
    // Comes before PosizioneZona, which adds this offset to y in the footer zone.
    if (!pbCtrRiga)
        ScostamentoPiede = -AltezzaRiga;
    float x = pnPosX, y = pnposY;
    PosizioneZona(x, y);
    ogStampa->PosizioneX = x;
    ogStampa->PosizioneY = y;
    ogStampa->XInizioCampo = x;
    ogStampa->XFineCampo = x + lnLarghezza;
    const bool multi = si(psMultiRiga);
    if (multi)
        ogStampa->MultiRiga = 2;
    // With a width of 0 or less nothing is printed, but the print position has already been moved.
    if (lnLarghezza > 0) {
        QString testo = psCampoStampa;
        if (pbTogliReturn) {
            auto& u = ug();
            // The pair goes first: "\r\n" becomes one space, while replacing the single characters
            // first would leave two.
            testo = u.SostituisciTesto(testo, QStringLiteral("\r\n"), QStringLiteral(" "));
            testo = u.SostituisciTesto(testo, QStringLiteral("\n"), QStringLiteral(" "));
            testo = u.SostituisciTesto(testo, QStringLiteral("\r"), QStringLiteral(" "));
        }
        ogStampa->StampaTesto(0, testo);
    }
    if (multi) {
        ogStampa->MultiRiga = 0;
        // The text that did not fit in the width goes back to the caller, and the shared fields
        // are cleared so that the next field does not inherit them. Without multi-row psResto
        // stays as it was.
        psResto = ogStampa->TestoResiduo;
        ogStampa->TestoResiduo.clear();
        ogStampa->ContaRighe = 0;
    }
}

void StFatPas::FatPasStCampo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa)
{
    QString resto;
    FatPasStCampo(pnPosX, pnposY, lnLarghezza, psCampoStampa, resto, QStringLiteral("N"), true, true);
}

// Prints a text over as many rows as it needs. The caller must already have claimed the first row;
// with pbCtrRiga the memo claims the others one at a time, so a text of three rows makes two
// ctrRiga calls here. righeMemo_ is a shared member, so code reached through ctrRiga must not
// start another memo, or this one loses its place.
void StFatPas::FatPasStMemo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa, bool pbCtrRiga)
{
    if (!pbCtrRiga)
        ScostamentoPiede = -AltezzaRiga;
    bool primo = true;
    // A fresh iterator per memo: the previous memo may have stopped half way.
    righeMemo_ = util::UtilGenerali();
    for (;;) {
        QString riga;
        bool fine = false;
        righeMemo_.RigaTestoSuccessiva(psCampoStampa, riga, fine);
        if (fine || Fermata())
            return;
        QString resto = riga;
        // An empty line of the text skips this loop and takes no row on the page.
        while (!ug().EVuoto(resto, 8) && !Fermata()) {
            if (primo) {
                primo = false;
            } else if (pbCtrRiga) {
                if (ctrRiga(1, AltezzaRiga))
                    return;
            } else {
                // Under the footer there is no page break; the next row just moves down by one row
                // height.
                ScostamentoPiede += AltezzaRiga;
            }
            const QString pezzo = resto;
            FatPasStCampo(pnPosX, pnposY, lnLarghezza, pezzo, resto, QStringLiteral("S"), false, true);
            // A rest not shorter than what it came from would print the same text for ever.
            if (resto.size() >= pezzo.size())
                break;
        }
    }
}

// ---------------------------------------------------------------- room and page break

bool StFatPas::ctrRiga(std::int16_t liNumRighe, float pnSpzAdd)
{
    // How far below the start of the body the last requested row would begin. With rows of 4, a
    // position 80 below the start and 3 rows asked, it is 92. A value equal to the room available
    // still stays on the page.
    const float richiesto = AltezzaRiga * float(liNumRighe) + PosizioneCorpo - (AltezzaTestata - RiduzioneTestata);
    const float disponibile = AltezzaCorpo + RiduzioneTestata;
    if (!(richiesto > disponibile)) {
        // The advance may be smaller than the rows asked for: the rest is only checked, and later
        // calls claim it.
        PosizioneCorpo = PosizioneCorpo + pnSpzAdd;
        return false;
    }
    // The footer and the header choose their own font and alignment; the row that asked for
    // room goes on with the caller's (a description wrapped across the break stays left-aligned).
    const QString allineamento = ogStampa->Allineamento;
    const QString font = FontCorrente;
    // Prints the frame with the continuation mark, not the totals. It leaves ZonaStampa on the
    // footer, which is why the zone is set back to C below.
    StPiede(false);
    ogStampa->NuovaPagina();
    // True means that the print was stopped and the caller must not print; it does not report a
    // page break, which ends with false.
    if (Fermata())
        return true;
    StampaTestata(false);
    ZonaStampa = QStringLiteral("C");
    // pnSpzAdd is not added after a break. The row that asked is printed on the first row of the
    // new body, so an empty row meant to stand before a title disappears.
    PosizioneCorpo = AltezzaTestata - RiduzioneTestata;
    ogStampa->Allineamento = allineamento;
    if (!font.isEmpty()) {
        ogStampa->SelezionaFont(font);
        FontCorrente = font;
    }
    return false;
}

// ---------------------------------------------------------------- data of the document

std::int32_t StFatPas::LeggiADG(QString& psRecADG, const QString& psXMLIdent, const QString& psADG_TipoDato)
{
    // The result is the number of rows, and above 0 the caller owns the open recordset and has to
    // close it. With no rows, or after an error already shown to the user, the result is 0 and the
    // handle is empty, so callers cannot tell the two cases apart.
    psRecADG.clear();
    try {
        auto& u = ug();
        QString sql = QStringLiteral("Select * from FatXmlDatiGen Where XmlAnno =  ") +
                      u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlAnno")), 2) +
                      QStringLiteral(" And XmlNumRif =  ") +
                      u.FormattaSql(ad_.LeggiCampo(RecTestata, QStringLiteral("XmlNumRif")), 3) +
                      QStringLiteral(" And XMLIdent = ") + u.FormattaSql(psXMLIdent, 8);
        // An empty type means no filter on it: the rows of psXMLIdent are read whatever their
        // ADG_TipoDato is.
        if (!psADG_TipoDato.isEmpty())
            sql += QStringLiteral(" And ADG_TipoDato = ") + u.FormattaSql(psADG_TipoDato, 8);
        sql += QStringLiteral(" Order By XmlRigDet, XmlNumEle");
        psRecADG = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {}, sql, false,
                                     db::AccessoDati::Snapshot);
        if (ad_.NessunRecord(psRecADG)) {
            ad_.ChiudiRecordset(psRecADG);
            psRecADG.clear();
            return 0;
        }
        return std::int32_t(ad_.ContaRecord(psRecADG));
    } catch (const vb::ErroreVb& e) {
        ad_.ChiudiRecordset(psRecADG);
        psRecADG.clear();
        frmMsgCom::MsgErrfrm(e);
        return 0;
    }
}

void StFatPas::LeggiNumDec()
{
    // Starting values, which the rows can only raise, and which stay when there are no rows.
    DecimaliQuantita = 0;
    DecimaliPrezzo = 2;
    DecimaliTotale = 2;
    if (ad_.NessunRecord(RecDettagli))
        return;
    ad_.PrimoRecord(RecDettagli);
    for (; !ad_.FineRecordset(RecDettagli); ad_.RecordSuccessivo(RecDettagli)) {
        auto alza = [&](std::int16_t& d, const char* colonna) {
            // The largest count wins, so that the rows of a column share the same number of
            // decimals.
            d = std::max(d, XmlCalcNumDec(ad_.LeggiCampo(RecDettagli, QString::fromLatin1(colonna)).toString()));
        };
        alza(DecimaliQuantita, "QuantitaStr");
        alza(DecimaliPrezzo, "PrezzoUnitarioStr");
        alza(DecimaliTotale, "PrezzoTotaleStr");
    }
    // Leaves the recordset on its first row for the printing loop of StampaDoc.
    ad_.PrimoRecord(RecDettagli);
}

QString StFatPas::Decodifica(const QString& tabella, const vb::Variant& codice)
{
    QString descrizione;
    // The code lists share one table and TipoTab picks the list. The same code can stand in
    // several lists, so the filter has to go with it.
    DecodificaCampi::DecodificaCodice(QStringLiteral("Decodifiche"), codice, descrizione, {}, 0, 8, {}, 0, nullptr,
                                      QStringLiteral("TipoTab = ") + ug().FormattaSql(tabella, 8));
    return descrizione;
}

// ---------------------------------------------------------------- number texts

std::int16_t StFatPas::XmlCalcNumDec(const QString& psNumDec)
{
    // Counts the decimals without trailing zeros: "10.500" gives 1 and "3.00" gives 0. A text
    // without a point gives 2, so a quantity written "5" raises DecimaliQuantita from 0 to 2.
    const int p = psNumDec.indexOf(QLatin1Char('.'));
    if (p < 0)
        return 2;
    int decimali = int(psNumDec.size()) - p - 1;
    for (int i = int(psNumDec.size()) - 1; i > p && psNumDec.at(i) == QLatin1Char('0'); --i)
        --decimali;
    return std::int16_t(decimali);
}

// Works on the text, so extra decimals are cut and not rounded. With piNumDec 2, "1234.5" gets the
// decimals 50 and "1.239" gets 23. A negative piNumDec keeps the decimals as written, or adds two
// zeros when there is no point.
QString StFatPas::XmlAllinStr(const QString& psStrVal, std::int16_t piNumDec)
{
    auto& u = ug();
    const QString sep = u.SeparatoreDecimali();
    const QString maschera = QStringLiteral("#,##0");
    const int p = psStrVal.indexOf(QLatin1Char('.'));
    if (p < 0) {
        const QString intero = vb::Format(u.ValoreValuta(psStrVal.trimmed(), true), maschera);
        if (piNumDec == 0)
            return intero;
        return intero + sep + QString(piNumDec < 0 ? 2 : piNumDec, QLatin1Char('0'));
    }
    QString intero = vb::Format(u.ValoreValuta(psStrVal.left(p).trimmed(), true), maschera);
    // The sign is lost when the whole part is zero: "-0.25" has "-0" before the point, which
    // formats as 0. The minus is put back here.
    if (u.ValoreValuta(intero, true) == vb::Currency() && psStrVal.contains(QLatin1Char('-')))
        intero = QLatin1Char('-') + intero;
    if (piNumDec == 0)
        return intero;
    const QString decimali = psStrVal.mid(p + 1);
    if (piNumDec < 0)
        return intero + sep + decimali;
    return intero + sep + decimali.left(piNumDec).leftJustified(piNumDec, QLatin1Char('0'));
}
