/*
 * Translates key presses between Qt's terms and the numbers VB event handlers receive, in both
 * directions. Letters, digits and function keys are computed as offsets within contiguous ranges;
 * the rest go through two constant tables, one of them for the numeric keypad, which is consulted
 * first when a key comes from there. The functions that take an event unpack it and lean on the
 * plain ones. Apart from a lookup hash, built once from the main table, nothing is kept between
 * calls.
 */
#include "platform/forms/runtime/CodiciTasto.h"

#include "platform/forms/runtime/Costanti.h"

#include <QHash>
#include <QKeyEvent>

namespace forms {

namespace {

// One Qt key with its virtual-key code. Several Qt keys may share a code, so the search by code
// answers with the first row that holds it: for 186 that is Key_Semicolon, and reordering rows
// changes which key is sent.
struct Coppia {
    int qt;
    int vb;
};

// Keys whose code does not follow from their character.
constexpr Coppia tabella[] = {
    {Qt::Key_Backspace, vbKeyBack},   {Qt::Key_Tab, vbKeyTab},         {Qt::Key_Backtab, vbKeyTab},
    {Qt::Key_Return, vbKeyReturn},    {Qt::Key_Enter, vbKeyReturn},    {Qt::Key_Shift, vbKeyShift},
    {Qt::Key_Control, vbKeyControl},  {Qt::Key_Alt, vbKeyMenu},        {Qt::Key_AltGr, vbKeyMenu},
    {Qt::Key_Pause, vbKeyPause},      {Qt::Key_CapsLock, vbKeyCapital}, {Qt::Key_Escape, vbKeyEscape},
    {Qt::Key_Space, vbKeySpace},      {Qt::Key_PageUp, vbKeyPageUp},   {Qt::Key_PageDown, vbKeyPageDown},
    {Qt::Key_End, vbKeyEnd},          {Qt::Key_Home, vbKeyHome},       {Qt::Key_Left, vbKeyLeft},
    {Qt::Key_Up, vbKeyUp},            {Qt::Key_Right, vbKeyRight},     {Qt::Key_Down, vbKeyDown},
    {Qt::Key_Print, 44},              {Qt::Key_Insert, vbKeyInsert},   {Qt::Key_Delete, vbKeyDelete},
    {Qt::Key_Meta, 91},               {Qt::Key_Menu, 93},              {Qt::Key_NumLock, vbKeyNumlock},
    {Qt::Key_ScrollLock, 145},
    // The punctuation keys of a US layout (VK_OEM_*); the shifted symbols share their key.
    {Qt::Key_Semicolon, 186},  {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},   {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},       {Qt::Key_Minus, 189},   {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},     {Qt::Key_Greater, 190},    {Qt::Key_Slash, 191},   {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},  {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},        {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US layout.
    {Qt::Key_ParenRight, vbKey0}, {Qt::Key_Exclam, vbKey0 + 1}, {Qt::Key_At, vbKey0 + 2},
    {Qt::Key_NumberSign, vbKey0 + 3}, {Qt::Key_Dollar, vbKey0 + 4}, {Qt::Key_Percent, vbKey0 + 5},
    {Qt::Key_AsciiCircum, vbKey0 + 6}, {Qt::Key_Ampersand, vbKey0 + 7}, {Qt::Key_Asterisk, vbKey0 + 8},
    {Qt::Key_ParenLeft, vbKey0 + 9},
    // Italian letters with accents sit on the punctuation keys.
    {Qt::Key_Egrave, 186}, {Qt::Key_Eacute, 186}, {Qt::Key_Ograve, 192}, {Qt::Key_Agrave, 222},
    {Qt::Key_Ugrave, 191}, {Qt::Key_Igrave, 221},
};

// Keypad keys other than the digits.
constexpr Coppia tastierino[] = {
    {Qt::Key_Asterisk, vbKeyMultiply}, {Qt::Key_Plus, vbKeyAdd},       {Qt::Key_Minus, vbKeySubtract},
    {Qt::Key_Period, vbKeyDecimal},    {Qt::Key_Comma, vbKeyDecimal},  {Qt::Key_Slash, vbKeyDivide},
    {Qt::Key_Enter, vbKeyReturn},      {Qt::Key_Return, vbKeyReturn},  {Qt::Key_Delete, vbKeyDelete},
    {Qt::Key_Insert, vbKeyInsert},     {Qt::Key_Home, vbKeyHome},      {Qt::Key_End, vbKeyEnd},
    {Qt::Key_PageUp, vbKeyPageUp},     {Qt::Key_PageDown, vbKeyPageDown}, {Qt::Key_Left, vbKeyLeft},
    {Qt::Key_Right, vbKeyRight},       {Qt::Key_Up, vbKeyUp},          {Qt::Key_Down, vbKeyDown},
};

const QHash<int, int>& mappa()
{
    // Built at the first call and then only read. Inserting replaces, so a Qt key listed in two
    // rows would keep the later one.
    static const QHash<int, int> m = [] {
        QHash<int, int> h;
        for (const auto& c : tabella)
            h.insert(c.qt, c.vb);
        return h;
    }();
    return m;
}

} // namespace

int CodiceTasto(int tastoQt, bool suTastierino)
{
    // The keypad goes first because its keys share Qt codes with the main ones: Key_5 gives 101
    // from the keypad and 53 from the main row. A keypad key without a row of its own, such as
    // Key_NumLock, falls through to the general rules.
    if (suTastierino) {
        if (tastoQt >= Qt::Key_0 && tastoQt <= Qt::Key_9)
            return vbKeyNumpad0 + (tastoQt - Qt::Key_0);
        for (const auto& c : tastierino)
            if (c.qt == tastoQt)
                return c.vb;
    }
    if (tastoQt >= Qt::Key_A && tastoQt <= Qt::Key_Z)
        return vbKeyA + (tastoQt - Qt::Key_A);
    if (tastoQt >= Qt::Key_0 && tastoQt <= Qt::Key_9)
        return vbKey0 + (tastoQt - Qt::Key_0);
    if (tastoQt >= Qt::Key_F1 && tastoQt <= Qt::Key_F24)
        return vbKeyF1 + (tastoQt - Qt::Key_F1);
    return mappa().value(tastoQt, 0);
}

int CodiceTasto(const QKeyEvent& evento)
{
    return CodiceTasto(evento.key(), evento.modifiers().testFlag(Qt::KeypadModifier));
}

int StatoShift(Qt::KeyboardModifiers m)
{
    // Modifiers without a VB bit, such as Meta or the keypad flag, are dropped; Ctrl+Alt gives 2 +
    // 4 = 6.
    int shift = 0;
    if (m.testFlag(Qt::ShiftModifier))
        shift |= vbShiftMask;
    if (m.testFlag(Qt::ControlModifier))
        shift |= vbCtrlMask;
    if (m.testFlag(Qt::AltModifier))
        shift |= vbAltMask;
    return shift;
}

Qt::KeyboardModifiers ModificatoriDaShift(int shift)
{
    // Bits beyond the three masks are ignored; 5 gives Shift and Alt.
    Qt::KeyboardModifiers m;
    if (shift & vbShiftMask)
        m |= Qt::ShiftModifier;
    if (shift & vbCtrlMask)
        m |= Qt::ControlModifier;
    if (shift & vbAltMask)
        m |= Qt::AltModifier;
    return m;
}

int TastoQtDaCodice(int codice, bool* suTastierino)
{
    // Cleared first so that the caller's flag is defined on every way out, 0 included. A null
    // pointer means the caller does not want it.
    if (suTastierino)
        *suTastierino = false;
    if (codice >= vbKeyA && codice <= vbKeyA + 25)
        return Qt::Key_A + (codice - vbKeyA);
    if (codice >= vbKey0 && codice <= vbKey0 + 9)
        return Qt::Key_0 + (codice - vbKey0);
    if (codice >= vbKeyF1 && codice <= vbKeyF1 + 23)
        return Qt::Key_F1 + (codice - vbKeyF1);
    if (codice >= vbKeyNumpad0 && codice <= vbKeyNumpad0 + 9) {
        if (suTastierino)
            *suTastierino = true;
        return Qt::Key_0 + (codice - vbKeyNumpad0);
    }
    // Limited to the operator codes, since the keypad table also holds Home, Enter and the like,
    // whose codes are answered as main keys. The decimal code finds Key_Period, the earlier of its
    // two rows.
    if (codice >= vbKeyMultiply && codice <= vbKeyDivide) {
        for (const auto& c : tastierino)
            if (c.vb == codice) {
                if (suTastierino)
                    *suTastierino = true;
                return c.qt;
            }
    }
    // Digit codes were answered above, so the shifted symbols sharing them are not reached: 49
    // sends Key_1, not Key_Exclam.
    for (const auto& c : tabella)
        if (c.vb == codice)
            return c.qt;
    return 0;
}

QString TestoDaCarattere(int keyAscii)
{
    if (keyAscii <= 0)
        return {};
    if (keyAscii >= 0x80 && keyAscii <= 0x9F) {
        // Windows-1252 puts printable characters where Latin-1 has control codes.
        static const char16_t cp1252[32] = {
            0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
        return QString(QChar(cp1252[keyAscii - 0x80]));
    }
    // From 0xA0 to 0xFF the code equals the Unicode value. Larger numbers are taken as UTF-16
    // units, which undoes the fallback of CarattereDaTesto.
    return QString(QChar(char16_t(keyAscii)));
}

int CarattereDaTesto(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Searching through the other direction's table keeps the two in step: the euro sign, U+20AC,
    // is found at 0x80 and gives 128.
    for (int i = 0x80; i <= 0x9F; ++i)
        if (TestoDaCarattere(i) == QString(c))
            return i;
    return u;  // outside Windows-1252: the Unicode value, so the character is not lost
}

int CodiceCarattere(const QKeyEvent& e)
{
    const int tasto = e.key();
    const bool ctrl = e.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = e.modifiers().testFlag(Qt::AltModifier);
    // These keys are settled before the modifier tests, so Ctrl+Enter gives 10 instead of being
    // dropped as a Ctrl combination without a letter.
    switch (tasto) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? 10 : 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0;  // Tab moves the focus and never reaches KeyPress
    default:
        break;
    }
    // Ctrl with a letter gives its control code: Ctrl+C is 1 + 2 = 3. Ctrl and Alt together go on
    // to the text below, because AltGr can arrive that way and does type characters.
    if (ctrl && !alt) {
        if (tasto >= Qt::Key_A && tasto <= Qt::Key_Z)
            return 1 + (tasto - Qt::Key_A);
        return 0;
    }
    if (alt && !ctrl)
        return 0;  // Alt combinations are menu and mnemonic keys
    const QString t = e.text();
    // Control characters, and the 0x7F that Delete may carry, do not count as typing.
    if (t.isEmpty() || t.at(0).unicode() < 0x20 || t.at(0).unicode() == 0x7F)
        return 0;
    return CarattereDaTesto(t.at(0));
}

} // namespace forms
