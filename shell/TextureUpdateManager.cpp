/*
 * Keeps a use count and one reference per texture, and sets alias filtering on the counted
 * textures again after a delay. Update arms the delay, tick counts it down and does the refresh
 * once.
 */
#include "shell/TextureUpdateManager.h"

#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"

TextureUpdateManager::~TextureUpdateManager() {
    for (auto& entry : useCounts_) {
        entry.first->release();
    }
}

void TextureUpdateManager::Add(engine::Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    auto [it, inserted] = useCounts_.emplace(texture, 0);
    if (inserted) {
        texture->retain();
    }
    ++it->second;
}

void TextureUpdateManager::Delete(engine::Texture2D* texture) {
    auto it = useCounts_.find(texture);
    if (it == useCounts_.end()) {
        return;
    }
    if (--it->second > 0) {
        return;
    }
    // The cache is asked to remove the texture while the manager's reference still keeps the
    // pointer valid; release comes last.
    useCounts_.erase(it);
    engine::TextureCache::getInstance()->removeTexture(texture);
    texture->release();
}

void TextureUpdateManager::Update() {
    updatePending_ = true;
    elapsed_ = 0.0f;
}

void TextureUpdateManager::tick(float dt) {
    if (!updatePending_) {
        return;
    }
    elapsed_ += dt;
    // With ticks of 0.4 the sums are 0.4, 0.8 and 1.2, so the third tick refreshes.
    if (elapsed_ < kRefreshDelay) {
        return;
    }
    for (auto& entry : useCounts_) {
        if (entry.first->getReferenceCount() != 0) {
            entry.first->setAliasTexParameters();
        }
    }
    updatePending_ = false;
    elapsed_ = 0.0f;
}

int TextureUpdateManager::GetCount(engine::Texture2D* texture) const {
    auto it = useCounts_.find(texture);
    return it == useCounts_.end() ? 0 : it->second;
}
