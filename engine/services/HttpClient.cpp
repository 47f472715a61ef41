/*
 * Fetches files with plain HTTP GET requests, one at a time, on a worker thread. send queues a
 * request, run takes it out and has perform do the whole transfer, and the response goes back
 * through post_ to the thread where callbacks run. For each hop of a redirect chain, perform
 * parses the URL, opens a fresh Connection, sends the request and reads the head, then reads the
 * body of the final answer. Any step may throw TransferError, which perform turns into the
 * response's error text. Shutdown sets abort_ and writes to a pipe that each socket wait also
 * polls, so the worker can be joined without waiting for a deadline.
 */
#include "engine/services/HttpClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

namespace {

// No lock guards this pointer, so getInstance and destroyInstance belong on one thread.
HttpClient* g_shared = nullptr;

using Clock = std::chrono::steady_clock;

// Limits on what a server may send before the body.
constexpr size_t kMaxLineBytes = 8192;
// Shared by a final head and the interim answers before it; trailers after a chunked body get an
// allowance of the same size.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxInterimAnswers = 8;  // 1xx answers skipped before the real one

// Zero or a negative value in a request means "use the client's option".
long orDefault(long value, long fallback) {
    return value > 0 ? value : fallback;
}

// ASCII only, so the result does not depend on the locale and bytes above 0x7f pass unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && lowered(s.substr(0, prefix.size())) == prefix;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return "";
    }
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Thrown inside one transfer; becomes the response's error.
struct TransferError {
    std::string what;
};

struct Url {
    std::string host;  // without brackets
    std::string port;
    std::string target;  // path and query, never empty

    // Puts back the brackets an IPv6 host needs and leaves out the default port: host "::1" with
    // port "8080" gives "[::1]:8080", and host "h" with port "80" gives "h".
    std::string hostHeader() const {
        std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        return port == "80" ? h : h + ":" + port;
    }
    std::string text() const { return "http://" + hostHeader() + target; }
};

// Spaces, control characters and non-ASCII bytes are refused because the text is pasted into the
// request line and Host header, where a line break would start a new header.
bool allowedInUrl(const std::string& s) {
    for (unsigned char c : s) {
        if (c <= ' ' || c >= 0x7f) {
            return false;
        }
    }
    return true;
}

// Only http: the files fetched are public and served over plain HTTP.
Url parseUrl(const std::string& text) {
    if (startsWithNoCase(text, "https://")) {
        throw TransferError{"https is not supported (plain http only): " + text};
    }
    if (!startsWithNoCase(text, "http://")) {
        throw TransferError{"unsupported URL (http only): " + text};
    }
    if (!allowedInUrl(text)) {
        throw TransferError{"malformed URL: " + text};
    }
    std::string rest = text.substr(7);
    // The fragment is cut before anything else is split off, so it never reaches the server.
    rest = rest.substr(0, rest.find('#'));
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    Url url;
    // For "h:8080?x=1" the authority is "h:8080" and the target "?x=1", which the next step turns
    // into "/?x=1". A target therefore starts with '/' in all cases, which resolveLocation relies
    // on.
    url.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (url.target[0] == '?') {
        url.target = "/" + url.target;
    }
    if (authority.find('@') != std::string::npos) {
        throw TransferError{"credentials in URLs are not supported: " + text};
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            throw TransferError{"malformed URL: " + text};
        }
        // "[::1]:8080" gives host "::1" and port "8080". The brackets are dropped because
        // getaddrinfo expects the bare address.
        url.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            throw TransferError{"malformed URL: " + text};
        }
        portText = after.empty() ? "" : after.substr(1);
    } else {
        size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        portText = colon == std::string::npos ? "" : authority.substr(colon + 1);
    }
    if (url.host.empty()) {
        throw TransferError{"no host in URL: " + text};
    }
    if (portText.empty()) {
        portText = "80";
    }
    // The order of the tests matters: at most five digits and nothing else must hold before
    // std::stol runs, or it could throw its own exception or accept a sign.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(portText) < 1 || std::stol(portText) > 65535) {
        throw TransferError{"bad port in URL: " + text};
    }
    // Going through a number drops leading zeros, so "0080" becomes "80" and hostHeader recognises
    // the default port.
    url.port = std::to_string(std::stol(portText));
    return url;
}

// Location against the URL it came from: absolute, scheme-relative, absolute path or relative
// path (dot segments are left to the server).
std::string resolveLocation(const Url& base, const std::string& location) {
    if (location.find("://") != std::string::npos &&
        location.find("://") < location.find_first_of("/?#")) {
        return location;
    }
    if (location.compare(0, 2, "//") == 0) {
        return "http:" + location;
    }
    std::string origin = "http://" + base.hostHeader();
    if (!location.empty() && location[0] == '/') {
        return origin + location;
    }
    // With a base target of "/a/b?q", the path is "/a/b": location "?z" gives "/a/b?z" and "c"
    // gives "/a/c".
    std::string path = base.target.substr(0, base.target.find('?'));
    if (location.empty()) {
        return base.text();
    }
    if (location[0] == '?') {
        return origin + path + location;
    }
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// One connection: a socket whose every wait also watches the client's wake pipe and the
// transfer's deadlines, so no wait lasts longer than the request allows or past shutdown.
class Connection {
public:
    // abort and options are kept as references, so both must outlive the connection. The wake
    // descriptor is borrowed and is not closed here.
    Connection(int wakeFd, const std::atomic<bool>& abort, Clock::time_point deadline,
               const HttpClientOptions& options)
        : wakeFd_(wakeFd), abort_(abort), deadline_(deadline), options_(options) {}
    ~Connection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const Url& url, long connectTimeoutMs) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* found = nullptr;
        int rc = ::getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found);
        if (rc != 0) {
            // AI_ADDRCONFIG answers nothing for loopback names on a host without other addresses.
            hints.ai_flags = 0;
            rc = ::getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found);
        }
        if (rc != 0) {
            throw TransferError{"cannot resolve " + url.host + ": " + gai_strerror(rc)};
        }
        std::string lastError = "no address";
        // Worked out once, so all addresses of the host share one connect timeout, itself capped
        // by the transfer's deadline.
        const Clock::time_point connectDeadline =
            std::min(deadline_, Clock::now() + std::chrono::milliseconds(connectTimeoutMs));
        // Addresses are tried in the resolver's order. A refused one leads on to the next, but a
        // timeout or cancellation thrown by waitFor ends the whole attempt.
        for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
            // Non-blocking, so that connect, send and recv return at once and the waiting is left
            // to waitFor.
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                              a->ai_protocol);
            if (fd < 0) {
                lastError = std::strerror(errno);
                continue;
            }
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
                lastError = std::strerror(errno);
                ::close(fd);
                continue;
            }
            // Set before the connection is known to work because waitFor polls fd_. Each failure
            // below resets it to -1, so the destructor does not close the descriptor again and the
            // loop can go on.
            fd_ = fd;
            try {
                waitFor(POLLOUT, connectDeadline, "connect");
            } catch (...) {
                fd_ = -1;
                ::close(fd);
                ::freeaddrinfo(found);
                throw;
            }
            // The socket also polls writable when the connect failed; SO_ERROR tells the two
            // apart.
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                lastError = std::strerror(soError);
                fd_ = -1;
                ::close(fd);
            }
        }
        ::freeaddrinfo(found);
        if (fd_ < 0) {
            throw TransferError{"cannot connect to " + url.hostHeader() + ": " + lastError};
        }
    }

    void sendAll(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // closed peer into an error instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                waitFor(POLLOUT, deadline_, "send");
            } else {
                throw TransferError{std::string("send failed: ") + std::strerror(errno)};
            }
        }
    }

    // One line without its CRLF (a bare LF is accepted); at most kMaxLineBytes.
    std::string readLine(size_t& headerBudget) {
        std::string line;
        for (;;) {
            if (pos_ == buffer_.size() && !fill()) {
                throw TransferError{"connection closed in the answer's head"};
            }
            size_t nl = buffer_.find('\n', pos_);
            // Without a newline in the buffer, the whole rest is taken and the loop fetches more,
            // so a line may span several receives.
            size_t take = (nl == std::string::npos ? buffer_.size() : nl + 1) - pos_;
            // Both limits are tested before the bytes are appended, so a line that never ends
            // can't grow memory. The 2 extra bytes are for the CRLF, which also counts against the
            // budget.
            if (take > headerBudget || line.size() + take > kMaxLineBytes + 2) {
                throw TransferError{take > headerBudget ? "answer headers too large"
                                                        : "answer header line too long"};
            }
            headerBudget -= take;
            line.append(buffer_, pos_, take);
            // Bytes after the newline stay in the buffer. After the blank line that ends a head
            // they are the start of the body, and readSome hands them out first.
            pos_ += take;
            if (nl != std::string::npos) {
                line.pop_back();
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                return line;
            }
        }
    }

    // Appends up to n bytes to out; false at the end of the stream.
    bool readSome(std::string& out, size_t n) {
        if (pos_ == buffer_.size() && !fill()) {
            return false;
        }
        // Taking no more than n leaves what follows, such as the next chunk's size line, for
        // readLine.
        size_t take = std::min(n, buffer_.size() - pos_);
        out.append(buffer_, pos_, take);
        pos_ += take;
        return true;
    }

private:
    // Reads more into the buffer; false at the end of the stream.
    bool fill() {
        // Callers refill only once everything is consumed, so the buffer never holds more than one
        // received chunk.
        buffer_.erase(0, pos_);
        pos_ = 0;
        char chunk[16384];
        for (;;) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<size_t>(n));
                // Feeds the low-speed check in waitFor; only received bytes count.
                windowBytes_ += static_cast<size_t>(n);
                return true;
            }
            if (n == 0) {
                return false;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                throw TransferError{std::string("receive failed: ") + std::strerror(errno)};
            }
            waitFor(POLLIN, deadline_, "receive");
        }
    }

    // Waits until the socket is ready for events. Fails at the deadline, at shutdown, and when
    // fewer than lowSpeedBytesPerSecond arrived over the last lowSpeedSeconds.
    void waitFor(short events, Clock::time_point deadline, const char* what) {
        // Each round checks cancellation, the deadline and the transfer speed before polling. A
        // wake-up for any reason other than the socket simply goes round again.
        for (;;) {
            // The byte in the wake pipe is never read, so the pipe stays readable and later polls
            // return at once. That works because abort_ is set before the byte is written, so the
            // next round ends here.
            if (abort_.load()) {
                throw TransferError{"cancelled"};
            }
            Clock::time_point now = Clock::now();
            if (now >= deadline) {
                throw TransferError{std::string(what) + " timed out"};
            }
            const auto window = std::chrono::seconds(options_.lowSpeedSeconds);
            // Speed is measured over back-to-back windows, and a window that passes starts a new
            // one at zero. With 100 bytes a second over 10 seconds, fewer than 1000 bytes in a
            // window fails the transfer. A lowSpeedSeconds of 0 turns the check off.
            if (options_.lowSpeedSeconds > 0 && now - windowStart_ >= window) {
                if (windowBytes_ < static_cast<size_t>(options_.lowSpeedBytesPerSecond) *
                                       static_cast<size_t>(options_.lowSpeedSeconds)) {
                    throw TransferError{std::string(what) + " timed out: below " +
                                        std::to_string(options_.lowSpeedBytesPerSecond) +
                                        " bytes a second for " +
                                        std::to_string(options_.lowSpeedSeconds) + " s"};
                }
                windowStart_ = now;
                windowBytes_ = 0;
            }
            Clock::time_point wakeAt = deadline;
            if (options_.lowSpeedSeconds > 0) {
                wakeAt = std::min(wakeAt, windowStart_ + window);
            }
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();
            pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
            // The cast to milliseconds rounds down, so 0.4 ms left would become 0 and the loop
            // would spin; adding 1 rounds up. The 60000 cap keeps the value within int, and waking
            // early only costs another round.
            int rc = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(ms + 1, 1, 60000)));
            if (rc < 0 && errno != EINTR) {
                throw TransferError{std::string("poll failed: ") + std::strerror(errno)};
            }
            if (rc > 0 && fds[0].revents != 0) {
                return;  // ready, or an error the next call reports
            }
        }
    }

    int fd_ = -1;
    int wakeFd_;
    const std::atomic<bool>& abort_;
    Clock::time_point deadline_;
    const HttpClientOptions& options_;
    std::string buffer_;
    // Bytes of buffer_ before this index have already been handed out.
    size_t pos_ = 0;
    Clock::time_point windowStart_ = Clock::now();
    size_t windowBytes_ = 0;
};

// With chunked false and contentLength unset, the body runs until the server closes. An empty
// location means the header was absent or blank.
struct Head {
    long status = 0;
    bool chunked = false;
    std::optional<size_t> contentLength;
    std::string location;
};

bool isTokenChar(unsigned char c) {
    // strchr also matches the terminating zero of its string, so the c > ' ' test has to come
    // first to keep a zero byte from reaching it.
    return c > ' ' && c < 0x7f && std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

// "HTTP/1.x NNN reason"; anything else is not an HTTP answer.
long parseStatusLine(const std::string& line) {
    // The length test comes first because the others index the line. The version digit sits at 7,
    // a space at 8 and the code at 9 to 11, so "HTTP/1.1 200" with no reason is just long enough.
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
        throw TransferError{"malformed status line: " + line.substr(0, 80)};
    }
    long status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            throw TransferError{"malformed status line: " + line.substr(0, 80)};
        }
        status = status * 10 + (line[i] - '0');
    }
    if (status < 100) {
        throw TransferError{"malformed status line: " + line.substr(0, 80)};
    }
    return status;
}

size_t parseLength(const std::string& value) {
    // Eighteen digits always fit in 64 bits, so std::stoull can't overflow, and the digits-only
    // test shuts out the signs and spaces it would accept.
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        throw TransferError{"bad Content-Length: " + value.substr(0, 40)};
    }
    return static_cast<size_t>(std::stoull(value));
}

// status is set as soon as the status line is read, for an answer whose headers then fail.
Head readHead(Connection& connection, long& status) {
    // One budget covers the final head and the interim ones before it, so many small interim
    // answers can't add up to unlimited input.
    size_t budget = kMaxHeaderBytes;
    for (size_t interim = 0;; ++interim) {
        Head head;
        head.status = parseStatusLine(connection.readLine(budget));
        status = head.status;
        bool sawTransferEncoding = false;
        for (;;) {
            std::string line = connection.readLine(budget);
            if (line.empty()) {
                break;
            }
            size_t colon = line.find(':');
            // A name must be non-empty and made of token characters. This also refuses a space
            // before the colon and continuation lines, which begin with a space or tab.
            if (colon == 0 || colon == std::string::npos ||
                !std::all_of(line.begin(), line.begin() + static_cast<long>(colon),
                             [](char c) { return isTokenChar(static_cast<unsigned char>(c)); })) {
                throw TransferError{"malformed header line: " + line.substr(0, 80)};
            }
            std::string name = lowered(line.substr(0, colon));
            std::string value = trimmed(line.substr(colon + 1));
            if (name == "content-length") {
                size_t length = parseLength(value);
                // Repeated lengths are accepted when equal; two different ones leave the end of
                // the body undecided.
                if (head.contentLength && *head.contentLength != length) {
                    throw TransferError{"conflicting Content-Length headers"};
                }
                head.contentLength = length;
            } else if (name == "transfer-encoding") {
                sawTransferEncoding = true;
                std::string codings = lowered(value);
                size_t comma = codings.rfind(',');
                std::string last =
                    trimmed(comma == std::string::npos ? codings : codings.substr(comma + 1));
                // Any comma is refused, so "gzip, chunked" fails even though its last coding is
                // chunked: nothing here undoes the other coding.
                if (last != "chunked" || codings.find(',') != std::string::npos) {
                    throw TransferError{"unsupported Transfer-Encoding: " + value.substr(0, 40)};
                }
                head.chunked = true;
            } else if (name == "content-encoding") {
                // The request asks for identity and nothing here decompresses, so an encoded body
                // is refused rather than passed on as if it were the file.
                if (lowered(value) != "identity") {
                    throw TransferError{"unsupported Content-Encoding: " + value.substr(0, 40)};
                }
            } else if (name == "location") {
                head.location = value;
            }
        }
        if (sawTransferEncoding) {
            head.contentLength.reset();  // chunked framing wins over a length
        }
        // Other 1xx answers are followed by the real one on the same connection. 101 is not, as
        // the connection then leaves HTTP, so it is returned as final.
        if (head.status >= 200 || head.status == 101) {
            return head;
        }
        // interim counts from 0, so with a limit of 8 the eighth interim answer ends the transfer.
        if (interim + 1 >= kMaxInterimAnswers) {
            throw TransferError{"too many interim answers"};
        }
    }
}

std::string overLimit(size_t limit) {
    return "body larger than " + std::to_string(limit) + " bytes";
}

void readExact(Connection& connection, std::string& body, size_t n) {
    // body may already hold earlier chunks, so the goal is its present size plus n.
    size_t goal = body.size() + n;
    while (body.size() < goal) {
        if (!connection.readSome(body, goal - body.size())) {
            throw TransferError{"connection closed before the whole body arrived"};
        }
    }
}

void readChunked(Connection& connection, std::string& body, size_t limit) {
    for (;;) {
        // Renewed for each size line, so the number of chunks is not limited; the body limit
        // bounds the total.
        size_t budget = kMaxLineBytes + 2;
        std::string line = connection.readLine(budget);
        // Extensions after ';' are ignored: "1a;x" leaves "1a", a chunk of 26 bytes.
        std::string sizeText = trimmed(line.substr(0, line.find(';')));
        // Fifteen hex digits are 60 bits, so the conversion below can't overflow.
        if (sizeText.empty() || sizeText.size() > 15 ||
            sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            throw TransferError{"malformed chunk size: " + line.substr(0, 40)};
        }
        size_t size = std::stoull(sizeText, nullptr, 16);
        if (size == 0) {
            break;
        }
        // Subtracting avoids the overflow that adding size to the body could cause, and can't wrap
        // because each earlier chunk passed this test. With a limit of 100 and 90 bytes held, a
        // chunk of 10 passes and one of 11 fails.
        if (size > limit - body.size()) {
            throw TransferError{overLimit(limit)};
        }
        readExact(connection, body, size);
        // Room for just the CRLF that closes the chunk; longer data there fails in readLine.
        budget = 2;
        if (!connection.readLine(budget).empty()) {
            throw TransferError{"malformed chunk end"};
        }
    }
    size_t budget = kMaxHeaderBytes;
    while (!connection.readLine(budget).empty()) {
        // Trailers carry nothing the client uses.
    }
}

void readBody(Connection& connection, const Head& head, std::string& body, size_t limit) {
    // These answers have no body even if their headers announce a length, so reading one would
    // wait for bytes that never come.
    if (head.status == 204 || head.status == 304) {
        return;
    }
    if (head.chunked) {
        readChunked(connection, body, limit);
    } else if (head.contentLength) {
        // Checked before reading, so an oversized file costs no download.
        if (*head.contentLength > limit) {
            throw TransferError{overLimit(limit)};
        }
        readExact(connection, body, *head.contentLength);
    } else {
        // No framing: the body runs until the server closes the connection.
        while (connection.readSome(body, limit + 1 - body.size())) {
            // The loop asks for up to one byte past the limit. That byte tells a body of exactly
            // limit bytes, which is allowed, from a longer one.
            if (body.size() > limit) {
                throw TransferError{overLimit(limit)};
            }
        }
    }
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpClient::HttpClient(EngineThreadPoster post, HttpClientOptions options)
    : post_(std::move(post)),
      options_(std::move(options)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    int fds[2] = {-1, -1};
    // If the pipe can't be made, both descriptors stay -1 and perform answers each request with an
    // error.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    // Started last, because run uses the members and the pipe set up above.
    worker_ = std::thread([this] { run(); });
}

// The scheduler is captured by reference and must outlive the client, as the worker posts through
// it.
HttpClient::HttpClient(Scheduler& scheduler, HttpClientOptions options)
    : HttpClient([&scheduler](
                     std::function<void()> fn) { scheduler.performInEngineThread(std::move(fn)); },
                 std::move(options)) {}

HttpClient::~HttpClient() {
    // Callbacks already posted but not yet run see this flag and do nothing.
    alive_->store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the worker can't miss it between testing its wait condition and
        // going to sleep. Queued requests are dropped without their onComplete being called.
        stopping_ = true;
        queue_.clear();
    }
    abort_.store(true);
    if (wakeWrite_ >= 0) {
        // Wakes the transfer in hand out of its wait at once.
        ssize_t ignored = ::write(wakeWrite_, "x", 1);
        (void)ignored;
    }
    wake_.notify_all();
    // The pipe may be closed only after the join, since a transfer in hand still polls it.
    worker_.join();
    for (int fd : {wakeRead_, wakeWrite_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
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
        // A request sent during shutdown is dropped without a callback.
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void HttpClient::run() {
    for (;;) {
        HttpRequest request;
        {
            // The lock covers only the queue, so send never waits for a running transfer.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                break;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpResponse response = perform(request);
        response.tag = request.tag;
        if (abort_.load() || !request.onComplete) {
            continue;
        }
        // The flag is captured by shared pointer, not through this, because the posted function
        // may run after the client is gone.
        post_([alive = alive_, done = std::move(request.onComplete),
               response = std::move(response)]() {
            if (alive->load()) {
                done(response);
            }
        });
    }
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    HttpResponse response;
    const size_t limit = request.maxBodyBytes > 0 ? request.maxBodyBytes : options_.maxBodyBytes;
    const long connectMs = orDefault(request.connectTimeoutMs, options_.connectTimeoutMs);
    // Set once, outside the redirect loop, so the total time covers all hops, while the connect
    // timeout starts afresh for each.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(orDefault(request.timeoutMs, options_.timeoutMs));
    if (wakeRead_ < 0) {
        response.error = "no wake pipe for the HTTP worker";
        return response;
    }
    try {
        std::string url = request.url;
        // redirects counts the hops already followed: with maxRedirects at 5 the fifth is followed
        // and a sixth fails.
        for (long redirects = 0;; ++redirects) {
            // A redirect target goes through the same checks as the first URL, so one that leads
            // to https fails here.
            Url parsed = parseUrl(url);
            Connection connection(wakeRead_, abort_, deadline, options_);
            connection.open(parsed, connectMs);
            // One request per connection: the body may then also run until the close.
            connection.sendAll("GET " + parsed.target + " HTTP/1.1\r\nHost: " +
                               parsed.hostHeader() + "\r\nUser-Agent: " + options_.userAgent +
                               "\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                               "Connection: close\r\n\r\n");
            // The status is written straight into the response, so it is still there when a later
            // header or the body fails.
            Head head = readHead(connection, response.responseCode);
            // A redirect status without a Location is treated as the final answer and ends as an
            // HTTP status error.
            if (isRedirect(head.status) && !head.location.empty()) {
                if (redirects >= options_.maxRedirects) {
                    throw TransferError{"more than " + std::to_string(options_.maxRedirects) +
                                        " redirects"};
                }
                url = resolveLocation(parsed, head.location);
                // The redirect's own body is left unread; leaving this scope closes the
                // connection.
                continue;
            }
            response.body.clear();
            readBody(connection, head, response.body, limit);
            break;
        }
    } catch (const TransferError& e) {
        // Drops a partly received body, so callers never mistake it for the file.
        response.body.clear();
        response.error = e.what;
        return response;
    } catch (const std::exception& e) {  // std::bad_alloc and the like
        response.body.clear();
        response.error = e.what();
        return response;
    }
    // The transfer worked but the status is not 2xx: the body is kept beside the error for the
    // caller to inspect.
    if (response.responseCode < 200 || response.responseCode > 299) {
        response.error = "HTTP status " + std::to_string(response.responseCode);
    } else {
        response.succeeded = true;
    }
    return response;
}

}  // namespace engine
