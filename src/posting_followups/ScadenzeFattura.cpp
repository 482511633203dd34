/*
 * Turns the payment rows of a supplier invoice into due-date records in Scadenze, one for each
 * unpaid row with a non-zero amount. CreaScadenze gathers what the rows share (supplier account,
 * registration year and number, total), then walks the payment rows in order and settles a date, a
 * bank and an instalment number for each. Every row kept goes to scriviScadenza, which adds the
 * record through a recordset opened once for the whole run. The registration year and number must
 * already be in the context, since each record stores them. All inserts belong to one transaction
 * level, so an error leaves none of them behind.
 */
#include "posting_followups/SeguitiFatturePassive.h"

#include "accounting/UtilCont.h"
#include "common/BancheIban.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "common/ImportiIvaMonete.h"
#include "common/SorgenteErrore.h"
#include "common/Transazioni.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "posting/ContestoContabilizzazione.h"
#include "posting/RigheLette.h"
#include "posting/TestataLetta.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
// Values joined into the queries below pass through here, so that quoting and formatting follow
// the type code given.
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
// Only the left side is trimmed, so the constant on the right must be written without blanks.
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
const QString& idDb() { return ConnessioneDitta::IdDb(); }

// iban, abi and cab are the search coordinates as the payment row gave them; banca and conto are
// what the search, or the supplier's account, supplied.
struct Banca {
    QString banca, conto, iban, abi, cab;
};

// What one due-date row needs besides the posting context.
struct DatiScadenza {
    // No default value: anno and numReg must be assigned before the struct reaches scriviScadenza.
    std::int16_t anno;
    std::int32_t numReg;
    QString gruppo, mastro, conto, ragRb;
    vb::Currency totale;
};

// Adds one record to the open recordset h. importo arrives with the sign of the payment row and
// may be inverted here, before both the amount and its conversions are stored.
void scriviScadenza(ContestoContabilizzazione& ctx, db::AccessoDati& ad, const QString& h, const DatiScadenza& d,
                    const vb::Date& dataScad, const Banca& banca, std::int16_t rata, vb::Currency importo,
                    const QString& pagTipo)
{
    std::int32_t numProg = ComLock::ProssimoNumero(d.anno, QStringLiteral("Scadenze"), QStringLiteral("NumProg"), 0);
    ad.NuovoRecord(h);
    const auto scrivi = [&](const char* c, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(c), v); };
    scrivi("NumProg", numProg);
    scrivi("Anno", d.anno);
    scrivi("Tipo", QStringLiteral("2"));
    scrivi("GruppoScad", d.gruppo);
    scrivi("MastroScad", d.mastro);
    scrivi("ContoScad", d.conto);
    scrivi("DataScad", dataScad);
    scrivi("PagTipo", pagTipo);
    scrivi("BancaCF", banca.banca);
    scrivi("CCorrente", banca.conto);
    scrivi("NumReg", d.numReg);
    scrivi("AnnoReg", d.anno);
    scrivi("Prefisso", ctx.msPreDoc);
    scrivi("NumDoc", ctx.msNumDoc);
    scrivi("DataDoc", ctx.mtDataDoc);
    scrivi("PreProt", ctx.msPreProt);
    scrivi("NumProt", ctx.mlNumProt);
    scrivi("DataProt", ctx.mtDataProt);
    scrivi("Causale", ctx.msCausale);
    scrivi("Rata", rata);
    scrivi("Moneta", ImpostazioniAvvio::Programma().gsMoneta);
    scrivi("Cambio", 1);
    const QString regola =
        Parametri::LeggiParPers(QStringLiteral("Scadenze"), QStringLiteral("NotaCredInvSegno"), vb::Variant(QStringLiteral("N")))
            .toString();
    // Under rule N the direction carries the meaning and the amount is untouched: 100 with sign D
    // becomes E, 100. Under any other rule the direction is fixed at U and the amount carries it:
    // the same row becomes U, -100. When the sign is not D, both rules give U, 100.
    const bool dare = uguale(ctx.msSegnoPrinc, "D");
    if (uguale(regola, "N")) {
        scrivi("RagRB", d.ragRb);
        scrivi("EntrataUscita", dare ? QStringLiteral("E") : QStringLiteral("U"));
    } else {
        // T works like the other non-N rules, but also forces RagRB to S instead of the supplier's
        // value.
        scrivi("RagRB", uguale(regola, "T") ? QStringLiteral("S") : d.ragRb);
        scrivi("EntrataUscita", QStringLiteral("U"));
        if (dare)
            importo = -importo;
    }
    scrivi("ImportoScad", importo);
    double lire = 0, euro = 0, terza = 0;
    QString operatore = ImpostazioniAvvio::Programma().gsOperCambio;
    // Must follow the sign inversion, so that the lire and euro amounts agree with ImportoScad.
    ImportiIvaMonete::ConvertiLireEuro(vb::Variant(importo), 1, operatore, ImpostazioniAvvio::Programma().gsMoneta, lire,
                                       euro, terza, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, 0, 0,
                                       QStringLiteral("E"), QStringLiteral("E"), 0);
    scrivi("ImportoScadLire", vb::Currency::fromDouble(lire));
    scrivi("ImportoScadEuro", vb::Currency::fromDouble(euro));
    scrivi("ImportoFatt", d.totale);
    scrivi("ImpPagato", 0);
    scrivi("Insoluto", QStringLiteral("N"));
    scrivi("Manuale", QStringLiteral("N"));
    UtilCont::UpdateNoKeyDoppia(ad, h, QStringLiteral("NumProg"), numProg);
}

// The bank of an instalment; an empty answer takes the supplier's own.
Banca banca(const QString& iban, const QString& abi, const QString& cab, std::int16_t intercetta,
            const QString& bancaFornitore, const QString& contoFornitore)
{
    Banca b{QString(), QString(), iban, abi, cab};
    b.banca = BancheIban::LeggiBanca(iban, abi, cab, b.conto, intercetta);
    // Bank and account fall back separately. The coordinates in b stay those of the payment row
    // even then, because the caller compares the next row with them.
    if (b.banca.isEmpty() || b.banca == BancheIban::ErroreLettura)
        b.banca = bancaFornitore;
    if (b.conto.isEmpty())
        b.conto = contoFornitore;
    return b;
}

} // namespace

// A level of its own inside the posting's transaction; a failure rolls the whole posting back.
bool SeguitiFatturePassive::CreaScadenze(ContestoContabilizzazione& ctx, QString& psAvvisi)
{
    // Locals are destroyed in reverse order: first the transaction guard, then the recordset
    // closers, then the handles and the accessor they refer to.
    db::AccessoDati ad;
    QString hScad, hPag;
    db::ChiusuraRecordset c1{ad, hScad}, c2{ad, hPag};
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    try {
        // The condition is never true, so no existing record is loaded; the recordset serves only
        // for adding.
        hScad = ad.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from Scadenze where 1 = 0"));
        DatiScadenza d;
        d.gruppo = ContFatPas::LeggiTestata(ctx, QStringLiteral("GruppoFor")).toString();
        d.mastro = ContFatPas::LeggiTestata(ctx, QStringLiteral("MastroFor")).toString();
        d.conto = ContFatPas::LeggiTestata(ctx, QStringLiteral("ContoFor")).toString();
        QString bancaFornitore, contoFornitore;
        {
            db::AccessoDati lf;
            const QString h = lf.ApriRecordset(conn(), idDb(), QString(),
                                               QStringLiteral("Select Banca, CCorrente, RagRb from PianoConti where Gruppo = ")
                                                   + lit(d.gruppo, 8) + QStringLiteral(" and Mastro = ") + lit(d.mastro, 8)
                                                   + QStringLiteral(" and Conto = ") + lit(d.conto, 8),
                                               false, db::AccessoDati::Snapshot);
            db::ChiusuraRecordset chiusura{lf, h};
            bancaFornitore = lf.LeggiCampo(h, QStringLiteral("Banca")).toString();
            contoFornitore = lf.LeggiCampo(h, QStringLiteral("CCorrente")).toString();
            d.ragRb = lf.LeggiCampo(h, QStringLiteral("RagRb")).toString();
        }
        // Inside the posting's transaction, once its main registration is in the journal.
        d.anno = ctx.miAnnoPn;
        d.numReg = ctx.mlNumRegPn;
        hPag = ad.ApriRecordset(conn(), idDb(), QString(),
                                QStringLiteral("Select * from FatXmlPag Where XmlAnno = ") + lit(ctx.miXmlAnno, 2)
                                    + QStringLiteral(" And XmlNumRif = ") + lit(ctx.mlXmlNumRif, 3)
                                    + QStringLiteral(" Order by XmlAnno, XmlNumRif, XmlRigDet, NumCond"),
                                false, db::AccessoDati::Snapshot);
        // An invoice without payment rows counts as success, and leaves before the transaction
        // level is opened.
        if (ad.NessunRecord(hPag))
            return true;
        // Reads the row the cursor is on, so the same call gives another value after each move.
        const auto c = [&](const char* nome) { return ContFatPas::LeggiRiga(ad, hPag, QStringLiteral("FatXmlPag"), QLatin1String(nome)); };
        // The total covers all payment rows, including those skipped later as paid or undated. The
        // loop leaves the cursor past the end, hence the return to the first row.
        for (; !ad.FineRecordset(hPag); ad.RecordSuccessivo(hPag))
            d.totale += c("ImportoPagamento").toCurrency();
        ad.PrimoRecord(hPag);

        transazione.Avvia();
        // The first row's bank is looked up before the loop; after that a new lookup happens only
        // when a row's coordinates differ from the last ones searched.
        Banca ultima = banca(c("IBAN").toString(), c("ABI").toString(), c("CAB").toString(), -1, bancaFornitore,
                             contoFornitore);
        std::int32_t rata = 0;
        for (; !ad.FineRecordset(hPag); ad.RecordSuccessivo(hPag)) {
            const vb::Variant data = ContFatPas::ValoreRiga(ad, hPag, QStringLiteral("FatXmlPag"), QStringLiteral("DataScadenzaPagamento"));
            const bool conData = !ug().EVuoto(data, 7);
            // Paid at posting time only when a payment registration of this posting paid it.
            const QPair<std::int16_t, std::int16_t> chiave{c("XmlRigDet").toInt(), c("NumCond").toInt()};
            // Rows skipped here or just below take no instalment number: if the first of three is
            // paid, the others become 1 and 2.
            if (ctx.mRatePagate.contains(chiave))
                continue;
            if (!conData && uguale(ctx.msScadNoData, "N"))
                continue;
            // A missing date follows msScadNoData: D is the document date, F is 31 December of the
            // document's year, anything else is read as days to add. With 30, a document of 10
            // March falls due on 9 April.
            vb::Date scadenza;
            if (conData)
                scadenza = data.toDate();
            else if (uguale(ctx.msScadNoData, "D"))
                scadenza = ctx.mtDataDoc;
            else if (uguale(ctx.msScadNoData, "F"))
                scadenza = vb::Date(ctx.mtDataDoc.year(), 12, 31);
            else
                scadenza = ctx.mtDataDoc.addDays(ug().ValoreIntero(ctx.msScadNoData));
            if (c("IBAN").toString().compare(ultima.iban, Qt::CaseInsensitive) != 0
                || c("ABI").toString().compare(ultima.abi, Qt::CaseInsensitive) != 0
                || c("CAB").toString().compare(ultima.cab, Qt::CaseInsensitive) != 0)
                ultima = banca(c("IBAN").toString(), c("ABI").toString(), c("CAB").toString(), 0, bancaFornitore,
                               contoFornitore);
            // The counter is wider than the stored field, so the limit can be tested before
            // narrowing. Error 6, overflow, ends in the catch below and undoes the records already
            // added.
            if (++rata > 32767)
                vb::SollevaErrore(6, QStringLiteral("CreaScadenze"));
            const vb::Currency importo = c("ImportoPagamento").toCurrency();
            // A zero amount writes nothing but has already used its number: amounts 100, 0 and 50
            // give instalments 1 and 3.
            if (importo != vb::Currency())
                scriviScadenza(ctx, ad, hScad, d, scadenza, ultima, std::int16_t(rata), importo,
                               c("PagTipo").toString());
        }
        transazione.Consolida();
        return true;
    } catch (const vb::ErroreVb& e) {
        // The error reported is the one that stopped the due dates, not a failed rollback's.
        (void)transazione.Annulla();
        // The text is appended, so warnings already collected by the caller survive; the false
        // result is what signals the failure.
        psAvvisi += QStringLiteral("\r\nErrore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral(" - ")
            + SorgenteErrore::DescrizioneConSorgente(e)
            + QStringLiteral(") scadenze non generate correttamente");
        return false;
    }
}

