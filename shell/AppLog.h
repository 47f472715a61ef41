#pragma once

#include <functional>
#include <string>

// The game's log: one line to standard error. Tests may catch the lines instead.
void AppLog(const std::string& line);
// Replaces where lines go (null: standard error again).
void SetAppLogSink(std::function<void(const std::string&)> sink);
