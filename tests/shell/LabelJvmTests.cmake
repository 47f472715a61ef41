# Runs inside ctest after shell_tests' cases were discovered (gtest_discover_tests lists them in
# shell_tests_TESTS): the ones that need a JVM get the label "jvm".
foreach(test_name IN LISTS shell_tests_TESTS)
  if(test_name MATCHES "^ShellJni\\.")
    set_tests_properties("${test_name}" PROPERTIES LABELS jvm)
  endif()
endforeach()
