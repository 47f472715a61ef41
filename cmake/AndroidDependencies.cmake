# The Android (NDK) build's dependencies, under the names the Debian build gives them. zlib, liblog,
# EGL and GLES 2 are the NDK's own; pugixml, stb and libogg/libvorbis are fetched at pinned
# releases and built static with the library. Only an NDK configure reads this file.
include(FetchContent)

find_package(ZLIB REQUIRED)
find_package(JNI REQUIRED)  # the NDK's jni.h; no JVM library on Android
foreach(lib EGL GLESv2 log)
  find_library(ST_NDK_${lib} ${lib} REQUIRED)
endforeach()
add_library(PkgConfig::EGL INTERFACE IMPORTED)
target_link_libraries(PkgConfig::EGL INTERFACE ${ST_NDK_EGL})
add_library(PkgConfig::GLESV2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::GLESV2 INTERFACE ${ST_NDK_GLESv2})
add_library(android::log INTERFACE IMPORTED)
target_link_libraries(android::log INTERFACE ${ST_NDK_log})

set(BUILD_SHARED_LIBS OFF)
set(BUILD_TESTING OFF)

# The same releases Debian packages for the desktop build, so both builds run the same code.
# XML (ad settings and app lists): pugixml::static.
FetchContent_Declare(pugixml GIT_REPOSITORY https://github.com/zeux/pugixml.git GIT_TAG v1.13)
# OGG decoding: libogg, then libvorbis (whose find_package(Ogg) the fetched libogg answers).
FetchContent_Declare(ogg GIT_REPOSITORY https://github.com/xiph/ogg.git GIT_TAG v1.3.5
                     OVERRIDE_FIND_PACKAGE)
FetchContent_Declare(vorbis GIT_REPOSITORY https://github.com/xiph/vorbis.git GIT_TAG v1.3.7)
# stb (header-only: stb_truetype for text), at Debian's snapshot (git20220908.8b5f1f3).
FetchContent_Declare(stb GIT_REPOSITORY https://github.com/nothings/stb.git GIT_TAG 8b5f1f3)

FetchContent_MakeAvailable(pugixml ogg vorbis stb)

add_library(st_vorbisfile INTERFACE)
target_link_libraries(st_vorbisfile INTERFACE vorbisfile vorbis ogg)
add_library(st_stb INTERFACE)
target_include_directories(st_stb SYSTEM INTERFACE ${stb_SOURCE_DIR})
