#pragma once

#include <cstddef>
#include <cstdint>

// Body of the socket-manager answer fuzz target, shared with net_tests, which replays the
// committed corpus. Aborts (through the sanitizers or FUZZ_CHECK) when it finds a fault.

// Input: received packets, each a 2-byte big-endian length and its bytes, handed to a socket
// manager as a server's answers would be. What the manager stores in the record stays within
// what the pages show, the avatar records passed on too, and the record saves and loads back
// as it was.
void FuzzSocketAnswers(const uint8_t* data, size_t size);
