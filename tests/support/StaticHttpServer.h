#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace testing_support {

// An HTTP server on 127.0.0.1 and an ephemeral port, for the life of the object. Unknown paths
// answer 404. Built in:
//   /hang        accepts the request and never answers until the server is destroyed;
//   /chunked/N   N bytes of 'x' sent chunked, so the client cannot know the length up front.
class StaticHttpServer {
public:
    StaticHttpServer();
    ~StaticHttpServer();
    StaticHttpServer(const StaticHttpServer&) = delete;
    StaticHttpServer& operator=(const StaticHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

    // Serves body at path (replacing what was there).
    void serve(const std::string& path, const std::string& body,
               const std::string& contentType = "application/octet-stream");
    // Serves the files of dir under the URL prefix mount ("/tallgrass/app_info/").
    bool serveFolder(const std::string& mount, const std::string& dir);
    // Answers path announcing the whole body's length, then closes the connection after the first
    // sentBytes bytes: a download cut mid-body.
    void serveCut(const std::string& path, const std::string& body, size_t sentBytes);
    // Answers path with a 302 to location.
    void redirect(const std::string& path, const std::string& location);

    // How many requests arrived for path so far.
    int hits(const std::string& path) const;

private:
    bool ServeFromFolder(const std::string& path, httplib::Response& res) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable release_;
    bool releasing_ = false;
    std::map<std::string, std::string> bodies_;  // path -> content type + '\n' + body
    std::map<std::string, std::string> redirects_;
    std::map<std::string, std::pair<std::string, size_t>> cuts_;  // path -> body, bytes sent
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> folders_;  // URL prefix -> folder
};

}  // namespace testing_support
