# Debian's hardening, as dpkg-buildflags gives it with hardening=+all: stack
# protector, format checks, fortified string and memory functions, a
# position-independent program, read-only relocations bound at start.
# Fortification needs the optimiser and would hide calls from the address
# sanitizer, so the debug and the sanitizer builds go without it.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT VANTREL_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
