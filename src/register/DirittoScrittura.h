#pragma once

#include "common/BloccoFattura.h"
#include "platform/engines/PortaScrittura.h"

#include <cstdint>
#include <memory>
#include <utility>

class frmFEPassTest;

// The card's right to write the invoice it shows. An invoice is not written while another station
// holds it (its editor, its posting): the engine's write door asks Controllo, and a refusal names
// that station and turns the card read only with what was typed left on screen, until a record is
// shown again (the door asks anew then). Inside a write's transaction the card holds the invoice
// itself (Prendi, from the card's PrimaDellaTransazione and the marks) and lets it go once the
// write's level has ended (Rilascia). The card's commands and its editors' openers save pending
// changes first through SalvaPrima, which a read-only card never does.
class DirittoScrittura {
public:
    explicit DirittoScrittura(frmFEPassTest& scheda) : scheda_(scheda) {}
    DirittoScrittura(const DirittoScrittura&) = delete;
    DirittoScrittura& operator=(const DirittoScrittura&) = delete;

    // The door's check of a stored invoice on view: refused while another station holds it, and on
    // a company whose FatXmlTest lacks the load's mark (the opening could not add it: the card
    // could not tell a document loaded over the one shown), turning the card read only.
    motori::RifiutoScrittura Controllo() const;
    static const QString& TestoSenzaMarcaCaricamento();
    // The card's level as its engine keeps it: the menu's "/RO", or a refusal of the write door;
    // 0 read only.
    std::int16_t Livello() const;
    // Only the holder writes an invoice: the card takes its lock for the write of a stored invoice.
    // False, told, when it cannot: an invoice another station took since the door's first ask is
    // refused as the door refuses it, and the card turns read only. A command taking it after its
    // question names in `nonFatto` what it did not do (BloccoFattura::Rifiuto).
    bool Prendi(const QString& nonFatto = {});
    // Outside the write's level, once it has ended (committed, rolled back or refused): the lock
    // goes. A lock row deleted inside the level would come back with a refused COMMIT.
    void Rilascia() { presa_.reset(); }
    // The door asked before a mark's question: a card that may not write the invoice now asks
    // nothing, tells why and turns read only.
    bool PortaAperta();
    // Saves pending changes first; false when the caller must stop (a new invoice, whose save
    // opens the lines editor by itself, or a save that left changes). Without changes a read-only
    // card goes on (its openers open read only); with changes it cannot store (typed before
    // another station took the invoice) it stops, saying that "Annulla" gives the invoice back.
    bool SalvaPrima();

private:
    std::pair<std::int16_t, std::int32_t> fatturaMostrata() const;  // year, number
    std::int16_t stato() const;

    frmFEPassTest& scheda_;
    std::unique_ptr<BloccoFattura::Guardia> presa_;  // the invoice held for a write's level
};
