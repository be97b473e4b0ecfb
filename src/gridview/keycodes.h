#pragma once

#include <qnamespace.h>

// The key codes and shift states that the grid's key notifications carry: the codes of
// the Windows keyboard, so that a handler written against them (67 for C, 93 for the
// menu key) reads the same whatever the platform under Qt.
namespace tabulo::keycodes {

// Shift-state bits.
constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 2;
constexpr int kAltBit = 4;

// The modifier keys themselves.
constexpr int kShiftKey = 16;
constexpr int kControlKey = 17;
constexpr int kAltKey = 18;

// The key code for a Qt key; 0 for a key that has none. With the keypad modifier the
// digits and operators get the number pad's own codes.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = {});
// Shift, Ctrl and Alt as the sum of their bits.
int shiftState(Qt::KeyboardModifiers modifiers);
// The shift bit a modifier key stands for (kShiftKey gives kShiftBit); 0 for any
// other key.
int shiftBitOfKey(int keyCode);

} // namespace tabulo::keycodes
