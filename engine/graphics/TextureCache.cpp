/*
 * Maps resolved file paths, or keys chosen by the caller, to textures and holds one reference per
 * entry. Loading resolves the name, looks it up and only then reads and decodes the file. Lookups
 * and removals by key try the given string first and its resolved path second, so both kinds of
 * key work. Returned pointers carry no extra reference for the caller.
 */
#include "engine/graphics/TextureCache.h"

#include "engine/graphics/Texture2D.h"
#include "engine/services/FileUtils.h"

namespace engine {

namespace {
TextureCache* instance = nullptr;
}

TextureCache* TextureCache::getInstance() {
    if (instance == nullptr) {
        instance = new TextureCache();
    }
    return instance;
}

void TextureCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

// An empty path gives an empty key, which addImage and addTexture refuse.
std::string TextureCache::keyFor(const std::string& path) const {
    if (path.empty()) {
        return std::string();
    }
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    std::string key = keyFor(path);
    if (key.empty()) {
        return nullptr;
    }
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        return found->second;
    }

    std::string bytes = FileUtils::getInstance()->getFileData(key);
    Texture2D* texture = Texture2D::createWithData(bytes);
    if (texture == nullptr) {
        return nullptr;
    }
    // The path is what reloadAllTextures reads from later; textures without one keep their pixels
    // there.
    texture->setPath(key);
    texture->retain();
    textures_[key] = texture;
    return texture;
}

void TextureCache::addTexture(const std::string& key, Texture2D* texture) {
    if (texture == nullptr || key.empty()) {
        return;
    }
    // Retained before the old entry is released: if the same texture is added again under its key,
    // releasing first could destroy it.
    texture->retain();
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        found->second->release();
    }
    textures_[key] = texture;
}

Texture2D* TextureCache::textureForKey(const std::string& path) const {
    auto found = textures_.find(path);
    if (found == textures_.end()) {
        found = textures_.find(keyFor(path));
    }
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // Scans the whole map, since one texture may sit under several keys, each with its own
    // reference.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second == texture) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& path) {
    auto found = textures_.find(path);
    if (found == textures_.end()) {
        found = textures_.find(keyFor(path));
    }
    if (found == textures_.end()) {
        return;
    }
    found->second->release();
    textures_.erase(found);
}

void TextureCache::removeAllTextures() {
    // The entries move to a local map first, so code run by a release sees an empty cache and
    // cannot disturb this loop.
    auto textures = std::move(textures_);
    textures_.clear();
    for (auto& entry : textures) {
        entry.second->release();
    }
}

void TextureCache::reloadAllTextures() {
    for (auto& entry : textures_) {
        Texture2D* texture = entry.second;
        // Done for textures without a path too, since their renderer copies must also be made
        // afresh.
        texture->releaseBackendSlot();
        if (texture->getPath().empty()) {
            continue;
        }
        std::string bytes = FileUtils::getInstance()->getFileData(texture->getPath());
        // Reloads into the same object, so pointers held elsewhere stay valid and show the new
        // pixels.
        texture->initWithData(bytes);
    }
}

}  // namespace engine
