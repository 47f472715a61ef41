#include "engine/graphics/FontLibrary.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdlib>

#include "engine/services/FileUtils.h"

namespace engine {

namespace {

FontLibrary* instance = nullptr;

bool looksLikeFile(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (auto& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

// fontconfig's best match for a pattern such as "Arial" or ":lang=ja"; "" when nothing matches.
bool usedFontconfig = false;

std::string matchFile(const char* pattern) {
    usedFontconfig = true;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (pat == nullptr)
        return std::string();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string file;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

}  // namespace

FontLibrary* FontLibrary::getInstance() {
    if (instance == nullptr) {
        instance = new FontLibrary();
        // Fonts closed and fontconfig freed at exit, so that leak checkers see nothing of theirs.
        static const bool registered = std::atexit([] { destroyInstance(); }) == 0;
        (void)registered;
    }
    return instance;
}

void FontLibrary::destroyInstance() {
    delete instance;
    instance = nullptr;
}

FontLibrary::FontLibrary() {
    if (TTF_WasInit() == 0)
        ttfStarted_ = TTF_Init() == 0;
}

FontLibrary::~FontLibrary() {
    for (auto& entry : fonts_)
        TTF_CloseFont(entry.second);
    if (ttfStarted_)
        TTF_Quit();
    // Frees fontconfig's configuration and caches (no pattern of ours outlives a lookup); the next
    // lookup loads them again.
    if (usedFontconfig) {
        usedFontconfig = false;
        FcFini();
    }
}

std::string FontLibrary::resolveFile(const std::string& fontName) {
    auto found = resolved_.find(fontName);
    if (found != resolved_.end())
        return found->second;
    std::string file;
    if (looksLikeFile(fontName)) {
        // A named file that is not there: the default face, so that the text still shows.
        file = FileUtils::getInstance()->fullPathForFilename(fontName);
        if (file.empty() || !FileUtils::getInstance()->isFileExist(file))
            file = matchFile("sans-serif");
    } else {
        file = matchFile(fontName.empty() ? "sans-serif" : fontName.c_str());
    }
    resolved_[fontName] = file;
    return file;
}

const std::string& FontLibrary::fallbackFile() {
    if (!fallbackResolved_) {
        fallbackResolved_ = true;
        fallback_ = matchFile("sans-serif:lang=ja");
    }
    return fallback_;
}

TTF_Font* FontLibrary::open(const std::string& file, int pixelSize) {
    if (file.empty() || pixelSize <= 0)
        return nullptr;
    auto key = std::make_pair(file, pixelSize);
    auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (font != nullptr)
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[key] = font;  // failures are remembered too: no retry every frame
    return font;
}

TTF_Font* FontLibrary::font(const std::string& fontName, int pixelSize) {
    return open(resolveFile(fontName), pixelSize);
}

TTF_Font* FontLibrary::fallbackFont(int pixelSize) {
    return open(fallbackFile(), pixelSize);
}

}  // namespace engine
