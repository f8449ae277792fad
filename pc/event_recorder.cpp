/*
 * Holds a pointer to the installed recorder; without one, current hands out a shared recorder
 * whose callbacks do nothing.
 */
#include "pc/event_recorder.h"

namespace pc {

namespace {
EventRecorder* installed = nullptr;
}  // namespace

void EventRecorder::install(EventRecorder* recorder) {
  installed = recorder;
}

EventRecorder& EventRecorder::current() {
  static EventRecorder nothing;
  return installed != nullptr ? *installed : nothing;
}

}  // namespace pc
