#pragma once

#include <map>
#include <memory>
#include <string>

namespace engine {

class FontFace;

// The game's fonts, read from its own assets through FileUtils (the APK's assets on a phone, the
// assets folder on the desktop), never from the system. A font name is either a family from our
// table ("Arial" and the other names the game may use -> Liberation Sans, metric-compatible with
// Arial) or a font file name ("x.ttf"); an unknown family or a missing file gives the default
// face, so that the text still shows. Glyphs the face lacks (Japanese) come from the fallback face
// (IPAGothic). Each file is looked up as "fonts/<file>" and then as "<file>" in the search paths,
// so a host that keeps its fonts elsewhere adds that folder as a search path. Faces stay loaded for
// the life of the library. Engine thread only.
class FontLibrary {
public:
    static FontLibrary* getInstance();
    static void destroyInstance();

    // The font file a name stands for (before any lookup): a table entry or the name itself.
    static std::string fileForName(const std::string& fontName);
    static const char* defaultFile();
    static const char* fallbackFileName();

    // Null only when not even the default face can be read.
    const FontFace* face(const std::string& fontName);
    // Null when the fallback face cannot be read.
    const FontFace* fallbackFace();

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

private:
    FontLibrary();
    ~FontLibrary();
    // A face that could not be read is not remembered: a later call (after a search path was
    // added) tries again.
    const FontFace* open(const std::string& file);

    std::map<std::string, std::unique_ptr<FontFace>> faces_;
};

}  // namespace engine
