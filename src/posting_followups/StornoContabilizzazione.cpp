/*
 * Undoes the posting of a received invoice: deletes its registrations, both held (MovPnTesFatt)
 * and in the journal (MovPnTes), deletes its due dates, steps the VAT register counters back and
 * marks the invoice as not posted. StornaContabilizzazione does the work without talking to the
 * user; it checks first with no transaction open, then locks, checks again and writes inside one
 * transaction. An outcome that needs consent goes back to DecontabilizzaFattura, which asks and
 * calls again with the accepted protocols. The helpers share no state in memory: they reread the
 * database, so what they answer depends on when they are called.
 */
#include "posting_followups/StornoContabilizzazione.h"

#include "accounting/UtilCont.h"
#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "common/EsercizioContabile.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "posting/ContFatPas.h"

#include <algorithm>
#include <optional>

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
// The type code chooses the literal's form and must suit the column: here years go with 2,
// registration and protocol numbers with 3, dates with 7 and text with 8.
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
const QString& idDb() { return ConnessioneDitta::IdDb(); }

// Columns carry the table name, so the clause also works in statements that join or nest tables.
// It brings its own "where" and leading space; callers append further conditions with "and".
QString chiaveFattura(const QString& tabella, std::int16_t anno, std::int32_t numero)
{
    return QStringLiteral(" where ") + tabella + QStringLiteral(".XmlAnno = ") + lit(anno, 2) + QStringLiteral(" and ")
        + tabella + QStringLiteral(".XmlNumRif = ") + lit(numero, 3);
}

// One registration of the invoice, in either table set.
struct Registrazione {
    std::int16_t anno = 0;
    std::int32_t numReg = 0;
    QString causale, preProt;
    std::int32_t numProt = 0;
    // Kept as a Variant, unlike dataReg, so that a null date reaches the due-date filter as null
    // and not as a converted date.
    vb::Variant dataProt;
    vb::Date dataReg;
    // Set when the row has a journal or a VAT state. VerificaRipristinabile refuses the undo on
    // it, for journal registrations.
    bool stampata = false;
    // Tells which number series numReg belongs to: the journal's when true, the holding one's when
    // false. The two series can contain the same number.
    bool inGiornale = false;
};

// Reads the registrations linked to the invoice from the given header table, as they stand at the
// moment of the call. The order by year and number matters: principale takes the first element as
// the lowest.
QVector<Registrazione> registrazioni(const QString& tabella, std::int16_t anno, std::int32_t numero)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from ") + tabella + chiaveFattura(tabella, anno, numero)
                                           + QStringLiteral(" order by Anno, NumReg"),
                                       false, db::AccessoDati::Snapshot);
    // Declared after ad and so destroyed before it, also when a read below throws.
    db::ChiusuraRecordset chiusura{ad, h};
    QVector<Registrazione> r;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        Registrazione x;
        x.anno = ad.LeggiCampo(h, QStringLiteral("Anno")).toInt();
        x.numReg = ad.LeggiCampo(h, QStringLiteral("NumReg")).toLong();
        x.causale = ad.LeggiCampo(h, QStringLiteral("Causale")).toString();
        x.preProt = ad.LeggiCampo(h, QStringLiteral("PreProt")).toString();
        x.numProt = ad.LeggiCampo(h, QStringLiteral("NumProt")).toLong();
        x.dataProt = ad.ValoreCampo(h, QStringLiteral("DataProt"));
        x.dataReg = ad.LeggiCampo(h, QStringLiteral("DataReg")).toDate();
        // Being non-null is enough: the content of the two state columns is not looked at.
        x.stampata = !ad.ValoreCampo(h, QStringLiteral("StatoGio")).IsNull()
            || !ad.ValoreCampo(h, QStringLiteral("StatoIva")).IsNull();
        x.inGiornale = tabella.compare(QLatin1String("MovPnTes"), Qt::CaseInsensitive) == 0;
        r.append(x);
    }
    return r;
}

// Compares the causale's register type with "A", ignoring blanks and case. An unknown causale
// answers false, so it cannot make a registration the main one.
bool registroAcquisti(const QString& causale)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select TipoReg from Causali where Causale = ") + lit(causale, 8),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return !ad.NessunRecord(h)
        && ad.LeggiCampo(h, QStringLiteral("TipoReg")).toString().trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive)
        == 0;
}

// The main registration is the one of the purchase register: holding and journal numbers are
// separate series, so a number says nothing once some registrations have moved on. Without a
// purchase-register causale, the lowest number the posting gave.
std::optional<Registrazione> principale(const QVector<Registrazione>& tenute, const QVector<Registrazione>& giornale)
{
    // The journal comes first: when both table sets hold a purchase-register registration, the
    // journal's wins, and its number can then be used to find due dates.
    for (const auto* elenco : {&giornale, &tenute})
        for (const Registrazione& r : *elenco)
            if (registroAcquisti(r.causale))
                return r;
    // Fallback on the first element of each list. With 12 held and 9 in the journal the result is
    // 9; on equal numbers the held one stays, because the comparison is strict and the held list
    // is visited first.
    std::optional<Registrazione> p;
    for (const auto* elenco : {&tenute, &giornale})
        if (!elenco->isEmpty() && (!p || elenco->first().numReg < p->numReg))
            p = elenco->first();
    return p;
}

// The journal number of the main registration, 0 while it is held.
std::int32_t numeroInGiornale(const std::optional<Registrazione>& p) { return p && p->inGiornale ? p->numReg : 0; }

// The due dates of the invoice: by protocol, and by the main journal registration's number.
QString filtroScadenze(std::int16_t annoReg, const Registrazione& protocollo, std::int32_t numRegGiornale)
{
    // Protocol number alone would not identify the invoice, so prefix, date, year and type must
    // match too. The clause may end up as two alternatives joined by "or": a further "and"
    // appended by a caller would bind to the last one alone.
    QString f = QStringLiteral(" where (AnnoReg = ") + lit(annoReg, 2) + QStringLiteral(" and PreProt = ")
        + lit(protocollo.preProt, 8) + QStringLiteral(" and NumProt = ") + lit(protocollo.numProt, 3)
        + QStringLiteral(" and DataProt = ") + lit(protocollo.dataProt, 7) + QStringLiteral(" and Tipo = ")
        + lit(QStringLiteral("2"), 8) + u')';
    // Added for a journal number only. Holding numbers are a separate series, so a held number 40
    // used here could select the due dates of an unrelated journal registration 40.
    if (numRegGiornale > 0)
        f += QStringLiteral(" or (AnnoReg = ") + lit(annoReg, 2) + QStringLiteral(" and NumReg = ")
            + lit(numRegGiornale, 3) + u')';
    return f;
}

// True at the first registration found locked. The letter passed to ComLock keeps the two series
// apart, "T" for held and "C" for journal, since the same year and number can exist in both.
bool inUso(const QVector<Registrazione>& tenute, const QVector<Registrazione>& giornale)
{
    for (const Registrazione& r : tenute)
        if (ComLock::RecordBloccato(r.anno, r.numReg, QStringLiteral("T")))
            return true;
    for (const Registrazione& r : giornale)
        if (ComLock::RecordBloccato(r.anno, r.numReg, QStringLiteral("C")))
            return true;
    return false;
}

// The LibriIva counter a registration's protocol came from: the year of its registration date, its
// causale's register and prefix, and the numerator's sequence by `segno` (the causale's main sign
// when empty). Nothing without a protocol or a sequence.
struct Contatore {
    std::int16_t anno = 0;
    // colonna is the LibriIva column of the sequence, NumDoc or NumDocNC; one LibriIva row carries
    // both counters.
    QString tipoReg, pref, colonna;
    // Selects the row but not the column, so two protocols on different sequences of the same
    // register give the same filter. Callers add their own conditions with "AND".
    QString filtro() const
    {
        return QStringLiteral(" WHERE Anno = ") + lit(anno, 2) + QStringLiteral(" AND TipoReg = ") + lit(tipoReg, 8)
            + QStringLiteral(" AND Pref = ") + lit(pref, 8);
    }
};

// Works out the counter from the causale as it is now in Causali, not from anything stored with
// the registration. An empty result means there is nothing to lock, compare or step back, and
// callers skip that protocol.
std::optional<Contatore> contatoreDi(const Registrazione& p, const QString& segno)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select TipoReg, SegnoPrinc from Causali where Causale = ")
                                           + lit(p.causale, 8),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h) || p.numProt <= 0)
        return std::nullopt;
    Contatore c;
    c.tipoReg = ad.LeggiCampo(h, QStringLiteral("TipoReg")).toString();
    // A sign passed in wins over the causale's own. The self-invoice of a reverse charge needs
    // this, because its sequence follows the main registration's side.
    const UtilCont::SequenzaLibroIva sequenza = UtilCont::SequenzaNumeratore(
        c.tipoReg, segno.isEmpty() ? ad.LeggiCampo(h, QStringLiteral("SegnoPrinc")).toString() : segno);
    if (sequenza == UtilCont::SequenzaLibroIva::Nessuna)
        return std::nullopt;
    // The counter's year is that of the registration date, which is read from a different column
    // than the registration's own Anno.
    c.anno = std::int16_t(p.dataReg.year());
    c.pref = p.preProt;
    // Nessuna has already returned above, so whatever is not Fatture counts on NumDocNC.
    c.colonna = sequenza == UtilCont::SequenzaLibroIva::Fatture ? QStringLiteral("NumDoc") : QStringLiteral("NumDocNC");
    return c;
}

// Reads one column of a causale by name; the row is selected whole so that the same query serves
// CausConcatenata and SegnoPrinc.
QString causaleDi(const QString& codice, const char* colonna)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from Causali where Causale = ") + lit(codice, 8), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return ad.LeggiCampo(h, QLatin1String(colonna)).toString();
}

// The protocols the invoice's posting took, each with the sign that chose its sequence (empty: its
// causale's own): the main registration's and, for a reverse charge, its self-invoice's in the
// sales register.
QVector<std::pair<Registrazione, QString>> protocolli(const Registrazione& p, const QVector<Registrazione>& tenute,
                                                      const QVector<Registrazione>& giornale)
{
    // The main registration goes in first, even with no protocol number: contatoreDi drops it
    // later in that case. The order also sets the order in which the register locks are taken.
    QVector<std::pair<Registrazione, QString>> r{{p, QString()}};
    const QString concatenata = causaleDi(p.causale, "CausConcatenata");
    if (concatenata.trimmed().isEmpty())
        return r;
    // The self-invoice takes the side opposite to the main registration: a main sign "A" gives
    // "D", and another value gives "A".
    const QString lato =
        causaleDi(p.causale, "SegnoPrinc").trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("D")
        : QStringLiteral("A");
    // Both table sets are searched, because the main registration may already be in the journal
    // while its self-invoice is still held, or the other way round. Registrations without a
    // protocol number took nothing from a counter and are left out.
    for (const auto* elenco : {&tenute, &giornale})
        for (const Registrazione& x : *elenco)
            if (x.numProt > 0 && x.numReg != p.numReg && x.causale.compare(concatenata, Qt::CaseInsensitive) == 0)
                r.append({x, lato});
    return r;
}

// The register's lock of the counter a protocol came from.
void bloccaContatore(const Contatore& c) { conn().BloccaRisorsa(idDb(), UtilCont::RisorsaLibroIva(c.anno, c.tipoReg, c.pref)); }

// The counter's last number; nothing without its LibriIva row.
std::optional<long> valoreContatore(const Contatore& c)
{
    // The column name goes into the statement unquoted; contatoreDi sets it to one of two fixed
    // names.
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select ") + c.colonna + QStringLiteral(" from LibriIva") + c.filtro(),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return ad.NessunRecord(h) ? std::nullopt : std::optional<long>(ad.LeggiCampo(h, c.colonna).toLong());
}

// Gives the name used in messages to the user. Register types other than "A" and "V" appear as
// their own code, trimmed and in capitals.
QString nomeRegistro(const QString& tipoReg)
{
    const QString t = tipoReg.trimmed().toUpper();
    return t == QLatin1String("A") ? QStringLiteral("acquisti") : t == QLatin1String("V") ? QStringLiteral("vendite") : t;
}

// The protocol when later numbers have left it behind on its counter (read as it stands now).
std::optional<ProtocolloNonRestituito> nonRestituibile(const Registrazione& p, const Contatore& c)
{
    // With protocol 57, a counter at 58 means a later number exists and 57 is reported; at 57 it
    // can still be given back. A missing LibriIva row counts as 0 and reports nothing.
    if (valoreContatore(c).value_or(0) <= p.numProt)
        return std::nullopt;
    return ProtocolloNonRestituito{c.anno, c.tipoReg, c.pref, c.colonna, p.numProt};
}

// The protocols the invoice's posting took that the undo could not give back now.
QVector<ProtocolloNonRestituito> nonRestituibili(const QVector<std::pair<Registrazione, QString>>& presi)
{
    // This is a forecast that writes nothing. It holds up to the commit only if the registers'
    // locks are already taken; without them another station can move a counter on right after the
    // read.
    QVector<ProtocolloNonRestituito> r;
    for (const auto& [x, segno] : presi)
        if (const std::optional<Contatore> c = contatoreDi(x, segno))
            if (const auto n = nonRestituibile(x, *c))
                r << *n;
    return r;
}

// The protocols the posting of an invoice took, as its registrations stand now.
QVector<std::pair<Registrazione, QString>> protocolliDellaFattura(std::int16_t anno, std::int32_t numero)
{
    // An invoice with no registrations gives an empty list, so no question about protocols arises
    // for it.
    const QVector<Registrazione> tenute = registrazioni(QStringLiteral("MovPnTesFatt"), anno, numero);
    const QVector<Registrazione> giornale = registrazioni(QStringLiteral("MovPnTes"), anno, numero);
    const std::optional<Registrazione> p = principale(tenute, giornale);
    return p ? protocolli(*p, tenute, giornale) : QVector<std::pair<Registrazione, QString>>{};
}

// True for an empty list, so an undo that loses no protocol needs no consent. The entries describe
// the protocol and not the counter's current value: consent given for 57 when the counter was at
// 58 still stands when it reaches 60.
bool tuttiAccettati(const QVector<ProtocolloNonRestituito>& protocolli, const QVector<ProtocolloNonRestituito>& accettati)
{
    return std::all_of(protocolli.begin(), protocolli.end(),
                       [&](const ProtocolloNonRestituito& x) { return accettati.contains(x); });
}

// Steps the counter back when the protocol number is still its last one, under the register's
// lock. Answers a protocol that later numbers have left behind: it cannot be given back and stays
// unused.
std::optional<ProtocolloNonRestituito> restituisciProtocollo(const Registrazione& p, const QString& segno)
{
    const std::optional<Contatore> c = contatoreDi(p, segno);
    if (!c)
        return std::nullopt;
    // Taken before the update and kept for the read that follows it, so that both see the same
    // counter. StornaContabilizzazione has already taken this lock for the same protocols.
    bloccaContatore(*c);
    // The test and the step are one statement: with protocol 57 the row changes from 57 to 56 only
    // if it still stands at 57. At 58 no row matches and the later number's counter stays intact.
    conn().EseguiSql(idDb(), QStringLiteral("UPDATE LibriIva SET ") + c->colonna + QStringLiteral(" = ") + c->colonna
                                 + QStringLiteral(" - 1") + c->filtro() + QStringLiteral(" AND ") + c->colonna
                                 + QStringLiteral(" = ") + lit(p.numProt, 3) + QStringLiteral(" AND ") + c->colonna
                                 + QStringLiteral(" > 0"));
    // Must follow the update directly, since the count belongs to the last statement run. Zero
    // rows can mean later numbers, a lower counter or no row at all; nonRestituibile below reports
    // the first case alone.
    if (conn().DatabaseDao(idDb()).RecordsAffected() > 0)
        return std::nullopt;
    return nonRestituibile(p, *c);
}

// True when the protocol is the last its counter gave.
bool ultimoDelRegistro(const Registrazione& p, const QString& segno)
{
    const std::optional<Contatore> c = contatoreDi(p, segno);
    // A counter without a LibriIva row has no value and so compares as different, giving false.
    return c && valoreContatore(*c) == std::optional<long>(p.numProt);
}

// Without a registration there is no protocol: the invoice's own due dates are the ones of its
// supplier, year and document (prefix, number and date, as the posting wrote them).
QString filtroScadenzeSenzaRegistrazione(db::AccessoDati& ad, const QString& fattura, std::int16_t anno)
{
    const auto campo = [&](const char* c) { return ad.LeggiCampo(fattura, QLatin1String(c)); };
    // The recordset must stand on the invoice's row, with every FatXmlTest column selected. All
    // conditions are joined by "and", so a due date that differs in supplier, year or document
    // stays out of both the check and the deletion.
    return QStringLiteral(" where Tipo = ") + lit(QStringLiteral("2"), 8) + QStringLiteral(" and AnnoReg = ")
        + lit(anno, 2) + QStringLiteral(" and GruppoScad = ") + lit(campo("GruppoFor"), 8)
        + QStringLiteral(" and MastroScad = ") + lit(campo("MastroFor"), 8) + QStringLiteral(" and ContoScad = ")
        + lit(campo("ContoFor"), 8) + QStringLiteral(" and Prefisso = ")
        + lit(UtilCont::ValoreSeVuoto(campo("PreDoc"), QStringLiteral("."), 8), 8) + QStringLiteral(" and NumDoc = ")
        + lit(NumeroDocumento(campo("DGD_Numero").toString()), 8) + QStringLiteral(" and DataDoc = ")
        + lit(ad.ValoreCampo(fattura, QStringLiteral("DGD_Data")), 7);
}

// True when every due date the filter selects is free: not paid, not in a payment batch and
// not held by a user.
bool scadenzeLibere(const QString& filtro)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from Scadenze") + filtro,
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    // One due date that is not free decides the answer. A filter that selects nothing answers
    // true, so an invoice without due dates does not block the undo.
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        // Payment and batch are each tested on number and on date, so a row with just one of the
        // two filled in already counts as taken.
        const bool libera = ad.LeggiCampo(h, QStringLiteral("NumRegPag")).toLong() == 0
            && ad.LeggiCampo(h, QStringLiteral("NumDist")).toLong() == 0
            && ug().EVuoto(ad.ValoreCampo(h, QStringLiteral("DataRegPag")), 7)
            && ug().EVuoto(ad.ValoreCampo(h, QStringLiteral("DataDist")), 7)
            && ad.ValoreCampo(h, QStringLiteral("Utente")).IsNull();
        if (!libera)
            return false;
    }
    return true;
}

} // namespace

// Answers 0 when the undo may go on, 1 when a due date is not free and 2 when a journal
// registration is printed; 2 wins when both apply. With nonRegistrata set it answers 0 without
// looking at due dates, and the caller has to check those by supplier and document.
std::int16_t VerificaRipristinabile(std::int16_t XmlAnno, std::int32_t XmlNumRif, bool& tenuta, bool& nonRegistrata)
{
    const QVector<Registrazione> tenute = registrazioni(QStringLiteral("MovPnTesFatt"), XmlAnno, XmlNumRif);
    const QVector<Registrazione> giornale = registrazioni(QStringLiteral("MovPnTes"), XmlAnno, XmlNumRif);
    tenuta = !tenute.isEmpty();
    nonRegistrata = tenute.isEmpty() && giornale.isEmpty();
    // The printed state is looked at for journal registrations and not for held ones.
    for (const Registrazione& r : giornale)
        if (r.stampata)
            return 2;
    const std::optional<Registrazione> p = principale(tenute, giornale);
    if (!p)
        return 0;
    // While the main registration is held, numeroInGiornale gives 0 and the due dates are found by
    // protocol alone.
    return scadenzeLibere(filtroScadenze(p->anno, *p, numeroInGiornale(p))) ? 0 : 1;
}

// Ends without punctuation, because DomandaProtocolliNonRestituiti continues the sentence.
// Protocol 57 of register "A" reads "Il protocollo 57 del registro IVA acquisti", followed by
// prefix and year.
QString ProtocolloNonRestituito::Descrizione() const
{
    return QStringLiteral("Il protocollo ") + QString::number(numero) + QStringLiteral(" del registro IVA ")
        + nomeRegistro(tipoReg) + QStringLiteral(", prefisso ") + pref + QStringLiteral(", anno ") + QString::number(anno);
}

// Reports the outcome in RisultatoStorno and shows nothing itself. Consolida is reached on the one
// path that ends in Stornata; the other returns leave with the transaction not committed, even
// after rows have been changed. `accettati` lists the protocols the user has agreed to leave
// unused.
RisultatoStorno StornaContabilizzazione(std::int16_t XmlAnno, std::int32_t XmlNumRif,
                                        const QVector<ProtocolloNonRestituito>& accettati)
{
    RisultatoStorno r;
    // Declared before the transaction guard and so destroyed after it: the transaction is over
    // before the invoice's lock is let go. It stays empty until an invoice to undo has been found.
    std::optional<BloccoFattura::Guardia> blocco;
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    try {
        db::AccessoDati ad;
        // The row must still be marked as posted; an unknown invoice and one already undone end in
        // the same outcome.
        const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                           QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest")
                                               + chiaveFattura(QStringLiteral("FatXmlTest"), XmlAnno, XmlNumRif)
                                               + QStringLiteral(" and upper(FatXmlTest.Contabilizzato) = 'S'"),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        if (ad.NessunRecord(h)) {
            r.esito = EsitoStorno::NessunaFattura;
            return r;
        }
        blocco.emplace(XmlAnno, XmlNumRif);
        if (blocco->esito() != BloccoFattura::Esito::Preso) {
            r.esito = EsitoStorno::FatturaInUso;
            r.testo = BloccoFattura::VerificaPresa(XmlAnno, XmlNumRif, blocco->risultato()).riga;
            return r;
        }
        // The registration date is the receipt date, and the document date when the receipt date
        // is null or its year is 100. A document of 30 December 2024 received on 2 January 2025 is
        // therefore checked against 2025.
        const vb::Variant ricezione = ad.ValoreCampo(h, QStringLiteral("DataRicSdi"));
        const vb::Date dataReg = ricezione.IsNull() || ricezione.toDate().year() == 100
            ? ad.LeggiCampo(h, QStringLiteral("DGD_Data")).toDate()
            : ricezione.toDate().soloData();
        // Starts as the calendar year, is handed to AnnoContabile together with the date, and then
        // serves as the AnnoReg of the due-date filter. A nonzero answer stops the undo as a
        // closed year.
        std::int16_t anno = std::int16_t(dataReg.year());
        if (EsercizioContabile::AnnoContabile(dataReg, anno) != 0) {
            r.esito = EsitoStorno::AnnoChiuso;
            return r;
        }
        // Without registrations, the due dates that the check finds free are the ones deleted.
        const QString scadenzeProprie = filtroScadenzeSenzaRegistrazione(ad, h, anno);
        // The checks run before anything is written, and again under the transaction.
        const auto controlla = [&]() -> std::optional<EsitoStorno> {
            // Rereads the database at each call, which is what makes the second run under the
            // transaction meaningful. Due dates are judged before printed registrations, and locks
            // held by users come last.
            bool tenuta = false, nonRegistrata = false;
            const std::int16_t v = VerificaRipristinabile(XmlAnno, XmlNumRif, tenuta, nonRegistrata);
            // The second condition covers what VerificaRipristinabile leaves out: with no
            // registrations it answers 0, and the due dates have to be found through the invoice's
            // own data.
            if (v == 1 || (nonRegistrata && !scadenzeLibere(scadenzeProprie)))
                return EsitoStorno::ScadenzeInDistinta;
            if (v == 2)
                return EsitoStorno::MovimentiStampati;
            if (inUso(registrazioni(QStringLiteral("MovPnTesFatt"), XmlAnno, XmlNumRif),
                      registrazioni(QStringLiteral("MovPnTes"), XmlAnno, XmlNumRif)))
                return EsitoStorno::MovimentiInUso;
            return std::nullopt;
        };
        if (const auto rifiuto = controlla()) {
            r.esito = *rifiuto;
            return r;
        }
        // A protocol that would stay unused: the caller asks first, with nothing open.
        const auto daConfermare = [&](const QVector<std::pair<Registrazione, QString>>& presi) {
            // The list is stored in the result even when the user has accepted it; the outcome
            // changes only if something in it is new. The caller hands this same list back as
            // `accettati`.
            r.protocolliNonRestituiti = nonRestituibili(presi);
            if (tuttiAccettati(r.protocolliNonRestituiti, accettati))
                return false;
            r.esito = EsitoStorno::ProtocolliDaConfermare;
            return true;
        };
        // Asking here spares a transaction and the register locks when consent is missing. The
        // answer is provisional, so the same test runs again below once the locks are held.
        if (daConfermare(protocolliDellaFattura(XmlAnno, XmlNumRif)))
            return r;

        transazione.Avvia();
        // Read again because registrations may have moved from holding to the journal since the
        // checks above. The locks, deletions and counters below work from this reading.
        const QVector<Registrazione> tenute = registrazioni(QStringLiteral("MovPnTesFatt"), XmlAnno, XmlNumRif);
        const QVector<Registrazione> giornale = registrazioni(QStringLiteral("MovPnTes"), XmlAnno, XmlNumRif);
        const std::optional<Registrazione> p = principale(tenute, giornale);
        // Collected before the deletions: the counters are stepped back at the end, when the
        // registrations that tell which protocols were taken are gone.
        const QVector<std::pair<Registrazione, QString>> presi =
            p ? protocolli(*p, tenute, giornale) : QVector<std::pair<Registrazione, QString>>{};
        // The registers' locks before any row is touched, as a posting takes them: a posting holds
        // its register to its commit while it moves balances under the journal's lock.
        for (const auto& [x, segno] : presi)
            if (const std::optional<Contatore> c = contatoreDi(x, segno))
                bloccaContatore(*c);
        // Under the locks the counters stay as read now, up to the commit: a protocol another
        // station has left behind since the question is asked about again.
        if (daConfermare(presi))
            return r;
        // The invoice's lock, taken before the transaction, may have gone to another station since:
        // checked again before the first row is written, after the registers' locks (as a posting
        // takes them, first the register, then the invoice).
        const BloccoFattura::Verifica verifica = BloccoFattura::VerificaScrittura(XmlAnno, XmlNumRif, true);
        // Being in use, under verification or not verifiable all stop the undo before the first
        // write, with the line to show the user passed on as it is.
        switch (verifica.esito) {
        case BloccoFattura::Verifica::Esito::Libera:
            break;
        case BloccoFattura::Verifica::Esito::InUso:
        case BloccoFattura::Verifica::Esito::InVerifica:
        case BloccoFattura::Verifica::Esito::NonFatta:
            r.esito = EsitoStorno::FatturaInUso;
            r.testo = verifica.riga;
            return r;
        }
        {
            // The permission to write lives as long as this block, so it covers the update of the
            // mark and none of the later statements.
            const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                               "the reversal's own mark, under the invoice's lock, after the holder's "
                                               "check inside the transaction");
            // Testing the mark again in the update makes this the deciding step: if another
            // station has undone the invoice in the meantime, no row matches.
            conn().EseguiSql(idDb(), QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'N' WHERE XmlAnno = ")
                                         + lit(XmlAnno, 2) + QStringLiteral(" AND XmlNumRif = ") + lit(XmlNumRif, 3)
                                         + QStringLiteral(" AND upper(Contabilizzato) = 'S'"));
        }
        // Read before another statement runs, as the count belongs to the last one. Going on with
        // zero would step counters back for an invoice that is no longer posted.
        if (conn().DatabaseDao(idDb()).RecordsAffected() == 0) {
            r.esito = EsitoStorno::NessunaFattura;
            return r;
        }
        // The mark is already written here; a refusal returns without committing, so the change is
        // not kept.
        if (const auto rifiuto = controlla()) {
            r.esito = *rifiuto;
            return r;
        }

        // Held registrations: rows and VAT rows before their headers.
        const QString esiste = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM MovPnTesFatt WHERE MovPnTesFatt.Anno = %1.Anno "
                                              "AND MovPnTesFatt.NumReg = %1.NumReg AND MovPnTesFatt.XmlAnno = ")
            + lit(XmlAnno, 2) + QStringLiteral(" AND MovPnTesFatt.XmlNumRif = ") + lit(XmlNumRif, 3) + u')';
        // These rows are found through their header in MovPnTesFatt. Were the headers deleted
        // first, the EXISTS test would match nothing and the rows would stay behind without a
        // registration.
        for (const char* t : {"MovPnIvaFatt", "MovPnDettFatt"})
            conn().EseguiSql(idDb(), QStringLiteral("DELETE FROM ") + QLatin1String(t) + esiste.arg(QLatin1String(t)));
        conn().EseguiSql(idDb(), QStringLiteral("DELETE FROM MovPnTesFatt")
                                     + chiaveFattura(QStringLiteral("MovPnTesFatt"), XmlAnno, XmlNumRif));
        // Journal registrations with their balances.
        for (const Registrazione& g : giornale) {
            // The first registration that cannot be deleted ends the undo. Its number and text go
            // to the caller, and the deletions made so far are not committed.
            long numero = 0;
            QString testo;
            if (!UtilCont::CancellaRegistrazione(g.anno, g.numReg, numero, testo, true, true, QStringLiteral("N"))) {
                r.esito = EsitoStorno::ErroreCancellazione;
                r.numero = numero;
                r.testo = testo;
                return r;
            }
        }
        // Uses the copy of the main registration read earlier, since its row no longer exists. The
        // filter is built as in VerificaRipristinabile, so what was checked as free is what gets
        // deleted.
        if (p)
            conn().EseguiSql(idDb(), QStringLiteral("DELETE FROM Scadenze")
                                         + filtroScadenze(p->anno, *p, numeroInGiornale(p)));
        else  // every one free: the check above ran under this transaction
            conn().EseguiSql(idDb(), QStringLiteral("DELETE FROM Scadenze") + scadenzeProprie);
        QVector<ProtocolloNonRestituito> nonRestituiti;
        for (const auto& [x, segno] : presi)
            if (const std::optional<ProtocolloNonRestituito> protocollo = restituisciProtocollo(x, segno))
                nonRestituiti << *protocollo;
        // Replaces the forecast with what the updates really did. After a successful undo it lists
        // the protocols left unused with the user's consent.
        r.protocolliNonRestituiti = nonRestituiti;
        if (!tuttiAccettati(nonRestituiti, accettati)) {  // as read under the locks above: never unannounced
            r.esito = EsitoStorno::ProtocolliDaConfermare;
            return r;
        }
        transazione.Consolida();
        r.esito = EsitoStorno::Stornata;
        return r;
    } catch (const vb::ErroreVb& e) {
        // Covers database and runtime errors raised as ErroreVb; other exceptions pass through to
        // the caller. The guards are declared outside the try, so they are still alive here and
        // end when the function returns.
        r.esito = EsitoStorno::Errore;
        r.numero = e.numero();
        r.testo = e.descrizione();
        return r;
    }
}

// Lists the posted invoices that still have held registrations and whose protocol is the last its
// counter gave, which undoing them now could give back. It takes no locks, so the list can be out
// of date as soon as another station posts.
QStringList FattureConUltimoProtocolloTenuto()
{
    db::AccessoDati ad;
    // The join gives one row per held registration; DISTINCT brings an invoice with several of
    // them down to one.
    const QString h = ad.ApriRecordset(
        conn(), idDb(), QString(),
        QStringLiteral("SELECT DISTINCT FatXmlTest.XmlAnno, FatXmlTest.XmlNumRif, "
                       "FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice, FatXmlTest.NomeFile FROM MovPnTesFatt INNER JOIN "
                       "FatXmlTest ON FatXmlTest.XmlAnno = "
                       "MovPnTesFatt.XmlAnno AND FatXmlTest.XmlNumRif = MovPnTesFatt.XmlNumRif WHERE "
                       "upper(FatXmlTest.Contabilizzato) = 'S' ORDER BY FatXmlTest.XmlAnno, FatXmlTest.XmlNumRif"),
        false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    QStringList fatture;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const auto anno = std::int16_t(ad.LeggiCampo(h, QStringLiteral("XmlAnno")).toInt());
        const auto numero = std::int32_t(ad.LeggiCampo(h, QStringLiteral("XmlNumRif")).toLong());
        const QVector<Registrazione> tenute = registrazioni(QStringLiteral("MovPnTesFatt"), anno, numero);
        const QVector<Registrazione> giornale = registrazioni(QStringLiteral("MovPnTes"), anno, numero);
        const std::optional<Registrazione> p = principale(tenute, giornale);
        if (!p)
            continue;
        // Protocols are sought among journal registrations too, so an invoice that is only partly
        // held is judged on everything it took.
        for (const auto& [x, segno] : protocolli(*p, tenute, giornale)) {
            if (!ultimoDelRegistro(x, segno))
                continue;
            fatture << QStringLiteral("Nr. rif. ") + QString::number(numero) + QStringLiteral(" - P.Iva ")
                    + ad.LeggiCampo(h, QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice")).toString()
                    + QStringLiteral(" - File ") + ad.LeggiCampo(h, QStringLiteral("NomeFile")).toString()
                    + QStringLiteral(" (protocollo ") + QString::number(x.numProt) + u')';
            // One line per invoice: when both the main protocol and the self-invoice's are last in
            // their registers, the main one is shown, because it comes first in the list.
            break;
        }
    }
    return fatture;
}

// One sentence per protocol, then a single question for the whole list: the user accepts or
// refuses them together.
QString DomandaProtocolliNonRestituiti(const QVector<ProtocolloNonRestituito>& protocolli)
{
    QStringList righe;
    for (const ProtocolloNonRestituito& p : protocolli)
        righe << p.Descrizione()
                + QStringLiteral(", non è più l'ultimo assegnato: annullando la contabilizzazione non potrà essere "
                                 "restituito al registro e resterà inutilizzato.");
    righe << QStringLiteral("Confermi l'annullamento della contabilizzazione?");
    return righe.join(QStringLiteral("\r\n"));
}

// Expects at least one invoice: the singular is used for exactly one, and an empty list would give
// the plural text with nothing after the colon. The text starts in lower case.
QString AvvisoProtocolliTenuti(const QStringList& fatture)
{
    return (fatture.size() == 1
                ? QStringLiteral("annullare la contabilizzazione della fattura che segue, contabilizzata solo in parte, "
                                 "e contabilizzarla di nuovo dalla sua scheda, così che riprenda il suo protocollo:")
                : QStringLiteral("annullare la contabilizzazione delle fatture che seguono, contabilizzate solo in "
                                 "parte, e contabilizzarle di nuovo dalle loro schede, così che riprendano il loro "
                                 "protocollo:"))
        + QStringLiteral("\r\n") + fatture.join(QStringLiteral("\r\n"));
}

// True does not mean that the posting was undone: it is also the answer when the user declines,
// when something is in use and when due dates or printed registrations block the undo. False is
// kept for no invoice to process, a closed year and a raised error.
bool DecontabilizzaFattura(std::int16_t XmlAnno, std::int32_t XmlNumRif)
{
    RisultatoStorno r;
    QVector<ProtocolloNonRestituito> accettati;
    for (;;) {
        // The first call goes with nothing accepted. If it reports protocol 57 and the user
        // agrees, the second call carries 57; should the self-invoice's protocol be left behind
        // meanwhile, the question comes back with both.
        r = StornaContabilizzazione(XmlAnno, XmlNumRif, accettati);
        if (r.esito != EsitoStorno::ProtocolliDaConfermare)
            break;
        // Asked with nothing written and nothing held; again when another station has moved a
        // register on since the last answer.
        if (frmMsgCom::msgCom(DomandaProtocolliNonRestituiti(r.protocolliNonRestituiti), QStringLiteral("&Sì"),
                              QStringLiteral("&No"), std::nullopt, std::nullopt, 80, false, 600, std::nullopt, 2)
            != 1)
            return true;
        // Replaces the earlier consent instead of adding to it, because the new list already
        // contains the protocols that cannot be given back now. An answer other than the first
        // button has returned above with nothing undone.
        accettati = r.protocolliNonRestituiti;
    }
    QString messaggio;
    // Stays true for the refusals that leave the invoice posted for a reason the user can read in
    // the message; the cases below set it to false where needed.
    bool risultato = true;
    switch (r.esito) {
    case EsitoStorno::Stornata:  // a protocol left unused was accepted by the user before
    case EsitoStorno::ProtocolliDaConfermare:  // never here: the loop above goes on or returns
        return true;
    case EsitoStorno::NessunaFattura:
        messaggio = QStringLiteral("Non ci sono fatture da elaborare");
        risultato = false;
        break;
    case EsitoStorno::FatturaInUso:
        messaggio = r.testo + QStringLiteral("\r\nLa contabilizzazione della fattura non è stata annullata.");
        break;
    case EsitoStorno::AnnoChiuso:
        messaggio = QStringLiteral("Fattura di anno contabile chiuso: impossibile decontabilizzare");
        risultato = false;
        break;
    case EsitoStorno::ScadenzeInDistinta:
        messaggio = QStringLiteral("La fattura non è ripristinabile a causa di scadenze in distinta");
        break;
    case EsitoStorno::MovimentiStampati:
        messaggio = QStringLiteral("La fattura non è ripristinabile a causa di movimenti di prima nota o IVA stampati");
        break;
    case EsitoStorno::MovimentiInUso:
        messaggio = QStringLiteral("Ci sono in uso movimenti di prima nota collegati alla fattura");
        break;
    case EsitoStorno::ErroreCancellazione:
    case EsitoStorno::Errore:
        messaggio = QStringLiteral("Errore n°") + QString::number(r.numero) + QStringLiteral(" : ") + r.testo;
        // Both errors show the same message but differ for the caller: a registration that could
        // not be deleted answers true, a raised error false.
        risultato = r.esito == EsitoStorno::ErroreCancellazione;
        break;
    }
    frmMsgCom::msgCom(messaggio, QStringLiteral("&Ok"));
    return risultato;
}

} // namespace ContFatPas
