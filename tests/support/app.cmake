# Fixture of the tests and benchmarks that run the game's application object: a recording host
# with the English texts, temporary folders, the headless director and recorded audio.
st_library(support_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameAppHarness.cpp
  LIBS shell_app engine_desktop support_shell support_engine support_services)
target_compile_definitions(support_app PRIVATE ST_DEFAULT_ASSETS_DIR="${ST_ASSETS_DIR}")
