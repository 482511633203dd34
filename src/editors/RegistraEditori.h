#pragma once

// Registers the detail editors built so far with ApriEditore; the program calls it at start.
void RegistraEditoriFattura();
