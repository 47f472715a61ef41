/*
 * Runs queued GET requests on a worker thread and posts each result back through post_. send puts
 * a request in queue_ under mutex_ and wakes run, which takes it out, lets perform do the transfer
 * and posts the completion. Shutdown uses three flags: stopping_ ends the worker's wait, abort_
 * breaks off the transfer in hand, and alive_ silences completions already posted. One curl handle
 * serves the worker for its whole life, and perform resets its options for each request.
 */
#include "engine/services/HttpClient.h"

#include <curl/curl.h>

#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

namespace {

HttpClient* g_shared = nullptr;

void initCurlOnce() {
    // curl_global_init is not thread-safe in this curl: do it once, before any worker starts.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the curl callbacks share for one request. It lives on perform's stack, and body points into
// the response being built.
struct Transfer {
    std::string* body;
    size_t limit;
    bool overLimit = false;
    const std::atomic<bool>* abort;
};

// CURLOPT_MAXFILESIZE does not stop a body of unknown length here, so the limit is kept here.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The check comes before the append, so body never passes the limit. With a limit of 1000 and
    // 900 bytes held, a piece of 100 fits; one of 101 is refused whole.
    if (t->body->size() + n > t->limit) {
        t->overLimit = true;
        return 0;  // makes curl fail with CURLE_WRITE_ERROR
    }
    t->body->append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A result other than zero makes curl end the transfer with an error, which is how the
    // destructor avoids waiting for a full timeout.
    return t->abort->load() ? 1 : 0;
}

long orDefault(long value, long fallback) {
    return value > 0 ? value : fallback;
}

}  // namespace

HttpClient::HttpClient(EngineThreadPoster post, HttpClientOptions options)
    : post_(std::move(post)),
      options_(std::move(options)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    initCurlOnce();
    // Started last, since run uses the other members at once.
    worker_ = std::thread([this] { run(); });
}

// The scheduler is captured by reference, so it must outlive the client.
HttpClient::HttpClient(Scheduler& scheduler, HttpClientOptions options)
    : HttpClient([&scheduler](
                     std::function<void()> fn) { scheduler.performInEngineThread(std::move(fn)); },
                 std::move(options)) {}

HttpClient::~HttpClient() {
    // Cleared first, so completions already posted do nothing. They hold their own share of the
    // flag and can test it after the client is gone.
    alive_->store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the worker cannot test its condition, miss the change and
        // then sleep through the notify.
        stopping_ = true;
        queue_.clear();
    }
    abort_.store(true);
    wake_.notify_all();
    // The worker uses the members until it returns, so they may only go after this.
    worker_.join();
}

HttpClient* HttpClient::getInstance() {
    if (g_shared == nullptr) {
        g_shared = new HttpClient(*Director::getInstance()->getScheduler());
    }
    return g_shared;
}

void HttpClient::destroyInstance() {
    delete g_shared;
    g_shared = nullptr;
}

void HttpClient::send(HttpRequest request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void HttpClient::run() {
    CURL* curl = curl_easy_init();  // one handle, so connections are reused between requests
    for (;;) {
        HttpRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping and after each wake-up, so a request queued
            // earlier is not missed and a spurious wake-up does no harm.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                break;
            }
            // Moved out so that the lock can be released before the transfer; send does not wait
            // for the network.
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpResponse response;
        if (curl != nullptr) {
            response = perform(curl, request);
        } else {
            response.error = "curl_easy_init failed";
        }
        response.tag = request.tag;
        // A request without a completion is still carried out; only its result is dropped.
        if (abort_.load() || !request.onComplete) {
            continue;
        }
        post_([alive = alive_, done = std::move(request.onComplete),
               response = std::move(response)]() {
            // Tested when the completion runs, not when it is posted, since the client may be
            // destroyed in between.
            if (alive->load()) {
                done(response);
            }
        });
    }
    if (curl != nullptr) {
        curl_easy_cleanup(curl);
    }
}

HttpResponse HttpClient::perform(void* handle, const HttpRequest& request) {
    CURL* curl = static_cast<CURL*>(handle);
    // Clears the options of the last request but keeps live connections, so every option has to be
    // set again below.
    curl_easy_reset(curl);
    HttpResponse response;
    Transfer transfer{&response.body,
                      request.maxBodyBytes > 0 ? request.maxBodyBytes : options_.maxBodyBytes,
                      false, &abort_};
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from name lookups on this thread
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     orDefault(request.connectTimeoutMs, options_.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, orDefault(request.timeoutMs, options_.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options_.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options_.lowSpeedSeconds);
    // Lets curl refuse a body early when its announced size is too large; onBody covers the rest.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // the limit counts decoded bytes
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default, and without them onProgress would never see abort_.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    CURLcode result = curl_easy_perform(curl);
    // Read after failures too: a transfer that breaks off inside the body can carry 200, so
    // succeeded is the field to test.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.responseCode);
    // errorText ends with this call while the handle lives on, so the pointer must not stay in it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    if (result != CURLE_OK) {
        response.body.clear();
        if (transfer.overLimit) {
            response.error = "body larger than " + std::to_string(transfer.limit) + " bytes";
        } else {
            response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        }
    } else if (response.responseCode < 200 || response.responseCode > 299) {
        // Unlike a failed transfer, a bad status keeps the body that arrived.
        response.error = "HTTP status " + std::to_string(response.responseCode);
    } else {
        response.succeeded = true;
    }
    return response;
}

}  // namespace engine
