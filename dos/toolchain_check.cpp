// What the DOS build needs of the compiler: real-mode code and its headers.
#include <cstddef>
#include <cstdint>
static_assert(sizeof(void*) == 4);
int check(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(port));
  return v;
}
