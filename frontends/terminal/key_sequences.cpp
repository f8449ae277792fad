/*
 * Finds the PC key for what the decoder has cut out of the input: a form, which says how the
 * sequence was introduced, and a number, which is its byte, final letter or code. The rows written
 * out by hand and the generated letters are joined into one table at compile time, and
 * sequence_key() searches it, trying a related form when the first has no row. Shifted and
 * unshifted characters lead to the same key, so '1' and '!' are both the 1 key and the modifiers
 * are not passed on.
 */
#include "frontends/terminal/key_sequences.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "pc/keys.h"

namespace terminal {

namespace {

using pc::key_of;

// Everything but the letters, which come from one loop below.
constexpr KeySequence kRows[] = {
    // Bytes of their own.
    {Form::Byte, 0x0D, key_of("Enter")},
    {Form::Byte, 0x0A, key_of("Enter")},  // Ctrl+J
    {Form::Byte, 0x09, key_of("Tab")},
    {Form::Byte, 0x7F, key_of("Backspace")},
    {Form::Byte, 0x08, key_of("Backspace")},  // Ctrl+H
    {Form::Byte, 0x00, key_of("Space")},      // Ctrl+Space
    {Form::Byte, 0x1B, key_of("Esc")},
    {Form::Byte, 0x1C, key_of("Backslash")},     // Ctrl+Backslash
    {Form::Byte, 0x1D, key_of("RightBracket")},  // Ctrl+RightBracket
    {Form::Byte, 0x1E, key_of("6")},             // Ctrl+6
    {Form::Byte, 0x1F, key_of("Minus")},         // Ctrl+Minus
    // The digits and punctuation of a US keyboard, unshifted and shifted.
    {Form::Byte, '1', key_of("1")},
    {Form::Byte, '!', key_of("1")},
    {Form::Byte, '2', key_of("2")},
    {Form::Byte, '@', key_of("2")},
    {Form::Byte, '3', key_of("3")},
    {Form::Byte, '#', key_of("3")},
    {Form::Byte, '4', key_of("4")},
    {Form::Byte, '$', key_of("4")},
    {Form::Byte, '5', key_of("5")},
    {Form::Byte, '%', key_of("5")},
    {Form::Byte, '6', key_of("6")},
    {Form::Byte, '^', key_of("6")},
    {Form::Byte, '7', key_of("7")},
    {Form::Byte, '&', key_of("7")},
    {Form::Byte, '8', key_of("8")},
    {Form::Byte, '*', key_of("8")},
    {Form::Byte, '9', key_of("9")},
    {Form::Byte, '(', key_of("9")},
    {Form::Byte, '0', key_of("0")},
    {Form::Byte, ')', key_of("0")},
    {Form::Byte, '-', key_of("Minus")},
    {Form::Byte, '_', key_of("Minus")},
    {Form::Byte, '=', key_of("Equals")},
    {Form::Byte, '+', key_of("Equals")},
    {Form::Byte, '[', key_of("LeftBracket")},
    {Form::Byte, '{', key_of("LeftBracket")},
    {Form::Byte, ']', key_of("RightBracket")},
    {Form::Byte, '}', key_of("RightBracket")},
    {Form::Byte, '\\', key_of("Backslash")},
    {Form::Byte, '|', key_of("Backslash")},
    {Form::Byte, ';', key_of("Semicolon")},
    {Form::Byte, ':', key_of("Semicolon")},
    {Form::Byte, '\'', key_of("Quote")},
    {Form::Byte, '"', key_of("Quote")},
    {Form::Byte, '`', key_of("Backquote")},
    {Form::Byte, '~', key_of("Backquote")},
    {Form::Byte, ',', key_of("Comma")},
    {Form::Byte, '<', key_of("Comma")},
    {Form::Byte, '.', key_of("Period")},
    {Form::Byte, '>', key_of("Period")},
    {Form::Byte, '/', key_of("Slash")},
    {Form::Byte, '?', key_of("Slash")},
    {Form::Byte, ' ', key_of("Space")},
    // Final bytes after CSI, with or without 1;modifiers.
    {Form::Csi, 'A', key_of("Up")},
    {Form::Csi, 'B', key_of("Down")},
    {Form::Csi, 'C', key_of("Right")},
    {Form::Csi, 'D', key_of("Left")},
    {Form::Csi, 'H', key_of("Home")},
    {Form::Csi, 'F', key_of("End")},
    {Form::Csi, 'E', key_of("Kp5")},
    {Form::Csi, 'P', key_of("F1")},
    {Form::Csi, 'Q', key_of("F2")},
    {Form::Csi, 'R', key_of("F3")},
    {Form::Csi, 'S', key_of("F4")},
    {Form::Csi, 'Z', key_of("Tab")},
    // SS3 finals of the application keypad.
    {Form::Ss3, 'p', key_of("Kp0")},
    {Form::Ss3, 'q', key_of("Kp1")},
    {Form::Ss3, 'r', key_of("Kp2")},
    {Form::Ss3, 's', key_of("Kp3")},
    {Form::Ss3, 't', key_of("Kp4")},
    {Form::Ss3, 'u', key_of("Kp5")},
    {Form::Ss3, 'v', key_of("Kp6")},
    {Form::Ss3, 'w', key_of("Kp7")},
    {Form::Ss3, 'x', key_of("Kp8")},
    {Form::Ss3, 'y', key_of("Kp9")},
    {Form::Ss3, 'M', key_of("KpEnter")},
    {Form::Ss3, 'j', key_of("KpMultiply")},
    {Form::Ss3, 'k', key_of("KpPlus")},
    {Form::Ss3, 'm', key_of("KpMinus")},
    {Form::Ss3, 'n', key_of("KpPeriod")},
    {Form::Ss3, 'o', key_of("KpDivide")},
    // Numbers before ~.
    {Form::Tilde, 1, key_of("Home")},
    {Form::Tilde, 7, key_of("Home")},
    {Form::Tilde, 2, key_of("Insert")},
    {Form::Tilde, 3, key_of("Delete")},
    {Form::Tilde, 4, key_of("End")},
    {Form::Tilde, 8, key_of("End")},
    {Form::Tilde, 5, key_of("PgUp")},
    {Form::Tilde, 6, key_of("PgDn")},
    {Form::Tilde, 11, key_of("F1")},
    {Form::Tilde, 12, key_of("F2")},
    {Form::Tilde, 13, key_of("F3")},
    {Form::Tilde, 14, key_of("F4")},
    {Form::Tilde, 15, key_of("F5")},
    {Form::Tilde, 17, key_of("F6")},
    {Form::Tilde, 18, key_of("F7")},
    {Form::Tilde, 19, key_of("F8")},
    {Form::Tilde, 20, key_of("F9")},
    {Form::Tilde, 21, key_of("F10")},
    {Form::Tilde, 23, key_of("F11")},
    {Form::Tilde, 24, key_of("F12")},
    {Form::Tilde, 57427, key_of("Kp5")},  // the keypad's middle key, as kitty sends it
    // The Linux console's function keys.
    {Form::LinuxF, 'A', key_of("F1")},
    {Form::LinuxF, 'B', key_of("F2")},
    {Form::LinuxF, 'C', key_of("F3")},
    {Form::LinuxF, 'D', key_of("F4")},
    {Form::LinuxF, 'E', key_of("F5")},
    // The keyboard protocol's codes of keys that are no characters.
    {Form::Code, 57358, key_of("CapsLock")},
    {Form::Code, 57359, key_of("ScrollLock")},
    {Form::Code, 57360, key_of("NumLock")},
    {Form::Code, 57364, key_of("F1")},
    {Form::Code, 57365, key_of("F2")},
    {Form::Code, 57366, key_of("F3")},
    {Form::Code, 57367, key_of("F4")},
    {Form::Code, 57368, key_of("F5")},
    {Form::Code, 57369, key_of("F6")},
    {Form::Code, 57370, key_of("F7")},
    {Form::Code, 57371, key_of("F8")},
    {Form::Code, 57372, key_of("F9")},
    {Form::Code, 57373, key_of("F10")},
    {Form::Code, 57374, key_of("F11")},
    {Form::Code, 57375, key_of("F12")},
    {Form::Code, 57399, key_of("Kp0")},
    {Form::Code, 57400, key_of("Kp1")},
    {Form::Code, 57401, key_of("Kp2")},
    {Form::Code, 57402, key_of("Kp3")},
    {Form::Code, 57403, key_of("Kp4")},
    {Form::Code, 57404, key_of("Kp5")},
    {Form::Code, 57405, key_of("Kp6")},
    {Form::Code, 57406, key_of("Kp7")},
    {Form::Code, 57407, key_of("Kp8")},
    {Form::Code, 57408, key_of("Kp9")},
    {Form::Code, 57409, key_of("KpPeriod")},
    {Form::Code, 57410, key_of("KpDivide")},
    {Form::Code, 57411, key_of("KpMultiply")},
    {Form::Code, 57412, key_of("KpMinus")},
    {Form::Code, 57413, key_of("KpPlus")},
    {Form::Code, 57414, key_of("KpEnter")},
    // the keypad's own arrows and so on
    {Form::Code, 57417, key_of("Kp4")},
    {Form::Code, 57418, key_of("Kp6")},
    {Form::Code, 57419, key_of("Kp8")},
    {Form::Code, 57420, key_of("Kp2")},
    {Form::Code, 57421, key_of("Kp9")},
    {Form::Code, 57422, key_of("Kp3")},
    {Form::Code, 57423, key_of("Kp7")},
    {Form::Code, 57424, key_of("Kp1")},
    {Form::Code, 57425, key_of("Kp0")},
    {Form::Code, 57426, key_of("KpPeriod")},
    {Form::Code, 57427, key_of("Kp5")},
    {Form::Code, 57441, key_of("LShift")},
    {Form::Code, 57442, key_of("LCtrl")},
    {Form::Code, 57443, key_of("LAlt")},
    {Form::Code, 57447, key_of("RShift")},
    {Form::Code, 57448, key_of("RCtrl")},
    {Form::Code, 57449, key_of("RAlt")},
    {Form::Code, 57453, key_of("RAlt")},  // AltGr
    // The Windows keys and the menu key, which have no names: their make
    // codes after E0h.
    {Form::Code, 57444, {0x5B, true}},
    {Form::Code, 57450, {0x5C, true}},
    {Form::Code, 57363, {0x5D, true}},
};

// The rows above, then the letters: typed, shifted and with Ctrl (01h to
// 1Ah), but where a control letter's byte is a key of its own above (Ctrl+H,
// I, J and M are Backspace, Tab and Enter).
struct Table {
  // Room for three rows a letter, which is more than gets used: the control bytes of H, I, J and M
  // are taken by kRows, so 74 of the 78 are filled. The rest stay zeroed, and for that reason the
  // loops run to `size` and not to rows.size(); otherwise the empty rows would be compared as if
  // they were real ones.
  std::array<KeySequence, std::size(kRows) + 3 * 26> rows{};
  size_t size = 0;
  // There is no check for a full table at run time, nor a need for one: the table is filled while
  // compiling, where a write past the end of the array is an error.
  constexpr void add(const KeySequence& r) { rows[size++] = r; }
  // Looks at the rows added so far, so its answer depends on when it is asked. Form and number
  // count together: 'A' is the letter as a Byte, Up after CSI and F1 in the Linux console's form,
  // and these do not clash.
  constexpr bool has(Form form, uint32_t number) const {
    for (size_t i = 0; i < size; ++i) {
      if (rows[i].form == form && rows[i].number == number) return true;
    }
    return false;
  }
};

// The order matters. With kRows in first, the letters can see which control bytes are already keys
// of their own; with the letters first, 08h would go to H and the Backspace row would then be
// refused as a second one.
constexpr Table make_table() {
  Table t;
  for (const KeySequence& r : kRows) {
    // find() stops at the first match, so a second row for the same sequence would never be
    // reached. Throwing during constant evaluation turns that mistake into a compile error.
    if (t.has(r.form, r.number)) throw "two rows give one sequence";
    t.add(r);
  }
  constexpr const char* kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                        "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                        "S", "T", "U", "V", "W", "X", "Y", "Z"};
  // The keys are looked up by name because scan codes follow the rows of the keyboard, not the
  // alphabet, and so cannot be counted up from A's.
  for (uint32_t i = 0; i < 26; ++i) {
    pc::Key k{0, false};
    for (const pc::NamedKey& named : pc::named_keys) {
      if (std::string_view(named.name) == kLetters[i]) k = named.key;
    }
    // Code 0 stands for "not found" here, as k starts out with it; a letter's key therefore has to
    // have a code other than 0.
    if (k.code == 0) throw "a letter without its key";
    // For C, where i is 2, the three rows are 63h, 43h and 03h (Ctrl+C), all leading to the same
    // key.
    t.add({Form::Byte, 'a' + i, k});
    t.add({Form::Byte, 'A' + i, k});
    // For H, where i is 7, this asks for 08h, finds the Backspace row and adds nothing.
    if (!t.has(Form::Byte, 1 + i)) t.add({Form::Byte, 1 + i, k});
  }
  return t;
}

// Built while compiling: a second row for one sequence, or a letter that is
// no key's name, does not compile.
constexpr Table kTable = make_table();

// An exact search with no fallback. `key` is written on a match alone, so after a false it still
// holds what the caller put there.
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

// A row of the form itself comes first, then at most one other form is tried: SS3 'M' is KpEnter
// by its own row, while SS3 'A' has none and becomes Up through CSI. Forms without a fallback need
// their own rows, which is why 57427 is listed under both Tilde and Code. On false the decoder
// sends no event, so an unknown sequence is dropped quietly.
bool sequence_key(Form form, uint32_t number, pc::Key& key) {
  if (find(form, number, key)) return true;
  // In application cursor mode terminals send ESC O A where they otherwise send ESC [ A, and F1 to
  // F4 commonly come as ESC O P to ESC O S. Sharing the CSI rows covers these, so a change to one
  // of those rows changes both.
  if (form == Form::Ss3) return find(Form::Csi, number, key);
  // The protocol names a character key by its code point, which below 80h is the same number as
  // its byte: 13 is Enter, 27 is Esc and 97 is the A key. A code such as 233 has no byte row and
  // gives false.
  if (form == Form::Code && number < 0x80) return find(Form::Byte, number, key);
  return false;
}

}  // namespace terminal
