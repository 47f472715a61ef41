include(GoogleTest)

# The shared main: sets the headless environment (SDL's dummy video and audio drivers, ST_ASSETS_DIR,
# ST_SOURCE_DIR) unless the caller already set it.
add_library(st_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
target_link_libraries(st_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_definitions(st_test_main PRIVATE ST_ASSETS_DIR="${ST_ASSETS_DIR}"
                                                ST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# st_test(name SOURCES ... LIBS ... [TIMEOUT seconds] [LABEL_CASES label regex ...]): one
# GoogleTest program, its cases discovered for ctest; each case may take 120 s unless TIMEOUT says
# otherwise. Each LABEL_CASES pair gives the label to the cases whose full name matches the regex
# (`ctest -L label`): "tsan" for the cases CI runs under ThreadSanitizer, "jvm" for those that
# start a JVM.
function(st_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABEL_CASES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} st_test_main st_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL_CASES)
    list(LENGTH ARG_LABEL_CASES count)
    math(EXPR odd "${count} % 2")
    if(odd)
      message(FATAL_ERROR "st_test(${name}): LABEL_CASES takes label and regex pairs")
    endif()
    # Discovery lists the cases only when ctest runs, so the labels are set then too, by a script
    # that ctest reads after the discovered cases (the order TEST_INCLUDE_FILES are added in).
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    set(body "set(st_pairs [==[${ARG_LABEL_CASES}]==])\n")
    string(APPEND body [==[
foreach(st_case IN LISTS @name@_TESTS)
  # A parameterised case's ctest name ends in "  # GetParam() = ...": the regex sees the name
  # without it.
  string(REGEX REPLACE "  # .*$" "" st_name "${st_case}")
  set(st_labels "")
  set(st_rest ${st_pairs})
  while(st_rest)
    list(POP_FRONT st_rest st_label st_regex)
    if(st_name MATCHES "${st_regex}")
      list(APPEND st_labels ${st_label})
    endif()
  endwhile()
  if(st_labels)
    set_tests_properties("${st_case}" PROPERTIES LABELS "${st_labels}")
  endif()
endforeach()
]==])
    string(CONFIGURE "${body}" body @ONLY)
    file(GENERATE OUTPUT "${script}" CONTENT "${body}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()
