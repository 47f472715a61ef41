# Fixtures of the engine services' tests (and of anything that needs temporary folders or a
# local HTTP server): temporary writable and cache folders, a static HTTP server on loopback.
add_library(support_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/StaticHttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TempFolder.cpp)
target_include_directories(support_services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(support_services PUBLIC engine_services httplib::httplib Threads::Threads
                                       PRIVATE st_warnings)
