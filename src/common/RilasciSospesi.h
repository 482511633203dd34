#pragma once

#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The lock rows of this program whose release did not go through, kept until they are gone. Only
// ComLock uses it: the rows it inserted (ChiaveBlocco) and how each is let go for sure.
namespace ComLock {

// Where the administrator reads how to remove a row no session of this program ends: the README's
// chapter, by the Italian name its title carries.
inline const QString ComeDiceIlReadme =
    QStringLiteral("come spiega il README del programma nel capitolo \"Documenti in uso\"");

// Why a release is still kept: what its last try met.
enum class MotivoSospeso : std::uint8_t {
    Server,              // the server could not be reached
    FileOccupato,        // another program writing to the company file
    SessionePrecedente,  // an earlier session of this program that may still commit under the lock
    Transazione,         // deleted inside a transaction: gone with its commit, deleted again after a rollback
    Altro,               // a row held by another statement, any other error
};

// A row this program inserted, with what marks it as this program's own: the mark of the session
// that wrote it, or, in a LockGest without that column, the user and the time it wrote (whole
// seconds, so that both engines keep it exactly).
struct ChiaveBlocco {
    QString idDb;  // the database it was written to
    QString tipo;
    std::int16_t anno = 0;
    std::int32_t numero = 0;
    QString utente;
    vb::Date ora;
    QString sessione;
    QString descrizione;  // as the caller named the record, for the user
    bool detto = false;   // a refusal naming its new holder told the user already (DettoDalChiamante)
    QString precedente = {};  // the session that held it before this one, until it is known ended
    MotivoSospeso motivo = MotivoSospeso::Altro;  // a kept release: why
    long erroreAnnotato = 0;                      // a kept release: the last error logged for it
    QStringList sessioniIncerte = {};  // marks a write whose outcome is not known may have left instead
};

// " Where Tipo = ... AND Anno = ... AND NumReg = ..." (`e` the word between the terms).
QString condizioneBlocco(const QString& tipo, std::int16_t anno, std::int32_t numero, const QString& e);
// The row `c` names while it is still the one this program wrote.
QString condizioneNostra(const ChiaveBlocco& c);
// The log's line about the row.
void annota(const QString& testo, const ChiaveBlocco& c);
// Whether a session of this program that held the row before the present one may still live: a
// transaction of it, a COMMIT left without answer included, may still be carried out under the
// lock, so the row is not let go meanwhile. An earlier session known to have ended is forgotten.
// On a file the mark is the process's own: never an earlier one. Raises database errors.
bool sessionePrecedenteViva(ChiaveBlocco& c);

// How long a try at a release waits for a lock another connection holds (a file being written, a
// row held on the server).
enum class Attesa : std::uint8_t {
    Breve,    // as long as another station's ordinary save (ConnessioneDb::AttesaBreve): a close, "Riprova"
    Nessuna,  // not at all (ConnessioneDb::SenzaAttesa): every other try, none of which may stall the window
};

// Rows this program inserted whose release has not gone through yet (a lost connection, another
// program writing the company file, an earlier session of this program still alive), or whose
// insert a lost connection left unknown. Each goes only while it is still the row written here,
// outside a transaction, and only once the earlier session of this program that held it has ended.
class RilasciSospesi {
public:
    // Lets `c`'s row go now, waiting for another connection's lock as long as a short save: a close
    // lets its row go before it returns when it meets one. Keeps it when that does not go through:
    // true when it went. Inside a transaction it keeps it without trying: a delete there would come
    // back with a rollback, while the row was no longer held here, and refuse this program's next
    // take; it goes once the transaction has ended.
    bool Rilascia(ChiaveBlocco c);
    // Keeps a row whose insert's outcome is not known, to go as soon as it can.
    void Tieni(ChiaveBlocco c) { righe_.push_back(std::move(c)); }
    // One try at each, outside a transaction (inside one, nothing); stops at a server away or a busy
    // file.
    void Prova(Attesa attesa = Attesa::Nessuna);
    bool Vuoto() const { return righe_.empty(); }
    // Some row waits only for a lock another connection holds: worth trying again soon.
    bool AttendeUnBlocco() const;

    // The row kept here that the LockGest row read is (its session's mark, or user and time in a
    // LockGest without sessions), taken out of the kept: the caller holds it again.
    std::optional<ChiaveBlocco> Riprendi(const QString& idDb, const QString& tipo, std::int16_t anno,
                                         std::int32_t numero, const QString& sessione, const QString& utente,
                                         const vb::Variant& ora);

    std::vector<ChiaveBlocco>::iterator begin() { return righe_.begin(); }
    std::vector<ChiaveBlocco>::iterator end() { return righe_.end(); }

    // Those still left, as the user reads them ("La fattura 523/2026").
    QStringList Restano() const;
    // The box at the program's end: which are left, why, and what "Riprova" and "Esci" do; some must be.
    QString TestoAllaFine() const;
    // Left to the administrator: nothing tries them again.
    void Abbandona() { righe_.clear(); }

private:
    std::vector<ChiaveBlocco> righe_;
};

} // namespace ComLock
