/*
 * Small stateless helpers for the promotion code: random draws, download addresses, parsing of
 * settings text, file-name checks, putting unreadable cache files out of the way, and point
 * conversion. Nothing is kept between calls except in the C library's lrand48 sequence, which each
 * draw in RandomIndex advances for its other users too. Odd number text gives a usable value
 * instead of an error.
 */
#include "promo/PromoShared.h"

#include <climits>
#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "shell/Native.h"

namespace promo {

int RandomIndex(int n) {
    // Zero is no valid position in an empty list, so callers must rule that case out themselves.
    if (n <= 0) {
        return 0;
    }
    const double u = static_cast<double>(lrand48()) * (1.0 / 2147483648.0);
    const int r = static_cast<int>(u * n);
    return r < n ? r : n - 1;
}

std::string DownloadBaseUrl(const std::string& settingKey, const std::string& path) {
    std::string host = NativeGetSetting(settingKey);
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    // The HTTP client speaks only http(s): a bare host would be refused as an unknown scheme.
    if (host.find("://") == std::string::npos) {
        host = "http://" + host;
    }
    return host + path;
}

int PlistInt(const std::string& text) {
    // strtol saturates at long's ends; long is wider than int on 64-bit targets.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // On 64-bit targets "3000000000" fits in long and is held at 2147483647 here; a bare cast
    // would turn it negative.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool PlistBool(const std::string& text) {
    // The comparison is exact, so "False" and "no" count as true.
    return !(text.empty() || text == "0" || text == "false");
}

bool IsSafeFileToken(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

void SetAsideFile(const std::string& path, const std::string& why) {
    const std::string aside = path + ".bad";
    // Renaming comes first because it keeps the contents for inspection; deletion loses them.
    if (engine::renameFile(path, aside)) {
        engine::writeLog(engine::LogLevel::Warning, "set aside ", path, " as ", aside, ": ", why);
    } else if (engine::unlinkFile(path)) {
        engine::writeLog(engine::LogLevel::Warning, "removed ", path, ": ", why);
    } else {
        engine::writeLog(engine::LogLevel::Error, "cannot set aside ", path, ": ", why);
    }
}

engine::Vec2 ToLayer(const engine::Vec2& screenPoint) {
    return engine::Director::getInstance()->convertToGL(screenPoint);
}

}  // namespace promo
