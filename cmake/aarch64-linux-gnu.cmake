# Cross-build for 64-bit ARM Linux against a private sysroot unpacked from Debian's arm64 packages
# (scripts/arm64-sysroot); programs and tests run under qemu-aarch64. Used by scripts/test-arm64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DST_ARM64_SYSROOT=DIR ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT ST_ARM64_SYSROOT)
  set(ST_ARM64_SYSROOT $ENV{ST_ARM64_SYSROOT})
endif()
if(NOT IS_DIRECTORY "${ST_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "ST_ARM64_SYSROOT must name a sysroot made by scripts/arm64-sysroot")
endif()
# Seen again by every try_compile.
set(ENV{ST_ARM64_SYSROOT} ${ST_ARM64_SYSROOT})
set(CMAKE_SYSROOT ${ST_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${ST_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${ST_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${ST_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ST_ARM64_SYSROOT})

# The emulator finds the sysroot's loader and libraries through QEMU_LD_PREFIX. A small script
# rather than a list, so that a test can also start a child program through it (no binfmt here).
find_program(ST_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(st_qemu_run ${CMAKE_BINARY_DIR}/qemu-run)
file(WRITE ${st_qemu_run}
     "#!/bin/sh\nQEMU_LD_PREFIX='${ST_ARM64_SYSROOT}' exec '${ST_QEMU_AARCH64}' \"$@\"\n")
file(CHMOD ${st_qemu_run} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${st_qemu_run})
