#pragma once

#include <string>

namespace engine {

// A place resources are read from that is not a folder of files: the app package's assets (the
// NDK's asset manager, or the package read as a zip archive). FileUtils tries its sources after
// its search folders. Names are relative resource names ("title.png", "fonts/x.ttf"); FileUtils
// passes only names without "." or ".." parts. Implementations are safe to call from any thread.
class AssetSource {
public:
    virtual ~AssetSource() = default;

    // The whole resource into out; false (out unspecified) when it is missing or cannot be read.
    virtual bool read(const std::string& name, std::string& out) const = 0;
    virtual bool exists(const std::string& name) const = 0;

    // A name a source may be asked for or may list: a relative path with no empty, "." or ".."
    // part, no backslash and no NUL, so it cannot lead out of the package's assets.
    static bool isPlainName(const std::string& name);
};

}  // namespace engine
