#pragma once

#include <sstream>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// The tag every line carries (logcat filters on it).
inline constexpr const char* kLogTag = "ScallopToss";

// Where lines go: one call a line, message without its newline. Must be safe to call from any
// thread (the engine's workers log too).
using LogSink = void (*)(LogLevel level, const char* tag, const char* message);

// "<tag> <D|I|W|E> <message>\n" to standard error, in one write so lines of two threads never
// interleave.
void stderrLogSink(LogLevel level, const char* tag, const char* message);

// The program chooses once at start (JNI_OnLoad takes liblog; everything else keeps standard
// error); null restores standard error.
void setLogSink(LogSink sink);
LogSink logSink();

void writeLog(LogLevel level, const std::string& message);

// The parts streamed one after another: no format string to get wrong.
template <typename... Parts>
void writeLog(LogLevel level, const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    writeLog(level, line.str());
}

}  // namespace engine
