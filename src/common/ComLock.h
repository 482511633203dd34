#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The suite's cooperative record locks and the proposal of progressive numbers.
//
// A lock is a row of LockGest (kind, year, number), shared by every program and workstation:
// whoever inserts the row holds the lock until the row is deleted; the others find it and
// are told who holds it. The row is inserted through an updatable recordset that stays open
// on it while the lock is held. A handle argument names that recordset: the text "Standard"
// (any case) is the module's own standard lock handle, any other value is the caller's
// variable (empty when it holds no recordset yet), which receives the handle.
//
// A row belongs to the session that wrote it (LockGest.Sessione, ConnessioneDb::ContrassegnoSessione:
// the process on a file, the server session on a database server) and names the holder's station
// (LockGest.Postazione, the menu's terminal). A row whose session has ended for sure is free: a
// take deletes it, while it is still that row, and takes the record (the log says so); a test
// finds no lock. A row without a session (another program of the suite wrote it, or an older
// version of this one) stays in use until the administrator deletes it, and every refusal says so
// (TestoInUso). A database whose LockGest lacks the two columns gets them once, when the
// program first looks at a lock outside a transaction.
//
// Releasing deletes only a row that this program inserted through that handle, while it is still
// that row; a row found held by someone else is never touched. A release that cannot go through
// now is kept by this program until the row is gone (RilasciaSospesi): meanwhile the row is still
// this program's, which takes it again rather than finding it in use.
namespace ComLock {

inline const QString HandleStandard = QStringLiteral("Standard");

// Results of BloccaRecord.
enum EsitoBlocco : std::int16_t {
    BloccoPreso = 0,      // taken (take mode), row exists (test mode), state written (update mode)
    BloccoOccupato = 1,   // held by another user (or by this one without the same-user flag)
    BloccoConteso = 2,    // the database refused a duplicate key: taken at the same moment elsewhere
    BloccoErrore = 3,     // any other error
    BloccoAssente = 4,    // test mode: no lock row
    BloccoStessoUtente = 5,  // held by this same user, with the same-user flag positive
};

constexpr std::int16_t ModoPrendi = -1;  // `modo`: take or test; any other value updates the state

// Takes (test flag 0), tests (test flag -1) or, with `modo` other than -1, changes the state of
// the lock held on the handle. Traps every error (results 2 and 3, after a message when
// `flagMessaggi` is non-zero). With a row found, `utente`, `gestione`, `varie` and
// `statoDetentore` receive its columns (UltimoDetentore the whole holder); with `flagMessaggi`
// set, take mode shows who holds it. A take whose insert loses to another station's (a duplicate
// key, or a lock wait: result 2) reads the row that won the same way. A row whose session has
// ended counts as no row. A row of this program whose release is kept is taken again as it is,
// without writing (result 0). A take's wait for the server names the record (Soggetto) and says
// that another station is writing it only once the server has shown that another session's lock
// holds the take up, else that the server does not answer yet; when the lock wait ends first, that
// holder is told as InScrittura (result 2). A take whose wait the user stopped is result 3
// (PresaInterrotta).
std::int16_t BloccaRecord(const QString& stato,
                          const QString& tipo, std::int16_t anno, std::int32_t numero, std::int16_t& modo,
                          std::int16_t flagMessaggi, QString& handle, const QString& descrizione, QString& utente,
                          QString& gestione, QString& varie, std::int16_t flagTest, const QString& padreTipo,
                          std::int16_t padreAnno, std::int32_t padreNumero, std::int16_t flagStessoUtente,
                          QString& statoDetentore);

// Takes a lock and, while another holds it, asks "Riprova"/"Esci". The lock is taken exactly
// when `stop` comes back 0; it is -1 after "Esci", after a dialog that could not be shown, or
// after an error, which is collected (`numeroErrori`, `testoErrori`: the errors of this call).
// With `attesaMs` positive, while the holder's row has the caller's own `gestione` (the same
// short operation on another station, or a row inserted at this very moment) it first retries
// silently for that long, the event loop running meanwhile under the hourglass: keys, clicks
// and the windows' close box are dropped, Esc ends the wait and asks at once, and the menu's
// commands wait until the call returns (the caller's operation may hold them longer); a lock
// held for anything else is asked about at once.
std::int16_t BloccaConRiprova(std::int16_t& stop,
                              const QString& stato, const QString& tipo, std::int16_t anno, std::int32_t numero,
                              std::int16_t& modo, std::int16_t flagMessaggi, QString& handle,
                              const QString& descrizione, QString& utente, QString& gestione, QString& varie,
                              std::int16_t flagTest, const QString& padreTipo, std::int16_t padreAnno,
                              std::int32_t padreNumero, std::int16_t& numeroErrori, QString& testoErrori,
                              int attesaMs = 0);

// Releases the lock held through the handle (the standard one when none is given): deletes the
// row when this program inserted it there; with `chiudi` -1 also closes the recordset and
// empties the handle. Never raises, and waits for another connection's lock only as long as another
// station's ordinary save holds it (ConnessioneDb::AttesaBreve): a delete that does not go through
// (a lost connection, another program writing the file for longer, a row an earlier session of this
// program may still commit under) is kept and tried again soon (RilasciaSospesi). Inside a
// transaction the row is deleted with it (gone at its commit, for another station to take at once)
// and the release kept all the same until the transaction has ended: a rollback brings the row back.
void SbloccaRecord(QString* handle = nullptr, std::int16_t chiudi = 0);

// True when LockGest holds a row of that kind, year and number whose session may still live.
// Raises database errors.
bool RecordBloccato(std::int16_t anno, std::int32_t numero,
                    const QString& tipo);

// The highest number of the column plus 1 (1 when there is none), within the year, or with
// `finestra` non-zero across the years on the same side of "Coge.AnnoAzzera" (all years when
// that is blank). A proposal: the table's unique key and the caller's retry make it unique.
// Raises database errors, and 5 for a table or column name that is not a plain identifier.
std::int32_t ProssimoNumero(std::int16_t anno,
                            const QString& tabella, const QString& colonna, std::int16_t finestra,
                            std::int16_t massimo = -1);

// Appends one entry to the lock-error collector, one per line (CR LF between entries): the
// first 30 as "Errore n°<n> : <text>",
// then ".............." once; every call counts.
void AccodaErroreBlocco(std::int32_t numero, const QString& testo);

// The collector, and the error that the last BloccaRecord met (0 when none).
std::int16_t NumeroErroriBlocco();
QString ErroriBlocco();
long NumeroUltimoErrore();
QString DescrizioneUltimoErrore();
// The last BloccaRecord's take ended because the user stopped its wait for the server ("Interrompi"):
// nothing was taken and nothing is left of it (result 3, its error a lost connection's, the
// description saying so).
bool PresaInterrotta();

// The standard lock handle (empty when no standard recordset is open).
QString ChiaveBloccoStandard();

// Whether the lock row taken through the handle ("Standard" or a caller's) is still this
// program's: false once released, and once a new server session found that another station took
// it while the old session was gone. Never raises.
bool Detiene(const QString& handle);

// The row that holds a record, as the last take or test of BloccaRecord read it: a row found in
// use, or the one another station inserted at the same moment (read once the insert lost).
struct Detentore {
    enum class Stato {
        InUso,          // a live row of another station, or of another window of this program
        SenzaSessione,  // written by another program or an older version: no session ends it
        Sparito,        // taken at the same moment and gone (or free) once read
        InVerifica,     // this program's, held or kept for release, by an earlier session of its own that
                        // still lives: its last COMMIT may still be carried out
        InScrittura,    // another station's transaction is writing the row (a load replacing the
                        // document): in use now, its row readable only once that transaction ends
    };
    QString tipo;
    std::int16_t anno = 0;
    std::int32_t numero = 0;
    QString utente;
    QString postazione;  // the holder's station (terminal); empty when the row does not say
    Stato stato = Stato::InUso;
};
Detentore UltimoDetentore();

// Who else holds a record now, read from its LockGest row by key (one read; outside a transaction the
// releases kept are tried and a new server session's marks are written first): nothing when the row
// is this program's (its current session's, one it wrote without a session, one still carrying the
// mark of the session that wrote it here, which nobody took since, or one whose release it keeps);
// a holder InVerifica when it is this program's but an earlier session of its own, which held it and
// may still commit, still lives; a holder Sparito when there is no row or its session has ended; else
// the row's holder. Inside a transaction the row is written unchanged before it is read, so that what
// is read holds until the transaction ends: on a file the read is under the transaction's write lock,
// on the server no station takes the row over or deletes it meanwhile. Raises database errors.
std::optional<Detentore> AltroDetentore(const QString& tipo, std::int16_t anno, std::int32_t numero);

// The row TieniNellaTransazione wrote, kept by the owner of the transaction it was written in until
// LasciaNellaTransazione deletes it; empty when none was written.
struct RigaTenuta {
    QString idDb;
    QString condizione;  // the row while it is still the one written there
};

// Holds a record until the open transaction ends, for a write that replaces it whole (the load of a
// document over the stored one): nothing when it is held now (`tenuta` then names the row written),
// else who holds it. The check is AltroDetentore's; where no live row holds the record (none, or one
// of an ended session, which goes while it is still the row read), a row of this program is written
// inside the transaction: every take of the record elsewhere conflicts with it and waits for the
// transaction's end (the file's write lock, the server's key lock), then finds the record free.
// LasciaNellaTransazione deletes it before the COMMIT, so that it goes with the transaction whatever
// its outcome. A row this program holds already holds it. A row an earlier session of this program
// may still commit under is told (InVerifica) without waiting for it; a row another station wrote
// since the read (a take committed meanwhile, a row no longer the one read) or writes at the same
// moment is told as its holder (InScrittura while its transaction is open, Sparito once gone), and
// nothing of it is touched. Raises database errors, and 5 outside a transaction.
std::optional<Detentore> TieniNellaTransazione(const QString& tipo, std::int16_t anno, std::int32_t numero,
                                               RigaTenuta& tenuta);
// Deletes the row TieniNellaTransazione wrote into `tenuta`, before its transaction's COMMIT, and
// empties it; nothing when it is empty. Raises database errors.
void LasciaNellaTransazione(RigaTenuta& tenuta);

// The caller tells the user itself that a record of this program's lost session is held by another
// station now (a save's refusal naming it): the box of the records taken leaves it out, whether the
// new session found it taken already or finds it later (a refusal from inside a write's transaction
// comes before the rows are marked anew).
void DettoDalChiamante(const QString& tipo, std::int16_t anno, std::int32_t numero);

// The record as every message about its lock names it: "La fattura 14/2026" (`descrizione`, number,
// year).
QString Soggetto(const QString& descrizione, std::int16_t anno, std::int32_t numero);

// The one text of every refusal for a record in use. `soggetto` names the record as the user knows
// it ("La fattura 14/2026", Soggetto), `inUso` the words after it ("è in uso", "in uso"):
// "La fattura 14/2026 è in uso da UT1 sul terminale POSTAZIONE1" (the user alone when the row names
// no station); for a live row of this user on this station that is not this program's, "La fattura
// 14/2026 è in uso in un'altra finestra del programma su questa postazione"; for a row no session
// ends, a second line says that another program wrote it and how the administrator frees it; for a
// row another station's transaction is writing, "La fattura 14/2026 è in uso da un'altra postazione
// (in scrittura in questo momento)" (the holder named in place of "un'altra postazione" when known);
// for a row gone before it could be read, "La fattura 14/2026 era in uso un momento fa:
// riprovare." (an invoice's take says what the invoice is now instead: BloccoFattura::TestoInUso)
QString TestoInUso(const QString& soggetto, const QString& inUso, const Detentore& detentore);

// Rows this program inserted whose release did not go through (a lost connection, another program
// writing the company file, an earlier session of this program that may still commit under the
// lock): kept until they are gone. Each goes only while it is still the row written here, outside a
// transaction, and only once the earlier session of this program that held it has ended: at every
// lock operation and check, once the program has a new connection to the server, by itself (posted
// work, which waits for the end of a wait for the server) every 25 ms in the first second after it
// was kept and every tenth of a second after that, when a form closes (this call) and at the
// program's end. None of these tries waits for another connection's lock (ConnessioneDb::
// SenzaAttesa), so the window never stalls on them; only the close itself and the user's "Riprova"
// at the end wait as long as an ordinary save holds it. Until then the row is this program's: a
// take takes it again, a check finds it this program's. Answers those still left, as the user reads
// them ("La fattura 523/2026"). Never raises.
//
// The rows this program holds when a new server session replaces a lost one take its mark, each
// while it is still the row written here; one another station took meanwhile is no longer held,
// and the user is told which.
QStringList RilasciaSospesi();

// At the program's end: while rows are still left, names them to the user with why they are (the
// server away, another program writing the file, a COMMIT the server has not concluded), who
// retries ("Riprova") or leaves them for the administrator to remove ("Esci"), as the README says.
// The box names the rows still left: one that goes while it shows (its quiet tries go on) makes it
// show again with those left, or go when none is.
void RilasciaSospesiAllaFine();

} // namespace ComLock
