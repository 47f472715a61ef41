/*
 * Runs the HTTP client against a local server and checks what its completions deliver, in which
 * order and on which thread. A test sends requests, the client's worker passes finished ones to
 * poster(), which queues them on the fixture's scheduler, and running the scheduler on the test
 * thread calls the callbacks that fill responses and threads. Waiting for the hand-over and
 * running the frame are separate steps, so a test can look at the state between them. The last
 * test uses the shared client instead, whose completions arrive through Director frames.
 */
#include "engine/services/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
    // Runs on the client's worker thread. The function is queued before posted is raised, so a
    // test that sees posted reach n can rely on n functions already waiting in the scheduler.
    HttpClient::EngineThreadPoster poster() {
        return [this](std::function<void()> fn) {
            scheduler.performInEngineThread(std::move(fn));
            std::lock_guard<std::mutex> lock(mutex);
            ++posted;
            handedOver.notify_all();
        };
    }

    // Waits (bounded, for a failing client) until n completions were posted, then runs a frame's
    // engine-thread functions. False when they did not arrive.
    bool runFrameAfter(int n, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        bool arrived = handedOver.wait_for(lock, limit, [&] { return posted >= n; });
        // Unlocked before the callbacks run, so the worker can post further completions meanwhile.
        // The frame also runs after a timeout, and the caller learns of that through the return
        // value.
        lock.unlock();
        scheduler.runEngineThreadFunctions();
        return arrived;
    }

    // The callback fills responses and threads without a lock, which holds as long as it runs on
    // the test thread; expectAllOnEngineThread() checks exactly that.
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

    // Passes trivially when no callback ran, so the tests check the number of responses first.
    void expectAllOnEngineThread() {
        for (std::thread::id id : threads) {
            EXPECT_EQ(id, std::this_thread::get_id());
        }
    }

    // poster() and request() capture the fixture, so a client must be gone before these members
    // are. Clients local to a test body end earlier by themselves; the shared one is destroyed
    // explicitly.
    StaticHttpServer server;
    engine::Scheduler scheduler;
    std::mutex mutex;
    std::condition_variable handedOver;
    // Guarded by mutex. It counts over the whole test and is not reset, so runFrameAfter(n) takes
    // a running total.
    int posted = 0;
    std::vector<HttpResponse> responses;
    std::vector<std::thread::id> threads;
};

TEST_F(EngineServicesHttpClient, BodyAndStatusArriveOnTheEngineThreadInALaterFrame) {
    // The length 15 covers 7 characters of tag, the zero byte, 6 of "binary" and the 0xff byte, so
    // a body cut at the zero would be noticed.
    const std::string body = std::string("<plist>\0binary\xff", 15) + std::string(100000, 'b');
    server.serve("/tallgrass/ad_info/ads.plist", body);
    HttpClient client(poster());
    client.send(request(server.url("/tallgrass/ad_info/ads.plist"), "ads.plist"));
    client.send(request(server.url("/tallgrass/ad_info/absent.plist"), "absent.plist"));
    client.send(request(server.url("/no/such/file"), "missing"));

    // Nothing runs on the worker's side, nor before the engine's frame runs it.
    {
        // Waits as runFrameAfter() does but runs no frame: three completions are queued, yet
        // responses must still be empty.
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
    // A 404 counts as a failure with an error text, but its response code is still reported.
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
    server.redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x");
    server.redirect("/to-file", "file:///etc/hostname");
    server.redirect("/loop", "/loop");
    server.serve("/large", std::string(5000, 'L'));

    HttpClientOptions options;
    // The limit is inclusive: a body of 4096 bytes passes and one of 5000 fails. Of the redirects,
    // /to-ok needs one, while /loop leads back to itself and runs past three.
    options.maxBodyBytes = 4096;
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
    for (const Case& c : cases) {
        client.send(request(c.url, c.url));
    }
    // Refused requests must complete too; one that was silently dropped would leave posted short
    // and fail here after the 20 second bound.
    ASSERT_TRUE(runFrameAfter(static_cast<int>(std::size(cases))));
    ASSERT_EQ(responses.size(), std::size(cases));
    // Answers come back in the order sent, so index i pairs a response with its case. A failed one
    // has an empty body and a non-empty error.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].tag, cases[i].url);
        EXPECT_EQ(responses[i].succeeded, cases[i].succeeded) << cases[i].url;
        EXPECT_EQ(responses[i].body, cases[i].body) << cases[i].url;
        EXPECT_EQ(responses[i].error.empty(), cases[i].succeeded) << cases[i].url;
    }
    EXPECT_EQ(server.hits("/x"), 0);
    expectAllOnEngineThread();
}

TEST_F(EngineServicesHttpClient, ServerThatNeverAnswersEndsInFailureWithinTheTimeout) {
    server.serve("/after", "next");
    HttpClient client(poster());
    HttpRequest hang = request(server.url("/hang"), "hang");
    // Far below the 20 seconds runFrameAfter() allows, so the request's own timeout ends the
    // transfer.
    hang.timeoutMs = 300;
    client.send(hang);
    client.send(request(server.url("/after"), "after"));  // the worker is free again after it
    ASSERT_TRUE(runFrameAfter(2));
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_EQ(responses[0].tag, "hang");
    EXPECT_NE(responses[0].error.find("timed out"), std::string::npos) << responses[0].error;
    EXPECT_TRUE(responses[1].succeeded);
    // One hit means the timed-out request was not tried again.
    EXPECT_EQ(server.hits("/hang"), 1);
}

TEST_F(EngineServicesHttpClient, DestroyedClientDeliversNothing) {
    server.serve("/ok", "fine");
    {
        HttpClient client(poster());
        client.send(request(server.url("/ok"), "posted-before-destruction"));
        // Declared after the client and so released before the client's destructor runs. No frame
        // has run yet: the completion stays queued in the scheduler and outlives its client.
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
        // Seeing the hit proves the worker is inside the hanging transfer, so the second request
        // is still waiting behind it when the client is destroyed.
        while (server.hits("/hang") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_EQ(server.hits("/hang"), 1);
    }
    scheduler.runEngineThreadFunctions();
    EXPECT_TRUE(responses.empty());
    // The single hit belongs to the first client; the second client's queued request never went
    // out.
    EXPECT_EQ(server.hits("/ok"), 1);
}

TEST_F(EngineServicesHttpClient, SharedClientDeliversInADirectorFrame) {
    server.serve("/tallgrass/app_info/app_info_list.txt", "list");
    engine::Director::reset();
    HttpClient::getInstance()->send(
        request(server.url("/tallgrass/app_info/app_info_list.txt"), "app_info_list.txt"));
    // The frames run until the worker has handed the answer over (bounded for a broken client).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reading responses here needs no lock, because the callback runs inside step() on this same
    // thread.
    while (responses.empty() && std::chrono::steady_clock::now() < deadline) {
        engine::Director::getInstance()->step(1.0f / 60.0f);
        std::this_thread::yield();
    }
    // Both shared objects are dropped before the first ASSERT, which would leave the test body
    // early on failure.
    HttpClient::destroyInstance();
    engine::Director::reset();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_TRUE(responses[0].succeeded);
    EXPECT_EQ(responses[0].body, "list");
    EXPECT_EQ(responses[0].tag, "app_info_list.txt");
    expectAllOnEngineThread();
}

}  // namespace
