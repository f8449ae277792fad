// Which of the DAC's registers the code under test reads or writes whole,
// for as long as the watch lives.
#pragma once

#include <bitset>

#include "pc/event_recorder.h"

namespace test_run {

class DacWatch : public pc::EventRecorder {
 public:
  DacWatch() { install(this); }
  ~DacWatch() override { install(nullptr); }
  DacWatch(const DacWatch&) = delete;
  DacWatch& operator=(const DacWatch&) = delete;
  void dac_register(int index) override { touched.set(static_cast<size_t>(index)); }

  std::bitset<256> touched;
};

}  // namespace test_run
