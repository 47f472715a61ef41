/*
 * Wraps a pthread mutex with default attributes; the mutex lives as long as the object.
 */
#include "net/CLockUtil.h"

CLockUtil::CLockUtil() {
    pthread_mutex_init(&mutex_, nullptr);
}

CLockUtil::~CLockUtil() {
    pthread_mutex_destroy(&mutex_);
}

void CLockUtil::Lock() {
    pthread_mutex_lock(&mutex_);
}

void CLockUtil::UnLock() {
    pthread_mutex_unlock(&mutex_);
}
