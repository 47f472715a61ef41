/*
 * Sends log lines to one shared sink, a function-local static that is ready even for calls during
 * static initialization, or to stderr.
 */
#include "shell/AppLog.h"

#include <cstdio>

namespace {
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void AppLog(const std::string& line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SetAppLogSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}
