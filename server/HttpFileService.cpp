/*
 * Runs one request head through cpp-httplib over an in-memory stream, so the library parses and
 * answers it as if on a connection while the answer gathers in a string.
 */
#include "server/HttpFileService.h"

#include <algorithm>
#include <cstring>

namespace {

// The request's bytes in, the answer's bytes out.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(const std::string& in, std::string& out, std::string address, int port)
        : in_(in), out_(out), address_(std::move(address)), port_(port) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // pos_ never passes the end, so the subtraction cannot wrap. With 100 bytes in and 90
        // read, asking for 64 gives 10, then 0, which means end of input.
        const size_t n = std::min(size, in_.size() - pos_);
        std::memcpy(ptr, in_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = address_;
        port = port_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    // No descriptor: the library must not wait on one (or compare it with FD_SETSIZE).
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    // Both strings are borrowed and must outlive the stream.
    const std::string& in_;
    std::string& out_;
    size_t pos_ = 0;
    std::string address_;
    int port_;
};

}  // namespace

std::string HttpFileService::Answer(const std::string& head, const std::string& peerAddress,
                                    int peerPort) {
    std::string out;
    MemoryStream stream(head, out, peerAddress, peerPort);
    // Only an output of the call, ignored since each stream carries one request; the `true` below
    // asks for the close.
    bool closed = true;
    process_request(stream, true, closed, nullptr);
    return out;
}
