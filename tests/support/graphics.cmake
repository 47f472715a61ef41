# For test programs that draw text: the fonts closed once at the end of the program.
st_library(support_graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontsAtExit.cpp
  LIBS engine_graphics GTest::gtest)
# The shared headless GL context and the frame comparison of the GL renderer's tests.
st_library(support_gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlContext.cpp
  LIBS engine_graphics)
