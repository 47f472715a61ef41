#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Open connections per peer address, shared by both listeners: one address may hold at most
// `limit` of the server's descriptors at a time (0: no limit). Thread-safe.
class PeerLimit {
public:
    // Held for a connection's life; its end frees the address's place.
    class Slot {
    public:
        Slot(PeerLimit& owner, std::string address) : owner_(owner), address_(std::move(address)) {}
        ~Slot() { owner_.Release(address_); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        PeerLimit& owner_;
        std::string address_;
    };

    explicit PeerLimit(int limit) : limit_(limit) {}

    // A place for one more connection from address, or none when it holds `limit` already.
    std::unique_ptr<Slot> Acquire(const std::string& address) {
        if (limit_ > 0) {
            const std::lock_guard<std::mutex> l(mutex_);
            int& open = open_[address];
            if (open >= limit_) {
                return nullptr;
            }
            ++open;
        }
        return std::make_unique<Slot>(*this, address);
    }

private:
    void Release(const std::string& address) {
        if (limit_ <= 0) {
            return;
        }
        const std::lock_guard<std::mutex> l(mutex_);
        const auto it = open_.find(address);
        if (it != open_.end() && --it->second <= 0) {
            open_.erase(it);
        }
    }

    const int limit_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> open_;
};
