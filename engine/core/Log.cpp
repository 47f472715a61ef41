/*
 * Sends each log message to one process-wide sink, held in an atomic so that threads can log while
 * it is being replaced. The sink is looked up afresh for each message, and null falls back to
 * standard error.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {

std::atomic<LogSink> g_sink{nullptr};

char letter(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return 'D';
        case LogLevel::Info:
            return 'I';
        case LogLevel::Warning:
            return 'W';
        case LogLevel::Error:
            return 'E';
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    return '?';
}

}  // namespace

void stderrLogSink(LogLevel level, const char* tag, const char* message) {
    std::string line = tag;
    line += ' ';
    line += letter(level);
    line += ' ';
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void setLogSink(LogSink sink) {
    g_sink.store(sink);
}

LogSink logSink() {
    LogSink sink = g_sink.load();
    return sink != nullptr ? sink : stderrLogSink;
}

void writeLog(LogLevel level, const std::string& message) {
    logSink()(level, kLogTag, message.c_str());
}

}  // namespace engine
