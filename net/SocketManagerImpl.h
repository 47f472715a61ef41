#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/Ref.h"
#include "net/CSockClient.h"
#include "net/CSockClientDelegate.h"

class SocketManagerBase;

// The bridge between a socket manager and its current connection. Each connection gets a new
// generation number; what a client reports is tagged with the generation it belonged to, so the
// manager can drop reports from a connection it has already closed.
class SocketManagerImpl : public engine::Ref, public CSockClientDelegate {
public:
    // With one reference owned by the caller.
    static SocketManagerImpl* create(SocketManagerBase* owner);
    ~SocketManagerImpl() override;

    // Closes the current connection (joining its thread) and opens a new one.
    void Connect(const char* host, int port);
    // Closes the current connection (joining its thread).
    void Disconnect();
    // Frames and queues a packet on the current connection; nothing without one.
    void Send(const unsigned char* data, int length);
    uint64_t GetGeneration() const { return generation_.load(); }

    // Receive thread: forwarded to the owner's inbox.
    void OnDisconnect() override;
    void OnRecv(unsigned char* data, long length) override;

private:
    explicit SocketManagerImpl(SocketManagerBase* owner) : owner_(owner) {}
    void ReleaseClient();

    SocketManagerBase* owner_;
    CSockClient* client_ = nullptr;
    // Changed only after the previous client's thread has been joined.
    std::atomic<uint64_t> generation_{0};
};
