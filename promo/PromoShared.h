#pragma once

#include <string>

#include "engine/core/Types.h"

// Small helpers shared by the promotion managers, layers and page.
namespace promo {

// A uniform index in [0, n) from the game's one generator: trunc(lrand48() * 2^-31 * n).
int RandomIndex(int n);

// The download base for a host setting ("AdInfoHost", "AppInfoHost") and a path
// ("/tallgrass/ad_info/"). The settings are "host[:port]" without a scheme, which means http;
// a value that already names a scheme keeps it, and a trailing '/' is dropped.
std::string DownloadBaseUrl(const std::string& settingKey, const std::string& path);

// Plist leaves as the settings and lists use them: a decimal integer (leading digits after an
// optional sign; 0 when there are none; held at the int range's ends past them) and a flag (false
// for "", "0" and "false").
int PlistInt(const std::string& text);
bool PlistBool(const std::string& text);

// A downloaded name that becomes part of a file name must be plain letters, digits, '-' or '_'
// (and not empty): nothing else can leave the cache folder or name a hidden file.
bool IsSafeFileToken(const std::string& text);

// A cached download that fails to load is renamed "<path>.bad" (removed when that fails), so
// that it is not read again at every launch; the line logged says why.
void SetAsideFile(const std::string& path, const std::string& why);

// Screen point (origin top left) to layer point (origin bottom left) on the design screen.
engine::Vec2 ToLayer(const engine::Vec2& screenPoint);

}  // namespace promo
