/*
 * Reads packaged assets by name through the NDK asset manager, each call opening and closing its
 * own handle.
 */
#include "engine/services/AndroidAssetSource.h"

#ifdef __ANDROID__

namespace engine {

bool AndroidAssetSource::read(const std::string& name, std::string& out) const {
    AAsset* asset = AAssetManager_open(manager_, name.c_str(), AASSET_MODE_STREAMING);
    if (asset == nullptr) {
        return false;
    }
    out.clear();
    char buffer[65536];
    int n = 0;
    while ((n = AAsset_read(asset, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    AAsset_close(asset);
    // AAsset_read returns 0 at the end and a negative number on error, so this tells a whole read
    // from a broken one.
    return n == 0;
}

bool AndroidAssetSource::exists(const std::string& name) const {
    AAsset* asset = AAssetManager_open(manager_, name.c_str(), AASSET_MODE_UNKNOWN);
    if (asset == nullptr) {
        return false;
    }
    AAsset_close(asset);
    return true;
}

}  // namespace engine

#endif  // __ANDROID__
