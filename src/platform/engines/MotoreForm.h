#pragma once

#include "platform/vb/ErroreVb.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

// The members of a form engine (the record card's page engine, the list engine and its
// selection panel, the line-grid engine of the detail editors) that the shared form code
// reaches: the screen factor through the named options, the read-write level, the row
// counter, the toolbar key of an Alt key, the operation in progress.
//
// An engine overrides what it has; a member it lacks raises 438, as a late-bound call of a
// missing member does, and each routine of the shared code handles that error in its own way.
// The interface depends on nothing of the program, so the engines' library can
// implement it as it stands.
class MotoreForm {
public:
    virtual ~MotoreForm() = default;

    // A named option of the engine: "RisVid" (Double, the screen factor the form was given)
    // and "RisVidFatta" (True once the form's controls have been rescaled).
    virtual void ovLeggiPar(const QString& nome, const vb::Variant& valore) { manca(QStringLiteral("ovLeggiPar"), nome, valore); }
    virtual vb::Variant ovLeggiPar(const QString& nome) const { manca(QStringLiteral("ovLeggiPar"), nome); }

    // 0 read only, 1 read and write.
    virtual std::int16_t oiAbilRW() const { manca(QStringLiteral("oiAbilRW")); }
    virtual void oiAbilRW(std::int16_t livello) { manca(QStringLiteral("oiAbilRW"), livello); }

    // The current row number and the row count (line-grid engine).
    virtual void RecCorrSuTot(long& corrente, long& totale) { manca(QStringLiteral("RecCorrSuTot"), corrente, totale); }

    // The toolbar key of a key pressed with Alt; empty when the key is not the engine's.
    virtual QString TastoPremuto(int keyCode) { manca(QStringLiteral("TastoPremuto"), keyCode); }

    // Page engine: 0 when no operation is in progress (1, 2 ... the operation).
    virtual std::int16_t oiFlagOpe() const { manca(QStringLiteral("oiFlagOpe")); }
    // Page engine: "" when the shown record has no pending change, else the descriptions of
    // the changed fields (-1 = every field).
    virtual vb::Variant VarDati(int quale) { manca(QStringLiteral("VarDati"), quale); }

protected:
    template <class... A>
    [[noreturn]] static void manca(const QString& membro, const A&...)
    {
        vb::SollevaErrore(438, membro);
    }
};
