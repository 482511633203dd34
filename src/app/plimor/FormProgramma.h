#pragma once

#include "shell/DispatcherForm.h"

// The eight forms that the dispatcher opens by name, in the order it compares them.
QList<DispatcherForm::VoceForm> FormProgramma();

// Wires the program's services as the program starts them: the error box of the forms runtime,
// the shell's dialogs, the dispatcher's forms, the Hub client, the engines' questions, the
// detail editors, the posting commands and the print forms. The test of every form uses it too.
void CollegaProgramma();
