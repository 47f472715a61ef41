/*
 * Sets, clears and polls an atomic flag; the release stores pair with the acquire load that Wait
 * repeats.
 */
#include "net/CEventFlg.h"

#include <unistd.h>

#include "net/CAutoUnlock.h"

void CEventFlg::SetEvent() {
    CAutoUnlock hold(&lock_);
    flag_.store(true, std::memory_order_release);
}

void CEventFlg::ResetEvent() {
    CAutoUnlock hold(&lock_);
    flag_.store(false, std::memory_order_release);
}

void CEventFlg::Wait() const {
    while (!GetEvent()) {
        usleep(1000);
    }
}
