#pragma once

// The form engines' messages in the program's own question dialog (frmMsgCom): installed
// once at start, so the engines' questions look like every other question of the program.
namespace MessaggiMotori {

void Installa();

// The frmMsgCom answer (1-based button) of an engine message of `stile` (MsgBox codes).
int RispostaMsgBox(int stile, int pulsante);

} // namespace MessaggiMotori
