/*
 * Feeds Qt key values, with and without the keypad modifier, to virtualKeyCode and compares the
 * numbers with Windows virtual-key codes. Two tables drive the first two tests: Qt Test runs each
 * test once per row of its _data function, and QFETCH reads the row's columns by name. The last
 * test chains virtualKeyCode into shiftBitOfKey, so it depends on both. No state is shared between
 * the tests.
 */
#include "gridview/keycodes.h"

#include <QTest>

using namespace tabulo::keycodes;

// The key codes and shift states of the grid's key notifications, checked on the table
// itself; tst_gridview checks that key events carry them.
class KeyCodesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtKeys_mapToWindowsCodes_data();
    void qtKeys_mapToWindowsCodes();
    void shiftStates_addTheirBits_data();
    void shiftStates_addTheirBits();
    void modifierKeys_standForTheirBits();
};

void KeyCodesTest::qtKeys_mapToWindowsCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("code");
    QTest::newRow("C") << int(Qt::Key_C) << false << 67;
    // Letters and digits have their ASCII codes, so A to Z runs from 65 to 90 and 0 is 48. The
    // keypad digits form a block of their own, 96 to 105.
    QTest::newRow("A, the first letter") << int(Qt::Key_A) << false << 65;
    QTest::newRow("Z, the last letter") << int(Qt::Key_Z) << false << 90;
    QTest::newRow("0") << int(Qt::Key_0) << false << 48;
    QTest::newRow("keypad 0") << int(Qt::Key_0) << true << 96;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << true << 105;
    QTest::newRow("F1") << int(Qt::Key_F1) << false << 112;
    // F1 to F24 are consecutive: 112 + 23 = 135.
    QTest::newRow("F24") << int(Qt::Key_F24) << false << 135;
    QTest::newRow("menu key") << int(Qt::Key_Menu) << false << 93;
    QTest::newRow("Backtab as Tab") << int(Qt::Key_Backtab) << false << 9;
    QTest::newRow("AltGr as Alt") << int(Qt::Key_AltGr) << false << kAltKey;
    QTest::newRow("right Windows key") << int(Qt::Key_Super_R) << false << 92;
    // A key and its shifted character share the key's code; the keypad has its own.
    QTest::newRow("plus on the = key") << int(Qt::Key_Plus) << false << 187;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << true << 107;
    QTest::newRow("keypad comma as its decimal key") << int(Qt::Key_Comma) << true << 110;
    QTest::newRow("question mark") << int(Qt::Key_Question) << false << 191;
    QTest::newRow("double quote") << int(Qt::Key_QuoteDbl) << false << 222;
    QTest::newRow("keypad Home as Home") << int(Qt::Key_Home) << true << 36;
    // 0 is the answer for a key or character that has no code here.
    QTest::newRow("a key without a code") << int(Qt::Key_VolumeUp) << false << 0;
    QTest::newRow("a character without a key") << int(Qt::Key_Exclam) << false << 0;
}

void KeyCodesTest::qtKeys_mapToWindowsCodes()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(int, code);
    QCOMPARE(virtualKeyCode(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), code);
}

void KeyCodesTest::shiftStates_addTheirBits_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("state");
    QTest::newRow("none") << int(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 2;
    // The states are sums of distinct bits. All three give 7, and taking away Ctrl's 2 leaves the
    // 5 of this row.
    QTest::newRow("Shift and Alt") << int(Qt::ShiftModifier | Qt::AltModifier) << 5;
    QTest::newRow("all three") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
                               << 7;
    QTest::newRow("keypad and Meta count for nothing")
        << int(Qt::KeypadModifier | Qt::MetaModifier) << 0;
}

void KeyCodesTest::shiftStates_addTheirBits()
{
    QFETCH(int, modifiers);
    QFETCH(int, state);
    QCOMPARE(shiftState(Qt::KeyboardModifiers(modifiers)), state);
}

// Goes from Qt key to code to bit, so a wrong code for a modifier key fails here too. A key that
// is no modifier yields 0.
void KeyCodesTest::modifierKeys_standForTheirBits()
{
    QCOMPARE(shiftBitOfKey(virtualKeyCode(Qt::Key_Shift)), kShiftBit);
    QCOMPARE(shiftBitOfKey(virtualKeyCode(Qt::Key_Control)), kCtrlBit);
    QCOMPARE(shiftBitOfKey(virtualKeyCode(Qt::Key_Alt)), kAltBit);
    QCOMPARE(shiftBitOfKey(virtualKeyCode(Qt::Key_C)), 0);
}

// A QCoreApplication is enough, as the tests call plain functions and open no window.
QTEST_GUILESS_MAIN(KeyCodesTest)
#include "tst_keycodes.moc"
