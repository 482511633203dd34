/*
 * Reads the goods and services block line by line, in document order. For a line, a row is opened
 * on RsDett, the child elements are copied into it or gathered in ctx, and then type, account,
 * free-goods mark and VAT code are decided and written, the signs are turned and the row is
 * stored. The ctx fields of the line carry the data between these steps, so they are reset before
 * a line starts. CodiceIvaRiga also leaves its findings in ctx.CombinazioniIva, from which the
 * summary rows read later take their code.
 */
#include "import/RigheXml.h"

#include "import/ArticoliXml.h"
#include "import/ConversioniXml.h"
#include "import/DatiGenXml.h"
#include "import/IvaXml.h"
#include "import/LetturaBlocchi.h"
#include "import/RicercaArchivio.h"
#include "import/RiepilogoIvaXml.h"
#include "import/SemplificataXml.h"
#include "platform/util/UtilGenerali.h"

#include <array>

namespace RigheXml {

namespace {

using TabelleFatXml::Tabella;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

void scrivi(ContestoCaricamento& ctx, const QString& colonna, const vb::Variant& valore)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsDett, colonna, valore);
}

// An amount of the pending row; a Null reads as zero.
vb::Currency importo(ContestoCaricamento& ctx, const QString& colonna)
{
    const vb::Variant v = ctx.AccessoXml.ValoreCampo(ctx.RsDett, colonna);
    return v.IsNull() || v.IsEmpty() ? vb::Currency() : v.toCurrency();
}

// Turns the sign of a pending amount and leaves a Null one Null. A second call on the same column
// would undo the first.
void inverti(ContestoCaricamento& ctx, const QString& colonna)
{
    const vb::Variant v = ctx.AccessoXml.ValoreCampo(ctx.RsDett, colonna);
    if (!v.IsNull() && !v.IsEmpty())
        scrivi(ctx, colonna, -v.toCurrency());
}

// The other-data row of a block of the line.
void scriviDatiGen(ContestoCaricamento& ctx, const xml::XmlNode& elemento, std::int16_t tipo, QString& codiceTipo,
                   QString& codiceValore)
{
    DatiGenXml::ScriviDatiGen(ctx, elemento, tipo, ctx.NumRigaDett, codiceTipo, codiceValore, false);
}

// The first code of the line goes into the CA_ columns of the row itself, later ones become
// other-data rows. The counter and the two texts belong to the caller and start afresh with the
// line.
void leggiCodiceArticolo(ContestoCaricamento& ctx, const xml::XmlNode& elemento, int& codici, QString& codiceTipo,
                         QString& codiceValore)
{
    ++codici;
    if (codici == 1) {
        for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(elemento)) {
            const QString nome = figlio.nodeName();
            if (nome == QLatin1String("CodiceTipo"))
                codiceTipo = figlio.text();
            else if (nome == QLatin1String("CodiceValore"))
                codiceValore = figlio.text();
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Dett, figlio, QStringLiteral("CA_") + nome);
        }
    } else {
        scriviDatiGen(ctx, elemento, DatiGenXml::TipoCodiceArticolo, codiceTipo, codiceValore);
    }
    // The codes of a line are tried in document order until one matches.
    if (vuoto(ctx.ArticoloRiga))
        ArticoliXml::CercaArticoloXml(ctx, codiceTipo, codiceValore);
}

// Builds the discount text in ctx over all the discount blocks of the line, so blocks of "10.00"
// and "5.50" give "10+5.5". LeggiDettaglioLinea writes it to the row after the child loop.
void leggiSconto(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(elemento)) {
        if (figlio.nodeName() != QLatin1String("Percentuale"))
            continue;
        if (!ctx.SM_Percentuale.isEmpty())
            ctx.SM_Percentuale += QLatin1Char('+');
        ctx.SM_Percentuale += TogliZeriDecimali(figlio.text());
    }
    // These two texts are there just to receive what scriviDatiGen gives back; nothing here reads
    // them.
    QString codiceTipo;
    QString codiceValore;
    scriviDatiGen(ctx, elemento, DatiGenXml::TipoScontoArticolo, codiceTipo, codiceValore);
}

// Quantita, PrezzoUnitario, AliquotaIVA, PrezzoTotale: the amount, and the text as written.
void leggiImporto(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    const QString nome = elemento.nodeName();
    // An unreadable amount stays Null after its message line; the document still loads.
    const vb::Variant valore = ConversioniXml::LeggiValutaTag(elemento, QStringLiteral("Det_") + nome, ctx.Messaggio);
    LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Dett, nome, valore, nome);
    if (nome == QLatin1String("AliquotaIVA")) {
        // The rate is kept both as text and as a number because CodiceIvaRiga needs both: an
        // unreadable rate becomes 0 as a number, and the text alone tells it from a real 0%. The
        // other three amounts store their text in a "Str" column instead.
        ctx.AliquotaIvaRiga = elemento.text();
        ctx.AliquotaRiga = valore.IsNull() ? vb::Currency() : valore.toCurrency();
    } else {
        scrivi(ctx, nome + QStringLiteral("Str"), elemento.text());
    }
}

// Reads the amounts from the pending row, so it is meaningful once the child elements have been
// stored. A missing amount counts as zero: a line with just a 0 total qualifies, while quantity 1
// at price 0 does not.
bool rigaTuttaZero(ContestoCaricamento& ctx)
{
    static const QString colonne[] = {QStringLiteral("AliquotaIVA"), QStringLiteral("Quantita"),
                                      QStringLiteral("PrezzoUnitario"), QStringLiteral("PrezzoTotale")};
    for (const QString& colonna : colonne) {
        if (importo(ctx, colonna) != vb::Currency())
            return false;
    }
    return true;
}

// The counter-account of a line with values: an accessory expense's account, else by the
// priority the supplier's default or the line's own (article) account, else the company's
// purchase account.
void scriviContropartita(ContestoCaricamento& ctx)
{
    // The supplier's setting counts if it is "A" or "F"; otherwise the general one applies. In the
    // choice below, whatever is not "F" puts the line's own account first.
    const QString priorita = (ctx.ContoPriorFor == QLatin1String("A") || ctx.ContoPriorFor == QLatin1String("F"))
        ? ctx.ContoPriorFor
        : ctx.ContoPrior;
    // A found expense overwrites the line's account in ctx. If the archive has none for this type,
    // the article's account stays there and is the one used by the next test.
    if (!vuoto(ctx.TipoSpesaRiga))
        CercaContoSpesa(ctx, ctx.TipoSpesaRiga);

    const std::array<QString, 3> riga = {ctx.GruppoRiga, ctx.MastroRiga, ctx.ContoRiga};
    const std::array<QString, 3> fornitore = {ctx.GruppoContrFor, ctx.MastroContrFor, ctx.ContoContrFor};
    std::array<QString, 3> scelto;
    // An accessory expense with an account comes before the priority: even with "F" and a supplier
    // account present, the line's account is taken.
    if (!vuoto(ctx.TipoSpesaRiga) && !vuoto(ctx.ContoRiga))
        scelto = riga;
    else if (priorita == QLatin1String("F"))
        scelto = !vuoto(ctx.ContoContrFor) ? fornitore : (!vuoto(ctx.ContoRiga) ? riga : scelto);
    else
        scelto = !vuoto(ctx.ContoRiga) ? riga : (!vuoto(ctx.ContoContrFor) ? fornitore : scelto);
    // Emptiness is judged on the last part, the Conto, and the three parts are replaced together,
    // so accounts of different origin do not mix.
    if (vuoto(scelto[2]))
        scelto = {ctx.GruppoAcq, ctx.MastroAcq, ctx.ContoAcq};

    scrivi(ctx, QStringLiteral("GruppoCPartita"), scelto[0]);
    scrivi(ctx, QStringLiteral("MastroCPartita"), scelto[1]);
    scrivi(ctx, QStringLiteral("ContoCPartita"), scelto[2]);
}

void scriviOmaggio(ContestoCaricamento& ctx)
{
    // Older company databases lack the column.
    if (!ctx.HaColonna(Tabella::Dett, QStringLiteral("Omaggio")))
        return;
    // OmaggioAsw decides unless it holds "N"; then OmaggioDescr "I" comes first, and after it
    // OmaggioDescr "S" or the cession type "AB", which both give "S". The cession type is read
    // from the pending row, so this has to run after the child elements are stored.
    QString omaggio = QStringLiteral("N");
    if (ctx.OmaggioAsw != QLatin1String("N"))
        omaggio = ctx.OmaggioAsw;
    else if (ctx.OmaggioDescr == QLatin1String("I"))
        omaggio = QStringLiteral("I");
    else if (ctx.OmaggioDescr == QLatin1String("S")
             || ctx.AccessoXml.LeggiCampo(ctx.RsDett, QStringLiteral("TipoCessionePrestazione")).toString()
                 == QLatin1String("AB"))
        omaggio = QStringLiteral("S");
    scrivi(ctx, QStringLiteral("Omaggio"), omaggio);
}

} // namespace

void LeggiDatiBeniServizi(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    // A simplified block leaves before the counters are reset, which is what lets its line numbers
    // go on from one block to the next.
    if (ctx.Semplificata) {
        SemplificataXml::LeggiBeniServiziSemplificata(ctx, blocco);
        return;
    }
    ctx.NumRigaDett = 0;
    ctx.NumRigaIva = 0;
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("DettaglioLinee"))
            LeggiDettaglioLinea(ctx, figlio);
        else if (nome == QLatin1String("DatiRiepilogo"))
            RiepilogoIvaXml::LeggiDatiRiepilogo(ctx, figlio);
    }
}

// The row is only opened here. It stays pending on RsDett while the caller fills it, and the
// caller has to end with AggiornaRecord. The simplified invoices use it in the same way.
void NuovaRigaDettaglio(ContestoCaricamento& ctx)
{
    ctx.AccessoXml.NuovoRecord(ctx.RsDett);
    static const QString nulle[] = {QStringLiteral("KitRifRiga"),   QStringLiteral("Quantita"),
                                    QStringLiteral("PrezzoUnitario"), QStringLiteral("SM_Importo"),
                                    QStringLiteral("PrezzoTotale"),  QStringLiteral("AliquotaIVA"),
                                    QStringLiteral("NumIvaDoppia")};
    // Null marks an amount the line does not state; the sign change leaves such amounts untouched
    // instead of writing a 0.
    for (const QString& colonna : nulle)
        scrivi(ctx, colonna, vb::Variant::Null());
    scrivi(ctx, QStringLiteral("XmlAnno"), vb::Variant(ctx.XmlAnno));
    scrivi(ctx, QStringLiteral("XmlNumRif"), vb::Variant(ctx.XmlNumRif));
    ++ctx.NumRigaDett;
    scrivi(ctx, QStringLiteral("XmlRigDet"), vb::Variant(ctx.NumRigaDett));
}

void LeggiDettaglioLinea(ContestoCaricamento& ctx, const xml::XmlNode& linea)
{
    // Has to come before the child loop, which gathers article, discount, rate and natura of this
    // line in ctx.
    ctx.AzzeraValoriRiga();
    QString codiceTipo;
    QString codiceValore;
    int codiciArticolo = 0;

    NuovaRigaDettaglio(ctx);

    // The child elements just store or gather values. Decisions that combine several of them come
    // after the loop, so they don't depend on the order of the elements.
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(linea)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("NumeroLinea")) {
            LetturaBlocchi::ScriviNumero(ctx, Tabella::Dett, figlio, nome, QStringLiteral("Det_") + nome);
        } else if (nome == QLatin1String("CodiceArticolo")) {
            leggiCodiceArticolo(ctx, figlio, codiciArticolo, codiceTipo, codiceValore);
        } else if (nome == QLatin1String("ScontoMaggiorazione")) {
            leggiSconto(ctx, figlio);
        } else if (nome == QLatin1String("DataInizioPeriodo") || nome == QLatin1String("DataFinePeriodo")) {
            LetturaBlocchi::ScriviData(ctx, Tabella::Dett, figlio, nome, QStringLiteral("Det_") + nome);
        } else if (nome == QLatin1String("Quantita") || nome == QLatin1String("PrezzoUnitario")
                   || nome == QLatin1String("AliquotaIVA") || nome == QLatin1String("PrezzoTotale")) {
            leggiImporto(ctx, figlio);
        } else if (nome == QLatin1String("AltriDatiGestionali")) {
            QString tipo;
            QString valore;
            scriviDatiGen(ctx, figlio, DatiGenXml::TipoAltriDatiGestionali, tipo, valore);
        } else {
            // The natura goes to its column like other texts and is also kept in ctx, where
            // CodiceIvaRiga looks for it.
            if (nome == QLatin1String("Natura"))
                ctx.NaturaRiga = figlio.text();
            LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Dett, nome,
                                                   ConversioniXml::TestoElementoXml(figlio.xml(), nome), nome);
        }
    }

    // Tested before article, account and free-goods mark are written, because it can still turn
    // the line into a descriptive one, which must not get them.
    if (ctx.RigaConValori && ctx.RigaZeroDescr && rigaTuttaZero(ctx))
        ctx.RigaConValori = false;
    // A type already set for the line, such as "ID", is kept; "DE" just fills the gap.
    if (ctx.TipoRiga.isEmpty() && !ctx.RigaConValori)
        ctx.TipoRiga = QStringLiteral("DE");

    if (ctx.RigaConValori) {
        scrivi(ctx, QStringLiteral("Articolo"), ctx.ArticoloRiga);
        scriviContropartita(ctx);
        scriviOmaggio(ctx);
    }

    scrivi(ctx, QStringLiteral("TipoRiga"), ctx.TipoRiga);
    scrivi(ctx, QStringLiteral("KitPadreFiglio"), ctx.KitPadreFiglio);
    scrivi(ctx, QStringLiteral("KitRifRiga"), vb::Variant(ctx.KitRifRiga));
    scrivi(ctx, QStringLiteral("SpesaTrasporto"), ctx.SpesaTrasporto);
    scrivi(ctx, QStringLiteral("SpesaBollo"), ctx.SpesaBollo);
    scrivi(ctx, QStringLiteral("SpesaIncasso"), ctx.SpesaIncasso);
    scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant(ctx.NumIvaDoppia));
    scrivi(ctx, QStringLiteral("SM_Percentuale"), ctx.SM_Percentuale);

    QString codice;
    // Skipping the call for "DE" and "ID" does more than leave the code empty: it keeps such lines
    // from adding a combination that a summary row could then take.
    if (ctx.TipoRiga != QLatin1String("DE") && ctx.TipoRiga != QLatin1String("ID"))
        codice = CodiceIvaRiga(ctx);
    scrivi(ctx, QStringLiteral("Iva"), codice);

    // Comes last, when the amounts are in the row and the tests above have been made on the values
    // as the document states them.
    SistemaSegniRiga(ctx);
    ctx.AccessoXml.AggiornaRecord(ctx.RsDett);
}

// Looks through the known combinations twice, default pairs first, and asks the archive rules just
// when both passes fail. Codes in the list keep their default-pair mark, since this method and the
// summary search recognise pairs by it; the mark is removed on the way out.
QString CodiceIvaRiga(ContestoCaricamento& ctx)
{
    const auto& combinazioni = ctx.CombinazioniIva;
    // A default pair met before, by natura or (without natura) by rate.
    for (const RigaCombinazioneIva& c : combinazioni) {
        if (!IvaXml::HaMarcaCoppia(c[CombCodice]))
            continue;
        const int n = IvaXml::NumeroCoppia(c[CombCodice]);
        // Keeps the index within the default arrays, whose entries 1 to 3 are used.
        if (n < 1 || n > 3)
            continue;
        // A natura decides alone, whatever the rate. Without one, the rates are compared as
        // numbers, and the text check stops an unreadable rate, held as 0, from matching a 0%
        // pair. The pairing number plays no part in this pass.
        const bool adatta = !vuoto(ctx.NaturaRiga)
            ? IvaXml::StessaNatura(ctx.NaturaRiga, ctx.NaturaDef[n])
            : vuoto(ctx.NaturaDef[n]) && ctx.AliquotaIvaDef[n] == ctx.AliquotaRiga
                && !IvaXml::AliquotaIllegibile(ctx.AliquotaIvaRiga);
        if (adatta)
            return IvaXml::TogliMarcaCoppia(c[CombCodice]);
    }
    // The same rate, natura, pairing number and exemption code met before.
    for (const RigaCombinazioneIva& c : combinazioni) {
        // All four parts must agree. Two lines at "22.00" and "22.0" with no natura, the same
        // pairing number and the same exemption code share one entry; a different pairing number
        // makes a new entry, which the summary search can then assign separately.
        if (IvaXml::StessaAliquota(c[CombAliquota], ctx.AliquotaIvaRiga)
            && IvaXml::StessaNatura(c[CombNatura], ctx.NaturaRiga)
            && ug().ValoreIntero(c[CombNumIvaDoppia], true) == ctx.NumIvaDoppia
            && c[CombAFEIvaEse] == ctx.AFEIvaEseRiga)
            return IvaXml::TogliMarcaCoppia(c[CombCodice]);
    }

    const QString codice = IvaXml::CercaIvaRiga(ctx);
    RigaCombinazioneIva nuova;
    // For a default pair the entry takes the pair's own rate and natura, not the line's, because a
    // pair may have been chosen for a line that states them differently. A number outside 1 to 3
    // leaves both empty.
    if (IvaXml::HaMarcaCoppia(codice)) {
        const int n = IvaXml::NumeroCoppia(codice);
        const bool valida = n >= 1 && n <= 3;
        nuova[CombAliquota] = valida ? ctx.AliquotaIvaDef[n].toString() : QString();
        nuova[CombNatura] = valida ? ctx.FENaturaIvaDef[n] : QString();
    } else {
        nuova[CombAliquota] = ctx.AliquotaIvaRiga;
        nuova[CombNatura] = ctx.NaturaRiga;
    }
    nuova[CombNumIvaDoppia] = QString::number(ctx.NumIvaDoppia);
    nuova[CombAFEIvaEse] = ctx.AFEIvaEseRiga;
    nuova[CombCodice] = codice;
    // "N" means not yet taken by a summary row; the summary search looks for it and changes it to
    // "L".
    nuova[CombStato] = QStringLiteral("N");
    // An empty code is stored as well, so a later line with the same combination gets the empty
    // answer from the list without a new search.
    ctx.CombinazioniIva.append(nuova);
    return IvaXml::TogliMarcaCoppia(codice);
}

void SistemaSegniRiga(ContestoCaricamento& ctx)
{
    if (!ctx.NotaCredInvertita || !ctx.RigaConValori)
        return;
    const vb::Currency zero;
    // The total's sign is read before the total itself is turned below. Total -100 from 2 at -50
    // becomes 100 from 2 at 50; total 100 from 2 at 50 becomes -100 from -2 at 50. Either way
    // quantity times price still gives the total. A Null or zero total takes the second branch.
    if (importo(ctx, QStringLiteral("PrezzoTotale")) < zero) {
        if (importo(ctx, QStringLiteral("Quantita")) < zero)
            inverti(ctx, QStringLiteral("Quantita"));
        if (importo(ctx, QStringLiteral("PrezzoUnitario")) < zero)
            inverti(ctx, QStringLiteral("PrezzoUnitario"));
    } else {
        inverti(ctx, QStringLiteral("Quantita"));
    }
    inverti(ctx, QStringLiteral("PrezzoTotale"));
    inverti(ctx, QStringLiteral("SM_Importo"));
}

QString TogliZeriDecimali(const QString& testo)
{
    QString t = testo;
    // Only decimals lose their zeros: "100" stays 100.
    if (!t.contains(QLatin1Char('.')))
        return t;
    // The decimal point ends the loop, so zeros of the whole part are kept: "100.00" shrinks to
    // "100." and then loses the point.
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

void CercaContoSpesa(ContestoCaricamento& ctx, const QString& codice)
{
    // Several expenses may share one type; the ordering makes the choice the first by Spesa
    // instead of whichever row comes first.
    const auto riga = RicercaArchivio::PrimaRiga(
        ctx,
        QStringLiteral("Select * from Spese") + QStringLiteral(" Where AFETipoSpesa = ") + RicercaArchivio::Lit(codice)
            + QStringLiteral(" Order by Spesa"),
        {QStringLiteral("Gruppo"), QStringLiteral("Mastro"), QStringLiteral("Conto")});
    if (!riga)
        return;
    // A row that is found replaces all three parts, even with empty ones. An empty Conto then
    // sends scriviContropartita on to the supplier's or the company's account.
    ctx.GruppoRiga = riga->at(0).toString();
    ctx.MastroRiga = riga->at(1).toString();
    ctx.ContoRiga = riga->at(2).toString();
}

} // namespace RigheXml
