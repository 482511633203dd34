#pragma once

#include "shell/DispatcherForm.h"

// The eight forms that the dispatcher opens by name, in the order it compares them.
QList<DispatcherForm::VoceForm> FormProgramma();
