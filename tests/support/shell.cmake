# Recording host for tests of anything that reaches the host through the Native* functions.
st_library(support_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingHost.cpp
  LIBS shell_bridge)
