#pragma once

#include "editors/ApriEditore.h"

#include <cstdint>

class DirittoScrittura;
class StatiFattura;
class frmFEPassTest;

// The card's detail editors (lines, payments, VAT summary, other data): their opening on the
// invoice shown, after its pending changes are saved, at the card's level (the VAT summary of a
// posted invoice read only), and the card's part on their return: the grid the editor changed
// read again, the card enabled and its focus given back. While one is open the card's `oiInDett`
// is 1.
class AperturaEditori {
public:
    AperturaEditori(frmFEPassTest& scheda, DirittoScrittura& diritto, const StatiFattura& stati)
        : scheda_(scheda), diritto_(diritto), stati_(stati)
    {
    }
    AperturaEditori(const AperturaEditori&) = delete;
    AperturaEditori& operator=(const AperturaEditori&) = delete;

    // `altreRit`: the other-data viewer opens on the other withholdings.
    void Apri(TipoEditore tipo, bool altreRit);
    // The return routines: the lines editor's (the VAT summary's and the other data's too), and
    // the payments editor's.
    void DopoRighe();
    void DopoPagamenti();

    // The row (0-based) of a grid the lines or payments editor opens on; -1 none.
    std::int32_t PosizioneRighe() const { return posizioneRighe_; }
    std::int32_t PosizionePagamenti() const { return posizionePagamenti_; }
    void ImpostaPosizioneRighe(std::int32_t riga) { posizioneRighe_ = riga; }
    void ImpostaPosizionePagamenti(std::int32_t riga) { posizionePagamenti_ = riga; }

private:
    void dopoEditore();
    void dopoGriglia(std::int32_t& posizione, void (frmFEPassTest::*mostra)());

    frmFEPassTest& scheda_;
    DirittoScrittura& diritto_;
    const StatiFattura& stati_;
    std::int32_t posizioneRighe_ = -1;
    std::int32_t posizionePagamenti_ = -1;
};
