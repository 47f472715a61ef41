#pragma once

#include <httplib.h>

#include <string>

// cpp-httplib's request handling without its sockets: the server's own listener reads a whole
// request head (bounded in size, under the request deadline, without holding a thread) and hands
// it here; the answer comes back as bytes to write. The library's listener, whose fixed pool of
// threads one trickling peer per thread could hold, is never started.
class HttpFileService : public httplib::Server {
public:
    // The answer to one request (its head, and no body: the service takes none), with
    // "Connection: close".
    std::string Answer(const std::string& head, const std::string& peerAddress, int peerPort);
};
