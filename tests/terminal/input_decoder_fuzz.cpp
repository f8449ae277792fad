// Any bytes, cut into reads anywhere and at any times: the decoder must
// neither fail nor give keys the PC does not have, and must always settle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/key_hold.h"
#include "pc/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  terminal::InputDecoder d;
  terminal::KeyHold hold;
  d.set_exact(data[0] & 1);
  std::vector<terminal::Event> events;
  std::vector<terminal::KeyChange> changes;
  int64_t t = 0;
  size_t i = 1;
  // Each read: a length byte, a gap byte (ms), then that many bytes.
  while (i + 2 <= size) {
    const size_t len = data[i] % 32;
    t += int64_t{data[i + 1]} * 1'000'000;
    i += 2;
    const size_t n = len < size - i ? len : size - i;
    if (d.deadline() <= t) d.expire(d.deadline(), events);
    d.feed(std::string_view(reinterpret_cast<const char*>(data + i), n), t, events);
    i += n;
    for (const terminal::Event& e : events) {
      if (e.type != terminal::Event::Type::Key) continue;
      if (pc::key_name(e.key) == nullptr && !e.key.extended) std::abort();
      if (!e.exact) hold.press(e.key, t, changes);
    }
    events.clear();
    hold.expire(t, changes);
    changes.clear();
  }
  d.expire(t + 10'000'000'000, events);
  if (d.deadline() != INT64_MAX) std::abort();  // nothing left waiting
  return 0;
}
