#pragma once

#include "engine/core/Log.h"

namespace engine {

// The phone's sink: each line to liblog (logcat) at the matching priority. The JNI library
// chooses it in JNI_OnLoad with setLogSink(androidLogSink).
void androidLogSink(LogLevel level, const char* tag, const char* message);

}  // namespace engine
