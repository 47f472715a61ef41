# Fixtures of the network tests: a scripted loopback peer for the socket client, and (when the
# server is built) a reference server on an ephemeral loopback port with a temporary database.
st_library(support_net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptedPeer.cpp
  LIBS net_codec)
