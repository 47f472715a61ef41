# Debian's hardening flags (dpkg-buildflags with hardening=+all) for every optimised build, so
# the shipped programs carry them: checked string and memory functions, stack protector, full
# RELRO (-z relro -z now) and position-independent executables. Left out under the sanitizers
# (which replace those functions) and in Debug (fortify needs optimisation).
include(CheckPIESupported)
check_pie_supported()
if(NOT ST_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
