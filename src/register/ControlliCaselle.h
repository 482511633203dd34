#pragma once

#include "register/RifiutiCaselle.h"

#include <QString>
#include <array>

class frmFEPassTest;
namespace forms {
class Control;
class Form;
class TextBox;
} // namespace forms

// The checks and decodings of the card's boxes as the user leaves them, and the refusal each
// leaves (RifiutiCaselle): the dates and the split date-time parts (a part taken writes the hidden
// stored date-time), the supplier's and the cassa's accounts, the currency, causale and bank codes
// (each decoded into its description), every other box by the engine's own check. A box is judged
// changed against its value as the focus reached it.
class ControlliCaselle {
public:
    explicit ControlliCaselle(frmFEPassTest& scheda) : scheda_(scheda) {}
    ControlliCaselle(const ControlliCaselle&) = delete;
    ControlliCaselle& operator=(const ControlliCaselle&) = delete;

    // The box `indice` as the focus reaches it: its value then (a refused box: a mark no typing
    // equals, so leaving it checks it again).
    void Entrata(int indice);
    // The value of `indice` taken as its entry value (a record just shown).
    void ImpostaEntrata(int indice, const QString& valore) { entrata_[std::size_t(indice)] = valore; }
    // The box `indice` left: its check or decoding, the refusal kept.
    void Lasciata(int indice);

    // The decoders, answering whether the decoding took the code; `pbModif`: the code was typed.
    bool MostraFornitore(bool pbModif);
    bool MostraCausale(bool pbModif);
    bool MostraBanca(bool pbModif);
    bool MostraCassaPrev(bool pbModif);
    bool MostraMoneta(bool pbModif);
    // The decoding of a code box, told whether it changed since the focus reached it.
    bool VerificaCambiati(int indice);

    // The refusal of a box refused by its check, naming it as the form shows it, and why when the
    // engine's reading or the check says; "" for a box that is not refused.
    QString Rifiuto(forms::TextBox& casella) const;
    // The kind of code a decoded box holds, "" for any other box.
    static QString TipoCodice(int indice);

    bool Rifiutata(const forms::Control& casella) const { return rifiuti_.Rifiutata(casella); }
    bool Alcuna() const { return rifiuti_.Alcuna(); }
    forms::TextBox* Prima(forms::Form& form) const { return rifiuti_.Prima(form); }
    // A record shown or the card emptied: every box taken again.
    void Azzera() { rifiuti_.Azzera(); }

private:
    bool decodifica(const QString& tipo, int casella, const QString& selettore, bool pbModif);
    bool controllaData(int casella);
    void messaggio(const QString& testo);

    frmFEPassTest& scheda_;
    RifiutiCaselle rifiuti_;
    std::array<QString, 1761> entrata_;
};
