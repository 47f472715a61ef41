#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/services/HttpRequest.h"

namespace engine {

class Scheduler;

struct HttpClientOptions {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;
    size_t maxBodyBytes = 8u << 20;
    // A transfer slower than this many bytes a second for lowSpeedSeconds is abandoned.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 15;
    long maxRedirects = 5;
    std::string userAgent = "scallop-toss";
};

// HTTP/1.1 GET of http:// URLs over POSIX sockets on one worker thread, one request (and one
// connection) at a time in the order sent. Completions are handed to the engine thread through the
// poster (the scheduler's performInEngineThread), so they run at the start of a later frame.
// Create, send and destroy on the engine thread. Destroying the client aborts the transfer in hand,
// drops the queue, joins the worker (waits end at once through a wake pipe), and completions
// already posted but not yet run never run.
class HttpClient {
public:
    using EngineThreadPoster = std::function<void(std::function<void()>)>;

    explicit HttpClient(EngineThreadPoster post, HttpClientOptions options = {});
    explicit HttpClient(Scheduler& scheduler, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The shared client, delivering through the director's scheduler.
    static HttpClient* getInstance();
    static void destroyInstance();

    void send(HttpRequest request);

    const HttpClientOptions& options() const { return options_; }

private:
    void run();
    HttpResponse perform(const HttpRequest& request);

    EngineThreadPoster post_;
    HttpClientOptions options_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HttpRequest> queue_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};  // checked by every wait of the transfer in hand
    int wakeRead_ = -1;               // readable once the client is being destroyed
    int wakeWrite_ = -1;
    std::thread worker_;
};

}  // namespace engine
