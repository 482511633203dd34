#pragma once

#include "platform/db/public/PorteScrittura.h"
#include "platform/db/public/Transazione.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace motori {

// What a form's own check answers at the write door.
struct RifiutoScrittura {
    // What becomes of the form once refused.
    enum class Seguito {
        Riprova,      // this write alone: the check could not be made (the lock row unread)
        Attendi,      // no write until the outcome of an earlier one of its own is known; the form stays writable
        SolaLettura,  // the form may no longer write what it shows (another station holds it)
    };
    QString testo;  // "" : the form may write now; else the refusal to tell
    Seguito seguito = Seguito::Riprova;
};

// The one door of every write of a form's rows: the record card's and the line grid's save and
// delete (each engine owns one), and a form's own writes outside its engine (a grid's rows, a mark).
// It holds the form's level (oiAbilRW) and asks, in order, the level and then the form's own check.
//
// Every write asks it twice: before its questions, so that a form that may not write asks nothing;
// and inside its transaction, after the last question and before the first row is written, so that
// what the check found still holds when the rows are written (the lock row is read under the
// transaction's write lock on a file, and held by it on the server: see BloccoFattura). A refusal
// that says so turns the owner read only here, before it is told: the level goes to 0, the owner
// shows it (`applica`, given by the owner), and the form is told (`dopoSolaLettura`); what was
// typed stays on screen. The caller tells the refusal and writes nothing.
class PortaScrittura {
public:
    using Controllo = std::function<RifiutoScrittura()>;

    // `applica` shows a level on the owner's controls (an engine locks its bound boxes).
    explicit PortaScrittura(std::function<void(std::int16_t)> applica = {}) : applica_(std::move(applica)) {}

    // The form's own check, asked after the level at each ask; `dopoSolaLettura`, when given, is
    // told once a refusal turned the owner read only (the form's own controls, its caption).
    void ImpostaControlloScrittura(Controllo controllo, std::function<void()> dopoSolaLettura = {})
    {
        controllo_ = std::move(controllo);
        dopoSolaLettura_ = std::move(dopoSolaLettura);
    }

    std::int16_t Livello() const { return livello_; }
    // Sets the level and shows it; a level a refusal took away is forgotten.
    void ImpostaLivello(std::int16_t livello);
    // Read only: nothing to save, so nothing is asked when a record or row is left or the form closes.
    bool SolaLettura() const { return livello_ == 0; }

    // "" when the form may write now, else the refusal to tell.
    QString Chiedi();

    // What a form does with what it shows when it is left (its close, a record or row left), asked
    // before its question whether to save; a refusal that keeps it is told here.
    enum class Uscita {
        ChiediSalvare,  // it may write: the question is asked (also when the check could not be
                        // made: the write then asks again and tells why)
        SenzaSalvare,   // read only: nothing to save, nothing asked; it leaves what it shows
        Resta,          // refused now and told: it stays as it is, what was typed on screen; turned
                        // read only (another station holds what it shows), its next exit leaves
                        // without asking; or an earlier write of its own is being checked
    };
    Uscita PrimaDiUscire();

    // A refusal the form met on its own way to a write (the lock it takes for it, found taken),
    // handled as one of its check: the owner turned read only when it says so. Answers its text.
    QString Rifiuta(const RifiutoScrittura& rifiuto);

    // A write of the form's own (a grid's row, a mark on the record) through the door, in one
    // transaction of `operazioni` (the workspace's own when empty): the door asked inside it, then
    // `scrittura` inside a write scope of `scritture` of `tabelle` for `motivo` (db::ScritturaAmmessa),
    // then the commit. Answers "" when written, else the refusal to tell (the owner turned read only
    // first, when it says so) with nothing written; what the write or the commit raised is raised
    // after the rollback.
    QString Scrivi(db::Scritture scritture, const QStringList& tabelle, db::Motivo motivo,
                   const std::function<void()>& scrittura, const db::GuardiaTransazione::Operazioni& operazioni = {});

    // The level a refusal took away, given back (the record card showing a record anew, whose
    // door then asks again); false when there was none.
    bool RipristinaLivello();

private:
    std::function<void(std::int16_t)> applica_;
    Controllo controllo_;
    std::function<void()> dopoSolaLettura_;
    std::int16_t livello_ = 1;
    std::optional<std::int16_t> primaDelRifiuto_;
};

} // namespace motori
