#pragma once

#include <pthread.h>

// A plain (not recursive) POSIX mutex.
class CLockUtil {
public:
    CLockUtil();
    ~CLockUtil();
    CLockUtil(const CLockUtil&) = delete;
    CLockUtil& operator=(const CLockUtil&) = delete;

    void Lock();
    void UnLock();

private:
    pthread_mutex_t mutex_;
};
