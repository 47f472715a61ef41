#pragma once

#include <netinet/in.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "net/CEventFlg.h"
#include "net/CLockUtil.h"

class CSockClientBase;

// One TCP connection and its receive thread: a non-blocking socket polled every millisecond,
// which connects when asked, writes the send queue and hands what it reads to the owner. Knows
// nothing of frames. Create, Connect, Send, Disconnect and Destroy are for one other thread.
class CSockClientImpl {
public:
    // Consecutive empty receive passes (about 1 ms each) after which a silent connection ends.
    static constexpr int kDefaultIdlePassLimit = 15000;

    CSockClientImpl() = default;
    ~CSockClientImpl();
    CSockClientImpl(const CSockClientImpl&) = delete;
    CSockClientImpl& operator=(const CSockClientImpl&) = delete;

    // Starts the receive thread and returns once it has made its socket.
    void Create(CSockClientBase* owner);
    // Disconnects, stops and joins the receive thread. Never call it on the receive thread.
    void Destroy();
    // Connects on the next pass. host is a dotted IPv4 address or a name (resolved off the caller's
    // thread; a name that stays unresolved for the idle limit ends the connection).
    void Connect(const char* host, int port);
    // Closes the connection now. No owner callback arrives once this returns, not even one that
    // the receive thread was about to make.
    void Disconnect();
    // Queues a copy of the bytes; dropped when the socket is closed.
    void Send(const unsigned char* data, int length);

    // For tests: the idle limit of clients created from now on (process-wide).
    static void SetIdlePassLimit(int passes);
    static int GetIdlePassLimit();

private:
    static void* ThreadMainEntry(void* self);
    void ThreadMain();
    void ThreadMainCore();
    // With the client lock held: the connection is over; tells the owner (once) and closes.
    // Returns with the lock released.
    void EndConnectionLocked();
    void DisconnectCore();
    static bool ResolveIPv4(const std::string& host, int port, sockaddr_in& out);
    bool OnReceiveThread() const;

    CSockClientBase* owner_ = nullptr;  // guarded by lock_
    pthread_t thread_{};
    bool threadRunning_ = false;
    CEventFlg started_;
    CEventFlg quit_;
    CEventFlg sendPending_;
    CEventFlg connectRequested_;
    CLockUtil lock_;
    std::atomic<int> socket_{-1};  // -1: no socket; changed under lock_
    std::atomic<bool> closed_{false};
    bool socketFailed_ = false;  // receive thread only
    int idleCount_ = 0;          // receive thread only
    int idleLimit_ = kDefaultIdlePassLimit;
    sockaddr_in address_{};
    unsigned char recvBuffer_[1024] = {};
    std::list<std::vector<unsigned char>> sendQueue_;  // guarded by lock_
    size_t frontSent_ = 0;  // bytes of the first queued buffer already written
    std::string host_;      // guarded by lock_
    int port_ = 0;          // guarded by lock_
    bool resolving_ = false;
    std::chrono::steady_clock::time_point resolveSince_;
    pthread_t self_{};  // the receive thread, set before started_
    // True while the receive thread calls the owner's OnDisconnect, so that Disconnect from another
    // thread can wait for that call to end. Taken only briefly, never before lock_.
    std::mutex reportMutex_;
    std::condition_variable reportDone_;
    bool reporting_ = false;
};
