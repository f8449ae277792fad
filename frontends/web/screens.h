// Which of the screens the PC's text memory holds, told by the
// images' own cells, for what the page says to a reader who does not see it.
#pragma once

#include "pc/machine.h"

namespace web {

enum class Screen { none, title, document_1, document_2, document_3, end };
constexpr int SCREEN_COUNT = 6;

// The screen the frame's cells show: the title or the end picture in place,
// or a document under its footer, told apart by the rows in its window. A
// screen being cleared or drawn, or a window whose rows fit more than one
// document, is still `before`.
Screen screen_shown(const pc::Frame& frame, Screen before);

}  // namespace web
