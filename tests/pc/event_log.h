// Records what happens inside the machine while it is alive: installed for
// the runs of one test, removed when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/event_recorder.h"

namespace testing_pc {

class EventLog : public pc::EventRecorder {
 public:
  struct BiosKey {
    uint8_t scan;
    uint8_t status1;
    uint8_t status2;
  };

  EventLog() { install(this); }
  ~EventLog() override { install(nullptr); }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void interrupt_request(int line) override {
    ++irqs;
    order.push_back("irq" + std::to_string(line));
  }
  void end_of_interrupt() override {
    ++eois;
    order.push_back("eoi");
  }
  void ctrl_break() override {
    ++breaks;
    order.push_back("break");
  }
  void bios_key(uint8_t scan, uint8_t status1, uint8_t status2) override {
    bios_keys.push_back({scan, status1, status2});
    order.push_back("bios");
  }

  int irqs = 0;
  int eois = 0;
  int breaks = 0;
  std::vector<BiosKey> bios_keys;
  std::vector<std::string> order;  // each event by name, as they came
};

}  // namespace testing_pc
