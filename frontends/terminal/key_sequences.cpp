/*
 * Looks up which PC key a decoded sequence stands for, given its form and one number: a byte, a
 * final letter, or a numeric code. While compiling, make_table() copies the handwritten rows into
 * kTable and adds the letters, so at run time there is nothing to set up and nothing that changes.
 * sequence_key() searches the table through find() and, for two of the forms, tries a second form
 * when the first has no row. Only the key comes back; the modifier in a row is not passed on.
 */
#include "frontends/terminal/key_sequences.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "pc/keys.h"

namespace vt {

namespace {

using pc::key_of;

// Everything but the letters, which come from one loop below.
constexpr KeySequence kRows[] = {
    // Bytes of their own.
    {Form::Byte, 0x0D, None, key_of("Enter")},
    {Form::Byte, 0x0A, Ctrl, key_of("Enter")},  // Ctrl+J
    {Form::Byte, 0x09, None, key_of("Tab")},
    {Form::Byte, 0x7F, None, key_of("Backspace")},
    {Form::Byte, 0x08, Ctrl, key_of("Backspace")},  // Ctrl+H
    {Form::Byte, 0x00, Ctrl, key_of("Space")},
    {Form::Byte, 0x1B, None, key_of("Esc")},
    {Form::Byte, 0x1C, Ctrl, key_of("Backslash")},
    {Form::Byte, 0x1D, Ctrl, key_of("RightBracket")},
    {Form::Byte, 0x1E, Ctrl, key_of("6")},
    {Form::Byte, 0x1F, Ctrl, key_of("Minus")},
    // The digits and punctuation of a US keyboard, unshifted and shifted.
    {Form::Byte, '1', None, key_of("1")},
    {Form::Byte, '!', Shift, key_of("1")},
    {Form::Byte, '2', None, key_of("2")},
    {Form::Byte, '@', Shift, key_of("2")},
    {Form::Byte, '3', None, key_of("3")},
    {Form::Byte, '#', Shift, key_of("3")},
    {Form::Byte, '4', None, key_of("4")},
    {Form::Byte, '$', Shift, key_of("4")},
    {Form::Byte, '5', None, key_of("5")},
    {Form::Byte, '%', Shift, key_of("5")},
    {Form::Byte, '6', None, key_of("6")},
    {Form::Byte, '^', Shift, key_of("6")},
    {Form::Byte, '7', None, key_of("7")},
    {Form::Byte, '&', Shift, key_of("7")},
    {Form::Byte, '8', None, key_of("8")},
    {Form::Byte, '*', Shift, key_of("8")},
    {Form::Byte, '9', None, key_of("9")},
    {Form::Byte, '(', Shift, key_of("9")},
    {Form::Byte, '0', None, key_of("0")},
    {Form::Byte, ')', Shift, key_of("0")},
    {Form::Byte, '-', None, key_of("Minus")},
    {Form::Byte, '_', Shift, key_of("Minus")},
    {Form::Byte, '=', None, key_of("Equals")},
    {Form::Byte, '+', Shift, key_of("Equals")},
    {Form::Byte, '[', None, key_of("LeftBracket")},
    {Form::Byte, '{', Shift, key_of("LeftBracket")},
    {Form::Byte, ']', None, key_of("RightBracket")},
    {Form::Byte, '}', Shift, key_of("RightBracket")},
    {Form::Byte, '\\', None, key_of("Backslash")},
    {Form::Byte, '|', Shift, key_of("Backslash")},
    {Form::Byte, ';', None, key_of("Semicolon")},
    {Form::Byte, ':', Shift, key_of("Semicolon")},
    {Form::Byte, '\'', None, key_of("Quote")},
    {Form::Byte, '"', Shift, key_of("Quote")},
    {Form::Byte, '`', None, key_of("Backquote")},
    {Form::Byte, '~', Shift, key_of("Backquote")},
    {Form::Byte, ',', None, key_of("Comma")},
    {Form::Byte, '<', Shift, key_of("Comma")},
    {Form::Byte, '.', None, key_of("Period")},
    {Form::Byte, '>', Shift, key_of("Period")},
    {Form::Byte, '/', None, key_of("Slash")},
    {Form::Byte, '?', Shift, key_of("Slash")},
    {Form::Byte, ' ', None, key_of("Space")},
    // Final bytes after CSI, with or without 1;modifiers.
    {Form::Csi, 'A', None, key_of("Up")},
    {Form::Csi, 'B', None, key_of("Down")},
    {Form::Csi, 'C', None, key_of("Right")},
    {Form::Csi, 'D', None, key_of("Left")},
    {Form::Csi, 'H', None, key_of("Home")},
    {Form::Csi, 'F', None, key_of("End")},
    {Form::Csi, 'E', None, key_of("Kp5")},
    {Form::Csi, 'P', None, key_of("F1")},
    {Form::Csi, 'Q', None, key_of("F2")},
    {Form::Csi, 'R', None, key_of("F3")},
    {Form::Csi, 'S', None, key_of("F4")},
    {Form::Csi, 'Z', Shift, key_of("Tab")},
    // SS3 finals of the application keypad.
    {Form::Ss3, 'p', None, key_of("Kp0")},
    {Form::Ss3, 'q', None, key_of("Kp1")},
    {Form::Ss3, 'r', None, key_of("Kp2")},
    {Form::Ss3, 's', None, key_of("Kp3")},
    {Form::Ss3, 't', None, key_of("Kp4")},
    {Form::Ss3, 'u', None, key_of("Kp5")},
    {Form::Ss3, 'v', None, key_of("Kp6")},
    {Form::Ss3, 'w', None, key_of("Kp7")},
    {Form::Ss3, 'x', None, key_of("Kp8")},
    {Form::Ss3, 'y', None, key_of("Kp9")},
    {Form::Ss3, 'M', None, key_of("KpEnter")},
    {Form::Ss3, 'j', None, key_of("KpMultiply")},
    {Form::Ss3, 'k', None, key_of("KpPlus")},
    {Form::Ss3, 'm', None, key_of("KpMinus")},
    {Form::Ss3, 'n', None, key_of("KpPeriod")},
    {Form::Ss3, 'o', None, key_of("KpDivide")},
    // Numbers before ~.
    {Form::Tilde, 1, None, key_of("Home")},
    {Form::Tilde, 7, None, key_of("Home")},
    {Form::Tilde, 2, None, key_of("Insert")},
    {Form::Tilde, 3, None, key_of("Delete")},
    {Form::Tilde, 4, None, key_of("End")},
    {Form::Tilde, 8, None, key_of("End")},
    {Form::Tilde, 5, None, key_of("PgUp")},
    {Form::Tilde, 6, None, key_of("PgDn")},
    {Form::Tilde, 11, None, key_of("F1")},
    {Form::Tilde, 12, None, key_of("F2")},
    {Form::Tilde, 13, None, key_of("F3")},
    {Form::Tilde, 14, None, key_of("F4")},
    {Form::Tilde, 15, None, key_of("F5")},
    {Form::Tilde, 17, None, key_of("F6")},
    {Form::Tilde, 18, None, key_of("F7")},
    {Form::Tilde, 19, None, key_of("F8")},
    {Form::Tilde, 20, None, key_of("F9")},
    {Form::Tilde, 21, None, key_of("F10")},
    {Form::Tilde, 23, None, key_of("F11")},
    {Form::Tilde, 24, None, key_of("F12")},
    {Form::Tilde, 57427, None, key_of("Kp5")},  // the keypad's middle key, as kitty sends it
    // The Linux console's function keys.
    {Form::LinuxF, 'A', None, key_of("F1")},
    {Form::LinuxF, 'B', None, key_of("F2")},
    {Form::LinuxF, 'C', None, key_of("F3")},
    {Form::LinuxF, 'D', None, key_of("F4")},
    {Form::LinuxF, 'E', None, key_of("F5")},
    // The keyboard protocol's codes of keys that are no characters.
    {Form::Code, 57358, None, key_of("CapsLock")},
    {Form::Code, 57359, None, key_of("ScrollLock")},
    {Form::Code, 57360, None, key_of("NumLock")},
    {Form::Code, 57364, None, key_of("F1")},
    {Form::Code, 57365, None, key_of("F2")},
    {Form::Code, 57366, None, key_of("F3")},
    {Form::Code, 57367, None, key_of("F4")},
    {Form::Code, 57368, None, key_of("F5")},
    {Form::Code, 57369, None, key_of("F6")},
    {Form::Code, 57370, None, key_of("F7")},
    {Form::Code, 57371, None, key_of("F8")},
    {Form::Code, 57372, None, key_of("F9")},
    {Form::Code, 57373, None, key_of("F10")},
    {Form::Code, 57374, None, key_of("F11")},
    {Form::Code, 57375, None, key_of("F12")},
    {Form::Code, 57399, None, key_of("Kp0")},
    {Form::Code, 57400, None, key_of("Kp1")},
    {Form::Code, 57401, None, key_of("Kp2")},
    {Form::Code, 57402, None, key_of("Kp3")},
    {Form::Code, 57403, None, key_of("Kp4")},
    {Form::Code, 57404, None, key_of("Kp5")},
    {Form::Code, 57405, None, key_of("Kp6")},
    {Form::Code, 57406, None, key_of("Kp7")},
    {Form::Code, 57407, None, key_of("Kp8")},
    {Form::Code, 57408, None, key_of("Kp9")},
    {Form::Code, 57409, None, key_of("KpPeriod")},
    {Form::Code, 57410, None, key_of("KpDivide")},
    {Form::Code, 57411, None, key_of("KpMultiply")},
    {Form::Code, 57412, None, key_of("KpMinus")},
    {Form::Code, 57413, None, key_of("KpPlus")},
    {Form::Code, 57414, None, key_of("KpEnter")},
    // the keypad's own arrows and so on
    {Form::Code, 57417, None, key_of("Kp4")},
    {Form::Code, 57418, None, key_of("Kp6")},
    {Form::Code, 57419, None, key_of("Kp8")},
    {Form::Code, 57420, None, key_of("Kp2")},
    {Form::Code, 57421, None, key_of("Kp9")},
    {Form::Code, 57422, None, key_of("Kp3")},
    {Form::Code, 57423, None, key_of("Kp7")},
    {Form::Code, 57424, None, key_of("Kp1")},
    {Form::Code, 57425, None, key_of("Kp0")},
    {Form::Code, 57426, None, key_of("KpPeriod")},
    {Form::Code, 57427, None, key_of("Kp5")},
    {Form::Code, 57441, None, key_of("LShift")},
    {Form::Code, 57442, None, key_of("LCtrl")},
    {Form::Code, 57443, None, key_of("LAlt")},
    {Form::Code, 57447, None, key_of("RShift")},
    {Form::Code, 57448, None, key_of("RCtrl")},
    {Form::Code, 57449, None, key_of("RAlt")},
    {Form::Code, 57453, None, key_of("RAlt")},  // AltGr
    // The Windows keys and the menu key, which have no names: their make
    // codes after E0h.
    {Form::Code, 57444, None, {0x5B, true}},
    {Form::Code, 57450, None, {0x5C, true}},
    {Form::Code, 57363, None, {0x5D, true}},
};

// The rows above, then the letters: typed, shifted and with Ctrl (01h to
// 1Ah), but where a control letter's byte is a key of its own above (Ctrl+H,
// I, J and M are Backspace, Tab and Enter).
struct Table {
  // Room for each handwritten row and three rows a letter. Four letters get no Ctrl row, so the
  // last four slots stay unused; the array needs a fixed length while compiling, and this one is
  // large enough without counting the exceptions.
  std::array<KeySequence, std::size(kRows) + 3 * 26> rows{};
  // Rows in use. Searches must stop here and not at rows.size(), as the slots behind it are zeroed
  // and stand for no sequence.
  size_t size = 0;
  constexpr void add(const KeySequence& r) { rows[size++] = r; }
  // Compares form and number together, since one number may mean different keys in different
  // forms: 'A' is Up after CSI, F1 in the Linux console's form and the letter A as a byte. It runs
  // only from make_table(), so scanning all rows for each new one costs nothing at run time.
  constexpr bool has(Form form, uint32_t number) const {
    for (size_t i = 0; i < size; ++i) {
      if (rows[i].form == form && rows[i].number == number) return true;
    }
    return false;
  }
};

// The handwritten rows must go in before the letters, because the Ctrl rows below ask has()
// whether their byte is already taken. A throw reached while kTable is being built is not a
// constant expression, which is how a wrong row turns into a compile error.
constexpr Table make_table() {
  Table t;
  for (const KeySequence& r : kRows) {
    // The modifier plays no part in this check: two rows with the same form and number clash even
    // if one says Shift and the other None, because a lookup has no modifier to choose by.
    if (t.has(r.form, r.number)) throw "two rows give one sequence";
    t.add(r);
  }
  constexpr const char* kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                        "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                        "S", "T", "U", "V", "W", "X", "Y", "Z"};
  // The byte values follow from the index: for i = 2 the rows are 'c' (63h), 'C' (43h) and Ctrl+C
  // (03h), all leading to the C key.
  for (uint32_t i = 0; i < 26; ++i) {
    pc::Key k{0, false};
    for (const pc::NamedKey& named : pc::named_keys) {
      // Whole names are compared, so "F" finds the letter and not F1.
      if (std::string_view(named.name) == kLetters[i]) k = named.key;
    }
    // Code 0 is what k starts with, so it still being there means that no name matched.
    if (k.code == 0) throw "a letter without its key";
    // These two rows go in without asking has(), so kRows has to leave the plain and shifted
    // letters out. find() takes the first match, and a letter row up there would win over this
    // one.
    t.add({Form::Byte, 'a' + i, None, k});
    t.add({Form::Byte, 'A' + i, Shift, k});
    // For H, i is 7 and the byte 08h already belongs to Backspace, so no row is added; I, J and M
    // meet 09h, 0Ah and 0Dh in the same way. For A, 01h is free and becomes Ctrl+A.
    if (!t.has(Form::Byte, 1 + i)) t.add({Form::Byte, 1 + i, Ctrl, k});
  }
  return t;
}

// Built while compiling: a second row for one sequence, or a letter that is
// no key's name, does not compile.
constexpr Table kTable = make_table();

// A plain scan from the front, which is enough for input at typing speed. On a miss `key` is left
// as it was, so sequence_key() can go on to a second form with the same variable.
bool find(Form form, uint32_t number, pc::Key& key) {
  for (size_t i = 0; i < kTable.size; ++i) {
    const KeySequence& r = kTable.rows[i];
    if (r.form == form && r.number == number) {
      key = r.key;
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns false when no row fits, and `key` is then unchanged; the decoder reports no key in that
// case. The form's own rows are tried first, so the second forms below only fill gaps and cannot
// override a row.
bool sequence_key(Form form, uint32_t number, pc::Key& key) {
  if (find(form, number, key)) return true;
  // Cursor and function keys may come after SS3 with the same final letters as after CSI, so those
  // rows are written once: ESC O A finds no Ss3 row and becomes Up through the Csi one. It does
  // not work the other way round: ESC [ p is not the keypad's 0.
  if (form == Form::Ss3) return find(Form::Csi, number, key);
  // Codes below 80h are ASCII and share the byte rows: 97 gives the A key, 13 Enter. 27 gives Esc,
  // and this is the way the 1Bh row is reached, since the decoder takes a raw ESC byte as the
  // start of a sequence. A higher code without a row of its own, such as 233, has no key.
  if (form == Form::Code && number < 0x80) return find(Form::Byte, number, key);
  return false;
}

}  // namespace vt
