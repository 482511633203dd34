/*
 * Builds the accounting rows of a supplier invoice in MovPnDettFatt. Invoice lines are grouped by
 * VAT code and account and written first, then the pension fund contributions and the amounts
 * withheld; the VAT is next brought into line with the invoice's summary, and the supplier row
 * closes the set. ContestoContabilizzazione carries the totals, the withheld amounts and the VAT
 * per rate from step to step. The order matters: the reconciliation edits rows already saved, and
 * the supplier amount is derived from totals the earlier steps build up. A failing step adds its
 * messages to psErrori and ends the run with false.
 */
#include "posting/ContFatPas.h"
#include "posting/RigheLette.h"
#include "posting/TestataLetta.h"

#include "common/ConnessioneDitta.h"
#include "common/FunVarie.h"
#include "common/ImportiIvaMonete.h"
#include "common/TestoXml.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
// The second argument picks the form of the SQL literal; the queries here pass 2 for years, 3 for
// other numbers and 8 for text.
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
// Only the left side is trimmed, and case is ignored, so a stored " n " equals "N".
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool vuoto(const vb::Variant& v) { return ug().EVuoto(v, 8); }
const QString CRLF = QStringLiteral("\r\n");
std::int16_t decimali() { return ImpostazioniAvvio::Programma().giNumDec; }
std::int16_t decimaliEuro() { return ImpostazioniAvvio::Programma().giNumDecEuro; }

// The number of decimals is passed on with its sign turned: dec 2 reaches Arrotonda as -2.
vb::Currency arrotonda(vb::Currency v, int dec)
{
    return ug().Arrotonda(vb::Variant(v), QStringLiteral("A"), 1, -dec).toCurrency();
}
vb::Currency calcolaIva(vb::Currency imponibile, const vb::Variant& aliquota, std::int16_t dec)
{
    return ImportiIvaMonete::CalcolaIva(vb::Variant(imponibile), aliquota, dec).toCurrency();
}
// Works from the VAT amount, not from the taxable one, so it must be called again whenever the VAT
// of a row changes.
vb::Currency indetraibile(vb::Currency imposta, const vb::Variant& perc, std::int16_t dec)
{
    return ImportiIvaMonete::CalcolaIvaRec(vb::Variant(imposta), perc, dec).toCurrency();
}

// The rows of the main registration, written through one empty updatable recordset.
class ScritturaRighe {
public:
    ScritturaRighe(ContestoContabilizzazione& ctx) : ctx_(ctx), ad_(ctx.mgAccessoDati)
    {
        // The condition matches no row, so the recordset brings the columns without loading
        // existing registrations; new rows are appended to it.
        h_ = ad_.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                               QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
    }
    ~ScritturaRighe() { ad_.ChiudiRecordset(h_); }
    // The destructor closes h_, so a copy would close the same recordset a second time.
    ScritturaRighe(const ScritturaRighe&) = delete;
    ScritturaRighe& operator=(const ScritturaRighe&) = delete;

    const QString& handle() const { return h_; }

    // A new row with the registration's fields; answers its RigReg.
    std::int32_t nuova(const QString& tipo, const QString& g, const QString& m, const QString& c,
                       const QString& dareAvere)
    {
        // Raised before use: the counter starts at 1, so the first call answers 2 and number 1
        // stays free for the supplier row, which is written last.
        ++contatore_;
        riga(contatore_, tipo, g, m, c, dareAvere);
        return contatore_;
    }
    // Row 1, the supplier's, on the causale's main side.
    void nuovaFornitore()
    {
        // Uses number 1 directly and leaves the counter alone, so it can follow the other rows.
        // The amounts and salva are left to the caller.
        riga(1, QStringLiteral("2"), fornitore("GruppoFor"), fornitore("MastroFor"), fornitore("ContoFor"),
             ctx_.msSegnoPrinc);
    }
    void fornitoreComeContropartita()
    {
        // Fills the row that is currently open, so it belongs between nuova and salva. Type 2 is
        // the same value nuovaFornitore gives the supplier's own account.
        scrivi("TipoCPartita", QStringLiteral("2"));
        scrivi("GruppoCPartita", fornitore("GruppoFor"));
        scrivi("MastroCPartita", fornitore("MastroFor"));
        scrivi("ContoCPartita", fornitore("ContoFor"));
    }
    void importi(vb::Currency importo, vb::Currency imposta, vb::Currency indetr)
    {
        // The Mon columns and the plain ones take the same figures, in keeping with the exchange
        // rate of 1 that chiudiRigaIva writes.
        scrivi("ImportoMon", importo);
        scrivi("Importo", importo);
        scrivi("ImpostaMon", imposta);
        scrivi("Imposta", imposta);
        scrivi("ImpostaIndetrMon", indetr);
        scrivi("ImpostaIndetr", indetr);
    }
    void scrivi(const char* colonna, const vb::Variant& v) { ad_.ScriviCampo(h_, QLatin1String(colonna), v); }
    void salva() { ad_.AggiornaRecord(h_); }
    // The end of a taxable row: its VAT code and forcing, the fixed flags, saved.
    void chiudiRigaIva(const vb::Variant& iva, const QString& forzatura)
    {
        // The row is stored at the end of this method, so the counter-account and the amounts must
        // have been written before it is called.
        scrivi("Iva", iva);
        scrivi("Forzatura", forzatura);
        scrivi("ForzaturaMonCor", forzatura);
        scrivi("Cambio", 1.0);
        scrivi("FlagPartChiusa", QStringLiteral("A"));
        scrivi("BlackList", QStringLiteral("N"));
        scrivi("IvaPerCassa", QStringLiteral("N"));
        salva();
    }
    QString fornitore(const char* c) { return LeggiTestata(ctx_, QLatin1String(c)).toString(); }

private:
    void riga(std::int32_t rigReg, const QString& tipo, const QString& g, const QString& m, const QString& c,
              const QString& dareAvere)
    {
        // The amount columns and Cambio start at 0, so a row that sets only some of them, such as
        // a withheld amount without VAT, still has a number in the others. Nothing is saved here;
        // the caller completes the row and calls salva.
        ad_.NuovoRecord(h_);
        for (const char* col : {"ImpostaIndetr", "Cambio", "Imposta", "ImpostaMon", "ImportoMon", "Importo", "ImpostaIndetrMon"})
            scrivi(col, 0);
        scrivi("Anno", ctx_.miAnno);
        scrivi("NumReg", ctx_.mlNumReg);
        scrivi("RigReg", rigReg);
        scrivi("RigLiv", rigReg);
        scrivi("PreProt", ctx_.msPreProt);
        scrivi("NumProt", ctx_.mlNumProt);
        scrivi("DataProt", ctx_.mtDataProt);
        scrivi("PreDoc", ctx_.msPreDoc);
        scrivi("NumDoc", ctx_.msNumDoc);
        scrivi("DataDoc", ctx_.mtDataDoc);
        scrivi("TipoPartita", tipo);
        scrivi("GruppoPartita", g);
        scrivi("MastroPartita", m);
        scrivi("ContoPartita", c);
        scrivi("DareAvere", dareAvere);
    }

    ContestoContabilizzazione& ctx_;
    db::AccessoDati& ad_;
    QString h_;
    std::int32_t contatore_ = 1;  // RigReg 1 is the supplier row
};

// The invoice's lines that the registration is built from: every line but the discount ("DE") and
// the description-only ("ID") ones.
QString righeDaRegistrare(const ContestoContabilizzazione& ctx)
{
    // Shared by sqlGruppi and MancanoDettagli so that both judge the same lines. The IS NULL
    // branch is needed because in SQL a comparison with NULL is not true, and lines without a
    // TipoRiga would drop out. The text opens with Where, so it must come after the joins.
    return QStringLiteral(" Where FatXmlDett.XmlAnno = ") + lit(ctx.miXmlAnno, 2)
        + QStringLiteral(" And FatXmlDett.XmlNumRif = ") + lit(ctx.mlXmlNumRif, 3)
        + QStringLiteral(" And ((upper(FatXmlDett.TipoRiga) <> 'DE' And upper(FatXmlDett.TipoRiga) <> 'ID') or "
                         "FatXmlDett.TipoRiga IS NULL)");
}

QString sqlGruppi(const ContestoContabilizzazione& ctx)
{
    const bool s = ctx.mbFatturaSemplificata;
    // The left joins keep lines whose account or VAT code is not in PianoConti or Tabiva. Tipo and
    // IvaInTabella then come back null, which righeLinee turns into a message; an inner join would
    // silently lose the line and its amount.
    QString q = QStringLiteral("Select Sum(FatXmlDett.PrezzoTotale) As PrzTot, max(PianoConti.Tipo) as Tipo, "
                               "FatXmlDett.Iva, Tabiva.Aliquota, FatXmlDett.GruppoCPartita, FatXmlDett.MastroCPartita, "
                               "FatXmlDett.ContoCPartita, max(Tabiva.PercNonDetr) as PercNonDetr, "
                               "max(Tabiva.TipoIva) as TipoIva, max(Tabiva.Iva) as IvaInTabella, min(FatXmlDett.Numerolinea) as PrimaLinea");
    if (s)
        q += QStringLiteral(", max(FatXmlDett.NumIvaDoppia) as NoAliqIva, sum(CASE WHEN FatXmlDett.Imposta IS NULL THEN "
                            "FatXmlDett.AliquotaIVA ELSE FatXmlDett.Imposta END) as TotImposta, sum(CASE WHEN "
                            "FatXmlDett.SM_Importo IS NULL THEN 0 ELSE FatXmlDett.SM_Importo END) as SommaDiSM_Importo");
    q += QStringLiteral(", Sum(CASE WHEN upper(FatXmlDett.Omaggio) = ") + lit(QStringLiteral("S"), 8)
        + QStringLiteral(" THEN FatXmlDett.PrezzoTotale ELSE 0 END) As OmaggioTotale")
        + QStringLiteral(", Sum(CASE WHEN upper(FatXmlDett.Omaggio) = ") + lit(QStringLiteral("I"), 8)
        + QStringLiteral(" THEN FatXmlDett.PrezzoTotale ELSE 0 END) As OmaggioConRivalsaIva")
        + QStringLiteral(" From ((FatXmlDett left Join PianoConti On FatXmlDett.GruppoCPartita = PianoConti.Gruppo And "
                         "FatXmlDett.MastroCPartita = PianoConti.Mastro And FatXmlDett.ContoCPartita = PianoConti.Conto)"
                         " Left Join Tabiva on FatXmlDett.Iva = Tabiva.Iva)")
        + righeDaRegistrare(ctx) + QStringLiteral(" Group By");
    if (s)
        // Two keys: a -999 line is a group of its own, the others group by rate.
        q += QStringLiteral(" CASE WHEN FatXmlDett.NumIvaDoppia = -999 THEN FatXmlDett.Numerolinea ELSE NULL END,"
                            " CASE WHEN FatXmlDett.NumIvaDoppia = -999 THEN NULL ELSE FatXmlDett.AliquotaIVA END,");
    q += QStringLiteral(" FatXmlDett.Iva, Tabiva.Aliquota, FatXmlDett.GruppoCPartita, FatXmlDett.MastroCPartita, "
                        "FatXmlDett.ContoCPartita Order by PrimaLinea NULLS FIRST");
    return q;
}

// A code missing from TabIva would be read as rate 0 and its VAT lost.
QString codiceIvaInesistente(const vb::Variant& iva, const vb::Variant& ivaInTabella)
{
    // A blank code gives no text here because the callers report it with a message of their own;
    // only a code that is filled in but found no match in the join is named.
    if (vuoto(iva) || !vuoto(ivaInTabella))
        return QString();
    return CRLF + QStringLiteral("Codice iva inesistente (") + iva.toString() + u')';
}

// One line row per group. False with the messages in `psErrori`.
bool righeLinee(ContestoContabilizzazione& ctx, ScritturaRighe& righe, QString& psErrori)
{
    db::AccessoDati& ad = ctx.mgAccessoDati;
    const QString& h = ctx.msHndDettGruppi;
    // The supplier row goes on msSegnoPrinc, so the rows it is balanced against take the opposite
    // side.
    const QString dareAvere = Parametri::InvertiDA(ctx.msSegnoPrinc).toString();
    // All the messages of one group are collected, then the first group that has some ends the
    // loop. The rows of earlier groups have already been saved by then.
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        // The lines' own columns, and the group's sums and the joined tables' columns by their names.
        const auto dett = [&](const char* nome) { return LeggiRiga(ad, h, QStringLiteral("FatXmlDett"), QLatin1String(nome)); };
        // Aliases such as PrzTot and columns of the joined tables are not declared in
        // ColonneRigheLette, so LeggiRiga would raise error 5 for them.
        const auto c = [&](const char* nome) { return ad.LeggiCampo(h, QLatin1String(nome)); };
        QString messaggi;
        if (vuoto(dett("Iva")))
            messaggi += CRLF + QStringLiteral("Manca il codice iva");
        if (vuoto(dett("ContoCPartita")))
            messaggi += CRLF + QStringLiteral("Manca il codice della contropartita");
        else if (vuoto(c("Tipo")))
            messaggi += CRLF + QStringLiteral("Contropartita inesistente (") + dett("GruppoCPartita").toString() + u'-'
                + dett("MastroCPartita").toString() + u'-' + dett("ContoCPartita").toString() + u')';
        messaggi += codiceIvaInesistente(dett("Iva"), c("IvaInTabella"));
        if (!messaggi.isEmpty()) {
            psErrori += messaggi;
            return false;
        }
        const vb::Currency prezzo = c("PrzTot").toCurrency();
        const vb::Variant aliquota = c("Aliquota");
        vb::Currency imponibile, imposta;
        QString forzatura = QStringLiteral("N");
        if (!ctx.mbFatturaSemplificata) {
            // On an ordinary invoice PrezzoTotale is net, and the VAT is worked out once on the
            // rounded sum of the group. Three lines of 0.33 at 22% give 0.99 and VAT 0.22, where
            // line by line it would be 0.07 each, 0.21 in all.
            imponibile = arrotonda(prezzo, decimali());
            imposta = calcolaIva(imponibile, aliquota, decimali());
        } else if (c("NoAliqIva").toLong() == -999) {
            // On a simplified invoice PrezzoTotale includes the VAT. With -999 the VAT comes from
            // the lines and the taxable amount is what remains: 122.00 with VAT 22.00 leaves
            // 100.00. The row is marked as forced because no rate was applied.
            forzatura = QStringLiteral("S");
            imposta = c("TotImposta").toCurrency();
            imponibile = prezzo - imposta;
        } else {
            // The taxable amount is extracted from the gross price by rate, and the VAT is the
            // remainder, or the sum of SM_Importo with -998. The row is forced when that VAT
            // differs from the one the rate gives. With two decimals, 1.25 at 22% yields 1.02 and
            // a remainder of 0.23, while 22% of 1.02 rounds to 0.22, so it is marked S.
            imponibile = ImportiIvaMonete::ScorporaIva(vb::Variant(prezzo), aliquota, decimaliEuro()).toCurrency();
            imposta = c("NoAliqIva").toLong() == -998 ? c("SommaDiSM_Importo").toCurrency() : prezzo - imponibile;
            if (calcolaIva(imponibile, aliquota, decimaliEuro()) != imposta)
                forzatura = QStringLiteral("S");
        }
        // Only a TipoIva of 1 carries an undeductible share, computed with PercNonDetr; for the
        // other codes the amount stays zero.
        const bool parziale = uguale(c("TipoIva").toString(), "1");
        const vb::Currency indetr = parziale ? indetraibile(imposta, c("PercNonDetr"), decimali()) : vb::Currency();
        if (!ctx.mbFatturaSemplificata) {
            const vb::Currency omaggio = c("OmaggioTotale").toCurrency();
            ctx.muTotOmaggi += arrotonda(c("OmaggioConRivalsaIva").toCurrency(), decimali())
                + arrotonda(omaggio, decimali());
            if (omaggio != vb::Currency())
                ctx.muTotOmaggi += calcolaIva(omaggio, aliquota, decimali());
        }

        // The number is kept for AccumulaPerAliquota, so that verificaPerAliquota can find this
        // row again if it is the first of its rate.
        const std::int32_t rigReg = righe.nuova(c("Tipo").toString(), dett("GruppoCPartita").toString(),
                                                dett("MastroCPartita").toString(), dett("ContoCPartita").toString(), dareAvere);
        righe.fornitoreComeContropartita();
        righe.importi(imponibile, imposta, indetr);
        righe.chiudiRigaIva(dett("Iva"), forzatura);
        ctx.muTotImposta += imposta;
        ctx.muTotImponibile += imponibile;
        ctx.muTotIndetraibile += indetr;
        AccumulaPerAliquota(ctx, imposta, aliquota.toCurrency(), rigReg, parziale, c("PercNonDetr").toDouble());
    }
    return true;
}

QString sqlDatiGen(ContestoContabilizzazione& ctx, const char* tipo)
{
    // Opens with Where, so callers append further conditions with And and put the ordering last.
    // The XMLIdent value selects which block of the invoice the rows come from.
    return QStringLiteral(" Where XmlAnno = ") + lit(ctx.miXmlAnno, 2) + QStringLiteral(" And XmlNumRif = ")
        + lit(ctx.mlXmlNumRif, 3) + QStringLiteral(" And XMLIdent = ") + lit(QString::fromLatin1(tipo), 8);
}

bool contoCompleto(const QString& g, const QString& m, const QString& c) { return !vuoto(g) && !vuoto(m) && !vuoto(c); }

// Cassa previdenziale rows, the amounts withheld and, in mode 1, their rows.
bool righeCassaERitenute(ContestoContabilizzazione& ctx, ScritturaRighe& righe, QString& psErrori)
{
    db::AccessoDati& ad = ctx.mgAccessoDati;
    const QString dareAvere = Parametri::InvertiDA(ctx.msSegnoPrinc).toString();
    const auto apri = [&](const QString& sql) {
        // The queries share the one handle in ctx, and each opening is handed the previous one, so
        // the loop over one result must be finished before the next query is opened.
        ctx.msHndDatiGen = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(),
                                            ctx.msHndDatiGen, sql, false, db::AccessoDati::Snapshot);
        return ctx.msHndDatiGen;
    };
    QString h = apri(QStringLiteral("Select FatXmlDatiGen.*, Tabiva.Aliquota, Tabiva.TipoIva, Tabiva.PercNonDetr, "
                                    "Tabiva.Iva as IvaInTabella from "
                                    "(FatXmlDatiGen left Join Tabiva on FatXmlDatiGen.Iva = Tabiva.Iva)")
                     + sqlDatiGen(ctx, "DatiCassaPrevidenziale") + QStringLiteral(" Order by XmlNumEle"));
    // Captures h by reference, so it follows h when it is reassigned and reads from the query
    // opened last. A capture by value would go on reading the first recordset.
    const auto gen = [&](const char* nome) { return LeggiRiga(ad, h, QStringLiteral("FatXmlDatiGen"), QLatin1String(nome)); };
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const auto c = [&](const char* nome) { return ad.LeggiCampo(h, QLatin1String(nome)); };  // Tabiva's
        QString messaggi;
        if (vuoto(gen("Iva")))
            messaggi += CRLF + QStringLiteral("Manca il codice iva per cassa previdenza");
        messaggi += codiceIvaInesistente(gen("Iva"), c("IvaInTabella"));
        if (!contoCompleto(ctx.msCassaPrevGruppo, ctx.msCassaPrevMastro, ctx.msCassaPrevConto))
            messaggi += CRLF + QStringLiteral("Manca il conto per la cassa previdenza");
        if (!messaggi.isEmpty()) {
            psErrori += messaggi;
            return false;
        }
        // The contribution is taxable like a line, but it is not rounded or grouped: each one
        // makes a row of its own on the configured pension fund account.
        const vb::Currency contributo = gen("DGD_DCP_ImportoContributoCassa").toCurrency();
        const vb::Currency imposta = calcolaIva(contributo, c("Aliquota"), decimali());
        const bool parziale = uguale(c("TipoIva").toString(), "1");
        const vb::Currency indetr = parziale ? indetraibile(imposta, c("PercNonDetr"), decimali()) : vb::Currency();
        const std::int32_t rigReg = righe.nuova(QStringLiteral("1"), ctx.msCassaPrevGruppo, ctx.msCassaPrevMastro,
                                                ctx.msCassaPrevConto, dareAvere);
        righe.fornitoreComeContropartita();
        righe.importi(contributo, imposta, indetr);
        righe.chiudiRigaIva(gen("Iva"), QStringLiteral("N"));
        ctx.muTotImposta += imposta;
        ctx.muTotImponibile += contributo;
        ctx.muTotIndetraibile += indetr;
        // Provisional: the contributions are summed here as the amount to withhold, but the steps
        // below may replace the sum, add to it or set it to zero. With several contributions, the
        // type of the last one is kept.
        ctx.muCassaPrevRitenuta += contributo;
        ctx.msTipoCassaPrev = gen("DGD_DCP_TipoCassa").toString();
        AccumulaPerAliquota(ctx, imposta, c("Aliquota").toCurrency(), rigReg, parziale, c("PercNonDetr").toDouble());
    }

    bool altraRitenuta = false;
    // RT01 and RT02 set muRitenuta, the last one read winning. The first of the other types
    // replaces the sum of the contributions, and later ones add to it: with contributions of
    // 40.00, an RT03 of 10.00 and an RT04 of 5.00 leave 15.00. A blank type is ignored.
    const auto ritenuta = [&](const QString& tipo, vb::Currency importo) {
        if (uguale(tipo, "RT01") || uguale(tipo, "RT02")) {
            ctx.muRitenuta = importo;
        } else if (!vuoto(tipo)) {
            ctx.muCassaPrevRitenuta = altraRitenuta ? ctx.muCassaPrevRitenuta + importo : importo;
            altraRitenuta = true;
        }
    };
    // The withholding held in the header goes first, then the ones in the rows, through the same
    // rule; altraRitenuta therefore counts across both sources.
    ritenuta(LeggiTestata(ctx, QStringLiteral("DGD_DR_TipoRitenuta")).toString(),
             LeggiTestata(ctx, QStringLiteral("DGD_DR_ImportoRitenuta")).toCurrency());
    h = apri(QStringLiteral("Select * from FatXmlDatiGen") + sqlDatiGen(ctx, "DatiRitenuta")
             + QStringLiteral(" Order by XmlNumEle"));
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
        ritenuta(gen("DGD_DR_TipoRitenuta").toString(), gen("DGD_DR_ImportoRitenuta").toCurrency());

    // Without a withholding of another type, the amount to withhold is the contributions plus the
    // CASSA-PREV entries among the additional data, and it is kept only if its fund type is listed
    // for it.
    if (!altraRitenuta) {
        h = apri(QStringLiteral("Select FatXmlDatiGen.* from FatXmlDatiGen") + sqlDatiGen(ctx, "AltriDatiGestionali")
                 + QStringLiteral(" And (upper(ADG_TipoDato) = 'CASSA-PREV' Or upper(ADG_TipoDato) = 'CASSAPREV')")
                 + QStringLiteral(" Order by XmlNumEle"));
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            ctx.muCassaPrevRitenuta += gen("ADG_RiferimentoNumero").toCurrency();
            ctx.msTipoCassaPrev = TestoXml::CampoTraCancelletti(gen("ADG_RiferimentoTesto").toString());
            // An entry whose text yields no fund type is treated as TC07, so the lookup in the
            // list below has a code to search for.
            if (ctx.msTipoCassaPrev.isEmpty())
                ctx.msTipoCassaPrev = QStringLiteral("TC07");
        }
        // The code is searched with a comma after it, so the last code in the list needs one too:
        // TC07 is found in "TC01,TC07," but not in "TC01,TC07". A positive amount whose type is
        // not found is set to zero and not withheld.
        if (ctx.muCassaPrevRitenuta > vb::Currency()
            && !ctx.msCassaPrevCreaReg.contains(ctx.msTipoCassaPrev + u',', Qt::CaseInsensitive))
            ctx.muCassaPrevRitenuta = vb::Currency();
    }
    ad.ChiudiRecordset(ctx.msHndDatiGen);

    const vb::Currency zero;
    if (ctx.miRitAccFornAutom == 1 || ctx.miRitAccFornAutom == 2) {
        // An amount that will be written needs its account (mode 1: not 0; mode 2: above 0).
        const auto scritto = [&](vb::Currency v) { return ctx.miRitAccFornAutom == 1 ? v != zero : v > zero; };
        // Both accounts are checked before either row is written, so one run reports both. Mode 2
        // writes no withheld row in this function, yet it is held to the same check.
        QString messaggi;
        if (scritto(ctx.muRitenuta) && !contoCompleto(ctx.msRitGruppo, ctx.msRitMastro, ctx.msRitConto))
            messaggi += CRLF + QStringLiteral("Manca il conto per la ritenuta d'acconto");
        if (scritto(ctx.muCassaPrevRitenuta)
            && !contoCompleto(ctx.msCassaPrevGruppo, ctx.msCassaPrevMastro, ctx.msCassaPrevConto))
            messaggi += CRLF + QStringLiteral("Manca il conto per la cassa previdenza");
        if (!messaggi.isEmpty()) {
            psErrori += messaggi;
            return false;
        }
    }
    if (ctx.miRitAccFornAutom == 1) {
        // A withheld amount goes on the supplier's side, because it is the part of the invoice
        // total not owed to the supplier; CreaRigheRegistrazione takes the same amounts off the
        // supplier row. The VAT columns keep the 0 set by riga.
        const auto rigaTrattenuta = [&](const QString& g, const QString& m, const QString& c, vb::Currency importo) {
            righe.nuova(QStringLiteral("1"), g, m, c, ctx.msSegnoPrinc);
            righe.scrivi("ImportoMon", importo);
            righe.scrivi("Importo", importo);
            righe.scrivi("Iva", QString());
            righe.scrivi("Cambio", 1.0);
            righe.salva();
        };
        if (ctx.muRitenuta != zero)
            rigaTrattenuta(ctx.msRitGruppo, ctx.msRitMastro, ctx.msRitConto, ctx.muRitenuta);
        if (ctx.muCassaPrevRitenuta != zero)
            rigaTrattenuta(ctx.msCassaPrevGruppo, ctx.msCassaPrevMastro, ctx.msCassaPrevConto, ctx.muCassaPrevRitenuta);
    }
    return true;
}

// The registration's VAT agrees with the invoice's summary rate by rate: the difference goes
// onto the first row of the rate. A summary rate that no row carries would be lost: refused.
QString testoAliquotaMancante(vb::Currency aliquota)
{
    // The text also serves as the key by which verificaPerAliquota avoids repeating a rate, so two
    // rates that look alike with two decimals give one message.
    return QStringLiteral("Nessuna riga con l'aliquota iva del riepilogo (") + vb::Format(vb::Variant(aliquota), QStringLiteral("0.00"))
        + QStringLiteral(")");
}

bool verificaPerAliquota(ContestoContabilizzazione& ctx, QString& psErrori)
{
    db::AccessoDati ad;
    QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                 QStringLiteral("Select * from FatXmlIva Where XmlAnno = ") + lit(ctx.miXmlAnno, 2)
                                     + QStringLiteral(" And XmlNumRif = ") + lit(ctx.mlXmlNumRif, 3),
                                 false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    // An invoice without summary rows has nothing to be compared with, so the registration stands
    // as computed.
    if (ad.NessunRecord(h))
        return true;
    // Runs parallel to muTabAliquote, index by index, and starts at zero. A rate the summary does
    // not carry stays at zero, so the second loop takes its whole VAT off the rate's first row.
    QVector<vb::Currency> fattura(ctx.muTabAliquote.size());
    QString mancanti;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const vb::Currency aliquota = LeggiRiga(ad, h, QStringLiteral("FatXmlIva"), QStringLiteral("AliquotaIVA")).toCurrency();
        int i = 0;
        while (i < ctx.muTabAliquote.size() && ctx.muTabAliquote[i].aliquota != aliquota)
            ++i;
        // Summary rows that share a rate are added together, since the registration side is also
        // held as one total per rate.
        if (i < ctx.muTabAliquote.size())
            fattura[i] += LeggiRiga(ad, h, QStringLiteral("FatXmlIva"), QStringLiteral("Imposta")).toCurrency();
        else if (!mancanti.contains(CRLF + testoAliquotaMancante(aliquota)))
            mancanti += CRLF + testoAliquotaMancante(aliquota);
    }
    // Checked before the second loop, so a refusal leaves the saved rows and the totals as they
    // were.
    if (!mancanti.isEmpty()) {
        psErrori += mancanti;
        return false;
    }
    for (int i = 0; i < ctx.muTabAliquote.size(); ++i) {
        const AliquotaPosting& a = ctx.muTabAliquote[i];
        if (FunVarie::ConfrontaValori(vb::Variant(a.imposta), vb::Variant(fattura[i]), -2) == 0)
            continue;
        // For example, with 21.99 registered and 22.00 in the summary the difference is 0.01, and
        // a first row with VAT of 11.00 becomes 11.01. The other rows of the rate are left alone.
        const vb::Currency differenza = arrotonda(fattura[i] - a.imposta, 2);
        // The row is found again by the number AccumulaPerAliquota stored, which works only
        // because salva has already written it. It is opened without the snapshot arguments
        // because it is edited.
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), h,
                             QStringLiteral("Select * from MovPnDettFatt Where Anno = ") + lit(ctx.miAnno, 2)
                                 + QStringLiteral(" And NumReg = ") + lit(ctx.mlNumReg, 3)
                                 + QStringLiteral(" And RigReg = ") + lit(a.primaRiga, 3));
        // The difference and the row change together, or the registration would not balance.
        ad.ModificaRecord(h);
        const vb::Currency imposta = ad.LeggiCampo(h, QStringLiteral("Imposta")).toCurrency() + differenza;
        ad.ScriviCampo(h, QStringLiteral("Imposta"), imposta);
        ad.ScriviCampo(h, QStringLiteral("ImpostaMon"), ad.LeggiCampo(h, QStringLiteral("ImpostaMon")).toCurrency() + differenza);
        // The undeductible share depends on the VAT, so it is computed afresh from the corrected
        // amount; the total gives up the row's old share before it takes the new one.
        if (a.indetraibile) {
            ctx.muTotIndetraibile -= ad.LeggiCampo(h, QStringLiteral("ImpostaIndetr")).toCurrency();
            const vb::Currency indetr = indetraibile(imposta, a.percNonDetr, decimali());
            ad.ScriviCampo(h, QStringLiteral("ImpostaIndetr"), indetr);
            ad.ScriviCampo(h, QStringLiteral("ImpostaIndetrMon"), indetr);
            ctx.muTotIndetraibile += indetr;
        }
        // The row's VAT no longer follows from its taxable amount and rate, so it is marked as
        // forced.
        ad.ScriviCampo(h, QStringLiteral("Forzatura"), QStringLiteral("S"));
        ad.ScriviCampo(h, QStringLiteral("ForzaturaMonCor"), QStringLiteral("S"));
        ad.AggiornaRecord(h);
        // The total must move with the row, since the document total and the supplier amount are
        // computed from it afterwards.
        ctx.muTotImposta += differenza;
    }
    return true;
}

} // namespace

void AccumulaPerAliquota(ContestoContabilizzazione& ctx, vb::Currency imposta, vb::Currency aliquota,
                         std::int32_t rigReg, bool indetraibileParziale, double percNonDetr)
{
    // Only the VAT is added for a rate already present. The row number, the undeductible flag and
    // the percentage stay those of the first row, because that is the one row verificaPerAliquota
    // corrects.
    for (AliquotaPosting& a : ctx.muTabAliquote)
        if (a.aliquota == aliquota) {
            a.imposta += imposta;
            return;
        }
    ctx.muTabAliquote.append(AliquotaPosting{aliquota, imposta, rigReg, indetraibileParziale, percNonDetr});
}

bool MancanoDettagli(const ContestoContabilizzazione& ctx)
{
    // A separate AccessoDati keeps this query away from the recordsets held in ctx. One row is
    // enough for the answer; an invoice made only of DE and ID lines counts as having no details.
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select FatXmlDett.XmlRigDet From FatXmlDett")
                                           + righeDaRegistrare(ctx) + QStringLiteral(" Limit 1"),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return ad.NessunRecord(h);
}

bool CreaRigheRegistrazione(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi)
{
    // The rate table and these three totals start afresh on each call. muTotOmaggi and
    // muCassaPrevRitenuta are not reset here, and the steps below add to what they hold on entry.
    ctx.muTabAliquote.clear();
    ctx.muTotImponibile = ctx.muTotImposta = ctx.muTotIndetraibile = vb::Currency();
    db::AccessoDati& ad = ctx.mgAccessoDati;
    ctx.msHndDettGruppi = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(),
                                           ctx.msHndDettGruppi, sqlGruppi(ctx), false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusuraGruppi{ad, ctx.msHndDettGruppi};
    if (ad.NessunRecord(ctx.msHndDettGruppi)) {
        psErrori += CRLF + QStringLiteral("Mancano i dettagli");
        return false;
    }
    // Must outlive the last call below, which still uses its handle; the recordset is closed when
    // this object goes out of scope.
    ScritturaRighe righe(ctx);
    if (!righeLinee(ctx, righe, psErrori))
        return false;
    ad.ChiudiRecordset(ctx.msHndDettGruppi);
    if (!righeCassaERitenute(ctx, righe, psErrori))
        return false;
    // The summary is compared only when reverse charge is blank or N. It has to follow the pension
    // fund rows, whose VAT counts towards its rate, and precede the supplier row, whose amount
    // depends on the corrected total.
    if ((ug().EVuoto(ctx.msRevCharge, 8) || uguale(ctx.msRevCharge, "N")) && !verificaPerAliquota(ctx, psErrori))
        return false;
    // The supplier row closes the registration against the rows written before.
    righe.nuovaFornitore();
    ctx.muTotaleDocumento = ctx.muTotImponibile + ctx.muTotImposta;
    // In mode 1 the withheld rows stand on the supplier's side, so the supplier gets the rest:
    // 1000.00 plus VAT 220.00 less 200.00 withheld leaves 1020.00, and the two sides agree at
    // 1220.00. In the other modes those rows do not exist and the full total is used.
    ctx.muImportoFornitore = ctx.miRitAccFornAutom == 1
        ? ctx.muTotaleDocumento - ctx.muRitenuta - ctx.muCassaPrevRitenuta
        : ctx.muTotaleDocumento;
    righe.scrivi("ImportoMon", ctx.muImportoFornitore);
    righe.scrivi("Importo", ctx.muImportoFornitore);
    righe.scrivi("Cambio", 1.0);
    righe.scrivi("FlagPartChiusa", QStringLiteral("A"));
    righe.scrivi("BlackList", QStringLiteral("N"));
    righe.scrivi("IvaPerCassa", ctx.msIvaPerCassa);
    righe.salva();
    // Called only once row 1 is saved and the totals are final; its result becomes the result of
    // the whole run, and it alone is given psAvvisi.
    return RigaFornitoreESeguiti(ctx, righe.handle(), psErrori, psAvvisi);
}

} // namespace ContFatPas
