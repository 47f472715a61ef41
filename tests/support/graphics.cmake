# For test programs that draw text: the game fonts loaded before the first test, closed at the end.
st_library(support_graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameFonts.cpp
  LIBS engine_graphics GTest::gtest)
# The shared headless GL context and the frame comparison of the GL renderer's tests.
st_library(support_gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlContext.cpp
  LIBS engine_graphics)
