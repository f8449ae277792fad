/*
 * Plays the issue from start to finish: a title that waits for a key, three documents in turn, an
 * end picture and a farewell line. Between pictures the screen is faded out before it is cleared,
 * so the change happens in the dark. finish_show undoes what show_issue set up, giving back the
 * palette, the cursor and the keyboard hook.
 */
#include "show/show.h"

#include "images/screen_image.h"
#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/console.h"
#include "show/viewer.h"

const char farewell_message[] = "thanks for reading vantrel#3 the final issue!\n\r";
static_assert(sizeof farewell_message == 48);  // 47 characters and the NUL

void show_issue() {
  install_keyboard_hook();
  save_palette();
  set_cursor_shape(CURSOR_NONE);
  fade_out();
  black_palette();
  clear_screen();
  put_block(1, 1, 80, TITLE_ROWS, title_image);
  fade_in();
  restore_palette();
  wait_key_press();
  fade_out();
  clear_screen();
  show_document(document_1, footer_image, DOCUMENT_1_ROWS);
  fade_out();
  clear_screen();
  show_document(document_2, footer_image, DOCUMENT_2_ROWS);
  fade_out();
  clear_screen();
  show_document(document_3, footer_image, DOCUMENT_3_ROWS);
  fade_out();
  clear_screen();
  put_block(1, 1, 80, END_ROWS, end_image);
  fade_in();
}

void finish_show() {
  set_cursor_pos(1, 19);
  // The message ends in a line feed and a carriage return, so from row 19 the cursor ends at
  // column 1 of row 20.
  write_text(farewell_message);
  restore_palette();
  set_cursor_shape(CURSOR_NORMAL);
  remove_keyboard_hook();
}

void program_startup() {
  for (PaletteEntry& e : saved_palette) e = PaletteEntry{};
  for (PaletteEntry& e : working_palette) e = PaletteEntry{};
  old_keyboard_vector = FarPtr{0, 0};
  console_startup();
}

int program_entry() {
  show_issue();
  finish_show();
  return 0;
}
