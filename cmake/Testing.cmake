include(GoogleTest)

# The shared main: sets the headless environment (SDL's dummy video and audio drivers, ST_ASSETS_DIR,
# ST_SOURCE_DIR) unless the caller already set it.
add_library(st_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
target_link_libraries(st_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_definitions(st_test_main PRIVATE ST_ASSETS_DIR="${ST_ASSETS_DIR}"
                                                ST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# st_test(name SOURCES ... LIBS ... [TIMEOUT seconds]): one GoogleTest program, its cases
# discovered for ctest; each case may take 120 s unless TIMEOUT says otherwise.
function(st_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} st_test_main st_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
