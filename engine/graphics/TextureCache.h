#pragma once

#include <map>
#include <string>

namespace engine {

class Texture2D;

// Pictures by file path. Names are resolved through FileUtils (resource search paths; absolute
// paths pass through) and the full path is the key, so one file is decoded once. The cache holds
// one reference to each texture it keeps.
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();

    // The cached texture for the file, decoding it on first use. Null when the file is missing
    // or not a picture (nothing is cached then).
    Texture2D* addImage(const std::string& path);
    // Caches a texture made in code under `key` (replacing any texture under that key).
    void addTexture(const std::string& key, Texture2D* texture);
    Texture2D* textureForKey(const std::string& path) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();

    // Reads every cached file again (after the drawing context was lost, or the files changed) and
    // drops the renderer copies so they are made afresh. A file that can no longer be read keeps
    // its old pixels.
    void reloadAllTextures();

    size_t size() const { return textures_.size(); }

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

private:
    TextureCache() = default;
    ~TextureCache();
    std::string keyFor(const std::string& path) const;

    std::map<std::string, Texture2D*> textures_;
};

}  // namespace engine
