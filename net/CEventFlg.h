#pragma once

#include <atomic>

#include "net/CLockUtil.h"

// A boolean flag shared between threads. Writers take the flag's own lock; readers need none.
class CEventFlg {
public:
    void SetEvent();
    void ResetEvent();
    bool GetEvent() const { return flag_.load(std::memory_order_acquire); }
    // Polls every millisecond until the flag is set.
    void Wait() const;

private:
    CLockUtil lock_;
    std::atomic<bool> flag_{false};
};
