#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The other side of a socket-client test: a loopback listener on an ephemeral port that accepts
// connections and sends and reads exactly what the test says, frames or raw bytes. Blocking calls
// with time limits, so a test that goes wrong ends by itself.
class ScriptedPeer {
public:
    using Bytes = std::vector<unsigned char>;

    ScriptedPeer();  // listening on 127.0.0.1, port chosen by the system
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const { return port_; }
    // Accepts the next connection (closing the previous one). False on time-out.
    bool Accept(int timeoutMs = 5000);
    bool SendBytes(const Bytes& bytes);
    // Frames a packet as the server does (random key index unless one is given).
    bool SendPacket(const Bytes& packet, int keyIndex = -1);
    static Bytes Frame(const Bytes& packet, unsigned char keyIndex);
    // Reads exactly n bytes; empty on time-out or close.
    Bytes ReadBytes(size_t n, int timeoutMs = 5000);
    // Reads one frame and returns its unscrambled payload if its CRC matches.
    std::optional<Bytes> ReadPacket(int timeoutMs = 5000, Bytes* rawFrame = nullptr);
    // True once the client has closed its end (read returns 0 or an error) within the time.
    bool WaitClosedByClient(int timeoutMs = 5000);
    // Closes the accepted connection; reset = abortive close (RST) instead of FIN.
    void CloseConnection(bool reset = false);
    void CloseListener();

private:
    int listener_ = -1;
    int conn_ = -1;
    int port_ = 0;
};
