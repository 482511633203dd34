#pragma once

#include "platform/help/OpzioneAiuto.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace forms {
class Control;
}
namespace help {
class AiutoDecod;
}

// The lookup lists of the code fields: PreparaAiuto prepares the help object for a field kind
// (column lists and search options from the user's personal options, pass-through, the
// article pictures) and opens its list; TipoContoAiuto picks the personal column set of an
// account lookup.
namespace RicercheAiuto {

// What the lookups and decodings of the run read: the help object (ggZubAiuto) and the
// start-up settings they use. The start-up fills them once; the last group is filled at the
// first article lookup or decoding of the run and kept until it ends.
struct Impostazioni {
    help::AiutoDecod* ggZubAiuto = nullptr;
    long ColoreErrore = 255;
    std::int32_t glColBackGotFocus = 0xFFFF80;
    QString gsDecodHelpAbil = QStringLiteral("N");  // automatic lookup after a code not found
    bool gbDecodHelpPersKey = false;                 // per-kind key "Hlp" + kind

    // Article pictures and inactive articles, read once per run.
    QString msImmaginiArt;
    QString msDirImgArt;
    double mdImgRapVertOriz = 0;
    bool mbImgDimReali = false;
    QString msImgDove;
    std::int32_t mlImgSpazio = 0;
    QString msNoDecInattivi;

    // The field and focus helpers the lookups call: hide the forms that must not stay in front
    // of a list, and select the text of the active field. Empty: nothing is hidden, and the
    // text of the active control is selected here.
    std::function<void()> NascondiFormAiuto;
    std::function<void()> SelezionaTesto;
};
Impostazioni& ImpostazioniCorrenti();

// The help object of the run; raises 91 when the start-up has not set one.
help::AiutoDecod& Aiuto();

// Opens the lookup list of `tipo` for the field and its description when the key code is F2-F12
// (113-123) or negative (the lookup after a code not found); any other key, or a locked text box,
// opens nothing and answers Empty. `colonne` are the caller's leading columns, followed by the user's own list
// (personal "Help", kind + "Campi"). `scelto` becomes -1 when the user picked a row. Answers
// what AiutoDecod::ApriRicerca answers; its errors reach the caller, errors of the preparation
// are passed over.
vb::Variant PreparaAiuto(const QString& tipo, forms::Control& codice, forms::Control& descrizione, int codiceTasto,
                         const help::OpzioneAiuto& opzione, int& scelto, const QString& colonne, int flagRicerca,
                         const QString& filtro);

// The account kind ("0", "1", "2", "3" ...) whose personal column set an account lookup uses,
// from the field's option, the first character of its code and the key.
QString TipoContoAiuto(const QString& opzione, const QString& codice, int codiceTasto);

} // namespace RicercheAiuto
