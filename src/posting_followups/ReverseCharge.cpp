/*
 * Writes the two registrations that complete a reverse charge purchase: a sales-side one, with the
 * connected customer, counterpart rows and VAT, and a transfer that closes the customer against
 * the supplier. ReverseCharge::crea fixes the order, because each step leaves in the members or
 * the context what the next one needs: accounts, protocol number, registration numbers, totals.
 * Rows go to the MovPnTesFatt, MovPnDettFatt and MovPNIvaFatt tables. A refused step throws
 * Rifiuto and a database failure throws ErroreVb; crea turns both into report text and false, and
 * does not remove rows already written.
 */
#include "posting_followups/SeguitiFatturePassive.h"

#include "accounting/UtilCont.h"
#include "accounting/UtilPN.h"
#include "common/BancheIban.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "common/SorgenteErrore.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "posting/ContFatPas.h"
#include "posting/ContestoContabilizzazione.h"
#include "posting/TestataLetta.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool vuoto(const QString& v) { return ug().EVuoto(v, 8, 1, false); }
db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
const QString& idDb() { return ConnessioneDitta::IdDb(); }
QString parametro(const char* chiave) { return Parametri::LeggiParametro(QLatin1String(chiave)).toString(); }
constexpr auto Appoggio = UtilCont::InsiemePrimaNota::Appoggio;

struct Conto {
    QString gruppo, mastro, conto;
    // True only when all three parts are blank. An account with just its gruppo filled counts as
    // present and is not replaced by a fallback.
    bool vuoto() const { return (gruppo + mastro + conto).trimmed().isEmpty(); }
    QString unito() const { return gruppo + u'-' + mastro + u'-' + conto; }
};

// A failure of the step with its line and the text it goes into.
struct Rifiuto {
    // True sends the line to the remarks, false to the errors. Either way the step ends and crea
    // answers false.
    bool avviso;
    QString riga;
};

// The two registrations and what they share while they are built.
class ReverseCharge {
public:
    // The totals start at zero and under kind "M" are added up along the way, so an object serves
    // one document and one call of crea.
    explicit ReverseCharge(ContestoContabilizzazione& ctx) : ctx_(ctx) {}

    bool crea(QString& psErrori, QString& psAvvisi);

private:
    void leggiCausale();
    void leggiCliente();
    void numera();
    std::int32_t testata(const QString& causale, bool vendite);
    void riga(const QString& h, std::int32_t numReg, int tipo, std::int32_t rigReg, const QString& dareAvere,
              vb::Currency importo, const Conto* contropartita = nullptr, const scIvaApp* iva = nullptr,
              const QString& codice = {}, vb::Currency indetr = {}, bool documentoPrincipale = false);
    // Outside kind "M" every code passes. Under it a code needs the flag "S", and the rows and
    // totals built from the summary must apply this same test or the registrations will not
    // balance.
    bool codiceAmmesso(const scIvaApp& r) const { return !mista_ || uguale(r.osRevCharge, "S"); }
    void righeVendite(const QString& h);
    void scriviRigheIva();
    void giro();
    void verificaQuadratura(std::int32_t numReg, const char* nome);

    ContestoContabilizzazione& ctx_;
    db::AccessoDati ad_;
    bool mista_ = false;  // kind "M": only the codes flagged reverse charge
    QString s_, o_;       // the customer's side and the other
    // Set when the document's main sign is not "A". The VAT rows are then written with their
    // amounts negated, while the accounting rows keep the amount and change side.
    bool nega_ = false;
    QString tipoReg_, prefisso_, causaleGiro_;
    Conto ivaVendite_, contropartitaCausale_, principaleCausale_, cliente_, contro_;
    // True when neither the customer nor the causal gives a counterpart account. The sales-side
    // rows are then copied from the main registration instead of being built from the VAT summary.
    bool copia_ = false;
    std::int32_t numProt_ = 0;
    // ta_ is the customer's total; vd_ and va_ are the tax, from the "Mon" fields and from the
    // plain ones. With a base of 100 and tax of 22 they are 122, 22 and 22.
    vb::Currency ta_, vd_, va_;
};

void ReverseCharge::leggiCausale()
{
    const QString h = ad_.ApriRecordset(conn(), idDb(), QString(),
                                        QStringLiteral("Select * from causali Where Causale = ")
                                            + lit(ctx_.msCausConcatenata, 8),
                                        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad_, h};
    if (ad_.NessunRecord(h))
        throw Rifiuto{true, QStringLiteral("Causale concatenata per creare movimenti Reverse-Charge non valida - "
                                           "impossibile creare i movimenti in automatico")};
    const auto c = [&](const char* n) { return ad_.LeggiCampo(h, QLatin1String(n)).toString(); };
    tipoReg_ = c("TipoReg");
    // A causal without its own prefix falls back on the company's sales register. The prefix then
    // serves the numbering as well as the document and protocol fields of the rows.
    prefisso_ = vuoto(c("Prefisso")) ? parametro("Ditta.RegIvaVen") : c("Prefisso");
    ivaVendite_ = {c("IvaGruppo"), c("IvaMastro"), c("IvaConto")};
    // One missing part discards the whole account and takes all three parts from the parameters,
    // so that pieces of two different accounts are never mixed.
    if (vuoto(ivaVendite_.gruppo) || vuoto(ivaVendite_.mastro) || vuoto(ivaVendite_.conto))
        ivaVendite_ = {parametro("CauCon.GruppoIvaVen"), parametro("CauCon.MastroIvaVen"), parametro("CauCon.ContoIvaVen")};
    contropartitaCausale_ = {c("CoPartGruppo"), c("CoPartMastro"), c("CoPartConto")};
    principaleCausale_ = {c("PartGruppo"), c("PartMastro"), c("PartConto")};
    causaleGiro_ = c("CausConcatenata");
}

void ReverseCharge::leggiCliente()
{
    const Conto collegato{ctx_.msCFCollGruppo, ctx_.msCFCollMastro, ctx_.msCFCollConto};
    // The customer connected in the context wins over the main account of the causal, so
    // leggiCausale must have run before.
    cliente_ = collegato.vuoto() ? principaleCausale_ : collegato;
    if (cliente_.vuoto())
        throw Rifiuto{true, QStringLiteral("Manca Conto cliente collegato per creare movimento Reverse-Charge - "
                                           "impossibile creare i movimenti in automatico")};
    const QString h = ad_.ApriRecordset(conn(), idDb(), QString(),
                                        QStringLiteral("Select * from PianoConti Where Gruppo = ") + lit(cliente_.gruppo, 8)
                                            + QStringLiteral(" And Mastro = ") + lit(cliente_.mastro, 8)
                                            + QStringLiteral(" And Conto = ") + lit(cliente_.conto, 8),
                                        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad_, h};
    if (ad_.NessunRecord(h))
        throw Rifiuto{true, QStringLiteral("Cliente collegato per creare movimenti RevCharge inesistente - "
                                           "impossibile creare i movimenti in automatico")};
    contro_ = {ad_.LeggiCampo(h, QStringLiteral("GruppoContr")).toString(),
               ad_.LeggiCampo(h, QStringLiteral("MastroContr")).toString(),
               ad_.LeggiCampo(h, QStringLiteral("ContoContr")).toString()};
    // The customer's own counterpart comes first, then the causal's. If both are blank, copia_
    // selects the copying road in righeVendite and another supplier amount in giro.
    if (contro_.vuoto())
        contro_ = contropartitaCausale_;
    copia_ = contro_.vuoto();
    ctx_.msClienteGruppo = cliente_.gruppo;
    ctx_.msClienteMastro = cliente_.mastro;
    ctx_.msClienteConto = cliente_.conto;
}

void ReverseCharge::numera()
{
    // The dates start from those of the purchase, and the protocol is then drawn for this
    // registration's own register and prefix. This must come before testata and riga, which write
    // numProt_ and the dates set here.
    ctx_.mtDataRegRc = ctx_.mtDataReg;
    ctx_.mtDataProtRc = ctx_.mtDataProt;
    QString attivita, da, a, errore;
    UtilCont::EsitoNumeratore esito;
    numProt_ = UtilCont::NumeratoreLibroIva(ctx_.mtDataRegRc, tipoReg_, prefisso_, s_, ctx_.mtDataProtRc, QString(),
                                            attivita, da, a, esito, errore, false);
    // Zero means that no protocol was obtained. The step stops before any header is written, and
    // the numbering's own message, if there is one, precedes the general line.
    if (numProt_ == 0)
        throw Rifiuto{false, (errore.isEmpty() ? QString() : errore + QStringLiteral("\r\n"))
                                 + QStringLiteral("Errore nell'aggiornamento dei numeratori - Impossibile creare i "
                                                  "movimenti reverse charge in automatico")};
    // Unless the context asks for registration by reception date, the registration date follows
    // the protocol date.
    if (!ctx_.mbDataRegRicezione)
        ctx_.mtDataRegRc = ctx_.mtDataProtRc;
}

// Adds one header and returns its registration number. The sales side carries the protocol as its
// document number; the transfer has "." as both prefixes and no document or protocol number or
// date.
std::int32_t ReverseCharge::testata(const QString& causale, bool vendite)
{
    std::int32_t numero = ComLock::ProssimoNumero(ctx_.miAnno, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0);
    QString h = ad_.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from MovPnTesFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad_, h};
    ad_.NuovoRecord(h);
    const auto scrivi = [&](const char* c, const vb::Variant& v) { ad_.ScriviCampo(h, QLatin1String(c), v); };
    scrivi("Anno", ctx_.miAnno);
    scrivi("NumReg", numero);
    scrivi("DataReg", ctx_.mtDataRegRc);
    scrivi("Causale", causale);
    scrivi("InValuta", ctx_.msInValuta);
    scrivi("PreDoc", vendite ? prefisso_ : QStringLiteral("."));
    if (vendite) {
        scrivi("NumDoc", QString::number(numProt_));
        scrivi("DataDoc", ctx_.mtDataProtRc);
    }
    scrivi("PreProt", vendite ? prefisso_ : QStringLiteral("."));
    if (vendite) {
        scrivi("NumProt", numProt_);
        scrivi("DataProt", ctx_.mtDataProtRc);
        // The VAT period is written only when both period and year are set; half a pair is left
        // out.
        if (ctx_.miPeriodoIva > 0 && ctx_.miAnnoIva > 0) {
            scrivi("PeriodoIva", ctx_.miPeriodoIva);
            scrivi("AnnoIva", ctx_.miAnnoIva);
        }
    }
    scrivi("Moneta", ImpostazioniAvvio::Programma().gsMoneta);
    scrivi("Cambio", 1);
    scrivi("XmlAnno", ctx_.miXmlAnno);
    scrivi("XmlNumRif", ctx_.mlXmlNumRif);
    // The number goes through the saving call as well, so rows must use the value returned here,
    // not one asked for separately.
    UtilCont::UpdateNoKeyDoppia(ad_, h, QStringLiteral("NumReg"), numero);
    return numero;
}

// One row: kind 1 and 5 the connected customer, 2 and 4 the given account, 3 the supplier.
void ReverseCharge::riga(const QString& h, std::int32_t numReg, int tipo, std::int32_t rigReg, const QString& dareAvere,
                         vb::Currency importo, const Conto* contropartita, const scIvaApp* iva, const QString& codice,
                         vb::Currency indetr, bool documentoPrincipale)
{
    Conto conto;
    QString tipoPartita;
    if (tipo == 1 || tipo == 5) {
        conto = cliente_;
        tipoPartita = QStringLiteral("3");
    } else if (tipo == 3) {
        conto = {ContFatPas::LeggiTestata(ctx_, QStringLiteral("GruppoFor")).toString(),
                 ContFatPas::LeggiTestata(ctx_, QStringLiteral("MastroFor")).toString(),
                 ContFatPas::LeggiTestata(ctx_, QStringLiteral("ContoFor")).toString()};
        tipoPartita = QStringLiteral("2");
    } else {
        // Kinds 2 and 4 dereference contropartita without a test, so their callers must pass an
        // account. The other kinds take theirs from the members or the document header and may
        // pass null.
        conto = *contropartita;
        db::AccessoDati lt;
        const QString ht = lt.ApriRecordset(conn(), idDb(), QString(),
                                            QStringLiteral("Select Tipo from PianoConti Where Gruppo = ") + lit(conto.gruppo, 8)
                                                + QStringLiteral(" And Mastro = ") + lit(conto.mastro, 8)
                                                + QStringLiteral(" And Conto = ") + lit(conto.conto, 8),
                                            false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{lt, ht};
        // The kind of the account comes from the chart of accounts, and one not found there is
        // written as "1".
        tipoPartita = lt.NessunRecord(ht) ? QStringLiteral("1") : lt.LeggiCampo(ht, QStringLiteral("Tipo")).toString();
    }
    ad_.NuovoRecord(h);
    const auto scrivi = [&](const char* c, const vb::Variant& v) { ad_.ScriviCampo(h, QLatin1String(c), v); };
    scrivi("Anno", ctx_.miAnno);
    scrivi("NumReg", numReg);
    scrivi("RigReg", rigReg);
    scrivi("RigLiv", rigReg);
    // The transfer's supplier row carries the purchase document's own prefix and number, which
    // ties it to the invoice it settles. The other rows carry those of the reverse charge
    // protocol.
    scrivi("PreDoc", documentoPrincipale ? ctx_.msPreDoc : prefisso_);
    scrivi("NumDoc", documentoPrincipale ? ctx_.msNumDoc : QString::number(numProt_));
    scrivi("DataDoc", documentoPrincipale ? ctx_.mtDataDoc : ctx_.mtDataProtRc);
    scrivi("PreProt", documentoPrincipale ? ctx_.msPreProt : prefisso_);
    scrivi("NumProt", documentoPrincipale ? ctx_.mlNumProt : numProt_);
    scrivi("DataProt", ctx_.mtDataProtRc);
    scrivi("TipoPartita", tipoPartita);
    scrivi("GruppoPartita", conto.gruppo);
    scrivi("MastroPartita", conto.mastro);
    scrivi("ContoPartita", conto.conto);
    scrivi("DareAvere", dareAvere);
    // Both amount fields get the same value, in keeping with the exchange rate of 1 written below.
    scrivi("ImportoMon", importo);
    scrivi("Importo", importo);
    scrivi("Cambio", 1);
    if (iva) {
        scrivi("Iva", codice);
        scrivi("ImpostaMon", iva->ouImposta);
        scrivi("Imposta", iva->ouImposta);
        scrivi("ImpostaIndetrMon", indetr);
        scrivi("ImpostaIndetr", indetr);
        scrivi("Forzatura", iva->osForzatura);
    }
    ad_.AggiornaRecord(h);
}

void ReverseCharge::righeVendite(const QString& h)
{
    const std::int32_t numReg = ctx_.mlNumRegRevCharge;
    // Numbering starts at 2 because row 1 belongs to the customer, even when crea writes that row
    // last.
    std::int32_t i = 2;
    if (!copia_) {
        for (const scIvaApp& r : ctx_.mgRiepilogoIva) {
            if (!codiceAmmesso(r))
                continue;
            QString codice = r.osIva;
            vb::Currency indetr = r.ouImpostaND;
            // A code with a non-deductible share is exchanged for its substitute on the sales
            // side, and the non-deductible tax goes to zero: that share concerns the purchase
            // alone.
            if (r.odPercNonDetr > 0) {
                std::int16_t flag = 0;
                codice = BancheIban::IvaSostitutivaOErrore(r.osIva, flag);
                indetr = vb::Currency();
            }
            riga(h, numReg, 2, i++, o_, r.ouImponibile, &contro_, &r, codice, indetr);
            if (mista_) {
                // Under kind "M" the totals cover just the flagged codes. With 100 + 22 flagged
                // and 50 + 5 not, ta_ becomes 122 and the tax 22, although the document comes to
                // 177.
                ta_ += r.ouImponibile + r.ouImposta;
                // The tax added up from the rows is used for a forced code, for accounting other
                // than "G" and under the margin regime; otherwise the summary's tax.
                // scriviRigheIva makes the same choice for forced codes, so the two must change
                // together.
                const bool righe = uguale(r.osForzatura, "S") || !uguale(ctx_.msTipoContabilita, "G")
                    || uguale(ctx_.msRegimeMargine, "S");
                vd_ += righe ? r.ouImpostaTotRigheMon : r.ouImpostaMon;
                va_ += righe ? r.ouImpostaTotRighe : r.ouImposta;
            }
        }
        return;
    }
    // Copies of the main registration's VAT rows; under kind "M" only the flagged codes.
    QString sql = QStringLiteral("SELECT MovPnDettFatt.* FROM MovPnDettFatt INNER JOIN PianoConti ON "
                                 "MovPnDettFatt.GruppoPartita = PianoConti.Gruppo AND MovPnDettFatt.MastroPartita = "
                                 "PianoConti.Mastro AND MovPnDettFatt.ContoPartita = PianoConti.Conto");
    if (mista_)
        sql += QStringLiteral(" INNER JOIN TabIva ON MovPnDettFatt.Iva = TabIva.Iva AND upper(TabIva.RevCharge) = 'S'");
    // Row 1 is left out because the customer's row takes its place. The IS NULL test is needed
    // since in SQL a null Forzatura compared with 'I' is not true, and those rows would be lost.
    sql += QStringLiteral(" WHERE MovPnDettFatt.Anno = ") + lit(ctx_.miAnno, 2) + QStringLiteral(" AND MovPnDettFatt.NumReg = ")
        + lit(ctx_.mlNumReg, 3)
        + QStringLiteral(" AND MovPnDettFatt.RigReg > 1 AND MovPnDettFatt.Iva IS NOT NULL AND "
                         "(upper(MovPnDettFatt.Forzatura) <> 'I' OR MovPnDettFatt.Forzatura IS NULL) ORDER BY "
                         "MovPnDettFatt.RigReg");
    db::AccessoDati lettura;
    const QString hs = lettura.ApriRecordset(conn(), idDb(), QString(), sql, false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{lettura, hs};
    for (; !lettura.FineRecordset(hs); lettura.RecordSuccessivo(hs)) {
        // The copy brings over every field of the purchase row, so whatever must differ on the
        // sales side has to be overwritten before the update: keys, protocol, side and black list
        // fields.
        ad_.CopiaRecord(hs, h);
        const auto scrivi = [&](const char* c, const vb::Variant& v) { ad_.ScriviCampo(h, QLatin1String(c), v); };
        scrivi("Anno", ctx_.miAnno);
        scrivi("NumReg", numReg);
        scrivi("RigReg", i);
        scrivi("RigLiv", i);
        scrivi("PreDoc", prefisso_);
        scrivi("PreProt", prefisso_);
        scrivi("NumDoc", QString::number(numProt_));
        scrivi("NumProt", numProt_);
        scrivi("DataDoc", ctx_.mtDataProtRc);
        scrivi("DataProt", ctx_.mtDataProtRc);
        // The side is turned round: a cost on "D" in the purchase becomes "A" here, opposite the
        // customer.
        scrivi("DareAvere", Parametri::InvertiDA(lettura.LeggiCampo(hs, QStringLiteral("DareAvere")).toString()));
        for (const char* c : {"BlackList", "GruppoBlackList", "MastroBlackList", "ContoBlackList"})
            scrivi(c, QString());
        if (lettura.LeggiCampo(hs, QStringLiteral("ImpostaIndetr")).toCurrency() > vb::Currency()) {
            std::int16_t flag = 0;
            const QString iva = lettura.LeggiCampo(hs, QStringLiteral("Iva")).toString();
            const QString sostituto = BancheIban::IvaSostitutivaOErrore(iva, flag);
            // The code and the non-deductible tax change only if the substitute really differs.
            // When the same code comes back, the copied values stand.
            if (sostituto.compare(iva, Qt::CaseInsensitive) != 0) {
                scrivi("Iva", sostituto);
                scrivi("ImpostaIndetr", 0);
                scrivi("ImpostaIndetrMon", 0);
            }
        }
        ad_.AggiornaRecord(h);
        ++i;
    }
    // The copied rows add nothing to the totals, so under kind "M" they are summed from the
    // flagged codes of the summary, by the same rule as on the other road.
    if (mista_)
        for (const scIvaApp& r : ctx_.mgRiepilogoIva)
            if (codiceAmmesso(r)) {
                ta_ += r.ouImponibile + r.ouImposta;
                const bool righe = uguale(r.osForzatura, "S") || !uguale(ctx_.msTipoContabilita, "G")
                    || uguale(ctx_.msRegimeMargine, "S");
                vd_ += righe ? r.ouImpostaTotRigheMon : r.ouImpostaMon;
                va_ += righe ? r.ouImpostaTotRighe : r.ouImposta;
            }
}

// The VAT rows of the sales-side registration: per code from the summary or per row.
void ReverseCharge::scriviRigheIva()
{
    const std::int32_t numReg = ctx_.mlNumRegRevCharge;
    const int segno = nega_ ? -1 : 1;
    // The sign is applied in this one place, so callers pass amounts as they stand: on a credit
    // note a base of 100 is written as -100.
    const auto importo = [&](vb::Currency v) { return lit(vb::Variant(segno < 0 ? -v : v), 5); };
    std::int32_t rigaIva = 0;
    const auto inserisci = [&](const QString& codice, const QList<vb::Currency>& importi) {
        // Row numbers start at 1 and must stay within a signed 16-bit integer; the error raised
        // beyond that makes the whole step fail.
        if (++rigaIva > 32767)
            vb::SollevaErrore(6, QStringLiteral("ScriviRigheIvaReverseCharge"));
        QStringList valori{lit(ctx_.miAnno, 2),      lit(numReg, 3),          lit(rigaIva, 3),
                           lit(codice, 8),           lit(QStringLiteral("3"), 8), lit(cliente_.gruppo, 8),
                           lit(cliente_.mastro, 8), lit(cliente_.conto, 8)};
        // The caller gives nine amounts in the order of the last nine columns of the INSERT.
        // Nothing checks their number or order here, so a change to the column list must reach
        // both calls.
        for (vb::Currency v : importi)
            valori << importo(v);
        conn().EseguiSql(idDb(), QStringLiteral("INSERT INTO MovPNIvaFatt(Anno, NumReg, RigaIva, Iva, TipoPartita, "
                                                "GruppoPartita, MastroPartita, ContoPartita, ImponibileMon, Imponibile, "
                                                "ImpostaMon, Imposta, ImpostaNDMon, ImpostaND, ImponibileNDMon, "
                                                "ImponibileND, ImpVentilazione) VALUES (")
                                     + valori.join(u',') + u')');
    };
    const vb::Currency zero;
    // Accounting "G" outside the margin regime writes one VAT row per code of the summary. The
    // rest go row by row through the registration just written.
    const bool perCodice = uguale(ctx_.msTipoContabilita, "G") && !uguale(ctx_.msRegimeMargine, "S");
    if (perCodice) {
        for (const scIvaApp& r : ctx_.mgRiepilogoIva) {
            if (!codiceAmmesso(r))
                continue;
            QString codice = r.osIva;
            // The non-deductible amounts are cleared when the summary asks for it or when a
            // different substitute code takes over. The base and the tax are kept in both cases.
            bool azzera = uguale(r.osSbiancaIndetrIva, "S");
            if (r.odPercNonDetr > 0) {
                std::int16_t flag = 0;
                codice = BancheIban::IvaSostitutivaOErrore(r.osIva, flag);
                if (codice.compare(r.osIva, Qt::CaseInsensitive) != 0)
                    azzera = true;
            }
            const bool forzato = uguale(r.osForzatura, "S");
            inserisci(codice, {r.ouImponibileMon, r.ouImponibile, forzato ? r.ouImpostaTotRigheMon : r.ouImpostaMon,
                               forzato ? r.ouImpostaTotRighe : r.ouImposta,
                               azzera ? zero : forzato ? r.ouImpostaNDTotRigheMon : r.ouImpostaNDMon,
                               azzera ? zero : forzato ? r.ouImpostaNDTotRighe : r.ouImpostaND,
                               azzera ? zero : r.ouImponibileNDMon, azzera ? zero : r.ouImponibileND,
                               r.ouImpVentilazione});
        }
        return;
    }
    db::AccessoDati lettura;
    // This reads back the detail rows of the sales-side registration, so righeVendite must already
    // have written them. RigReg > 1 skips the customer's row, which is no VAT row.
    const QString h = lettura.ApriRecordset(
        conn(), idDb(), QString(),
        QStringLiteral("Select MovPnDettFatt.*") + (mista_ ? QStringLiteral(", Tabiva.RevCharge") : QString())
            + QStringLiteral(" From MovPnDettFatt")
            + (mista_ ? QStringLiteral(" LEFT JOIN TabIva ON MovPnDettFatt.Iva = TabIva.Iva") : QString())
            + QStringLiteral(" where MovPnDettFatt.Anno = ") + lit(ctx_.miAnno, 2)
            + QStringLiteral(" AND MovPnDettFatt.NumReg = ") + lit(numReg, 3)
            + QStringLiteral(" AND MovPnDettFatt.RigReg > 1 Order BY MovPnDettFatt.RigReg"),
        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{lettura, h};
    for (; !lettura.FineRecordset(h); lettura.RecordSuccessivo(h)) {
        const auto c = [&](const char* n) { return lettura.LeggiCampo(h, QLatin1String(n)); };
        // The LEFT JOIN keeps rows whose code is absent from TabIva. Only a code flagged "N" is
        // dropped here.
        if (mista_ && uguale(c("RevCharge").toString(), "N"))
            continue;
        const QString iva = c("Iva").toString();
        if (vuoto(iva))
            continue;
        vb::Currency ndMon, nd;
        // The non-deductible base is worked out only when the row has both a base and some
        // non-deductible tax; otherwise it stays zero.
        if (c("ImportoMon").toCurrency() != zero && c("ImpostaIndetrMon").toCurrency() != zero)
            ContFatPas::LeggiPercNonDetr(iva, c("ImportoMon").toCurrency(), ndMon, nd);
        vb::Currency indMon = c("ImpostaIndetrMon").toCurrency(), ind = c("ImpostaIndetr").toCurrency();
        QString codice = iva;
        if (indMon > zero) {
            std::int16_t flag = 0;
            codice = BancheIban::IvaSostitutivaOErrore(iva, flag);
            // With a different substitute code the non-deductible tax and its base are cleared
            // together, so the row never keeps one without the other.
            if (codice.compare(iva, Qt::CaseInsensitive) != 0)
                indMon = ind = ndMon = zero;
        }
        const vb::Currency ventilazione = nega_
            ? ContFatPas::VerificaVentilazione(c("GruppoPartita").toString(), c("MastroPartita").toString(),
                                               c("ContoPartita").toString(), c("Importo").toCurrency(),
                                               c("Imposta").toCurrency(), iva)
            : zero;
        inserisci(codice, {c("ImportoMon").toCurrency(), c("Importo").toCurrency(), c("ImpostaMon").toCurrency(),
                           c("Imposta").toCurrency(), indMon, ind, ndMon, ndMon, nega_ ? ventilazione : zero});
    }
}

void ReverseCharge::giro()
{
    {
        // The transfer's causal is checked before its header is created, so a missing one leaves
        // no empty registration. The inner block closes this recordset before the others are
        // opened.
        const QString h = ad_.ApriRecordset(conn(), idDb(), QString(),
                                            QStringLiteral("Select * from causali Where Causale = ") + lit(causaleGiro_, 8),
                                            false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad_, h};
        if (vuoto(causaleGiro_) || ad_.NessunRecord(h))
            throw Rifiuto{false, QStringLiteral("Causale concatenata per creare movimenti Reverse-Charge non valida - "
                                                "Impossibile creare i movimenti in automatico")};
    }
    ctx_.mlNumRegGiro = testata(causaleGiro_, false);
    QString h = ad_.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad_, h};
    const std::int32_t numReg = ctx_.mlNumRegGiro;
    // With a counterpart account the supplier takes only the tax, and the loop below puts the
    // bases on that account: 22 + 100 against the customer's 122. With copied rows there is no
    // such account, so the supplier takes the full 122.
    riga(h, numReg, 3, 1, s_, copia_ ? ta_ : va_, nullptr, nullptr, {}, {}, true);
    std::int32_t i = 2;
    if (!copia_)
        for (const scIvaApp& r : ctx_.mgRiepilogoIva)
            if (codiceAmmesso(r))
                riga(h, numReg, 4, i++, s_, r.ouImponibile, &contro_);
    // The customer's row comes last, on the side opposite to the one it had in the sales
    // registration. The same total there and here brings the customer back to zero.
    riga(h, numReg, 5, i, o_, ta_);
    UtilPN::ImpostaContropartite(ctx_.miAnno, numReg, Appoggio, 1, false, true);
}

// Unbalanced books are never written: a registration that does not balance fails the step.
void ReverseCharge::verificaQuadratura(std::int32_t numReg, const char* nome)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select DareAvere, Importo from MovPnDettFatt where Anno = ")
                                           + lit(ctx_.miAnno, 2) + QStringLiteral(" and NumReg = ") + lit(numReg, 3),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    vb::Currency saldo;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const vb::Currency importo = ad.LeggiCampo(h, QStringLiteral("Importo")).toCurrency();
        // Debits add and credits subtract: 122 on "D" against 100 and 22 on "A" gives 0. A side
        // other than "D" counts as credit.
        saldo += uguale(ad.LeggiCampo(h, QStringLiteral("DareAvere")).toString(), "D") ? importo : -importo;
    }
    // The comparison is exact, with no rounding tolerance. The error raised is caught in crea,
    // which reports it and answers false.
    if (saldo != vb::Currency())
        vb::SollevaErrore(5, QStringLiteral("CreaRegistrazioniReverseCharge"),
                          QStringLiteral("Registrazione %1 (%2) non quadrata di %3")
                              .arg(QLatin1String(nome))
                              .arg(numReg)
                              .arg(vb::Variant(saldo).toString()));
}

bool ReverseCharge::crea(QString& psErrori, QString& psAvvisi)
{
    ctx_.msTabDettRc = ctx_.msTabDettRc2 = QStringLiteral("MovPnDettFatt");
    ctx_.msTabIvaRc = QStringLiteral("MovPNIvaFatt");
    mista_ = uguale(ctx_.msRevCharge, "M");
    // The customer stands opposite to the main sign: a purchase with the supplier on "A" puts the
    // customer on "D". The counterpart and VAT rows then go on the other side, o_.
    s_ = uguale(ctx_.msSegnoPrinc, "A") ? QStringLiteral("D") : QStringLiteral("A");
    o_ = Parametri::InvertiDA(s_).toString();
    nega_ = !uguale(ctx_.msSegnoPrinc, "A");
    try {
        leggiCausale();
        leggiCliente();
        numera();
        ctx_.mlNumRegRevCharge = testata(ctx_.msCausConcatenata, true);
        {
            QString h = ad_.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
            db::ChiusuraRecordset chiusura{ad_, h};
            // Outside kind "M" the customer's total is the document's, known from the start. Under
            // kind "M" it exists only after righeVendite has summed the flagged codes, so row 1 is
            // written afterwards.
            if (!mista_) {
                ta_ = ctx_.muTotaleDocumento;
                riga(h, ctx_.mlNumRegRevCharge, 1, 1, s_, ta_);
            }
            righeVendite(h);
            if (mista_)
                riga(h, ctx_.mlNumRegRevCharge, 1, 1, s_, ta_);
        }
        // This failure gets two lines in the errors: the cause, added here, and the general one
        // carried by the Rifiuto, which the outer handler adds.
        try {
            scriviRigheIva();
        } catch (const vb::ErroreVb& e) {
            psErrori += QStringLiteral("\r\nErrore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral(" - ")
                + SorgenteErrore::DescrizioneConSorgente(e)
                + QStringLiteral(") nella Creazione registrazioni Reverse-Charge");
            throw Rifiuto{false, QStringLiteral("Errore nella creazione righe iva - Impossibile creare i movimenti "
                                                "reverse charge in automatico")};
        }
        // Outside kind "M" the whole tax of the document is reversed. Under it righeVendite has
        // already filled both figures.
        if (!mista_)
            vd_ = va_ = ctx_.muTotImposta;
        // The automatic payments later subtract muRcImporto1 less muRcImporto3 from what the
        // supplier is owed. With 22 and 0, an invoice of 122 leaves 100 to pay.
        ctx_.muRcImporto1 = va_;
        ctx_.muRcImporto2 = vd_;
        ctx_.muRcImporto3 = vb::Currency();
        ctx_.muRcImporto4 = ta_;
        std::int32_t rigReg = UtilPN::UltimaRigaReg(ctx_.miAnno, ctx_.mlNumRegRevCharge, Appoggio, true, false);
        QString errore;
        // The sales VAT account takes the tax on the side opposite to the customer. Without this
        // row the registration would be out by exactly that tax: 122 against 100.
        if (!UtilPN::InserisciRigaDifferenza(ctx_.miAnno, ctx_.mlNumRegRevCharge, Appoggio, rigReg, prefisso_, numProt_,
                                             ctx_.mtDataProtRc, prefisso_, QString::number(numProt_), ctx_.mtDataProtRc,
                                             ivaVendite_.gruppo, ivaVendite_.mastro, ivaVendite_.conto, o_, vd_, va_,
                                             vb::Currency(), vb::Currency(), 1.0, errore))
            throw Rifiuto{false, errore + QStringLiteral("\r\nErrore nella creazione riga iva per Reverse-Charge")};
        UtilPN::ImpostaContropartitaIva(ctx_.miAnno, ctx_.mlNumRegRevCharge, Appoggio, QStringLiteral("3"),
                                        cliente_.unito());
        UtilPN::ImpostaContropartite(ctx_.miAnno, ctx_.mlNumRegRevCharge, Appoggio, 2, true, true);
        // The check waits until the VAT account row is in, since before that the registration
        // cannot balance. The transfer is built only if this one passes, and is then checked in
        // the same way.
        verificaQuadratura(ctx_.mlNumRegRevCharge, "reverse charge");
        giro();
        verificaQuadratura(ctx_.mlNumRegGiro, "giroconto");
        return true;
    } catch (const Rifiuto& r) {
        (r.avviso ? psAvvisi : psErrori) += QStringLiteral("\r\n") + r.riga;
        return false;
    } catch (const vb::ErroreVb& e) {
        psErrori += QStringLiteral("\r\nErrore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral(" - ")
            + SorgenteErrore::DescrizioneConSorgente(e)
            + QStringLiteral(") nella Creazione registrazioni Reverse-Charge");
        return false;
    }
}

} // namespace

bool SeguitiFatturePassive::CreaRegistrazioniReverseCharge(ContestoContabilizzazione& ctx, QString& psErrori,
                                                           QString& psAvvisi)
{
    // A fresh object for each call keeps totals and accounts of one document from reaching the
    // next. What outlives it are the rows written and the values left in the context.
    return ReverseCharge(ctx).crea(psErrori, psAvvisi);
}
