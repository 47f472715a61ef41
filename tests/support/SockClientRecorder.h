/*
 * Hands socket events from the thread that reports them to a waiting test thread. The callbacks
 * change the shared state under one mutex and signal one condition variable; the waits recheck
 * their condition under that mutex, so an event that came before the wait is not lost.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "net/CSockClientDelegate.h"

// A socket-client delegate for tests: keeps every packet and counts the disconnects (reported on
// the client's receive thread), with waits that end at a time limit.
class SockClientRecorder : public CSockClientDelegate {
public:
    using Bytes = std::vector<unsigned char>;

    void OnDisconnect() override {
        std::lock_guard<std::mutex> l(m_);
        ++disconnects_;
        cv_.notify_all();
    }
    void OnRecv(unsigned char* data, long length) override {
        std::lock_guard<std::mutex> l(m_);
        // Copies the bytes, so the record does not depend on the caller's buffer after return.
        packets_.emplace_back(data, data + length);
        cv_.notify_all();
    }
    // Here n is the total since construction, not the number of new packets: with three already
    // stored, WaitPackets(3) returns true at once.
    bool WaitPackets(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, limit, [&] { return packets_.size() >= n; });
    }
    bool WaitDisconnect(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, limit, [&] { return disconnects_ > 0; });
    }
    // Returns a copy taken under the lock, so a test can inspect it while more packets arrive.
    std::vector<Bytes> Packets() {
        std::lock_guard<std::mutex> l(m_);
        return packets_;
    }
    int Disconnects() {
        std::lock_guard<std::mutex> l(m_);
        return disconnects_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Bytes> packets_;
    int disconnects_ = 0;
};
