/*
 * Plays a server by script: the constructor opens a listener, Accept takes one client at a time,
 * and the send and read calls act on that current connection. Both descriptors use -1 for closed,
 * which makes the close methods repeatable and lets the destructor call them in any state.
 */
#include "tests/support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "tests/support/FrameSocket.h"

ScriptedPeer::ScriptedPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener_, 16);
    socklen_t len = sizeof(a);
    // Port 0 in the bind leaves the choice to the system, so the real number has to be read back,
    // and converted from network byte order, before Port can report it.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

ScriptedPeer::~ScriptedPeer() {
    CloseConnection();
    CloseListener();
}

bool ScriptedPeer::Accept(int timeoutMs) {
    CloseConnection();
    // accept4 has no time limit of its own on this blocking socket, so readiness is awaited first.
    if (listener_ < 0 || !framesocket::WaitReadable(listener_, timeoutMs)) {
        return false;
    }
    conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

bool ScriptedPeer::SendBytes(const Bytes& bytes) {
    return framesocket::SendAll(conn_, bytes);
}

ScriptedPeer::Bytes ScriptedPeer::Frame(const Bytes& packet, unsigned char keyIndex) {
    // Fixed filler leaves the packet and key index as the only inputs that vary between frames.
    const unsigned char filler[3] = {0x5C, 0xA1, 0x10};
    return framesocket::Frame(packet, keyIndex, filler);
}

bool ScriptedPeer::SendPacket(const Bytes& packet, int keyIndex) {
    // The fixed seed repeats the same series of key indexes in each run, shared by all peers in
    // the process. A given index is cut to one byte: 256 becomes 0.
    static std::mt19937 rng(12345);
    const unsigned char key =
        static_cast<unsigned char>(keyIndex >= 0 ? keyIndex : static_cast<int>(rng() & 0xFF));
    return SendBytes(Frame(packet, key));
}

ScriptedPeer::Bytes ScriptedPeer::ReadBytes(size_t n, int timeoutMs) {
    return framesocket::ReadExactly(conn_, n, timeoutMs);
}

std::optional<ScriptedPeer::Bytes> ScriptedPeer::ReadPacket(int timeoutMs, Bytes* rawFrame) {
    return framesocket::ReadFrame(conn_, timeoutMs, rawFrame);
}

bool ScriptedPeer::WaitClosedByClient(int timeoutMs) {
    return framesocket::WaitClosed(conn_, timeoutMs);
}

void ScriptedPeer::CloseConnection(bool reset) {
    if (conn_ < 0) {
        return;
    }
    if (reset) {
        // Lingering switched on with zero seconds makes close drop unsent data and send RST.
        linger l{1, 0};
        setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    close(conn_);
    conn_ = -1;
}

// The accepted connection stays open; only further Accept calls fail.
void ScriptedPeer::CloseListener() {
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
    }
}
