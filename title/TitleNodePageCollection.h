#pragma once

#include "engine/core/RefVector.h"
#include "title/TitleNodeCollectionBase.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
}  // namespace engine

class TitleNodeApps;
class TitleScrollLayer;

// The one top-level collection: every title page except the title page itself, numbered in order,
// with a row of page marks and the banner ad kept in step with the sub-page on screen.
class TitleNodePageCollection : public TitleNodeCollectionBase {
public:
    static TitleNodePageCollection* create(TitleScrollLayer* scrollLayer);

    bool IsShowPageMark() override;
    bool IsEnableShowAd() override;
    void SetPage(bool toRight) override;
    void ScrollStart() override;
    void UpdatePageMark() override;
    void tick(float dt) override;
    void Init() override;

    // The player's avatar changed: the pages that show it read it again.
    void UpdateAvatarInfo();
    void SetEnableScroll(bool enable);
    void SetShowPageMark(bool show);

    int GetMarkCount() const { return markCount; }
    const engine::RefVector<engine::Sprite>& GetPageMarks() const { return pageMarks; }

protected:
    explicit TitleNodePageCollection(TitleScrollLayer* scrollLayer);

private:
    void AddPageMarks();

    engine::RefVector<engine::Sprite> pageMarks;
    engine::SpriteBatchNode* markBatch = nullptr;
    TitleScrollLayer* scrollLayer = nullptr;
    TitleNodeApps* appsPage = nullptr;  // the other-apps page, when there is one
    int markCount = 0;
};
