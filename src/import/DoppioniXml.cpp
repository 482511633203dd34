/*
 * Settles what happens when a document being loaded already has a header in FatXmlTest.
 * VerificaFileCaricato sorts the earlier rows into a one-letter code and, for an allowed
 * replacement, leaves the old key in `ctx`. SostituzioneRifiutata then claims the invoice's lock
 * for a key, and CancellaFatturaXml deletes its rows; the lock comes first because the delete
 * checks no holder itself. RigaDoppione turns a code into its message line. Failures travel
 * differently: the check answers "E", the delete answers false on a database error, and the lock
 * question raises.
 */
#include "import/DoppioniXml.h"

#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <optional>

namespace DoppioniXml {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

} // namespace

QString VerificaFileCaricato(ContestoCaricamento& ctx, const QString& psNomeFile, const QString& psFEIDHub,
                             bool pbSovrascrivi, QString& psTestoErrore)
{
    psTestoErrore.clear();
    QString codice;
    db::AccessoDati accesso;
    QString rs;
    try {
        QString sql = QStringLiteral("Select * from FatXmlTest") + QStringLiteral(" Where NomeFile = ")
            + ug().FormattaSql(psNomeFile, 8);
        // The Hub id widens the search only when there is one. With it, the query can return one
        // row by name and another by id, which is the case answered "M".
        if (!ug().EVuoto(psFEIDHub, 8))
            sql += QStringLiteral(" or FEIDHub = ") + ug().FormattaSql(psFEIDHub, 8);
        rs = accesso.ApriRecordset(ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(), sql, false, db::AccessoDati::Dynaset);
        if (!accesso.NessunRecord(rs)) {
            // The order of the tests decides which reason is reported. With replacement asked and
            // one stored row a.xml with Hub id 7, loading b.xml with id 7 gives "F", loading a.xml
            // with id 8 gives "H", and only a full match goes on to the posted test.
            if (accesso.ContaRecord(rs) > 1)
                codice = QStringLiteral("M");
            else if (!pbSovrascrivi)
                codice = QStringLiteral("D");
            else if (accesso.LeggiCampo(rs, QStringLiteral("NomeFile")).toString().toUpper() != psNomeFile.toUpper())
                codice = QStringLiteral("F");
            else if (accesso.LeggiCampo(rs, QStringLiteral("FEIDHub")).toString() != psFEIDHub)
                codice = QStringLiteral("H");
            else if (accesso.LeggiCampo(rs, QStringLiteral("Contabilizzato")).toString().toUpper() == QLatin1String("S"))
                codice = QStringLiteral("C");
            else {
                // The old key goes into `ctx` on this branch alone; with every other code the
                // context keeps the number it had.
                ctx.XmlAnno = accesso.LeggiCampo(rs, QStringLiteral("XmlAnno")).toInt();
                ctx.XmlNumRif = accesso.LeggiCampo(rs, QStringLiteral("XmlNumRif")).toLong();
                codice = QStringLiteral("S");
            }
        }
    } catch (const vb::ErroreVb& e) {
        psTestoErrore = QStringLiteral("\r\nErrore ") + e.descrizione() + QStringLiteral(" - (")
            + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral(")");
        // This handler stands before the general one so that the error number is kept; other
        // exceptions are reported with number 0.
        codice = QStringLiteral("E");
    } catch (const std::exception& e) {
        psTestoErrore = QStringLiteral("\r\nErrore ") + vb::ErroreDaEccezione(e).descrizione() + QStringLiteral(" - (0)");
        codice = QStringLiteral("E");
    }
    // The closing has its own trap, so a failure here cannot replace the code already found. `rs`
    // is still empty if the opening failed.
    try {
        accesso.ChiudiRecordset(rs);
    } catch (const std::exception&) {  // any error of the closing: the answer is already known
    }
    return codice;
}

bool CancellaFatturaXml(ContestoCaricamento& ctx, std::int16_t piAnno, std::int32_t plNumRif, bool pbAncheTestata)
{
    try {
        // The permit lasts as long as this object, so it must stay in scope through the last
        // delete. A table added to the deletes below must be named here as well.
        const db::ScritturaAmmessa ammessa(db::Cancellazioni,
                                           {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"},
                                           "the replacement's delete, inside the load's transaction after its holder's "
                                           "check (DoppioniXml::SostituzioneRifiutata)");
        const QString condizione = QStringLiteral(" Where XmlAnno = ") + ug().FormattaSql(vb::Variant(piAnno), 2)
            + QStringLiteral(" and XmlNumRif = ") + ug().FormattaSql(vb::Variant(plNumRif), 2);
        db::ConnessioneDb& conn = ctx.ambiente->Connessione();
        const QString id = ctx.ambiente->IdDb();
        // The dependent rows go first and the header last, so no step leaves rows without their
        // header. All the statements share the same year and number condition.
        conn.EseguiSql(id, QStringLiteral("Delete from FatXmlDatiGen") + condizione);
        conn.EseguiSql(id, QStringLiteral("Delete from FatXmlPag") + condizione);
        conn.EseguiSql(id, QStringLiteral("Delete from FatXmlDett") + condizione);
        conn.EseguiSql(id, QStringLiteral("Delete from FatXmlIva") + condizione);
        if (pbAncheTestata)
            conn.EseguiSql(id, QStringLiteral("Delete from FatXmlTest") + condizione);
        return true;
    } catch (const vb::ErroreVb& e) {
        // Only ErroreVb becomes a false answer; another kind of exception passes on to the caller.
        ctx.MostraErrore(e);
        return false;
    }
}

BloccoFattura::Verifica SostituzioneRifiutata(ContestoCaricamento& ctx, std::int16_t piAnno, std::int32_t plNumRif,
                                              ComLock::RigaTenuta& tenuta)
{
    using Esito = BloccoFattura::Verifica::Esito;
    // Cleared before any exit, so a refusal or a raised error cannot leave the caller holding the
    // row of an earlier call.
    tenuta = {};
    // The lock module reads the run's company: another database's locks would go unseen.
    if (ctx.ambiente->IdDb() != ConnessioneDitta::IdDb())
        vb::SollevaErrore(5, QStringLiteral("SostituzioneRifiutata"),
                          QStringLiteral("Il database del caricamento non è quello della ditta: blocchi non leggibili"));
    const QString soggetto = BloccoFattura::Soggetto(piAnno, plNumRif);
    const QString esito = QStringLiteral(": il documento non è stato sovrascritto");
    // A form of this program would go on showing, and writing, the document replaced under it.
    if (BloccoFattura::Detenuto(piAnno, plNumRif))
        return {Esito::InUso,
                soggetto + QStringLiteral(" è aperta in questo programma e va chiusa prima di sovrascriverla") + esito};
    // Takes the invoice or reports who has it, in one call. An empty result means it is held for
    // this load, and `tenuta` then carries what the caller must release before the COMMIT.
    const std::optional<ComLock::Detentore> altro =
        ComLock::TieniNellaTransazione(BloccoFattura::Tipo, piAnno, plNumRif, tenuta);
    if (!altro)
        return {};
    switch (altro->stato) {
    case ComLock::Detentore::Stato::InVerifica: {
        // As the door words it: the outcome of this program's own earlier COMMIT is not known yet.
        const QString verifica = BloccoFattura::TestoInVerifica(QString::number(plNumRif), QString::number(piAnno));
        // Only the first line of the shared text is kept, and this load's own ending follows it.
        // Without a CR LF indexOf gives -1, and left(-1) returns the whole text.
        return {Esito::InVerifica,
                verifica.left(verifica.indexOf(QLatin1String("\r\n")))
                    + QStringLiteral("\r\nIl documento non è stato sovrascritto: caricarlo di nuovo fra qualche istante.")};
    }
    // The holder was gone by the time its row was read, so there is nobody to name: the answer is
    // NonFatta with an invitation to retry, not InUso.
    case ComLock::Detentore::Stato::Sparito:
        return {Esito::NonFatta, soggetto + QStringLiteral(" è stata presa in questo momento da un'altra postazione")
                                     + esito + QStringLiteral("; riprovare.")};
    // These states have a holder to name and share the message built after the switch. A state
    // added to the enum without a case here would end in that message too.
    case ComLock::Detentore::Stato::InUso:
    case ComLock::Detentore::Stato::SenzaSessione:
    case ComLock::Detentore::Stato::InScrittura:
        break;
    }
    // The report names the holder: the box of the invoices a lost session let go leaves it out.
    ComLock::DettoDalChiamante(BloccoFattura::Tipo, piAnno, plNumRif);
    const QString inUso = ComLock::TestoInUso(soggetto, QStringLiteral("è in uso"), *altro);
    // The outcome closes the holder's line; a note on a row no session ends follows it.
    const qsizetype acapo = inUso.indexOf(QLatin1String("\r\n"));
    // For example, "X è in uso", CR LF, "nota" becomes "X è in uso: il documento non è stato
    // sovrascritto", CR LF, "nota". With a single line, the outcome goes at the end.
    return {Esito::InUso, acapo < 0 ? inUso + esito : inUso.left(acapo) + esito + inUso.mid(acapo)};
}

// An empty or unknown code gives an empty string. "S" is permission when VerificaFileCaricato
// answers it but is worded here as a failure, so ask for its line only after the deletion has
// failed. The "E" line ends with a colon and leaves out the error text, which is in
// `psTestoErrore`.
QString RigaDoppione(const QString& codice, const QString& nomeFile, const QString& idHub)
{
    if (codice == QLatin1String("M"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" e Id Hub ") + idHub
            + QStringLiteral(" già caricati in file diversi");
    if (codice == QLatin1String("D"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" già caricato");
    if (codice == QLatin1String("F"))
        return QStringLiteral("Id Hub ") + idHub + QStringLiteral(" già caricato con file diverso");
    if (codice == QLatin1String("H"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" già caricato con Id Hub diverso");
    if (codice == QLatin1String("C"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" già contabilizzato");
    if (codice == QLatin1String("E"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" errore nella verifica di univocità: ");
    if (codice == QLatin1String("S"))
        return QStringLiteral("File ") + nomeFile + QStringLiteral(" errore nella cancellazione dati esistenti");
    return QString();
}

} // namespace DoppioniXml
