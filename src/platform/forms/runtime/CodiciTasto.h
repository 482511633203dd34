#pragma once

#include <Qt>
#include <QString>

class QKeyEvent;

// Translation between Qt's keys and the Windows virtual-key codes that KeyDown/KeyUp carry
// (F1 = 112, Delete = 46, the keypad's decimal key = 110 ...), the Shift argument (1 Shift,
// 2 Ctrl, 4 Alt) and the character code of KeyPress (KeyAscii, Windows-1252 where it can).
namespace forms {

// The key code of a Qt key; `tastierino` for keys of the numeric keypad. 0 when the key has none.
int CodiceTasto(int tastoQt, bool tastierino = false);
int CodiceTasto(const QKeyEvent& evento);

// The Shift argument of the modifiers.
int StatoShift(Qt::KeyboardModifiers modificatori);
Qt::KeyboardModifiers ModificatoriDaShift(int shift);

// A Qt key for a key code, for sending keys (the test kit); `tastierino` is set for keypad keys.
int TastoQtDaCodice(int codice, bool* tastierino = nullptr);

// KeyAscii of a key-press: the character typed (Ctrl+letter gives 1..26, Enter 13, Esc 27,
// Backspace 8), or 0 when the key types nothing.
int CodiceCarattere(const QKeyEvent& evento);

// The character of a KeyAscii (Windows-1252 for 128..255) and back (0 when not representable).
QString TestoDaCarattere(int keyAscii);
int CarattereDaTesto(QChar c);

} // namespace forms
