#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Blocking socket steps shared by the test peers (the scripted peer and the protocol client):
// whole writes, exact reads and frame reads on a connected descriptor, each wait with a time
// limit so that a test that goes wrong ends by itself.
namespace framesocket {

using Bytes = std::vector<unsigned char>;

// A packet framed with the given key index and filler bytes.
Bytes Frame(const Bytes& packet, unsigned char keyIndex, const unsigned char (&filler)[3]);
// True when bytes arrive (or the peer closes) on fd within the time.
bool WaitReadable(int fd, int timeoutMs);
// Writes all the bytes; false on an error or a closed peer.
bool SendAll(int fd, const Bytes& bytes);
// Reads exactly n bytes; empty on time-out or close.
Bytes ReadExactly(int fd, size_t n, int timeoutMs);
// Reads one frame and returns its unscrambled payload if its length is possible and its CRC
// matches. rawFrame, when given, receives the frame as it arrived once it is read whole.
std::optional<Bytes> ReadFrame(int fd, int timeoutMs, Bytes* rawFrame = nullptr);
// True once the other end has closed (a read gives 0 or an error) within the time; whatever
// arrives before is discarded.
bool WaitClosed(int fd, int timeoutMs);

}  // namespace framesocket
