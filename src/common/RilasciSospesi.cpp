#include "common/RilasciSospesi.h"

#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace ComLock {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

const QString Acapo = QStringLiteral("\r\n");

// One try at a release: true once the row is gone (or its database closed, where it is no longer
// this program's to clean), each row only while it is still the one written here (another station
// may have taken the record since). Outside a transaction it waits for a lock another connection
// holds (a file being written, a row held on the server) as `attesa` says, never a long write's end:
// the next try comes soon. `fermo` when the others would meet the same (the server away, the file
// busy). Raises nothing.
bool cancellaSospeso(ChiaveBlocco& c, bool& fermo, Attesa attesa)
{
    try {
        if (sessionePrecedenteViva(c)) {
            c.motivo = MotivoSospeso::SessionePrecedente;
            return false;
        }
        ConnessioneDitta::ggConnessioneDb().EseguiSql(
            c.idDb, QStringLiteral("DELETE FROM LockGest") + condizioneNostra(c),
            attesa == Attesa::Breve ? db::ConnessioneDb::AttesaBreve : db::ConnessioneDb::SenzaAttesa);
        return true;
    } catch (const vb::ErroreVb& e) {
        if (e.numero() == db::errore::OggettoNonValido)
            return true;
        if (e.numero() == db::errore::ConnessioneOdbc) {
            fermo = true;
            c.motivo = MotivoSospeso::Server;
            return false;
        }
        c.motivo = db::errore::FileOccupato(e) ? MotivoSospeso::FileOccupato : MotivoSospeso::Altro;
        fermo = c.motivo == MotivoSospeso::FileOccupato;
        // 3260 is the wait the next try ends; any other error is logged once, and the row is named
        // to the user at the end if it is still there.
        if (e.numero() != db::errore::Bloccato && e.numero() != c.erroreAnnotato)
            annota(QStringLiteral("non cancellato: errore ") + QString::number(e.numero()) + u' ' + e.descrizione(), c);
        c.erroreAnnotato = e.numero();
        return false;
    }
}

} // namespace

QString condizioneBlocco(const QString& tipo, std::int16_t anno, std::int32_t numero, const QString& e)
{
    return QStringLiteral(" Where Tipo = ") + ug().FormattaSql(tipo, 8) + QLatin1Char(' ') + e
        + QStringLiteral(" Anno = ") + ug().FormattaSql(anno, 2) + QLatin1Char(' ') + e
        + QStringLiteral(" NumReg = ") + ug().FormattaSql(numero, 3);
}

QString condizioneNostra(const ChiaveBlocco& c)
{
    QString w = condizioneBlocco(c.tipo, c.anno, c.numero, QStringLiteral("AND"));
    if (!c.sessione.isEmpty()) {
        QStringList marchi{ug().FormattaSql(c.sessione, 8)};
        for (const QString& incerta : c.sessioniIncerte)
            marchi << ug().FormattaSql(incerta, 8);
        return w + QStringLiteral(" AND Sessione IN (") + marchi.join(u',') + u')';
    }
    return w + QStringLiteral(" AND Utente = ") + ug().FormattaSql(c.utente, 8) + QStringLiteral(" AND Ora = ")
        + ug().FormattaSql(c.ora, 7);
}

void annota(const QString& testo, const ChiaveBlocco& c)
{
    qWarning().noquote() << QStringLiteral("Blocco %1 %2/%3: %4").arg(c.tipo).arg(c.numero).arg(c.anno).arg(testo);
}

bool sessionePrecedenteViva(ChiaveBlocco& c)
{
    db::ConnessioneDb& connessione = ConnessioneDitta::ggConnessioneDb();
    if (!c.precedente.isEmpty()) {
        if (!connessione.SessioneFinita(c.idDb, c.precedente))
            return true;
        c.precedente.clear();
    }
    return !c.sessione.isEmpty() && c.sessione != connessione.ContrassegnoSessione(c.idDb)
           && !connessione.SessioneFinita(c.idDb, c.sessione);
}

bool RilasciSospesi::Rilascia(ChiaveBlocco c)
{
    bool fermo = false;
    if (db::Transazione::Livello() > 0) {
        // Deleted with the transaction, so that its commit lets the row go with the work it guarded
        // (another station takes it at once); kept all the same until the transaction has ended,
        // since a rollback brings the row back.
        if (cancellaSospeso(c, fermo, Attesa::Nessuna))
            c.motivo = MotivoSospeso::Transazione;
        righe_.push_back(std::move(c));
        return false;
    }
    if (cancellaSospeso(c, fermo, Attesa::Breve))
        return true;
    righe_.push_back(std::move(c));
    return false;
}

void RilasciSospesi::Prova(Attesa attesa)
{
    if (righe_.empty() || db::Transazione::Livello() > 0)
        return;
    // The others would meet the same busy file or server: one wait at most, not one for each row.
    bool fermo = false;
    for (auto it = righe_.begin(); it != righe_.end() && !fermo;)
        it = cancellaSospeso(*it, fermo, attesa) ? righe_.erase(it) : std::next(it);
}

bool RilasciSospesi::AttendeUnBlocco() const
{
    return std::any_of(righe_.begin(), righe_.end(), [](const ChiaveBlocco& c) {
        return c.motivo == MotivoSospeso::FileOccupato || c.motivo == MotivoSospeso::Transazione
               || c.motivo == MotivoSospeso::Altro;
    });
}

std::optional<ChiaveBlocco> RilasciSospesi::Riprendi(const QString& idDb, const QString& tipo, std::int16_t anno,
                                                     std::int32_t numero, const QString& sessione,
                                                     const QString& utente, const vb::Variant& ora)
{
    const auto it = std::find_if(righe_.begin(), righe_.end(), [&](const ChiaveBlocco& c) {
        if (c.idDb != idDb || c.anno != anno || c.numero != numero || c.tipo.compare(tipo, Qt::CaseInsensitive) != 0)
            return false;
        if (!c.sessione.isEmpty())
            return c.sessione == sessione;
        return sessione.isEmpty() && c.utente == utente && vb::Variant::compare(ora, vb::Variant(c.ora)) == 0;
    });
    if (it == righe_.end())
        return std::nullopt;
    ChiaveBlocco ripreso = std::move(*it);
    righe_.erase(it);
    return ripreso;
}

QStringList RilasciSospesi::Restano() const
{
    QStringList restano;
    for (const ChiaveBlocco& c : righe_)
        restano << Soggetto(c.descrizione, c.anno, c.numero);
    return restano;
}

QString RilasciSospesi::TestoAllaFine() const
{
    QStringList utenti;
    bool senzaSessione = false;
    bool sessioneViva = false;  // a session of this program the server may not have closed yet
    for (const ChiaveBlocco& c : righe_) {
        if (!utenti.contains(c.utente))
            utenti << c.utente;
        senzaSessione = senzaSessione || c.sessione.isEmpty();
        sessioneViva = sessioneViva || c.motivo == MotivoSospeso::SessionePrecedente || c.motivo == MotivoSospeso::Server;
    }
    // Why they are still there, as the first of them met it.
    QString perche, riprova;
    switch (righe_.front().motivo) {
    case MotivoSospeso::Server:
        perche = QStringLiteral("Per l'interruzione della connessione con il server del database restano in uso da ");
        riprova = QStringLiteral("Riprova: quando il server sarà di nuovo raggiungibile, il programma li libera.");
        break;
    case MotivoSospeso::FileOccupato:
        perche = QStringLiteral("Il file del database è occupato da un altro programma che vi sta scrivendo: "
                                "restano in uso da ");
        riprova = QStringLiteral("Riprova: quando l'altro programma avrà finito, il programma li libera.");
        break;
    case MotivoSospeso::SessionePrecedente:
        perche = QStringLiteral("Il server del database non ha ancora concluso la conferma delle modifiche rimasta "
                                "senza risposta: restano in uso da ");
        riprova = QStringLiteral("Riprova: quando il server l'avrà conclusa, il programma li libera.");
        break;
    case MotivoSospeso::Transazione:
    case MotivoSospeso::Altro:
        perche = QStringLiteral("Il programma non è riuscito a liberarli: restano in uso da ");
        riprova = QStringLiteral("Riprova: il programma prova di nuovo a liberarli.");
        break;
    }
    // Once this program has ended, so has the session that marks them: its other stations take them
    // over, while the suite's other programs read any row as in use. A row without a mark is in use
    // for every program.
    const QString esci = (senzaSessione
                              ? QStringLiteral("Esci: restano in uso, per questo programma su ogni postazione e per "
                                               "gli altri programmi della suite, finché l'amministratore non li cancella ")
                              : QStringLiteral("Esci: le altre postazioni di questo programma li prendono ")
                                    + (sessioneViva ? QStringLiteral("appena il server avrà chiuso la sessione che "
                                                                     "li tiene")
                                                    : QStringLiteral("subito, chiuso il programma"))
                                    + QStringLiteral("; gli altri programmi della suite li vedono in uso finché "
                                                     "l'amministratore non li cancella "))
        + ComeDiceIlReadme + u'.';
    return perche + utenti.join(QStringLiteral(", ")) + u':' + Acapo + Restano().join(Acapo) + Acapo + riprova + Acapo
        + esci;
}

} // namespace ComLock
