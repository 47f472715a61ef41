#pragma once

#include "title/TitleNodeCollectionBase.h"

class TitleNodePageCollection;

// The rank page and the achievement page side by side under one heading strip, as one sub-page of
// the page collection. The page marks follow the inner page.
class TitleNodeAchievementCollection : public TitleNodeCollectionBase {
public:
    static TitleNodeAchievementCollection* create();

    void Init() override;
    void UpdatePageMark() override;
    void SetParentCollection(TitleNodePageCollection* collection) { parentCollection = collection; }

protected:
    TitleNodeAchievementCollection() = default;

private:
    TitleNodePageCollection* parentCollection = nullptr;
};
