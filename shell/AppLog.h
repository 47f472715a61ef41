#pragma once

#include <functional>
#include <string>

// The game's log: one line through the engine's log (logcat on the phone, standard error
// elsewhere). Tests may catch the lines instead.
void AppLog(const std::string& line);
// Replaces where lines go (null: the engine's log again).
void SetAppLogSink(std::function<void(const std::string&)> sink);
