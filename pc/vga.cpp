/*
 * Models the VGA registers a text-mode program reaches through ports, with the retrace computed
 * from the clock rather than stored. Writes to out() set an index first and then data, and in()
 * reads back through the same indexes, so the order of port accesses matters. Text colours take
 * two steps, from palette register to DAC entry, and the constructor fills both so that they start
 * equal to default_text_color().
 */
#include "pc/vga.h"

#include "pc/event_recorder.h"

namespace pc {

namespace {
// The 64 colours of the EGA that mode 3 loads into DAC registers 0-63:
// bits 0-2 are blue, green, red at 2/3 and bits 3-5 the same at 1/3.
Rgb ega_color(int i) {
  // For i = 0x14, bits 2 and 4 are set: red gets 42, green 21 and blue 0, which is text colour 6,
  // brown.
  const auto level = [i](int hi, int lo) {
    return static_cast<uint8_t>(((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

constexpr uint8_t kTextPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
}  // namespace

bool in_retrace(int64_t t) {
  return t < frame_start_ns(frame_at_ns(t)) + RETRACE_NS;
}

int64_t next_retrace_edge(int64_t t) {
  const int64_t f = frame_at_ns(t);
  const int64_t retrace_end = frame_start_ns(f) + RETRACE_NS;
  // The result is strictly later than t: at the exact end of a retrace it is already the next
  // frame's start, so a caller stepping from edge to edge moves on.
  return retrace_end > t ? retrace_end : frame_start_ns(f + 1);
}

Rgb default_text_color(int c) {
  return ega_color(kTextPalette[c & 15]);
}

Vga::Vga(const Clock& clock) : clock_(clock) {
  // Entries 64-255 stay black; the palette loaded below points only into these 64.
  for (int i = 0; i < 64; ++i) dac_[i] = ega_color(i);
  for (int i = 0; i < 16; ++i) palette_[i] = kTextPalette[i];
  // Mode 3's cursor, lines 13-14 of the 16-line cell.
  crtc_[CURSOR_START] = 0x0D;
  crtc_[CURSOR_END] = 0x0E;
}

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case ATTRIBUTE_READ_PORT:
      return attr_index_ < 16 ? palette_[attr_index_] : mode_control_;
    case DAC_MASK_PORT:
      return pel_mask_;
    case DAC_READ_INDEX_PORT:
      return read_mode_ ? 0x03 : 0x00;
    case DAC_WRITE_INDEX_PORT:
      return write_index_;
    case DAC_DATA_PORT: {
      // Reads follow the read index whatever the last address write was.
      const Rgb& c = dac_[read_index_];
      EventRecorder::current().dac_register(read_index_);
      const uint8_t v = component_ == 0 ? c.r : component_ == 1 ? c.g : c.b;
      // Reads and writes share this counter, so an index write to either port restarts at red. The
      // 8-bit index wraps from 255 to 0.
      if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
      }
      return v;
    }
    case CRTC_INDEX_PORT:
      return crtc_index_;
    case CRTC_DATA_PORT:
      return crtc_[crtc_index_ & 0x1F];
    case INPUT_STATUS_PORT:
      attr_data_next_ = false;
      return in_retrace(clock_.now()) ? VERTICAL_RETRACE | DISPLAY_DISABLED : 0x00;
    default:
      return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case ATTRIBUTE_PORT:
      if (!attr_data_next_) {
        attr_index_ = value & 0x1F;
      } else if (attr_index_ < 16) {
        palette_[attr_index_] = value & 0x3F;
      } else if (attr_index_ == MODE_CONTROL) {
        mode_control_ = value;
      }
      // The turn passes even when the value was dropped for an unmodelled register, which keeps
      // index and data writes in step.
      attr_data_next_ = !attr_data_next_;
      break;
    case DAC_MASK_PORT:
      pel_mask_ = value;
      break;
    case DAC_READ_INDEX_PORT:
      read_index_ = value;
      read_mode_ = true;
      component_ = 0;
      break;
    case DAC_WRITE_INDEX_PORT:
      write_index_ = value;
      read_mode_ = false;
      component_ = 0;
      break;
    case DAC_DATA_PORT:
      // The DAC takes a colour once all three components are in.
      pending_[component_] = value & 0x3F;
      // A new index written before the third component abandons the partial colour and leaves the
      // DAC entry as it was.
      if (++component_ == 3) {
        component_ = 0;
        dac_[write_index_] = {pending_[0], pending_[1], pending_[2]};
        EventRecorder::current().dac_register(write_index_);
        ++write_index_;
      }
      break;
    case CRTC_INDEX_PORT:
      crtc_index_ = value;
      break;
    case CRTC_DATA_PORT:
      crtc_[crtc_index_ & 0x1F] = value;
      break;
    default:
      break;
  }
}

}  // namespace pc
