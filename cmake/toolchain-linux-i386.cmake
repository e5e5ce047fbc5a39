# Build for 32-bit x86 Linux on an x86-64 Debian host: g++ -m32 (g++-multilib)
# against the i386 multi-arch development packages. The tests run under
# qemu-i386 (the host kernel runs no 32-bit code).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# SSE arithmetic: float results in single precision, as on x86-64 (x87
# keeps them wider; src/graphics/bitmap.cpp refuses that).
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Libraries, CMake packages and pkg-config files of i386 only; headers and
# programs are shared with the host.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(MORVANE_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_QEMU_I386} -L /)
# Debian's name of the architecture (for packages unpacked into the build).
set(MORVANE_DEBIAN_ARCH i386)
