/*
 * Turns Qt key numbers and modifiers into Windows virtual-key codes and into a bit mask of the
 * held modifiers. A key is tried as a number pad key first, then as part of a run of consecutive
 * codes, and last in a table. The functions keep no state, and 0 means that a key has no code.
 */
#include "gridview/keycodes.h"

#include <algorithm>
#include <iterator>

namespace tabulo::keycodes {

namespace {

// The first code of each run of keys that Qt numbers in the same order.
constexpr int kFirstLetter = 65;    // A to Z
constexpr int kFirstDigit = 48;     // 0 to 9
constexpr int kFirstPadDigit = 96;  // number pad 0 to 9
constexpr int kFirstFunction = 112; // F1 to F24

struct KeyCode
{
    int qtKey;
    // Must not be 0, which lookUp returns for a key that is not in the table.
    int code;
};

// The number pad's keys other than its digits.
constexpr KeyCode kPadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

// Every other key with a code; a key and its shifted character share theirs (= and +).
constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, 8},     {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},       {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},       {Qt::Key_Enter, 13},
    {Qt::Key_Shift, kShiftKey}, {Qt::Key_Control, kControlKey},
    {Qt::Key_Alt, kAltKey},     {Qt::Key_AltGr, kAltKey},
    {Qt::Key_Pause, 19},        {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},       {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},       {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},          {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},         {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},        {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},        {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},       {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},      {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},         {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},  {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},       {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},        {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},        {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},  {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},     {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},  {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},   {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},         {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},  {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// Searches from the front, so the first entry wins if a Qt key is listed twice. Several Qt keys
// may share one code.
template <std::size_t N> int lookUp(const KeyCode (&table)[N], int qtKey)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [qtKey](const KeyCode &entry) { return entry.qtKey == qtKey; });
    return found == std::end(table) ? 0 : found->code;
}

} // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt gives a number pad key the same key number as its twin on the main keyboard, and only
    // this modifier tells them apart. The pad therefore has to be checked first: Key_5 gives 96 +
    // 5 = 101 here but 48 + 5 = 53 below. Pad keys without an entry of their own, such as Enter,
    // fall through to the general table and give 13.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return kFirstPadDigit + (qtKey - Qt::Key_0);
        if (const int code = lookUp(kPadKeys, qtKey))
            return code;
    }
    // Key_C is two after Key_A, so it gives 65 + 2 = 67, with or without Shift.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return kFirstLetter + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return kFirstDigit + (qtKey - Qt::Key_0);
    // Key_F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kFirstFunction + (qtKey - Qt::Key_F1);
    return lookUp(kKeys, qtKey);
}

// Combines one bit for each held modifier, so Shift with Alt gives 1 + 4 = 5. Other modifiers,
// such as Meta or the number pad flag, leave the result unchanged.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= kShiftBit;
    if (modifiers & Qt::ControlModifier)
        state |= kCtrlBit;
    if (modifiers & Qt::AltModifier)
        state |= kAltBit;
    return state;
}

// Takes a code as returned by virtualKeyCode, not a Qt key. AltGr gives the Alt bit too, since the
// table maps both keys to kAltKey. A key that is no modifier gives 0, which changes nothing when
// combined into a shift state.
int shiftBitOfKey(int keyCode)
{
    switch (keyCode) {
    case kShiftKey:
        return kShiftBit;
    case kControlKey:
        return kCtrlBit;
    case kAltKey:
        return kAltBit;
    default:
        return 0;
    }
}

} // namespace tabulo::keycodes
