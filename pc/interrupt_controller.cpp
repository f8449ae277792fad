#include "pc/interrupt_controller.h"

#include "pc/event_recorder.h"

namespace pc {

int InterruptController::next() const {
  const uint8_t ready = requested_ & static_cast<uint8_t>(~mask_);
  if (ready == 0) return -1;  // as good as always
  for (int line = 0; line < 8; ++line) {
    const uint8_t bit = static_cast<uint8_t>(1 << line);
    if (in_service_ & bit) return -1;  // blocks itself and every lower priority
    if (ready & bit) return line;
  }
  return -1;
}

void InterruptController::acknowledge(int line) {
  const uint8_t bit = static_cast<uint8_t>(1 << line);
  requested_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
}

uint8_t InterruptController::in(uint16_t port) {
  return port == COMMAND_PORT ? in_service_ : mask_;
}

void InterruptController::out(uint16_t port, uint8_t value) {
  if (port == MASK_PORT) {
    mask_ = value;
    return;
  }
  if (value != END_OF_INTERRUPT) return;
  // Frees the line of the highest priority in service.
  in_service_ &= static_cast<uint8_t>(in_service_ - 1);
  EventRecorder::current().end_of_interrupt();
}

}  // namespace pc
