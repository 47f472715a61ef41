/*
 * Exercises the HTTP client over loopback sockets: the test thread sends requests, a worker
 * transfers them, and completions return through a poster into a scheduler that the test runs by
 * hand. The fixture counts hand-overs under a mutex, so a test first waits for the count and then
 * runs the queued functions, which fill the response list on the test's own thread. Ordinary
 * answers come from a static server; raw byte sequences and stalling peers come from a small
 * socket server defined here. Responses are mostly checked by index, so the tests depend on
 * completions arriving in the order the requests were sent.
 */
#include "engine/services/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "tests/support/StaticHttpServer.h"

namespace {

using engine::HttpClient;
using engine::HttpClientOptions;
using engine::HttpRequest;
using engine::HttpResponse;
using testing_support::StaticHttpServer;

// The engine side of the tests: completions are queued on a real scheduler, and the test thread
// (the engine thread here) runs them as a frame would. The test blocks on the worker's hand-over
// instead of sleeping.
class EngineServicesHttpClient : public ::testing::Test {
protected:
    // The returned function captures the fixture, so no client built with it may outlive the
    // fixture. The tests meet this by keeping such clients as locals of the test body.
    HttpClient::EngineThreadPoster poster() {
        return [this](std::function<void()> fn) {
            // Queue first, count second: a waiter that sees the count reach n then knows that n
            // functions are already in the scheduler. Counting first would let a frame run before
            // the last one was queued.
            scheduler.performInEngineThread(std::move(fn));
            std::lock_guard<std::mutex> lock(mutex);
            ++posted;
            handedOver.notify_all();
        };
    }

    // Waits (bounded, for a failing client) until n completions were posted, then runs a frame's
    // engine-thread functions. False when they did not arrive.
    bool runFrameAfter(int n, std::chrono::seconds limit = std::chrono::seconds(20)) {
        // The predicate also covers completions posted before the wait began. The count is not
        // reset between calls, so n is a total since the test started, not the number since the
        // previous frame.
        std::unique_lock<std::mutex> lock(mutex);
        bool arrived = handedOver.wait_for(lock, limit, [&] { return posted >= n; });
        // The mutex guards the count only. Holding it while callbacks run would make a worker with
        // another completion to hand over wait for them.
        lock.unlock();
        scheduler.runEngineThreadFunctions();
        return arrived;
    }

    // The response and the thread id go into parallel vectors without a lock, which holds as long
    // as callbacks run on the thread that runs the scheduler.
    HttpRequest request(const std::string& url, const std::string& tag) {
        HttpRequest r;
        r.url = url;
        r.tag = tag;
        r.onComplete = [this](const HttpResponse& response) {
            responses.push_back(response);
            threads.push_back(std::this_thread::get_id());
        };
        return r;
    }

    // Passes on an empty list, so the callers check the number of responses first.
    void expectAllOnEngineThread() {
        for (std::thread::id id : threads) {
            EXPECT_EQ(id, std::this_thread::get_id());
        }
    }

    StaticHttpServer server;
    engine::Scheduler scheduler;
    std::mutex mutex;
    std::condition_variable handedOver;
    // Completions handed over, whether or not a frame has run them yet; guarded by the mutex.
    int posted = 0;
    std::vector<HttpResponse> responses;
    std::vector<std::thread::id> threads;
};

TEST_F(EngineServicesHttpClient, BodyAndStatusArriveOnTheEngineThreadInALaterFrame) {
    // The explicit length keeps the embedded NUL: 7 bytes of tag, the NUL, 6 letters and one 0xff
    // byte make 15. Code treating the body as a C string would stop after 7 of the 100015 bytes.
    const std::string body = std::string("<plist>\0binary\xff", 15) + std::string(100000, 'b');
    server.serve("/tallgrass/ad_info/ads.plist", body);
    HttpClient client(poster());
    client.send(request(server.url("/tallgrass/ad_info/ads.plist"), "ads.plist"));
    client.send(request(server.url("/tallgrass/ad_info/absent.plist"), "absent.plist"));
    client.send(request(server.url("/no/such/file"), "missing"));

    // Nothing runs on the worker's side, nor before the engine's frame runs it.
    {
        // Waits on the count directly, because runFrameAfter would also run the queued functions
        // and hide the state checked next: three requests finished, none delivered.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            handedOver.wait_for(lock, std::chrono::seconds(20), [&] { return posted >= 3; }));
    }
    EXPECT_TRUE(responses.empty());
    scheduler.runEngineThreadFunctions();

    ASSERT_EQ(responses.size(), 3u);
    EXPECT_TRUE(responses[0].succeeded);
    EXPECT_EQ(responses[0].responseCode, 200);
    EXPECT_EQ(responses[0].body, body);
    EXPECT_EQ(responses[0].tag, "ads.plist");
    EXPECT_TRUE(responses[0].error.empty());
    // A 404 counts as a failure although an answer did arrive, so the status is kept and an error
    // text is set as well.
    for (size_t i : {1u, 2u}) {
        EXPECT_FALSE(responses[i].succeeded) << i;
        EXPECT_EQ(responses[i].responseCode, 404) << i;
        EXPECT_FALSE(responses[i].error.empty()) << i;
    }
    EXPECT_EQ(responses[1].tag, "absent.plist");
    expectAllOnEngineThread();
}

TEST_F(EngineServicesHttpClient, RefusedRequestsFailWithoutHanging) {
    server.serve("/ok", "fine");
    server.redirect("/to-ok", "/ok");
    // The ftp target names this server's own port, so a client that went on to ask it for /x over
    // HTTP would show up in the hit count checked at the end.
    server.redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x");
    server.redirect("/to-file", "file:///etc/hostname");
    server.redirect("/loop", "/loop");
    server.serve("/large", std::string(5000, 'L'));

    HttpClientOptions options;
    // The limit is inclusive: the chunked body of exactly 4096 bytes is delivered whole, while
    // both 5000-byte bodies fail and deliver nothing, not even the part that fits.
    options.maxBodyBytes = 4096;
    // The loop redirects to itself, so the limit of 3 is what ends it; the plain redirect needs
    // one hop.
    options.maxRedirects = 3;
    HttpClient client(poster(), options);
    struct Case {
        std::string url;
        bool succeeded;
        std::string body;
    } cases[] = {
        {server.url("/to-ok"), true, "fine"},  // a plain redirect is followed
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/file", false, ""},
        {"file:///etc/hostname", false, ""},
        {server.url("/to-ftp"), false, ""},
        {server.url("/to-file"), false, ""},
        {server.url("/loop"), false, ""},
        {server.url("/large"), false, ""},         // length known up front
        {server.url("/chunked/5000"), false, ""},  // length unknown: the write callback stops it
        {server.url("/chunked/4096"), true, std::string(4096, 'x')},
        {"http://127.0.0.1:1/closed-port", false, ""},
        {"not a url", false, ""},
    };
    // The URL doubles as the tag, which lets the checks below confirm the completion order. One
    // client takes the whole list, so a failed transfer must not disturb the one after it.
    for (const Case& c : cases) {
        client.send(request(c.url, c.url));
    }
    ASSERT_TRUE(runFrameAfter(static_cast<int>(std::size(cases))));
    ASSERT_EQ(responses.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].tag, cases[i].url);
        EXPECT_EQ(responses[i].succeeded, cases[i].succeeded) << cases[i].url;
        EXPECT_EQ(responses[i].body, cases[i].body) << cases[i].url;
        // The error text is empty exactly when the request succeeded.
        EXPECT_EQ(responses[i].error.empty(), cases[i].succeeded) << cases[i].url;
    }
    EXPECT_EQ(server.hits("/x"), 0);
    expectAllOnEngineThread();
}

TEST_F(EngineServicesHttpClient, ServerThatNeverAnswersEndsInFailureWithinTheTimeout) {
    server.serve("/after", "next");
    HttpClient client(poster());
    HttpRequest hang = request(server.url("/hang"), "hang");
    // The short limit is set on this request alone; the one sent after it keeps its defaults.
    hang.timeoutMs = 300;
    client.send(hang);
    client.send(request(server.url("/after"), "after"));  // the worker is free again after it
    ASSERT_TRUE(runFrameAfter(2));
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_EQ(responses[0].tag, "hang");
    EXPECT_NE(responses[0].error.find("timed out"), std::string::npos) << responses[0].error;
    EXPECT_TRUE(responses[1].succeeded);
    // A single hit shows that the timed-out request was not sent again.
    EXPECT_EQ(server.hits("/hang"), 1);
}

TEST_F(EngineServicesHttpClient, DestroyedClientDeliversNothing) {
    server.serve("/ok", "fine");
    {
        HttpClient client(poster());
        client.send(request(server.url("/ok"), "posted-before-destruction"));
        // Waiting here makes sure the completion already sits in the scheduler when the client is
        // destroyed. The function then outlives its client and must deliver nothing when the
        // scheduler runs it at the end of the test.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            handedOver.wait_for(lock, std::chrono::seconds(20), [&] { return posted >= 1; }));
    }
    {
        // A transfer in hand (a server that never answers) and a queued one are dropped: the
        // destructor returns without waiting for any timeout.
        HttpClient client(poster());
        client.send(request(server.url("/hang"), "in-hand"));
        client.send(request(server.url("/ok"), "queued"));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Destruction must find the first request in transfer, not still in the queue, so the test
        // waits until the server has counted it.
        while (server.hits("/hang") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_EQ(server.hits("/hang"), 1);
    }
    scheduler.runEngineThreadFunctions();
    EXPECT_TRUE(responses.empty());
    // The one hit belongs to the first client; had the second client's queued request been sent,
    // there would be two.
    EXPECT_EQ(server.hits("/ok"), 1);
}

TEST_F(EngineServicesHttpClient, SharedClientDeliversInADirectorFrame) {
    server.serve("/tallgrass/app_info/app_info_list.txt", "list");
    engine::Director::reset();
    // The shared client does not use the fixture's poster, so the posted count stays at zero and
    // runFrameAfter would time out here. The loop steps the Director and watches the response list
    // instead.
    HttpClient::getInstance()->send(
        request(server.url("/tallgrass/app_info/app_info_list.txt"), "app_info_list.txt"));
    // The frames run until the worker has handed the answer over (bounded for a broken client).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (responses.empty() && std::chrono::steady_clock::now() < deadline) {
        engine::Director::getInstance()->step(1.0f / 60.0f);
        std::this_thread::yield();
    }
    // Both singletons go before the checks, because a failing ASSERT returns at once and would
    // leave them alive for the next test.
    HttpClient::destroyInstance();
    engine::Director::reset();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_TRUE(responses[0].succeeded);
    EXPECT_EQ(responses[0].body, "list");
    EXPECT_EQ(responses[0].tag, "app_info_list.txt");
    expectAllOnEngineThread();
}

}  // namespace

namespace {

// A peer on 127.0.0.1 (or ::1) that answers each connection, one at a time, with what the
// test's function writes on the raw socket: the framing and hostile cases a well-behaved
// server library never sends.
class RawHttpPeer {
public:
    using Answer = std::function<void(int fd, const std::string& path)>;

    // Failure shows as a port of 0: the early return leaves the port unset and starts no thread,
    // and listening() then reports false. Tests must check that before using the URL.
    explicit RawHttpPeer(Answer answer, int family = AF_INET) : answer_(std::move(answer)) {
        listener_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed storage leaves the port at 0, so the kernel picks a free one, and getsockname
        // below writes the chosen port back into the same storage.
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        host_ = family == AF_INET6 ? "[::1]" : "127.0.0.1";
        // Started last, once the port and host are set. Starting it in the initializer list would
        // run it before mutex_ and heads_, which are declared after it, had been constructed.
        thread_ = std::thread([this] { serve(); });
    }
    ~RawHttpPeer() {
        // The thread is joined before the listener is closed, so it never polls or accepts on a
        // descriptor number that may already be in use elsewhere. The join also waits for a
        // running answer function, which therefore has to return by itself.
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    bool listening() const { return port_ != 0; }
    std::string url(const std::string& path) const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    bool stopping() const { return stop_.load(); }
    // Returns a copy taken under the lock, since the server thread may still be appending.
    std::vector<std::string> heads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }

    // True only when one send took the whole text. MSG_NOSIGNAL turns writing to a closed
    // connection into an error return; without it SIGPIPE would end the test process.
    static bool write(int fd, const std::string& data) {
        return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(data.size());
    }

private:
    void serve() {
        while (!stop_.load()) {
            pollfd p{listener_, POLLIN, 0};
            // The 50 ms limit brings the loop back to the stop flag. A plain blocking accept could
            // keep the destructor's join waiting for a connection that never comes.
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::string head;
            char buffer[4096];
            // A request head may arrive in several reads, so bytes are collected until the blank
            // line that ends it.
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd q{fd, POLLIN, 0};
                if (stop_.load() || ::poll(&q, 1, 50) < 0) {
                    break;
                }
                // No events means the poll timed out: go round again and look at the stop flag.
                // Calling recv here would block.
                if (q.revents == 0) {
                    continue;
                }
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // The client closed or the read failed. The partial head is still recorded and
                // passed to the answer function below.
                if (n <= 0) {
                    break;
                }
                head.append(buffer, static_cast<size_t>(n));
            }
            {
                // Recorded before the answer is written, so a test that has received a response
                // finds the matching head in the list.
                std::lock_guard<std::mutex> lock(mutex_);
                heads_.push_back(head);
            }
            // For "GET /a/b?q=1 HTTP/1.1" the first space is at 3, so start is 4; the next space
            // is at 12, which gives the 8 characters of path and query. Without a space, npos + 1
            // wraps to 0 and the whole head is taken as the path.
            size_t start = head.find(' ') + 1;
            answer_(fd, head.substr(start, head.find(' ', start) - start));
            ::close(fd);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::string host_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> heads_;
};

// Each framing line brings its own CRLF; the one added here is the blank line that ends the
// headers. With empty framing the body has no stated length and ends when the peer closes the
// connection.
std::string ok(const std::string& framing, const std::string& body) {
    return "HTTP/1.1 200 OK\r\n" + framing + "\r\n" + body;
}

}  // namespace

TEST_F(EngineServicesHttpClient, FramingAndHostileAnswers) {
    const std::string big(5000, 'B');
    // Whole raw answers, keyed by path and query. Chunk sizes are hexadecimal: in "/chunked" 5, 1
    // and A give 5 + 1 + 10 bytes, "hello 0123456789", with an extension and a trailer to skip.
    // "/cut-chunk" announces 16 bytes and sends 5; "/big-chunk" announces 1388, which is 5000.
    const std::map<std::string, std::string> answers = {
        {"/chunked",
         ok("Transfer-Encoding: chunked\r\n",
            "5;ext=1\r\nhello\r\n1\r\n \r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n")},
        {"/chunked-and-length",
         ok("Content-Length: 99\r\nTransfer-Encoding: chunked\r\n", "2\r\nok\r\n0\r\n\r\n")},
        {"/until-close", ok("", "no length, the close ends it")},
        {"/lf-only", "HTTP/1.0 200 OK\nContent-Length: 2\n\nhi"},
        {"/continue", "HTTP/1.1 100 Continue\r\n\r\n" + ok("Content-Length: 4\r\n", "done")},
        {"/empty", "HTTP/1.1 204 No Content\r\n\r\n"},
        {"/cut", ok("Content-Length: 100\r\n", "only part")},
        {"/cut-chunk", ok("Transfer-Encoding: chunked\r\n", "10\r\nshort")},
        {"/big-until-close", ok("", big)},
        {"/big-chunk", ok("Transfer-Encoding: chunked\r\n", "1388\r\n" + big + "\r\n0\r\n\r\n")},
        {"/big-length", ok("Content-Length: 5000\r\n", big)},
        {"/huge-headers",
         "HTTP/1.1 200 OK\r\n" + std::string(100, 'X') + ": " + std::string(8000, 'v') + "\r\n" +
             [] {
                 std::string lines;
                 // Twenty lines of about 4000 bytes add some 80000 bytes of headers. The single
                 // lines stay well below the 20000 of "/long-line", so this case runs into the
                 // limit on the headers as a whole and the other into the limit on one line.
                 for (int i = 0; i < 20; ++i) {
                     lines += "X-" + std::to_string(i) + ": " + std::string(4000, 'h') + "\r\n";
                 }
                 return lines;
             }() +
             "\r\n"},
        {"/long-line", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'l') + "\r\n\r\n"},
        {"/garbage", "SSH-2.0-OpenSSH_9.2\r\n\r\n"},
        {"/bad-status", "HTTP/1.1 2OO OK\r\n\r\n"},
        {"/bad-length", ok("Content-Length: 12abc\r\n", "")},
        {"/two-lengths", ok("Content-Length: 2\r\nContent-Length: 3\r\n", "abc")},
        {"/bad-chunk", ok("Transfer-Encoding: chunked\r\n", "zz\r\n")},
        {"/gzip", ok("Content-Encoding: gzip\r\nContent-Length: 2\r\n", "\x1f\x8b")},
        {"/error-page", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy"},
        {"/silent-close", ""},
        {"/a/b?q=1", "HTTP/1.1 302 Found\r\nLocation: next?r=2\r\nContent-Length: 0\r\n\r\n"},
        {"/a/next?r=2", "HTTP/1.1 301 Moved\r\nLocation: /final\r\n\r\n"},
        {"/final", ok("Content-Length: 5\r\n", "final")},
        {"/to-https", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1/x\r\n\r\n"},
        {"/no-location", "HTTP/1.1 302 Found\r\nContent-Length: 1\r\n\r\nr"},
    };
    // Declared after the map, which the server thread reads through a reference, so the thread is
    // joined before the map is destroyed.
    RawHttpPeer peer([&](int fd, const std::string& path) {
        auto it = answers.find(path);
        RawHttpPeer::write(fd, it == answers.end() ? "HTTP/1.1 404 No\r\n\r\n" : it->second);
    });
    ASSERT_TRUE(peer.listening());

    HttpClientOptions options;
    options.maxBodyBytes = 4096;
    HttpClient client(poster(), options);
    // Expected outcomes in sending order. A failure for size or framing delivers no body, while an
    // HTTP error status, or a redirect without a target, keeps the body that came with it. A
    // followed redirect reports the status and body of the last answer.
    struct Case {
        std::string path;
        bool succeeded;
        long status;
        std::string body;
        std::string error;  // a part of the error text
    } cases[] = {
        {"/chunked", true, 200, "hello 0123456789", ""},
        {"/chunked-and-length", true, 200, "ok", ""},
        {"/until-close", true, 200, "no length, the close ends it", ""},
        {"/lf-only", true, 200, "hi", ""},
        {"/continue", true, 200, "done", ""},
        {"/empty", true, 204, "", ""},
        {"/cut", false, 200, "", "closed before the whole body"},
        {"/cut-chunk", false, 200, "", "closed before the whole body"},
        {"/big-until-close", false, 200, "", "larger than 4096"},
        {"/big-chunk", false, 200, "", "larger than 4096"},
        {"/big-length", false, 200, "", "larger than 4096"},
        {"/huge-headers", false, 0, "", "headers too large"},
        {"/long-line", false, 0, "", "line too long"},
        {"/garbage", false, 0, "", "malformed status line"},
        {"/bad-status", false, 0, "", "malformed status line"},
        {"/bad-length", false, 200, "", "Content-Length"},
        {"/two-lengths", false, 200, "", "Content-Length"},
        {"/bad-chunk", false, 200, "", "chunk size"},
        {"/gzip", false, 200, "", "Content-Encoding"},
        {"/error-page", false, 503, "busy", "503"},
        {"/silent-close", false, 0, "", "closed"},
        {"/a/b?q=1", true, 200, "final", ""},
        {"/to-https", false, 302, "", "https is not supported"},
        {"/no-location", false, 302, "r", "302"},
    };
    for (const Case& c : cases) {
        client.send(request(peer.url(c.path), c.path));
    }
    ASSERT_TRUE(runFrameAfter(static_cast<int>(std::size(cases))));
    ASSERT_EQ(responses.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HttpResponse& r = responses[i];
        EXPECT_EQ(r.succeeded, c.succeeded) << c.path << ": " << r.error;
        EXPECT_EQ(r.body, c.body) << c.path;
        // A status of 0 in the table means that no valid header block arrived, so the response
        // code is left unchecked.
        if (c.status != 0) {
            EXPECT_EQ(r.responseCode, c.status) << c.path;
        }
        // An empty part would be found in any text, so a success compares the whole error with the
        // empty string.
        if (c.succeeded) {
            EXPECT_EQ(r.error, "") << c.path;
        } else {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.path << ": " << r.error;
        }
    }

    // The request the server saw, and the relative redirects resolved against the answering URL.
    std::vector<std::string> heads = peer.heads();
    ASSERT_FALSE(heads.empty());
    const std::string host = "127.0.0.1:" + std::to_string(peer.port());
    EXPECT_EQ(heads[0].rfind("GET /chunked HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("\r\nHost: " + host + "\r\n"), std::string::npos) << heads[0];
    // Picks out the three requests of the redirect chain. "next?r=2" replaces the last segment and
    // the query of "/a/b?q=1", giving "/a/next?r=2"; "/final" then replaces the whole path.
    std::vector<std::string> redirectLines;
    for (const std::string& h : heads) {
        std::string line = h.substr(0, h.find("\r\n"));
        if (line.find("/a/") != std::string::npos || line.find("/final") != std::string::npos) {
            redirectLines.push_back(line);
        }
    }
    EXPECT_EQ(redirectLines,
              (std::vector<std::string>{"GET /a/b?q=1 HTTP/1.1", "GET /a/next?r=2 HTTP/1.1",
                                        "GET /final HTTP/1.1"}));
}

TEST_F(EngineServicesHttpClient, TricklingPeerHitsTheTotalTimeout) {
    // Headers at once, then a byte every 20 ms for ever: fast enough for the low-speed limit,
    // never done within the total time.
    RawHttpPeer peer([](int fd, const std::string&) {
        // At no more than 50 bytes a second the promised 100000 bytes would need over half an
        // hour, so the transfer cannot finish by itself within the test.
        RawHttpPeer::write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // Ends when the client gives up and closes: a write then fails, the function returns, and
        // the peer's destructor can join its thread.
        while (RawHttpPeer::write(fd, "t")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(peer.listening());
    HttpClient client(poster());
    HttpRequest slow = request(peer.url("/slow"), "slow");
    slow.timeoutMs = 400;
    auto start = std::chrono::steady_clock::now();
    client.send(slow);
    ASSERT_TRUE(runFrameAfter(1));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_NE(responses[0].error.find("timed out"), std::string::npos) << responses[0].error;
    // A loose bound that leaves room for a slow machine around the 400 ms limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(EngineServicesHttpClient, IPv6LoopbackAndRefusedPort) {
    RawHttpPeer peer6(
        [](int fd, const std::string&) {
            RawHttpPeer::write(fd, ok("Content-Length: 2\r\n", "v6"));
        },
        AF_INET6);
    // A port that was just free: nothing listens there.
    int closedPort = 0;
    {
        // The block matters: leaving it runs the destructor, which closes the listener, and from
        // then on the port refuses connections.
        RawHttpPeer gone([](int, const std::string&) {});
        closedPort = gone.port();
    }
    HttpClient client(poster());
    client.send(request("http://127.0.0.1:" + std::to_string(closedPort) + "/", "refused"));
    if (peer6.listening()) {
        client.send(request(peer6.url("/six"), "six"));
    }
    // The expected count follows what was sent: a host without an IPv6 loopback gets the refused
    // request alone.
    ASSERT_TRUE(runFrameAfter(peer6.listening() ? 2 : 1));
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_NE(responses[0].error.find("cannot connect"), std::string::npos) << responses[0].error;
    // The skip comes after the refused-port checks, so those still count on a host without IPv6.
    if (!peer6.listening()) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_TRUE(responses[1].succeeded) << responses[1].error;
    EXPECT_EQ(responses[1].body, "v6");
    EXPECT_NE(peer6.heads()[0].find("\r\nHost: [::1]:" + std::to_string(peer6.port()) + "\r\n"),
              std::string::npos);
}

// A listener whose accept queue is full drops new connection attempts, so a connect to it never
// completes: the connect timeout ends it, and so does destroying the client.
TEST_F(EngineServicesHttpClient, ConnectThatNeverCompletesEndsAtTheConnectTimeoutOrAtShutdown) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    // Adds connections until one gets stuck. A completed connect makes its socket writable and
    // poll returns at once; a poll that times out after 200 ms means the queue is full. The cap of
    // 16 ends the loop if that never happens.
    for (bool full = false; !full && fillers.size() < 16;) {
        // Non-blocking, because the connect that finds the queue full would otherwise hang the
        // test itself.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        fillers.push_back(fd);
        pollfd p{fd, POLLOUT, 0};
        full = ::poll(&p, 1, 200) == 0;
    }
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/never";
    {
        HttpClient client(poster());
        HttpRequest r = request(url, "connect");
        // Limits the connect phase on its own, and the error has to name that phase, not just a
        // timeout.
        r.connectTimeoutMs = 300;
        client.send(r);
        ASSERT_TRUE(runFrameAfter(1));
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_FALSE(responses[0].succeeded);
        EXPECT_NE(responses[0].error.find("connect timed out"), std::string::npos)
            << responses[0].error;
    }
    // Connections to the port still trying to connect, as the kernel lists them.
    auto connecting = [port = ntohs(address.sin_port)] {
        std::ifstream table("/proc/net/tcp");
        char wanted[16];
        // In this table a port is four upper-case hex digits, and the state after the remote
        // address is 02 while a connect waits for its answer. Port 8080 is searched for as ":1F90
        // 02".
        std::snprintf(wanted, sizeof wanted, ":%04X 02", port);
        int n = 0;
        for (std::string line; std::getline(table, line);) {
            n += line.find(wanted) != std::string::npos ? 1 : 0;
        }
        return n;
    };
    // The filler that got stuck may still be listed as connecting, so the worker is recognised by
    // a rise over this number, not by a count above zero.
    const int before = connecting();
    std::chrono::steady_clock::time_point start;
    {
        HttpClient client(poster());
        client.send(request(url, "dropped"));  // the defaults would wait 10 s
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (connecting() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_GT(connecting(), before) << "the worker's connect was not seen";
        // Taken as the last statement of the block, so the time measured below is that of the
        // client's destructor.
        start = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    scheduler.runEngineThreadFunctions();
    // The one response is the connect timeout from the first client; the dropped request adds
    // none.
    EXPECT_EQ(responses.size(), 1u);
    for (int fd : fillers) {
        ::close(fd);
    }
    ::close(listener);
}
