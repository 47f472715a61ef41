/*
 * Sends each log line to the one sink held in a function-local static, or to the engine's log
 * while that sink is empty.
 */
#include "shell/AppLog.h"

#include "engine/core/Log.h"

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
    engine::writeLog(engine::LogLevel::Info, line);
}

void SetAppLogSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}
