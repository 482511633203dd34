/*
 * Keeps this program's holds on invoices and words the refusals when an invoice cannot be taken or
 * written. Prendi, Rilascia and Detenuto share one table, keyed by year and number, that counts
 * the holds on a single ComLock row; each Prendi that answers Preso needs its own Rilascia.
 * VerificaScrittura, before a write, and VerificaPresa, after a Prendi, turn the state of the lock
 * into a Verifica. Rifiuto then makes of it the message and what the form does next: read-only,
 * wait or retry.
 */
#include "common/BloccoFattura.h"

#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QDebug>
#include <QPair>
#include <map>
#include <optional>
#include <utility>

namespace BloccoFattura {

namespace {

// One lock row shared by all the holds on an invoice; conteggio is how many Rilascia calls are
// still due.
struct Presa {
    QString handle;
    int conteggio = 0;
};

// An entry can outlive its lock row, when another station takes or frees it. Finding one here
// therefore does not prove the hold: ComLock::Detiene must be asked too.
std::map<QPair<std::int16_t, std::int32_t>, Presa>& prese()
{
    static std::map<QPair<std::int16_t, std::int32_t>, Presa> tabella;
    return tabella;
}

// The line of a check that finds `altro` holding the invoice (gone: another station took it from
// this program, or freed it).
QString rigaInUso(std::int16_t anno, std::int32_t numero, const ComLock::Detentore& altro)
{
    // This refusal names the holder: the box of the documents a lost session let go leaves it out.
    ComLock::DettoDalChiamante(Tipo, anno, numero);
    // The Sparito wording below suits only a writer that believed it held the invoice.
    // VerificaScrittura comes here with that state only when tenuto is true, and VerificaPresa
    // answers it without this function.
    const QString soggetto = Soggetto(anno, numero);
    if (altro.stato == ComLock::Detentore::Stato::Sparito)
        return soggetto + QStringLiteral(" non è più in uso da questo programma: un'altra postazione l'ha presa o "
                                         "sbloccata.");
    return ComLock::TestoInUso(soggetto, QStringLiteral("è in uso"), altro);
}

// The invoice as it is now, with its registration when marked posted. Raises nothing: a read that
// fails is NonLetta.
Ora leggiOra(std::int16_t anno, std::int32_t numero)
{
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    // The columns carry their table's name because the same filter goes into the outer query and
    // both subqueries, and each must test its own table's rows.
    const auto chiave = [&](const char* tabella) {
        return QStringLiteral(" WHERE %1.XmlAnno = ").arg(QLatin1String(tabella)) + ug.FormattaSql(anno, 2)
            + QStringLiteral(" AND %1.XmlNumRif = ").arg(QLatin1String(tabella)) + ug.FormattaSql(numero, 3);
    };
    try {
        db::AccessoDati ad;
        // The mark and the registrations come from one statement. The two counts are added, so a
        // row in either MovPnTesFatt or MovPnTes is enough to count as a registration.
        const QString h = ad.ApriRecordset(
            ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
            QStringLiteral("SELECT FatXmlTest.Contabilizzato, (SELECT COUNT(*) FROM MovPnTesFatt") + chiave("MovPnTesFatt")
                + QStringLiteral(") + (SELECT COUNT(*) FROM MovPnTes") + chiave("MovPnTes")
                + QStringLiteral(") AS Registrazioni FROM FatXmlTest") + chiave("FatXmlTest"),
            false, db::AccessoDati::Snapshot);
        const db::ChiusuraRecordset chiusura{ad, h};
        if (ad.NessunRecord(h))
            return Ora::Cancellata;
        // Anything but "S", blank included, counts as free, whatever the registrations say. With
        // "S", a sum of 0 gives Segnata and 1 or more gives Contabilizzata.
        if (ad.LeggiCampo(h, QStringLiteral("Contabilizzato")).toString().trimmed().compare(QLatin1String("S"),
                                                                                           Qt::CaseInsensitive)
            != 0)
            return Ora::Libera;
        return ad.LeggiCampo(h, QStringLiteral("Registrazioni")).toLong() > 0 ? Ora::Contabilizzata : Ora::Segnata;
    } catch (const vb::ErroreVb& e) {
        qWarning().noquote() << QStringLiteral("Fattura %1/%2: stato dopo il blocco sparito non letto (errore %3 %4)")
                                    .arg(numero)
                                    .arg(anno)
                                    .arg(e.numero())
                                    .arg(e.descrizione());
        return Ora::NonLetta;
    }
}

// What follows "La fattura 14/2026 era in uso un momento fa": what it is now, asking nothing done already.
QString testoOra(Ora ora)
{
    switch (ora) {
    case Ora::Libera:
        return QStringLiteral(" e ora è di nuovo libera.");
    case Ora::Contabilizzata:
        return QStringLiteral(" e ora è contabilizzata.");
    case Ora::Segnata:
        return QStringLiteral(" e ora è segnata come contabilizzata, senza registrazione in prima nota.");
    case Ora::Cancellata:
        return QStringLiteral(" e ora non esiste più: è stata cancellata.");
    case Ora::NonLetta:
        break;
    }
    return QStringLiteral(": il programma non ha potuto leggere com'è ora.");
}

} // namespace

// Takes the invoice or adds a hold to one already taken. Only Preso changes the table, so after
// any other answer the caller owes no Rilascia.
Risultato Prendi(std::int16_t anno, std::int32_t numero)
{
    Risultato r;
    auto& tab = prese();
    const auto chiave = qMakePair(anno, numero);
    const auto it = tab.find(chiave);
    // Without asking Detiene, a hold whose row was lost would be counted up and reported as taken,
    // with nothing locked. Such an entry goes on to a real take instead.
    if (it != tab.end() && ComLock::Detiene(it->second.handle)) {
        ++it->second.conteggio;
        r.esito = Esito::Preso;
        return r;
    }
    QString handle, utente, gestione, varie, statoDetentore;
    std::int16_t modo = ComLock::ModoPrendi;
    const std::int16_t esito =
        ComLock::BloccaRecord(QStringLiteral("0"), Tipo, anno, numero, modo, 0, handle,
                              QStringLiteral("La fattura"), utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore);
    switch (esito) {
    case ComLock::BloccoPreso:
        if (it != tab.end()) {  // the holds that lost the row go on under the new one
            // The entry gets the new handle before the old one is let go. With two holds that lost
            // their row, this take makes the count 3, and the new row is freed at the third
            // Rilascia.
            QString persa = std::exchange(it->second.handle, handle);
            ComLock::SbloccaRecord(&persa, -1);
            ++it->second.conteggio;
        } else {
            tab[chiave] = Presa{handle, 1};
        }
        r.esito = Esito::Preso;
        break;
    case ComLock::BloccoOccupato:
        r.esito = Esito::Occupato;
        r.detentore = ComLock::UltimoDetentore();
        break;
    case ComLock::BloccoConteso:
        r.esito = Esito::Conteso;
        r.detentore = ComLock::UltimoDetentore();
        break;
    default:
        // A wait for the server that was interrupted is kept apart from an error, because
        // TestoInUso has its own sentence for it.
        r.esito = ComLock::PresaInterrotta() ? Esito::Interrotta : Esito::Errore;
        r.errore = ComLock::NumeroUltimoErrore();
        r.descrizione = ComLock::DescrizioneUltimoErrore();
        break;
    }
    if (r.esito != Esito::Preso && !handle.isEmpty())
        ComLock::SbloccaRecord(&handle, -1);  // closes the recordset left open on the holder's row
    // Read only when the holder had vanished by the time it was looked up, since only then does
    // the message say what the invoice is now. leggiOra traps database errors, so a failed read
    // changes the wording and not the outcome.
    if ((r.esito == Esito::Occupato || r.esito == Esito::Conteso)
        && r.detentore.stato == ComLock::Detentore::Stato::Sparito)
        r.ora = leggiOra(anno, numero);
    return r;
}

// Gives back one hold: from 2 to 1 the row stays locked, from 1 to 0 it is freed. An invoice that
// is not in the table is ignored.
void Rilascia(std::int16_t anno, std::int32_t numero)
{
    auto& tab = prese();
    const auto it = tab.find(qMakePair(anno, numero));
    if (it == tab.end())
        return;
    if (--it->second.conteggio > 0)
        return;
    // The handle is copied because erase destroys the entry. Erasing first also means that the
    // table has forgotten the hold even if SbloccaRecord raises.
    QString handle = it->second.handle;
    tab.erase(it);
    ComLock::SbloccaRecord(&handle, -1);
}

bool Detenuto(std::int16_t anno, std::int32_t numero)
{
    const auto it = prese().find(qMakePair(anno, numero));
    return it != prese().end() && ComLock::Detiene(it->second.handle);
}

// Tells whether a write may go on. `tenuto` says whether the writer believes it holds the invoice:
// a vanished holder is no obstacle to a writer without a hold, but for one with a hold it means
// that the hold was lost.
Verifica VerificaScrittura(std::int16_t anno, std::int32_t numero, bool tenuto)
{
    std::optional<ComLock::Detentore> altro;
    try {
        altro = ComLock::AltroDetentore(Tipo, anno, numero);
    } catch (const vb::ErroreVb& e) {
        // The read is the write's first step: a server lost here lost the write.
        return {Verifica::Esito::NonFatta,
                motori::testi::Errore(e.numero(), e.numero() == db::errore::ConnessioneOdbc
                                                      ? db::errore::DescrizioneConnessionePersa()
                                                      : e.descrizione())};
    }
    if (!altro)
        return {};
    switch (altro->stato) {
    case ComLock::Detentore::Stato::InVerifica:
        return {Verifica::Esito::InVerifica, TestoInVerifica(QString::number(numero), QString::number(anno))};
    case ComLock::Detentore::Stato::Sparito:
        if (!tenuto)  // nobody holds it, and the writer did not either
            return {};
        break;
    case ComLock::Detentore::Stato::SenzaSessione:
    case ComLock::Detentore::Stato::InUso:
    case ComLock::Detentore::Stato::InScrittura:
        break;
    }
    return {Verifica::Esito::InUso, rigaInUso(anno, numero, *altro)};
}

// Puts the result of Prendi in the terms of a check before writing. An interrupted wait or a
// vanished holder becomes NonFatta, which lets the user retry; InUso, which turns the form
// read-only, is kept for a holder that is still there.
Verifica VerificaPresa(std::int16_t anno, std::int32_t numero, const Risultato& r)
{
    switch (r.esito) {
    case Esito::Preso:
        return {};
    case Esito::Errore:
        return {Verifica::Esito::NonFatta, r.descrizione};
    case Esito::Interrotta:
        return {Verifica::Esito::NonFatta, TestoInUso(QString::number(numero), QString::number(anno), r)};
    case Esito::Occupato:
    case Esito::Conteso:
        // Taken at the same moment and gone once read: nobody holds it now; the line says what it is.
        if (r.detentore.stato == ComLock::Detentore::Stato::Sparito)
            return {Verifica::Esito::NonFatta, TestoInUso(QString::number(numero), QString::number(anno), r)};
        return {Verifica::Esito::InUso, rigaInUso(anno, numero, r.detentore)};
    }
    return {};
}

// `nonFatto` replaces the standard sentence for InUso and is added for NonFatta. It must come
// without final punctuation, as a colon or a full stop is put after it. InVerifica ignores it, its
// line already saying that nothing was saved.
motori::RifiutoScrittura Rifiuto(const Verifica& verifica, const QString& nonFatto)
{
    using Seguito = motori::RifiutoScrittura::Seguito;
    switch (verifica.esito) {
    case Verifica::Esito::Libera:
        return {};
    case Verifica::Esito::InUso:
        return {verifica.riga + QStringLiteral("\r\n")
                    + (nonFatto.isEmpty() ? QStringLiteral("Nessuna modifica è stata salvata") : nonFatto)
                    + QStringLiteral(": la maschera passa in sola lettura."),
                Seguito::SolaLettura};
    case Verifica::Esito::InVerifica:
        return {verifica.riga, Seguito::Attendi};
    case Verifica::Esito::NonFatta:
        return {nonFatto.isEmpty() ? verifica.riga : verifica.riga + QStringLiteral("\r\n") + nonFatto + u'.',
                Seguito::Riprova};
    }
    return {};
}

motori::RifiutoScrittura RifiutoScrittura(std::int16_t anno, std::int32_t numero, bool tenuto)
{
    return Rifiuto(VerificaScrittura(anno, numero, tenuto));
}

// Can be called on whatever Prendi returned: Preso gives the same empty refusal as a check that
// found no obstacle.
motori::RifiutoScrittura RifiutoPresa(std::int16_t anno, std::int32_t numero, const Risultato& r,
                                      const QString& nonFatto)
{
    return Rifiuto(VerificaPresa(anno, numero, r), nonFatto);
}

QString Soggetto(std::int16_t anno, std::int32_t numero)
{
    return ComLock::Soggetto(QStringLiteral("La fattura"), anno, numero);
}

QString TestoInVerifica(const QString& numero, const QString& anno)
{
    return QStringLiteral("Verifica in corso: il programma controlla se il server del database ha registrato le ultime "
                          "modifiche della fattura ")
        + numero + QLatin1Char('/') + anno
        + QStringLiteral(", la cui conferma è rimasta senza risposta.\r\nNessuna modifica è stata salvata: riprovare "
                         "fra qualche istante.");
}

QString TestoInUso(const QString& numero, const QString& anno, const Risultato& r)
{
    // Year and number arrive as text and are turned back into numbers; text that is not a number
    // becomes 0.
    const QString soggetto = Soggetto(std::int16_t(anno.toInt()), numero.toInt());
    // Tested before the holder, which Prendi fills in only for Occupato and Conteso.
    if (r.esito == Esito::Interrotta)
        return soggetto + QStringLiteral(" non è stata presa: l'attesa del server è stata interrotta e il programma "
                                         "non ha modificato nulla.");
    if (r.detentore.stato == ComLock::Detentore::Stato::Sparito)
        return soggetto + QStringLiteral(" era in uso un momento fa") + testoOra(r.ora);
    return ComLock::TestoInUso(soggetto, QStringLiteral("è in uso"), r.detentore);
}

} // namespace BloccoFattura
