#include "engine/core/AndroidLogSink.h"

#include <android/log.h>

namespace engine {

void androidLogSink(LogLevel level, const char* tag, const char* message) {
    int priority = ANDROID_LOG_INFO;
    switch (level) {
        case LogLevel::Debug:
            priority = ANDROID_LOG_DEBUG;
            break;
        case LogLevel::Info:
            priority = ANDROID_LOG_INFO;
            break;
        case LogLevel::Warning:
            priority = ANDROID_LOG_WARN;
            break;
        case LogLevel::Error:
            priority = ANDROID_LOG_ERROR;
            break;
    }
    // _write, not _print: the message is already whole and may hold '%'.
    __android_log_write(priority, tag, message);
}

}  // namespace engine
