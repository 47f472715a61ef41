/*
 * Runs one connection on its own thread, in passes about a millisecond apart. A pass first serves
 * a connect request, then the send queue, then one read. Other threads leave their wishes in
 * members guarded by lock_ and raise an event flag, which the next pass sees. A connection that
 * ends by itself goes through EndConnectionLocked, one ended by the user through Disconnect; both
 * set closed_, which stops the thread.
 */
#include "net/CSockClientImpl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/CAutoUnlock.h"
#include "net/CSockClientBase.h"

namespace {
std::atomic<int> gIdlePassLimit{CSockClientImpl::kDefaultIdlePassLimit};
}

void CSockClientImpl::SetIdlePassLimit(int passes) {
    // Zero or a negative limit becomes 1, which ends the connection on the first empty pass.
    gIdlePassLimit.store(passes > 0 ? passes : 1);
}

int CSockClientImpl::GetIdlePassLimit() {
    return gIdlePassLimit.load();
}

CSockClientImpl::~CSockClientImpl() {
    Destroy();
}

void CSockClientImpl::Create(CSockClientBase* owner) {
    if (threadRunning_) {
        return;
    }
    {
        CAutoUnlock hold(&lock_);
        owner_ = owner;
    }
    // Copied once, so a later SetIdlePassLimit does not touch this client.
    idleLimit_ = GetIdlePassLimit();
    threadRunning_ = true;
    if (pthread_create(&thread_, nullptr, &CSockClientImpl::ThreadMainEntry, this) != 0) {
        threadRunning_ = false;
        closed_ = true;
        return;
    }
    // After this, self_ is set as well, which OnReceiveThread depends on.
    started_.Wait();
}

void CSockClientImpl::Destroy() {
    // Closing first also makes the loop stop by closed_; the queue is cleared only after the join,
    // when no pass can be using it.
    Disconnect();
    quit_.SetEvent();
    if (threadRunning_) {
        pthread_join(thread_, nullptr);
        threadRunning_ = false;
    }
    CAutoUnlock hold(&lock_);
    sendQueue_.clear();
    frontSent_ = 0;
    host_.clear();
}

void CSockClientImpl::Connect(const char* host, int port) {
    CAutoUnlock hold(&lock_);
    // A null host becomes an empty one, which never resolves, so the connection ends at the idle
    // limit.
    host_ = host != nullptr ? host : "";
    port_ = port;
    connectRequested_.SetEvent();
}

void CSockClientImpl::Disconnect() {
    DisconnectCore();
    // The receive thread must not wait here: reporting_ is cleared only after its own callback
    // returns, so it would wait for itself.
    if (threadRunning_ && !OnReceiveThread()) {
        // Wait out a disconnect report that the receive thread may be making right now.
        std::unique_lock<std::mutex> wait(reportMutex_);
        reportDone_.wait(wait, [this] { return !reporting_; });
    }
}

void CSockClientImpl::DisconnectCore() {
    CAutoUnlock hold(&lock_);
    // With no owner left, a later EndConnectionLocked closes without a report.
    owner_ = nullptr;
    const int fd = socket_.load();
    if (fd >= 0) {
        close(fd);
        socket_.store(-1);
    }
    closed_ = true;
}

void CSockClientImpl::Send(const unsigned char* data, int length) {
    // A quick check without the lock; the one under the lock decides. Empty buffers stay out
    // because send would return 0 for them, which the pass takes for the end of the connection.
    if (socket_.load() < 0 || length <= 0) {
        return;
    }
    CAutoUnlock hold(&lock_);
    if (socket_.load() < 0) {
        return;
    }
    sendQueue_.emplace_back(data, data + length);
    sendPending_.SetEvent();
}

bool CSockClientImpl::OnReceiveThread() const {
    return pthread_equal(pthread_self(), self_) != 0;
}

void* CSockClientImpl::ThreadMainEntry(void* self) {
    static_cast<CSockClientImpl*>(self)->ThreadMain();
    return nullptr;
}

void CSockClientImpl::ThreadMain() {
    self_ = pthread_self();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        int on = 1;
        // Passes send and receive with lock_ held, so a blocking call would shut out the other
        // thread.
        ioctl(fd, FIONBIO, &on);
        CAutoUnlock hold(&lock_);
        socket_.store(fd);
    } else {
        socketFailed_ = true;
    }
    started_.SetEvent();
    // Once the connection is over nothing more can happen on this client: the thread ends early
    // instead of idling until the client is destroyed.
    while (!quit_.GetEvent() && !closed_.load()) {
        ThreadMainCore();
        usleep(1000);
    }
}

bool CSockClientImpl::ResolveIPv4(const std::string& host, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    // A dotted address needs no lookup.
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) {
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// One pass. Once lock_ is taken, each way out releases it, either directly or through
// EndConnectionLocked.
void CSockClientImpl::ThreadMainCore() {
    if (socket_.load() < 0) {
        // A socket that could not be made: the connection it was asked for fails at once.
        if (socketFailed_ && connectRequested_.GetEvent()) {
            lock_.Lock();
            EndConnectionLocked();
        }
        return;
    }
    lock_.Lock();
    // Read again under the lock, as Disconnect may have closed the socket since the first check.
    const int fd = socket_.load();
    if (fd < 0) {
        lock_.UnLock();
        return;
    }

    // Served before the send queue, and each branch returns, so bytes queued during a lookup wait
    // until connect has been called.
    if (connectRequested_.GetEvent()) {
        const std::string host = host_;
        const int port = port_;
        // A name lookup may take long: the main thread must be able to Send or Disconnect
        // meanwhile.
        lock_.UnLock();
        sockaddr_in address{};
        const bool resolved = ResolveIPv4(host, port, address);
        lock_.Lock();
        // Disconnect may have closed the socket during the lookup; the number in fd must not be
        // used then.
        if (socket_.load() != fd) {
            lock_.UnLock();
            return;
        }
        // The request flag stays set, so the next pass tries again. Time counts as well as passes,
        // because one lookup can take seconds: with a limit of 15000 and lookups of 5 s, the clock
        // starts at the first failure and the fourth one ends the connection.
        if (!resolved) {
            const auto now = std::chrono::steady_clock::now();
            if (!resolving_) {
                resolving_ = true;
                resolveSince_ = now;
            }
            ++idleCount_;
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - resolveSince_).count();
            if (idleCount_ >= idleLimit_ || waited >= idleLimit_) {
                EndConnectionLocked();
                return;
            }
            lock_.UnLock();
            return;
        }
        resolving_ = false;
        address_ = address;
        // On a non-blocking socket this normally returns before the connection stands; a failure
        // shows up in a later send or recv.
        connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
        connectRequested_.ResetEvent();
        idleCount_ = 0;
        lock_.UnLock();
        return;
    }

    if (sendPending_.GetEvent()) {
        while (!sendQueue_.empty()) {
            std::vector<unsigned char>& front = sendQueue_.front();
            // A partial write is resumed: if 600 of 1000 bytes are taken, frontSent_ is 600 and
            // the next call offers the other 400. MSG_NOSIGNAL turns a write to a closed
            // connection into an error instead of a SIGPIPE.
            const ssize_t n =
                ::send(fd, front.data() + frontSent_, front.size() - frontSent_, MSG_NOSIGNAL);
            if (n > 0) {
                frontSent_ += static_cast<size_t>(n);
                if (frontSent_ == front.size()) {
                    sendQueue_.pop_front();
                    frontSent_ = 0;
                }
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                break;  // the socket's buffer is full (or still connecting): next pass goes on
            }
            // Reset, refused or closed while writing: the connection is over.
            EndConnectionLocked();
            return;
        }
        if (sendQueue_.empty()) {
            sendPending_.ResetEvent();
        }
        idleCount_ = 0;
    }

    std::memset(recvBuffer_, 0, sizeof(recvBuffer_));
    const ssize_t n = recv(fd, recvBuffer_, sizeof(recvBuffer_), 0);
    if (n > 0) {
        idleCount_ = 0;
        // Without an owner the bytes are dropped. Holding lock_ keeps Disconnect from clearing
        // owner_ during the call.
        const bool keep = owner_ == nullptr || owner_->Recv(recvBuffer_, static_cast<int>(n));
        if (!keep) {
            EndConnectionLocked();
            return;
        }
        lock_.UnLock();
        return;
    }
    // errno is not examined: any negative result counts as an empty pass. Zero means the peer has
    // closed and ends the connection at once.
    if (n < 0) {
        ++idleCount_;
        if (idleCount_ < idleLimit_) {
            lock_.UnLock();
            return;
        }
    }
    EndConnectionLocked();
}

void CSockClientImpl::EndConnectionLocked() {
    CSockClientBase* owner = owner_;
    // Cleared under the lock, so the end is reported at most once.
    owner_ = nullptr;
    if (owner == nullptr) {
        lock_.UnLock();
        DisconnectCore();
        return;
    }
    {
        // Raised before lock_ is released: a Disconnect that gets the lock next is sure to see the
        // report and wait for it.
        std::lock_guard<std::mutex> report(reportMutex_);
        reporting_ = true;
    }
    // The owner's callback may call Disconnect, which takes lock_ itself.
    lock_.UnLock();
    owner->OnDisconnect();
    // The owner normally disconnects in its callback; make sure the socket is closed either way.
    DisconnectCore();
    {
        std::lock_guard<std::mutex> report(reportMutex_);
        reporting_ = false;
    }
    reportDone_.notify_all();
}
