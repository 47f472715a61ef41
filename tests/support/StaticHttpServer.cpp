#include "tests/support/StaticHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

StaticHttpServer::StaticHttpServer() : server_(std::make_unique<httplib::Server>()) {
    // This httplib writes without MSG_NOSIGNAL: a client that gave up (a test's timeout) must not
    // kill the test program when the answer is finally written.
    std::signal(SIGPIPE, SIG_IGN);
    // One request per connection: stopping never waits on an idle keep-alive connection.
    server_->set_keep_alive_max_count(1);

    server_->Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++hits_["/hang"];
        release_.wait(lock, [this] { return releasing_; });
        res.status = 503;
    });
    server_->Get(R"(/chunked/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[req.path];
        }
        size_t total = std::stoul(req.matches[1]);
        res.set_chunked_content_provider(
            "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                std::string chunk(std::min<size_t>(16384, total - offset), 'x');
                return sink.write(chunk.data(), chunk.size());
            });
    });
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[req.path];
        if (auto it = redirects_.find(req.path); it != redirects_.end()) {
            res.set_redirect(it->second);
            return;
        }
        if (auto cut = cuts_.find(req.path); cut != cuts_.end()) {
            const std::string body = cut->second.first;
            const size_t sent = std::min(cut->second.second, body.size());
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset < sent) {
                        return sink.write(body.data() + offset, sent - offset);
                    }
                    return false;  // closes the connection short of the announced length
                });
            return;
        }
        auto it = bodies_.find(req.path);
        if (it == bodies_.end() && ServeFromFolder(req.path, res)) {
            return;
        }
        if (it == bodies_.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        size_t nl = it->second.find('\n');
        res.set_content(it->second.substr(nl + 1), it->second.substr(0, nl).c_str());
    });

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("StaticHttpServer: cannot bind 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing until the loop runs: a server destroyed before that would leave the
    // loop waiting for ever and the destructor's join with it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
    }
}

StaticHttpServer::~StaticHttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releasing_ = true;
    }
    release_.notify_all();
    server_->stop();
    thread_.join();
}

std::string StaticHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void StaticHttpServer::serve(const std::string& path, const std::string& body,
                             const std::string& contentType) {
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_[path] = contentType + "\n" + body;
}

bool StaticHttpServer::serveFolder(const std::string& mount, const std::string& dir) {
    if (!std::filesystem::is_directory(dir)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    folders_[mount] = dir;
    return true;
}

// Called with mutex_ held. Served by our own handler rather than httplib's mount points, which
// must not change while the server runs.
bool StaticHttpServer::ServeFromFolder(const std::string& path, httplib::Response& res) const {
    for (const auto& [mount, dir] : folders_) {
        if (path.compare(0, mount.size(), mount) != 0 || path.find("..") != std::string::npos) {
            continue;
        }
        std::ifstream in(dir + "/" + path.substr(mount.size()), std::ios::binary);
        if (!in) {
            return false;
        }
        std::ostringstream body;
        body << in.rdbuf();
        res.set_content(body.str(), "application/octet-stream");
        return true;
    }
    return false;
}

void StaticHttpServer::serveCut(const std::string& path, const std::string& body,
                                size_t sentBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    cuts_[path] = {body, sentBytes};
}

void StaticHttpServer::redirect(const std::string& path, const std::string& location) {
    std::lock_guard<std::mutex> lock(mutex_);
    redirects_[path] = location;
}

int StaticHttpServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

}  // namespace testing_support

#if defined(__SANITIZE_THREAD__)
// Debian's cpp-httplib is a compiled, uninstrumented library: ThreadSanitizer cannot see its
// thread pool's locking and reports its internals. The client under test is instrumented.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\nrace:libcpp-httplib.so\n";
}
#endif
