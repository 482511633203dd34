#pragma once

#include "platform/forms/runtime/Costanti.h"

#include <QString>

// The system's message box and input box, as VB's MsgBox and InputBox. Both are modal (the
// event loop runs while they show) and are announced through Modali like any modal window.
namespace forms {

class Form;

// Shows `prompt` with the buttons and icon of `stile` (vbOKOnly, vbOKCancel, vbYesNoCancel,
// vbYesNo, vbRetryCancel, vbAbortRetryIgnore, plus vbCritical, vbQuestion, vbExclamation or
// vbInformation, plus vbDefaultButton2/3) under `titolo` (the application's title when empty).
// Answers vbOK, vbCancel, vbYes, vbNo, vbRetry, vbAbort or vbIgnore. Esc answers the Cancel
// button, or OK when OK is the only button; with Yes/No or Abort/Retry/Ignore it does nothing.
// The box stands above `sopra` when that form shows, else above the active form.
int MsgBox(const QString& prompt, int stile = vbOKOnly, const QString& titolo = {}, Form* sopra = nullptr);

// Asks for a text, taken up to its first line break; Cancel (or Esc) answers "".
QString InputBox(const QString& prompt, const QString& titolo = {}, const QString& predefinito = {});

} // namespace forms
