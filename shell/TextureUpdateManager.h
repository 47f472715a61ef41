#pragma once

#include <map>

#include "engine/core/Ref.h"

namespace engine {
class Texture2D;
}

// Counts which textures the screens draw from. The screens sample their pictures nearest-
// neighbour; after the app comes back to the foreground the engine may have made its textures
// again with other parameters, so the alias parameters are set again on every texture still in
// use. The last user letting a texture go removes it from the engine's texture cache.
//
// Each counted texture is also retained here, so a texture dropped from the cache by other code
// never leaves a dangling entry behind.
class TextureUpdateManager {
public:
    // The refresh runs on the first tick at least this long after Update.
    static constexpr float kRefreshDelay = 1.0f;

    TextureUpdateManager() = default;
    virtual ~TextureUpdateManager();
    TextureUpdateManager(const TextureUpdateManager&) = delete;
    TextureUpdateManager& operator=(const TextureUpdateManager&) = delete;

    // One more user of the texture (a new texture starts from 0). Null is ignored.
    void Add(engine::Texture2D* texture);
    // One user fewer; at 0 the texture leaves the engine's texture cache and this map. A texture
    // never added is ignored.
    void Delete(engine::Texture2D* texture);
    // Marks a refresh pending and restarts its delay (the foreground handler calls it).
    void Update();
    // Called by LayerBase::tick every frame of the title and play scenes.
    void tick(float dt);

    bool IsUpdatePending() const { return updatePending_; }
    // Users of the texture; 0 when it is not counted.
    int GetCount(engine::Texture2D* texture) const;
    size_t GetTextureCount() const { return useCounts_.size(); }

private:
    bool updatePending_ = false;
    float elapsed_ = 0.0f;
    std::map<engine::Texture2D*, int> useCounts_;
};
