#pragma once

namespace vb {

// What every program of the suite sets for its whole process, first thing in main() (before Qt
// and before any file is opened), and the tests' main as the programs do:
// - a write past the process's file-size limit (ulimit -f) fails with EFBIG, which the database
//   layer and the output files tell as a full disk, instead of SIGXFSZ ending the process there
//   and then with no message and whatever the user typed lost. A program it starts (the menu's)
//   gets the signal's default back and makes its own choice.
void PreparaProcesso();

} // namespace vb
