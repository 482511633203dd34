#pragma once

// What the program sets up before its start-up runs: the shell's dialogs, the form list, the
// Hub client, the engines' questions, the detail editors, the posting and the print windows.
// main() and the tests that run the whole program call it.
void PreparaProgramma();
