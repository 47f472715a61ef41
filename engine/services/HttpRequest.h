#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace engine {

// What a finished request hands its completion. succeeded only for a 2xx answer received whole
// within the limits; a 404 (any status from 300 on that was not followed, any 4xx or 5xx), a
// timeout, a refused scheme or an over-size body is a failure. body holds what arrived (an error
// page for a failed status; empty when the transfer itself failed).
struct HttpResponse {
    bool succeeded = false;
    long responseCode = 0;  // the final HTTP status, 0 when none arrived
    std::string body;
    std::string tag;    // the request's tag, as given
    std::string error;  // why it failed, for logs; empty on success
};

// One GET. Zero limits take the client's defaults.
struct HttpRequest {
    std::string url;  // http:// only (also for redirects); https:// fails with a clear error
    std::string tag;
    // Runs on the engine thread in a later frame, never when the client was destroyed first.
    std::function<void(const HttpResponse&)> onComplete;
    long connectTimeoutMs = 0;
    long timeoutMs = 0;  // the whole transfer
    size_t maxBodyBytes = 0;
};

}  // namespace engine
