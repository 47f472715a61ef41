/*
 * Fills a collection with the rank page first and the achievement page second, and hands page mark
 * updates up to the enclosing collection.
 */
#include "title/TitleNodeAchievementCollection.h"

#include "title/TitleNodeAchievement.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeRank.h"

TitleNodeAchievementCollection* TitleNodeAchievementCollection::create() {
    return Finish(new TitleNodeAchievementCollection);
}

void TitleNodeAchievementCollection::Init() {
    TitleNodeCollectionBase::Init();
    // The heading stays in place while the two pages scroll under it.
    AddFrame(engine::Rect(704, 468, 320, 32), engine::Vec2(160, 32));
    AddSubPage(TitleNodeRank::create());
    AddSubPage(TitleNodeAchievement::create());
    SetPage(false);
}

void TitleNodeAchievementCollection::UpdatePageMark() {
    // The parent is null until SetParentCollection is called; updates before that are dropped.
    if (parentCollection != nullptr) {
        parentCollection->UpdatePageMark();
    }
}
