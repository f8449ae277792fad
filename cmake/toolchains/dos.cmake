# Real-mode code for a 386 under DOS from the host's g++ (-m16, with
# g++-multilib's 32-bit headers) and GNU ld: freestanding, no run-time
# library, no start files; the program's own start-up and linker script
# (dos/) make a .COM of it.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(dos_flags "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pie \
-fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fcf-protection=none")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none")
# The flags above are the whole of it: no build type adds its own.
foreach(lang CXX ASM)
  foreach(type DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_${lang}_FLAGS_${type}_INIT "")
  endforeach()
endforeach()
