#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Finds and opens TrueType faces. A font name is a file ("fonts/x.ttf": through FileUtils, or an
// absolute path) or a family ("Arial"), resolved through fontconfig to the best installed face
// (Liberation Sans, metric-compatible with Arial). Glyphs the face lacks (Japanese) come from a
// fallback face that fontconfig picks for the Japanese language (IPAGothic). Opened fonts are kept
// per (file, size) for the life of the library.
class FontLibrary {
public:
    static FontLibrary* getInstance();
    static void destroyInstance();

    // The file fontconfig (or FileUtils) resolves the name to; "" when none.
    std::string resolveFile(const std::string& fontName);
    // The Japanese-capable fallback face's file; "" when none is installed.
    const std::string& fallbackFile();

    // Null when the font cannot be opened.
    TTF_Font* font(const std::string& fontName, int pixelSize);
    TTF_Font* fallbackFont(int pixelSize);

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

private:
    FontLibrary();
    ~FontLibrary();
    TTF_Font* open(const std::string& file, int pixelSize);

    std::map<std::string, std::string> resolved_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::string fallback_;
    bool fallbackResolved_ = false;
    bool ttfStarted_ = false;
};

}  // namespace engine
