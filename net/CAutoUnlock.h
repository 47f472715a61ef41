#pragma once

#include "net/CLockUtil.h"

// Holds a CLockUtil for the lifetime of the object.
class CAutoUnlock {
public:
    explicit CAutoUnlock(CLockUtil* lock) : lock_(lock) { lock_->Lock(); }
    ~CAutoUnlock() { lock_->UnLock(); }
    CAutoUnlock(const CAutoUnlock&) = delete;
    CAutoUnlock& operator=(const CAutoUnlock&) = delete;

private:
    CLockUtil* lock_;
};
