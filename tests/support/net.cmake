# Fixtures of the network tests: a scripted loopback peer for the socket client, and a reference
# server on an ephemeral loopback port with a temporary database (plus a blocking protocol client),
# in-process or as the scallop-server program.
st_library(support_net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameSocket.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptedPeer.cpp
  LIBS net_codec)
target_sources(support_net PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ReferenceServer.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ServerProgram.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/TestDatabase.cpp)
target_link_libraries(support_net PUBLIC server_core PkgConfig::LIBPQ)
