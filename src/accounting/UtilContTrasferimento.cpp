/*
 * Moves the registrations of a year, or of a number range in it, from one set of journal tables to
 * another under new numbers. For each one ContabMovPn copies header, rows and VAT rows, moves the
 * balances if the destination is PrimaNota, has the due dates relinked or created, and deletes the
 * source as the last step. The due-date code totals the rows in two currencies, adjusts them for
 * the VAT regime and hands the result to CreaScadenzeRegistrazione. The error count in the
 * parameters links the two halves: a rise during the due-date step keeps that registration in the
 * source.
 */
#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "common/ComLock.h"
#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace UtilCont {

using namespace interno;

namespace {

// A bound of zero or less leaves that side open: from 10 to 0 gives just the lower limit. The
// caller supplies the "and" and the operator within the text, so the result can be appended to any
// where clause.
QString filtroIntervallo(const ParametriContabMovPn& p, const QString& campoDa, const QString& campoA)
{
    QString f;
    if (p.plNumRegDa > 0)
        f += campoDa + lit(p.plNumRegDa, 3);
    if (p.plNumRegA > 0)
        f += campoA + lit(p.plNumRegA, 3);
    return f;
}

struct AttributiCausale {
    // causRit names the causale whose registrations are netted from the due amount, and
    // causConcatenata the one whose type is looked up when importNoCee is "S".
    QString tipoCausale, tipoReg, inValuta, regInsoluto, causRit, intraCee, revCharge, importNoCee, causConcatenata;
};

AttributiCausale leggiCausale(const QString& causale)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from Causali where Causale = ") + lit(causale, 8), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    const auto c = [&](const char* campo) { return ad.LeggiCampo(h, QLatin1String(campo)).toString(); };
    // The values are matched to the struct by position and are all strings, so a changed order
    // would still compile and silently swap them. Keep both lists in step.
    return {c("TipoCausale"), c("TipoReg"),   c("InValuta"),    c("RegInsoluto"),    c("CausRit"),
            c("IntraCee"),    c("RevCharge"), c("ImportNoCee"), c("CausConcatenata")};
}

// An amount in the registration's currency and in the company's.
struct Coppia {
    vb::Currency mon, ditta;
    // Reads two columns from one name: "Importo" takes ImportoMon into mon and Importo into ditta.
    // A segno of zero or less subtracts.
    void somma(db::AccessoDati& ad, const QString& h, const char* colonna, int segno = 1)
    {
        const vb::Currency m = ad.LeggiCampo(h, QLatin1String(colonna) + QStringLiteral("Mon")).toCurrency();
        const vb::Currency d = ad.LeggiCampo(h, QLatin1String(colonna)).toCurrency();
        mon += segno > 0 ? m : -m;
        ditta += segno > 0 ? d : -d;
    }
};

// The two names are the aliases given to the sums in the query. A result without records yields
// zero in both currencies, so the caller can subtract it without a test.
Coppia sommeAltre(const QString& sql, const char* mon, const char* ditta)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(), sql, false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    Coppia c;
    if (!ad.NessunRecord(h)) {
        c.mon = ad.LeggiCampo(h, QLatin1String(mon)).toCurrency();
        c.ditta = ad.LeggiCampo(h, QLatin1String(ditta)).toCurrency();
    }
    return c;
}

struct ParametriFatturazione {
    // Read once for the whole transfer. "A" in contFatt together with "S" in fattCreaScad means
    // the due dates are relinked instead of being written again.
    QString contFatt, fattCreaScad;
};

// The due dates of a registration with payment terms, inside its transaction: relinked to the
// new number, or written from the registration's totals. Computation errors are added to the
// transfer's count and text.
void scadenzeRegistrazione(ParametriContabMovPn& p, db::AccessoDati& ad, const QString& hTes, const QString& hDett,
                           const AttributiCausale& causale, const ParametriFatturazione& fat, std::int32_t numero)
{
    const QString tesO = NomeTabella(p.origine, TabellaPrimaNota::Testate);
    const QString dettO = NomeTabella(p.origine, TabellaPrimaNota::Righe);
    const QString dettD = NomeTabella(p.destinazione, TabellaPrimaNota::Righe);
    const auto testata = [&](const char* campo) { return ad.ValoreCampo(hTes, QLatin1String(campo)); };
    const auto testo = [&](const char* campo) { return ad.LeggiCampo(hTes, QLatin1String(campo)).toString(); };

    if (uguale(fat.fattCreaScad, "S") && uguale(fat.contFatt, "A") && p.piForzaScadenze == 0
        && p.destinazione == InsiemePrimaNota::PrimaNota) {
        // The rows are found by the protocol on the header, and just their number changes; amounts
        // and dates stay as they are.
        AggiornaNumRegScadenze(p.piAnno, testo("PreProt"), ad.LeggiCampo(hTes, QStringLiteral("NumProt")).toLong(),
                               testata("DataProt"), numero);
        return;
    }
    const bool vendite = uguale(causale.tipoReg, "V");
    const bool acquisti = uguale(causale.tipoReg, "A");
    if (!vendite && p.piForzaScadenze == 0)
        return;

    // Both stay 0 unless importNoCee is "S". The goods total below and the choice between the
    // amount formulas depend on them.
    std::int16_t nonVendita = 0, senzaGruppo = 0;
    if (uguale(causale.importNoCee, "S"))
        LeggiTipoCausale(causale.causConcatenata, nonVendita, senzaGruppo);

    // Totals of the registration's rows.
    Coppia t, v, k, g;
    QString tipoPrima, gruppo, mastro, conto;
    bool prima = true;
    // One pass builds four totals: t for the customer or supplier account with debit positive, v
    // for all the VAT, k for the VAT of reverse-charge rows, and g for goods or services with
    // credit positive. The handle was already read to its end by the copy, hence the return to the
    // first record.
    for (ad.PrimoRecord(hDett); !ad.FineRecordset(hDett); ad.RecordSuccessivo(hDett)) {
        const auto campo = [&](const char* c) { return ad.LeggiCampo(hDett, QLatin1String(c)).toString(); };
        const QString tipo = campo("TipoPartita");
        if (prima) {
            // The first row's type becomes the type of the due dates, so the result depends on the
            // rows being ordered by Rigreg.
            tipoPrima = tipo;
            prima = false;
        }
        v.somma(ad, hDett, "Imposta");
        if (uguale(campo("RevCharge"), "S"))
            k.somma(ad, hDett, "Imposta");
        // Type 3 rows count for a sales register or an unpaid-item causale, type 2 rows for a
        // purchase register.
        const bool clienteFornitore = (uguale(tipo, "3") && (vendite || uguale(causale.regInsoluto, "S")))
            || (uguale(tipo, "2") && acquisti);
        // Row number 1 needs no comparison and, if it is accepted below, sets the account. Later
        // rows are added when they are on the account accepted last, so other accounts of the same
        // type stay out of the total.
        const bool stessoConto = ad.LeggiCampo(hDett, QStringLiteral("RigReg")).toLong() == 1
            || (campo("GruppoPartita") == gruppo && campo("MastroPartita") == mastro && campo("ContoPartita") == conto);
        // A debit of 122 on the account gives t = 122, a credit of 122 gives -122. The negative
        // total later turns into the sign "-".
        const int segnoDare = uguale(campo("DareAvere"), "D") ? 1 : -1;
        if (clienteFornitore && stessoConto) {
            gruppo = campo("GruppoPartita");
            mastro = campo("MastroPartita");
            conto = campo("ContoPartita");
            t.somma(ad, hDett, "Importo", segnoDare);
        } else if (!ad.ValoreCampo(hDett, QStringLiteral("Iva")).IsNull() && !uguale(campo("Forzatura"), "I")
                   && senzaGruppo == -1
                   && LeggiBeneServizio(campo("GruppoPartita"), campo("MastroPartita"), campo("ContoPartita"))) {
            // The side is reversed against t, so that a credit on a goods or services account adds
            // to the total. LeggiBeneServizio stands last in the condition because it runs a
            // query, which rows failing the earlier tests are spared.
            g.somma(ad, hDett, "Importo", -segnoDare);
        }
    }

    const std::int16_t annoFat = ad.LeggiCampo(hTes, QStringLiteral("AnnoFat")).toInt();
    // Zero means that the registration has no invoice behind it, and the search for other
    // registrations of the same invoice is skipped.
    const std::int32_t numRifFat = ad.LeggiCampo(hTes, QStringLiteral("NumRifFat")).toLong();

    // Payment terms: without a row there is nothing to write.
    db::AccessoDati lettura;
    // The left join keeps payment terms whose type has no PagTipi row; just a missing Pagamenti
    // row ends the work.
    QString hPag = lettura.ApriRecordset(
        conn(), idDb(), QString(),
        QStringLiteral("Select PagTipi.RegIncAut, Pagamenti.PagTipo, Pagamenti.ScadValuta, Pagamenti.NumScad from "
                       "Pagamenti left join PagTipi on PagTipi.PagTipo = Pagamenti.PagTipo where Pagamenti.Pagamento = ")
            + lit(testata("Pagamento"), 8),
        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusuraPag{lettura, hPag};
    if (lettura.NessunRecord(hPag))
        return;
    const QString regIncAut = lettura.LeggiCampo(hPag, QStringLiteral("RegIncAut")).toString();
    const QString pagTipo = lettura.LeggiCampo(hPag, QStringLiteral("PagTipo")).toString();
    const QString scadValuta = lettura.LeggiCampo(hPag, QStringLiteral("ScadValuta")).toString();
    const std::int16_t numScad = lettura.LeggiCampo(hPag, QStringLiteral("NumScad")).toInt();
    // Terms with RegIncAut "S" get no due dates unless they are forced. A negative NumScad stops
    // the work even then.
    if ((uguale(regIncAut, "S") && p.piForzaScadenze == 0) || numScad < 0)
        return;

    const QString chiaveO = lit(ad.ValoreCampo(hTes, QStringLiteral("Anno")), 2);
    const QString numRegO = lit(ad.ValoreCampo(hTes, QStringLiteral("NumReg")), 3);
    Coppia o, w;
    // Credit rows of the other registrations of the same invoice, in the same year and still in
    // the source tables. The registration itself is left out by number, and those with the causRit
    // causale are left out because they are summed apart below.
    if (numRifFat != 0)
        o = sommeAltre(QStringLiteral("Select sum(") + dettO + QStringLiteral(".ImportoMon) as TotOmaAntMon, sum(") + dettO
                           + QStringLiteral(".Importo) as TotOmaAnt from ") + tesO + QStringLiteral(" left join ") + dettO
                           + QStringLiteral(" On ") + dettO + QStringLiteral(".Anno = ") + tesO + QStringLiteral(".Anno and ")
                           + dettO + QStringLiteral(".NumReg = ") + tesO + QStringLiteral(".NumReg where ") + tesO
                           + QStringLiteral(".AnnoFat = ") + lit(annoFat, 2) + QStringLiteral(" and ") + tesO
                           + QStringLiteral(".NumRifFat = ") + lit(numRifFat, 3) + QStringLiteral(" and ") + tesO
                           + QStringLiteral(".Anno = ") + chiaveO + QStringLiteral(" and ") + tesO
                           + QStringLiteral(".NumReg <> ") + numRegO + QStringLiteral(" and upper(") + dettO
                           + QStringLiteral(".DareAvere) = 'A' and ") + tesO + QStringLiteral(".Causale <> ")
                           + lit(causale.causRit, 8),
                       "TotOmaAntMon", "TotOmaAnt");
    // Registrations with the causRit causale that share protocol and document with this one.
    // Purchases sum their debit rows and sales their credit rows; the total is taken off the
    // amount to be split.
    if (!ug().EVuoto(causale.causRit, 8) && (acquisti || vendite)) {
        const QString q = numRifFat != 0 ? dettO : dettD;
        w = sommeAltre(QStringLiteral("Select sum(") + q + QStringLiteral(".ImportoMon) as TotRitAccMon, sum(") + q
                           + QStringLiteral(".Importo) as TotRitAcc from ") + tesO + QStringLiteral(" left join ") + q
                           + QStringLiteral(" On ") + q + QStringLiteral(".Anno = ") + tesO + QStringLiteral(".Anno and ") + q
                           + QStringLiteral(".NumReg = ") + tesO + QStringLiteral(".NumReg where ") + tesO
                           + QStringLiteral(".Causale = ") + lit(causale.causRit, 8) + QStringLiteral(" and ") + q
                           + QStringLiteral(".PreProt = ") + lit(testata("PreProt"), 8) + QStringLiteral(" and ") + q
                           + QStringLiteral(".NumProt = ") + lit(testata("NumProt"), 3) + QStringLiteral(" and ") + q
                           + QStringLiteral(".DataProt = ") + lit(testata("DataProt"), 7) + QStringLiteral(" and ") + q
                           + QStringLiteral(".PreDoc = ") + lit(testata("PreDoc"), 8) + QStringLiteral(" and ") + q
                           + QStringLiteral(".NumDoc = ") + lit(testata("NumDoc"), 8) + QStringLiteral(" and ") + q
                           + QStringLiteral(".DataDoc = ") + lit(testata("DataDoc"), 7) + QStringLiteral(" and ") + tesO
                           + QStringLiteral(".Anno = ") + chiaveO + QStringLiteral(" and ") + tesO
                           + QStringLiteral(".NumReg <> ") + numRegO + QStringLiteral(" and upper(") + q
                           + QStringLiteral(".DareAvere) = ") + lit(acquisti ? QStringLiteral("D") : QStringLiteral("A"), 8),
                       "TotRitAccMon", "TotRitAcc");
    }

    // The account's bank data and the registration's currency.
    QString banca = testo("Banca"), ragRB = testo("RagRB"), cCorrente;
    {
        db::AccessoDati lc;
        const QString h = lc.ApriRecordset(conn(), idDb(), QString(),
                                           QStringLiteral("Select Banca, CCorrente, RagRb from PianoConti where Gruppo = ")
                                               + lit(gruppo, 8) + QStringLiteral(" and Mastro = ") + lit(mastro, 8)
                                               + QStringLiteral(" and Conto = ") + lit(conto, 8),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{lc, h};
        cCorrente = lc.LeggiCampo(h, QStringLiteral("CCorrente")).toString();
        // The current account comes from PianoConti in every case, while bank and RagRB replace
        // the header's values only when the due dates are forced with -1.
        if (p.piForzaScadenze == -1) {
            banca = lc.LeggiCampo(h, QStringLiteral("Banca")).toString();
            ragRB = lc.LeggiCampo(h, QStringLiteral("RagRb")).toString();
        }
    }
    // A value given by the caller wins over both the header and the account, even when it is an
    // empty one: what counts is that it was given.
    if (p.pvBanca)
        banca = p.pvBanca->toString();
    if (p.pvRagRB)
        ragRB = p.pvRagRB->toString();

    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    // The registration's currency is used when the payment terms do not rule it out and the
    // causale is in foreign currency. Otherwise the amounts, decimals and operator are all those
    // of the company.
    const bool inValuta = !uguale(scadValuta, "N") && uguale(causale.inValuta, "S");
    QString moneta = imp.gsMoneta, operatore = imp.gsOperCambio;
    std::int16_t decimali = imp.giNumDec;
    if (inValuta) {
        moneta = testo("Moneta");
        db::AccessoDati lm;
        const QString h = lm.ApriRecordset(conn(), idDb(), QString(),
                                           QStringLiteral("Select NumDec, Operatore from Monete where Moneta = ")
                                               + lit(moneta, 8),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{lm, h};
        decimali = lm.LeggiCampo(h, QStringLiteral("NumDec")).toInt();
        operatore = lm.LeggiCampo(h, QStringLiteral("Operatore")).toString();
    }
    // Picks the same side of every pair, so the arithmetic below cannot mix currencies.
    const auto meta = [&](const Coppia& c) { return inValuta ? c.mon : c.ditta; };
    vb::Currency tt = meta(t), vv = meta(v);
    const vb::Currency kk = meta(k), gg = meta(g);
    const vb::Currency zero;
    // Zero counts as positive here. Must be worked out before tt and vv are changed, since the
    // branches below use it to choose between adding and subtracting.
    const bool opposti = (tt < zero) != (vv < zero);
    if (uguale(causale.intraCee, "S") || uguale(causale.revCharge, "S")
        || (uguale(causale.importNoCee, "S") && nonVendita == 0 && senzaGruppo == 0)) {
        // VAT is not part of what is owed in these cases, so it comes off the size of the total
        // and the sign is put back: 122 with VAT 22 gives 100, and -122 with VAT 22 gives -100.
        const vb::Currency assT = tt < zero ? -tt : tt;
        const vb::Currency assV = vv < zero ? -vv : vv;
        tt = tt < zero ? -(assT - assV) : assT - assV;
        vv = zero;
    } else if (uguale(causale.revCharge, "M")) {
        // Takes off just the VAT of the reverse-charge rows. With total 122, VAT 22 and 10 of it
        // under reverse charge, 112 is left; with total -122 the 10 is added and gives -112.
        tt = opposti ? tt + kk : tt - kk;
    } else if (uguale(causale.importNoCee, "S") && nonVendita != 0) {
        // The total is rebuilt from goods and VAT instead of the account's rows: 100 of goods and
        // 22 of VAT give 122 when total and VAT have the same sign.
        tt = opposti ? gg - vv : gg + vv;
    } else if (uguale(causale.importNoCee, "S")) {
        // Left for a sale type without counterpart group, since the first branch took the sale
        // type that has one. The goods total stands alone, without VAT.
        tt = gg;
        vv = zero;
    }
    QString segno = QStringLiteral("+");
    // The sign is read from the account's own total, not from tt, which the branches above may
    // have replaced. An account total of -122 is thus passed on as 122 with sign "-", and
    // segnoScadenza turns the sign into direction and amount.
    if (t.ditta < zero) {
        tt = -tt;
        segno = QStringLiteral("-");
    }

    ParametriScadenze s;
    s.piAnno = s.piAnnoReg = p.piAnno;
    // What other registrations already cover comes off the amount to split, but not off
    // pdImportoFatt: with 122 due and 20 withheld, the instalments share 102 and each row still
    // shows 122 as the invoice amount.
    s.pdImportoRate = tt - meta(o) - meta(w);
    s.pdImportoIva = vv;
    s.pdImportoFatt = tt;
    s.psPagamento = testo("Pagamento");
    s.psPagTipo = pagTipo;
    s.pvTipo = tipoPrima;
    s.psGruppoScad = gruppo;
    s.psMastroScad = mastro;
    s.psContoScad = conto;
    s.psBancaCF = banca;
    s.psCCorrente = cCorrente;
    s.psSegno = segno;
    // The original document repeats the header's own data, so either choice made in
    // CreaScadenzeRegistrazione writes the same prefix, number and date.
    s.psPrefisso = s.psPrefissoOrig = testo("PreDoc");
    s.psNumDoc = s.psNumDocOrig = testo("NumDoc");
    s.pvDataDoc = s.pvDataDocOrig = testata("DataDoc");
    s.psPreProt = testo("PreProt");
    s.psNumProt = testo("NumProt");
    s.pvDataProt = testata("DataProt");
    s.psCausale = testo("Causale");
    s.psRagRB = ragRB;
    s.psMoneta = moneta;
    s.piNumDec = decimali;
    s.psOperCambio = operatore;
    s.psCIG = testo("CIG");
    s.psCUP = testo("CUP");
    s.pdCambio = ad.LeggiCampo(hTes, QStringLiteral("Cambio")).toDouble();
    s.psDocOrig = p.psDocOrig;
    s.pbDocOrig = p.pbDocOrig != 0;
    // A transfer to Appoggio stores the number negated, 15 as -15, which keeps these due dates
    // apart from those of numbers in the other destinations.
    s.plNumReg = p.destinazione == InsiemePrimaNota::Appoggio ? -numero : numero;
    s.modo = p.modo;
    s.percAddebito = p.percAddebito;
    s.addebiti = p.addebiti;
    s.unitaArrotAddebito = p.unitaArrotAddebito;
    s.tipoArrotAddebito = p.tipoArrotAddebito;
    s.addebitoMinimo = p.addebitoMinimo;
    s.addebitoMassimo = p.addebitoMassimo;
    s.pbInsoluto = uguale(causale.regInsoluto, "S");
    // The key with which CreaScadenzeRegistrazione looks for stored instalments; if it finds them
    // they take the place of the amounts prepared here.
    s.piAnnoFat = annoFat;
    s.plNumRifFat = numRifFat;
    s.psScadValuta = scadValuta;
    // The transfer's own count and text are passed by reference. That is how ContabMovPn learns of
    // a failed computation, since nothing is returned.
    CreaScadenzeRegistrazione(s, p.piNumErrori, p.psErrori);
}

// The request must be exactly -1 and the header must name payment terms. After that either the
// type of the causale or its unpaid-item flag is enough.
bool scadenzeRichieste(const ParametriContabMovPn& p, db::AccessoDati& ad, const QString& hTes,
                       const AttributiCausale& causale)
{
    if (p.piScadenze != -1 || ug().EVuoto(ad.ValoreCampo(hTes, QStringLiteral("Pagamento")), 8))
        return false;
    // Brought to one form first because the comparisons below are exact, unlike those made with
    // uguale.
    const QString t = causale.tipoCausale.trimmed().toUpper();
    return t == QLatin1String("A") || t == QLatin1String("AS") || t == QLatin1String("V") || t == QLatin1String("VS")
        || uguale(causale.regInsoluto, "S");
}

// The registration's own level rolled back (nothing when none is open); a rollback that fails is
// one more error of the transfer.
void annulla(ParametriContabMovPn& p, db::GuardiaTransazione& transazione)
{
    // A failed rollback comes back as a value, so it is recorded next to the error that caused it
    // and does not replace it.
    if (const std::optional<vb::ErroreVb> r = transazione.Annulla()) {
        ++p.piNumErrori;
        p.psErrori += QStringLiteral(" (ContabMovPn) Errore n°") + ug().NumeroInTesto(vb::Variant(r->numero()))
            + QStringLiteral(" ") + r->descrizione();
    }
}

} // namespace

// Errors of type ErroreVb do not leave this function: they are counted in piNumErrori and appended
// to psErrori, so the caller must test the count. plNumRegPn gives the new number of the last
// registration moved, and 0 when the last one started did not get through.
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
    // One level for each registration, unless the caller's transaction holds them all.
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    // Spans the whole run, not one registration: piAnnoPn is taken from the first detail row
    // copied.
    bool primaRiga = true;

    try {
        // A Snapshot, because the loop deletes these same headers from the table while it walks
        // through them.
        hTes = ad.ApriRecordset(conn(), idDb(), QString(),
                                QStringLiteral("Select * from ") + tesO + QStringLiteral(" where Anno = ")
                                    + lit(p.piAnno, 2)
                                    + filtroIntervallo(p, QStringLiteral(" And NumReg >= "),
                                                       QStringLiteral(" And NumReg <= "))
                                    + QStringLiteral(" Order by Anno, Numreg"),
                                false, db::AccessoDati::Snapshot);
        if (ad.NessunRecord(hTes)) {
            // An empty range is reported by message alone; the error count stays at zero.
            p.psMsg = QStringLiteral("Non ci sono movimenti nell'intervallo");
            return;
        }
        const bool azzera = uguale(Parametri::LeggiParametro(QStringLiteral("Coge.Azzera")).toString(), "S");
        ParametriFatturazione fatturazione{Parametri::LeggiParametro(QStringLiteral("Fat.ContFatt")).toString(),
                                           Parametri::LeggiParametro(QStringLiteral("Fat.FattCreaScad")).toString()};
        // A missing setting counts as "N", which rules out the relinking of existing due dates.
        if (fatturazione.contFatt.isEmpty())
            fatturazione.contFatt = QStringLiteral("N");

        for (; !ad.FineRecordset(hTes); ad.RecordSuccessivo(hTes)) {
            const vb::Variant anno = ad.ValoreCampo(hTes, QStringLiteral("Anno"));
            const vb::Variant numReg = ad.ValoreCampo(hTes, QStringLiteral("NumReg"));
            // Built from the source's year and old number. The same text selects the rows now and
            // deletes them at the end, so both act on the same set.
            const QString chiaveDett = QStringLiteral(" where ") + dettO + QStringLiteral(".Anno=") + lit(anno, 2)
                + QStringLiteral(" and ") + dettO + QStringLiteral(".NumReg=") + lit(numReg, 3);
            const QString chiaveIva = QStringLiteral(" where ") + ivaO + QStringLiteral(".Anno=") + lit(anno, 2)
                + QStringLiteral(" and ") + ivaO + QStringLiteral(".NumReg=") + lit(numReg, 3);

            // The join adds RevCharge of each row's VAT code, which the due-date totals need, and
            // the order by Rigreg decides which row comes first there.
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
            // The condition matches nothing: the three destination recordsets are opened just to
            // add rows.
            hTesD = ad.ApriRecordset(conn(), idDb(), hTesD, QStringLiteral("Select * from ") + tesD
                                                                   + QStringLiteral(" where 1 = 0"));
            hDettD = ad.ApriRecordset(conn(), idDb(), hDettD, QStringLiteral("Select * from ") + dettD
                                                                     + QStringLiteral(" where 1 = 0"));
            hIvaD = ad.ApriRecordset(conn(), idDb(), hIvaD, QStringLiteral("Select * from ") + ivaD
                                                                   + QStringLiteral(" where 1 = 0"));
            const AttributiCausale causale = leggiCausale(ad.LeggiCampo(hTes, QStringLiteral("Causale")).toString());
            const QString& tipoCausale = causale.tipoCausale;
            const vb::Date dataReg = ad.LeggiCampo(hTes, QStringLiteral("DataReg")).toDate();

            // Opened before the lock and the new number, so that copy, balances, due dates and
            // deletion of one registration are committed or undone together.
            if (!p.transazioneChiamante)
                transazione.Avvia();
            p.plNumRegPn = 0;  // until this registration is through
            // Numbers and balances are read only under the journal's lock (see NumeratoreLibroIva).
            conn().BloccaRisorsa(idDb(), QStringLiteral("PrimaNota"));

            std::int32_t numero = ComLock::ProssimoNumero(p.piAnno, tesD, QStringLiteral("NumReg"), azzera ? 0 : 1);
            ad.CopiaRecord(hTes, hTesD);
            // The copy brings the old number along, so the new one must be written after it and
            // before the record is saved. Detail and VAT rows follow the same order, which keeps
            // the three tables joined by number.
            ad.ScriviCampo(hTesD, QStringLiteral("NumReg"), numero);
            UpdateNoKeyDoppia(ad, hTesD, QStringLiteral("NumReg"), numero);

            for (; !ad.FineRecordset(hDett); ad.RecordSuccessivo(hDett)) {
                ad.CopiaRecord(hDett, hDettD);
                ad.ScriviCampo(hDettD, QStringLiteral("NumReg"), numero);
                if (primaRiga) {
                    p.piAnnoPn = ad.LeggiCampo(hDett, QStringLiteral("Anno")).toInt();
                    primaRiga = false;
                }
                ad.AggiornaRecord(hDettD);
                // Balances move only when rows enter PrimaNota; a transfer to another destination
                // leaves them alone. MuoviSaldo runs within the same transaction, so a rollback
                // also takes back the balance.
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

            // The count runs over the whole transfer, so it is compared with its value before this
            // step. With two errors from earlier registrations, a count still at 2 means that this
            // one went well.
            const std::int16_t erroriPrima = p.piNumErrori;
            if (scadenzeRichieste(p, ad, hTes, causale))
                scadenzeRegistrazione(p, ad, hTes, hDett, causale, fatturazione, numero);
            if (p.piNumErrori != erroriPrima) {
                // Due dates that cannot be computed keep the registration where it was.
                if (p.transazioneChiamante)
                    return;
                // Undoes the copy and the balances of this registration alone, and the loop goes
                // on with the next. Under a caller's transaction that is not possible, so the
                // function has returned by now with plNumRegPn at 0.
                annulla(p, transazione);
                continue;
            }

            // The registration leaves the source whole: rows, VAT rows and header together.
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + dettO + chiaveDett);
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + ivaO + chiaveIva);
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + tesO + QStringLiteral(" where ") + tesO
                                         + QStringLiteral(".Anno=") + lit(anno, 2) + QStringLiteral(" and ") + tesO
                                         + QStringLiteral(".NumReg=") + lit(numReg, 3));
            transazione.Consolida();  // nothing when the caller's transaction holds the registration
            // Set after the commit, so a number is reported only for a registration that has
            // really moved.
            p.plNumRegPn = numero;
        }

        // Headers of the range left without rows (skipped above); never one whose registration
        // is still whole in the source.
        if (p.piNumErrori == 0)
            conn().EseguiSql(idDb(), QStringLiteral("Delete from ") + tesO + QStringLiteral(" where Anno = ")
                                     + lit(p.piAnno, 2)
                                     + filtroIntervallo(p, QStringLiteral(" and NumReg >= "),
                                                        QStringLiteral(" and NumReg <= "))
                                     + QStringLiteral(" and not exists (Select 1 from ") + dettO
                                     + QStringLiteral(" where ") + dettO + QStringLiteral(".Anno = ") + tesO
                                     + QStringLiteral(".Anno and ") + dettO + QStringLiteral(".NumReg = ") + tesO
                                     + QStringLiteral(".NumReg)"));
    } catch (const vb::ErroreVb& e) {
        // Unlike a due-date error, which holds back one registration, an exception ends the whole
        // transfer. Registrations already committed on their own level stay moved.
        ++p.piNumErrori;
        p.psErrori += QStringLiteral(" (ContabMovPn) Errore n°") + ug().NumeroInTesto(vb::Variant(e.numero()))
            + QStringLiteral(" ") + e.descrizione();
        annulla(p, transazione);
        // Under the caller's transaction even registrations completed earlier in this run are
        // still uncommitted, so their number must not be reported as valid.
        if (p.transazioneChiamante)
            p.plNumRegPn = 0;  // the caller rolls the registration back
    }
}

} // namespace UtilCont
