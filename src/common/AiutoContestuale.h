#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <QUrl>
#include <memory>

namespace forms {
class Control;
class Form;
}

// The program's help: F1 opens the page of the focused field, Ctrl+F1 the contents, Alt+F1
// the index. TastoHelp is the entry point that the key handlers call with the key of their
// key-down event; the other routines build the help file's name, the context id and the calls
// to the help viewer.
//
// The help file is the name given by the launch data (switch H) with the extension ".chm".
// On this system it is a folder of HTML pages of that name:
//
//     guida.chm/index.html     the contents (Ctrl+F1; F1 when the id has no page)
//     guida.chm/indice.html    the index (Alt+F1); the contents when it is missing
//     guida.chm/contesti.txt   "<context id>=<page>" lines ("#" or ";" begins a comment)
//
// Any other file of that name (a real compiled help, whatever the launch data names) is never
// opened: the desktop viewer shows TestoGuidaNonTrovata instead. No help file name: F1 does
// nothing.
namespace AiutoContestuale {

// The commands of the help viewer.
constexpr int HH_DISPLAY_TOC = 1;
constexpr int HH_DISPLAY_INDEX = 2;
constexpr int HH_HELP_CONTEXT = 15;

// The help viewer, called as the compiled help's viewer is: `percorso` is the file, then ">"
// and a window name when there is one, then "::/" and a topic when there is one; `dato` the
// context id (HH_HELP_CONTEXT), the keyword (HH_DISPLAY_INDEX) or 0.
class VisoreAiuto {
public:
    virtual ~VisoreAiuto() = default;
    virtual void HtmlHelp(forms::Form* proprietario, const QString& percorso, int comando, const vb::Variant& dato) = 0;
};
// The viewer in use; by default the desktop's browser (see PaginaAiuto). Tests put their own.
VisoreAiuto& Visore();
// nullptr gives back the desktop's browser.
void ImpostaVisore(std::unique_ptr<VisoreAiuto> visore);

// The page the desktop's browser opens for a viewer call; an empty URL when the file is no
// help folder (missing, or any other file). Only ".htm"/".html" pages inside the help folder
// are opened; any other page named by a topic or by the map gives the contents.
QUrl PaginaAiuto(const QString& percorso, int comando, const vb::Variant& dato);

// The message of a help file that is no help folder.
QString TestoGuidaNonTrovata(const QString& file);

// F1 (key code 112): with Ctrl alone the contents, with Alt alone the index, otherwise the
// page of `contesto` when it is 0 or more, else of the focused control. True when handled,
// and then KeyCode becomes 0; False with KeyCode untouched for any other key or when there
// is no help file.
bool TastoHelp(int& KeyCode, int Shift, forms::Form& form, long contesto = -1);

// The help file to use: the application's help file name (StatoAvvio::gsFileHelp) as it is
// when it ends in ".chm" (any case), else with its last four characters replaced by ".chm"
// when such a file exists; empty otherwise.
QString FileHelpChm();

// The context id for the focused control: its own when above 0, else its containers', else the
// form's. The form's also when there is no focused control.
long ContestoHelpControllo(forms::Form& form);
// The first id above 0 among the control's containers up to its form, else 0.
long ContestoHelpContenitore(const forms::Control& controllo);

// The contents, at `argomento` when it is not blank.
void ApriArgomentoHelp(forms::Form* proprietario, const QString& file, const QString& argomento = {},
                       const QString& finestra = {});
// The contents, then the page of the id.
void HelpContesto(forms::Form* proprietario, const QString& file, long id, const QString& finestra = {});
// The index, at `parolaChiave` when one is given (at most 254 characters).
void HelpIndice(forms::Form* proprietario, const QString& file, const QString& parolaChiave = {});

} // namespace AiutoContestuale
