#pragma once

class frmFEPassTest;

// What the card shows of the stored invoice beyond the engine's boxes: the stored date-times
// (received, collected, delivered), each split into a date box and a time box; the causale, stored
// on one line with a separator, in a box of many lines; the printed and posted labels; the
// withholding frame, which names the main withholding and offers the others when the invoice has
// more. The date and time parts write their hidden box back as they are taken (ControlliCaselle),
// the causale's lines as they are left (ScriviCausale).
class ValoriMostrati {
public:
    // The hidden stored date-times; their date and time boxes follow at +2 and +4.
    static constexpr int DateOre[] = {60, 1670, 1690};

    explicit ValoriMostrati(frmFEPassTest& scheda) : scheda_(scheda) {}
    ValoriMostrati(const ValoriMostrati&) = delete;
    ValoriMostrati& operator=(const ValoriMostrati&) = delete;

    // Everything above from the stored values, as a record shows.
    void AggNonText();
    // The date-time of the hidden box `piIndex` into its date and time boxes.
    void MostraDataOra(int piIndex);
    // The withholding frame: the others offered when the invoice has more than one.
    void VerifAltreRit();
    // The causale's lines, left, into the hidden box the engine stores.
    void ScriviCausale();

private:
    frmFEPassTest& scheda_;
};
