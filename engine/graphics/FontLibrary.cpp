/*
 * Turns a font name into a loaded face, reading each file at most once after a successful load. A
 * name is first mapped to a file name, then open looks in the cache, reads the bytes through
 * FileUtils and parses them. Successful faces are stored under the file name, so several family
 * names share one face. The single instance is made on first use and deleted at exit or by
 * destroyInstance.
 */
#include "engine/graphics/FontLibrary.h"

#include <cctype>
#include <cstdlib>

#include "engine/graphics/FontFace.h"
#include "engine/services/FileUtils.h"

namespace engine {

namespace {

FontLibrary* instance = nullptr;

constexpr const char* kDefaultFile = "LiberationSans-Regular.ttf";
constexpr const char* kFallbackFile = "ipag.ttf";

// Families the game (or a host's settings) may name, lower case.
struct Family {
    const char* name;
    const char* file;
};
// Names here must be lower case, because fileForName lowers only the name it is asked for.
constexpr Family kFamilies[] = {
    {"arial", kDefaultFile},           {"arialmt", kDefaultFile},     {"helvetica", kDefaultFile},
    {"liberation sans", kDefaultFile}, {"sans-serif", kDefaultFile},  {"sans", kDefaultFile},
    {"ipagothic", kFallbackFile},      {"ipa gothic", kFallbackFile},
};

std::string lower(std::string s) {
    for (auto& ch : s) {
        // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
        // bytes.
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return s;
}

bool looksLikeFile(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    // The case of the extension does not matter: "X.TTF" counts as a file, while "x.bold" is
    // treated as a family name.
    const std::string ext = lower(name.substr(dot + 1));
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

}  // namespace

FontLibrary* FontLibrary::getInstance() {
    if (instance == nullptr) {
        instance = new FontLibrary();
        // Faces freed at exit, so that leak checkers see nothing of ours.
        static const bool registered = std::atexit([] { destroyInstance(); }) == 0;
        (void)registered;
    }
    return instance;
}

void FontLibrary::destroyInstance() {
    delete instance;
    // Clearing the pointer lets a later getInstance make a new library, and makes a second call
    // here, such as the one at exit, harmless.
    instance = nullptr;
}

FontLibrary::FontLibrary() = default;
FontLibrary::~FontLibrary() = default;

const char* FontLibrary::defaultFile() {
    return kDefaultFile;
}

const char* FontLibrary::fallbackFileName() {
    return kFallbackFile;
}

std::string FontLibrary::fileForName(const std::string& fontName) {
    if (looksLikeFile(fontName)) {
        return fontName;
    }
    const std::string key = lower(fontName);
    for (const Family& family : kFamilies) {
        if (key == family.name) {
            return family.file;
        }
    }
    return kDefaultFile;
}

const FontFace* FontLibrary::open(const std::string& file) {
    auto found = faces_.find(file);
    if (found != faces_.end()) {
        return found->second.get();
    }
    FileUtils* files = FileUtils::getInstance();
    bool present = false;
    std::string bytes;
    // A bare file name is looked for in the fonts folder first; a path (or an absolute name) as
    // it is.
    if (file.find('/') == std::string::npos) {
        bytes = files->getFileData("fonts/" + file, &present);
    }
    // Reached by paths, and by bare names that the fonts folder did not have.
    if (!present) {
        bytes = files->getFileData(file, &present);
    }
    if (!present) {
        return nullptr;
    }
    std::unique_ptr<FontFace> face = FontFace::create(std::move(bytes));
    if (!face) {
        return nullptr;
    }
    // The map owns the face through a unique_ptr, so the returned pointer holds until the library
    // is destroyed.
    return faces_.emplace(file, std::move(face)).first->second.get();
}

const FontFace* FontLibrary::face(const std::string& fontName) {
    if (const FontFace* named = open(fileForName(fontName))) {
        return named;
    }
    return open(kDefaultFile);
}

const FontFace* FontLibrary::fallbackFace() {
    return open(kFallbackFile);
}

}  // namespace engine
