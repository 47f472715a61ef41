# Fixture of every test that runs the engine: a headless director stepped by dt, with touches
# and keys fed by screen point.
add_library(support_engine STATIC ${CMAKE_CURRENT_LIST_DIR}/HeadlessDirector.cpp)
target_include_directories(support_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(support_engine PUBLIC engine_core PRIVATE st_warnings)
