#pragma once

#ifdef __ANDROID__

#include <android/asset_manager.h>

#include "engine/services/AssetSource.h"

namespace engine {

// The APK's assets through the NDK's asset manager (AAssetManager_fromJava of the activity's
// AssetManager). The Java object must stay referenced as long as this source is in use.
class AndroidAssetSource : public AssetSource {
public:
    explicit AndroidAssetSource(AAssetManager* manager) : manager_(manager) {}

    bool read(const std::string& name, std::string& out) const override;
    bool exists(const std::string& name) const override;

private:
    AAssetManager* manager_;
};

}  // namespace engine

#endif  // __ANDROID__
