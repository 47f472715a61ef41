/*
 * Checks both ways a log line can go: to standard error when no sink is set, and through the
 * Android sink into liblog. The sink, liblog's logger and its minimum priority are shared by the
 * whole process, so the tests set what they rely on, and the second puts them back. What reaches
 * liblog is caught by a hook that stores it in a global list.
 */
#include "engine/core/Log.h"

#include <android/log.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/AndroidLogSink.h"

namespace {

using engine::LogLevel;

TEST(EngineLog, StandardErrorLineCarriesTagLevelAndTheStreamedParts) {
    engine::setLogSink(nullptr);
    const struct {
        LogLevel level;
        std::string line;
    } cases[] = {
        {LogLevel::Debug, "ScallopToss D size 3 of 4.5 100%s\n"},
        {LogLevel::Info, "ScallopToss I size 3 of 4.5 100%s\n"},
        {LogLevel::Warning, "ScallopToss W size 3 of 4.5 100%s\n"},
        {LogLevel::Error, "ScallopToss E size 3 of 4.5 100%s\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        // The last part holds a percent sequence that must come out unchanged, which shows that
        // streamed parts are not read as a format.
        engine::writeLog(c.level, "size ", 3, " of ", 4.5, " ", std::string("100%s"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

struct LiblogLine {
    int priority;
    std::string tag;
    std::string message;
};
// The hook is a plain function pointer without a context argument, so its results have to live in
// globals.
std::mutex g_linesLock;
std::vector<LiblogLine> g_lines;

// Copies tag and text into strings, so that the list keeps no pointers into liblog's data. A null
// tag is stored as empty, since a std::string must not be built from null.
void catchLiblog(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(g_linesLock);
    g_lines.push_back({data->priority, data->tag != nullptr ? data->tag : "", message});
}

// liblog's own logger hook sees what reaches liblog, whatever its build would do with it next.
TEST(EngineLog, AndroidSinkWritesThroughLiblogAtTheMatchingPriority) {
    __android_log_set_logger(catchLiblog);
    const int minimum = __android_log_get_minimum_priority();
    // Lowered so that the Debug line is not filtered out before it reaches the hook.
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    engine::setLogSink(engine::androidLogSink);
    testing::internal::CaptureStderr();
    engine::writeLog(LogLevel::Debug, "debug ", 1);
    engine::writeLog(LogLevel::Info, "Init Random = ", 7);
    engine::writeLog(LogLevel::Warning, "50% off %s %n");  // handed over as text, never a format
    engine::writeLog(LogLevel::Error, "error");
    // Ends the capture, and the lines below undo the setup before anything is checked: a failing
    // ASSERT returns at once and would leave the hook in place for later tests.
    const std::string err = testing::internal::GetCapturedStderr();
    engine::setLogSink(nullptr);
    __android_log_set_minimum_priority(minimum);
    __android_log_set_logger(__android_log_stderr_logger);

    EXPECT_EQ(err, "") << "the sink must not also write standard error";
    std::lock_guard<std::mutex> lock(g_linesLock);
    // Fatal on a mismatch because the loop below indexes four entries.
    ASSERT_EQ(g_lines.size(), 4u);
    const LiblogLine want[] = {{ANDROID_LOG_DEBUG, "ScallopToss", "debug 1"},
                               {ANDROID_LOG_INFO, "ScallopToss", "Init Random = 7"},
                               {ANDROID_LOG_WARN, "ScallopToss", "50% off %s %n"},
                               {ANDROID_LOG_ERROR, "ScallopToss", "error"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_lines[i].priority, want[i].priority) << i;
        EXPECT_EQ(g_lines[i].tag, want[i].tag) << i;
        EXPECT_EQ(g_lines[i].message, want[i].message) << i;
    }
}

}  // namespace
