# Every dependency comes from Debian's packages (scripts/setup installs them). An Android build
# takes the NDK's own libraries and fetches the rest at pinned releases
# (cmake/AndroidDependencies.cmake).
find_package(Threads REQUIRED)
if(ANDROID)
  include(${CMAKE_CURRENT_LIST_DIR}/AndroidDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
# PNG decoding and encoding run on zlib, which every phone has.
find_package(ZLIB REQUIRED)
# TrueType text: stb_truetype, header only, compiled into the engine (Debian's libstb-dev).
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(st_stb INTERFACE)
target_include_directories(st_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
# The GL renderer: OpenGL ES 2.0 through EGL (Mesa's llvmpipe runs it headless).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
# liblog, the phone's log; Debian's Linux build (android-liblog-dev) keeps it in android/ folders.
find_path(ST_ANDROID_LOG_INCLUDE_DIR android/log.h PATH_SUFFIXES android REQUIRED)
find_library(ST_ANDROID_LOG_LIBRARY log PATH_SUFFIXES android REQUIRED)
add_library(android::log INTERFACE IMPORTED)
target_include_directories(android::log INTERFACE ${ST_ANDROID_LOG_INCLUDE_DIR})
target_link_libraries(android::log INTERFACE ${ST_ANDROID_LOG_LIBRARY})
# OGG decoding: libvorbisfile over libvorbis and libogg, linked from Debian's static archives
# (built as PIC), so the Android library needs no libvorbis on the phone.
pkg_check_modules(VORBISFILE REQUIRED vorbisfile)
find_library(ST_VORBISFILE_A libvorbisfile.a REQUIRED)
find_library(ST_VORBIS_A libvorbis.a REQUIRED)
find_library(ST_OGG_A libogg.a REQUIRED)
add_library(st_vorbisfile INTERFACE)
target_include_directories(st_vorbisfile SYSTEM INTERFACE ${VORBISFILE_INCLUDE_DIRS})
target_link_libraries(st_vorbisfile INTERFACE ${ST_VORBISFILE_A} ${ST_VORBIS_A} ${ST_OGG_A} m)
# Debian's JDK is found from javac when JAVA_HOME is not set.
if(NOT DEFINED ENV{JAVA_HOME} OR "$ENV{JAVA_HOME}" STREQUAL "")
  find_program(ST_JAVAC javac REQUIRED)
  file(REAL_PATH ${ST_JAVAC} st_javac_real)
  get_filename_component(st_jdk_bin ${st_javac_real} DIRECTORY)
  get_filename_component(st_jdk_home ${st_jdk_bin} DIRECTORY)
  set(ENV{JAVA_HOME} ${st_jdk_home})
endif()
# The JNI headers: on the device the VM is the host process, never a library the JNI library links.
find_package(JNI REQUIRED)
# pugixml from Debian's static archive (built PIC), so the JNI library needs no libpugixml.
find_package(pugixml REQUIRED)
if(ST_PHONE_ONLY)
  return()
endif()

# The desktop programs, the server, the tests and the benchmarks. SDL2 is the desktop runner's
# window, renderer, input and sound device (engine_desktop).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_package(OpenSSL REQUIRED)
find_package(Java REQUIRED COMPONENTS Development)
find_package(CLI11 REQUIRED)
# Debian ships cpp-httplib as a compiled library with pkg-config only.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib::httplib ALIAS PkgConfig::HTTPLIB)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(st_asio INTERFACE)
target_include_directories(st_asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(st_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(st_asio INTERFACE Threads::Threads)
if(ST_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # libpng: an independent reference for the PNG decoder's tests only.
  find_package(PNG REQUIRED)
endif()
if(ST_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
