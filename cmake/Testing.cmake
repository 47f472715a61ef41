include(GoogleTest)

# st_test(name SOURCES ... LIBS ...): one GoogleTest program, its cases discovered for ctest.
# Tests run headless: SDL's dummy video and audio drivers, assets from the source tree.
function(st_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                        st_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 120
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ST_ASSETS_DIR=${ST_ASSETS_DIR};ST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
