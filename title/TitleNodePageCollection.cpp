/*
 * Assembles the title pages into one scrolling row and keeps the page marks and the banner ad
 * matched to the sub-page on screen. Init adds the pages, numbers their leaves from 0 and makes
 * one mark per leaf, so a leaf's number is also its mark's index. During a turn the base class has
 * already changed pageNo when ScrollStart runs, so marks and ad switch to the destination as the
 * animation begins.
 */
#include "title/TitleNodePageCollection.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "title/TitleHandOver.h"
#include "title/TitleNodeAchievementCollection.h"
#include "title/TitleNodeAvatar.h"
#include "title/TitleNodeLog.h"
#include "title/TitleNodeRanking.h"
#include "title/TitleNodeStatus.h"
#include "title/TitleNodeSupport.h"
#include "title/TitleScrollLayer.h"
#include "title/TitleShared.h"

namespace {

constexpr engine::Rect kPageMarkFrame(120, 64, 8, 8);
constexpr float kMarkSpacing = 16.0f;
constexpr float kMarkFade = 0.15f;
constexpr float kMarkEnableFade = 0.25f;
constexpr uint8_t kMarkLit = 255;
constexpr uint8_t kMarkDim = 128;
// Top of the other-apps page's list.
constexpr float kAppsListTop = 212.0f;
// The avatar page's title bar.
constexpr engine::Rect kAvatarTitleFrame(480, 376, 320, 32);

void FadeMark(engine::Sprite* mark, float duration, uint8_t opacity) {
    // A fade still running would keep writing its own opacity, so it is stopped before the new one
    // starts.
    mark->stopAllActions();
    mark->runAction(engine::FadeTo::create(duration, opacity));
}

}  // namespace

TitleNodePageCollection::TitleNodePageCollection(TitleScrollLayer* layer) : scrollLayer(layer) {}

TitleNodePageCollection* TitleNodePageCollection::create(TitleScrollLayer* scrollLayer) {
    // Not run through the engine layer's initialisation: the collection is a frame for its
    // sub-pages, placed by its bottom-left corner.
    auto* collection = new TitleNodePageCollection(scrollLayer);
    collection->Init();
    collection->autorelease();
    return collection;
}

void TitleNodePageCollection::Init() {
    TitleNodeCollectionBase::Init();

    // The order of these calls is the order on screen, and it sets both the leaf numbers and which
    // mark belongs to which page.
    AddSubPage(TitleNodeStatus::create());
    AddSubPage(TitleNodeSupport::create());
    AddSubPage(TitleNodeLog::create());
    AddSubPage(TitleNodeRanking::create());
    TitleNodeAchievementCollection* achievements = TitleNodeAchievementCollection::create();
    achievements->SetParentCollection(this);
    AddSubPage(achievements);
    AddSubPage(TitleNodeAvatar::create(scrollLayer, kAvatarTitleFrame));
    // Kept apart from the page list because tick has to drive this page through its own type.
    appsPage = title::CreateAppsPage(kAppsListTop);
    AddSubPage(title::AsPage(appsPage));

    // Number the leaf pages now, so they are right before the first layout renumbers them.
    TitleNodeCollectionBase::SetPageNo(0);
    // Must follow the last AddSubPage, since the number of marks comes from counting the leaves
    // already added.
    AddPageMarks();
}

void TitleNodePageCollection::AddPageMarks() {
    markCount = GetNodeCount();
    markBatch = engine::SpriteBatchNode::create("sea_otter.png", 10);
    if (markBatch == nullptr) {
        return;
    }
    addChild(markBatch);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const int n = markCount;
    // Centres the row for even and odd counts, on whole points. At width 320, seven marks give 160
    // - 64 + 8 + 8 = 112, so they run from 112 to 208; ten give 160 - 80 + 8 = 88 and run to 232.
    // Both are centred on 160.
    const float x0 =
        static_cast<float>(static_cast<int>(
            win.width * 0.5f - static_cast<float>((n + 1) / 2) * kMarkSpacing + 8.0f)) +
        (n % 2 == 1 ? 8.0f : 0.0f);
    for (int i = 0; i < n; ++i) {
        engine::Sprite* mark = title::AddFrame(
            markBatch, kPageMarkFrame,
            engine::Vec2(x0 + kMarkSpacing * static_cast<float>(i), win.height - 62.0f));
        if (mark != nullptr) {
            pageMarks.pushBack(mark);
        }
    }
}

bool TitleNodePageCollection::IsShowPageMark() {
    TitleNodeBase* page = GetCurrentSubPage();
    // The sub-page decides; the collection's own flag counts only when there is no current
    // sub-page.
    return page != nullptr ? page->IsShowPageMark() : showPageMark;
}

bool TitleNodePageCollection::IsEnableShowAd() {
    TitleNodeBase* page = GetCurrentSubPage();
    return page != nullptr ? page->IsEnableShowAd() : enableShowAd;
}

void TitleNodePageCollection::UpdatePageMark() {
    TitleNodeBase* page = GetCurrentSubPage();
    // A page without marks leaves them as they are, so the fade to 0 begun by ScrollStart is not
    // undone.
    if (page == nullptr || !page->IsShowPageMark()) {
        return;
    }
    // For a nested collection this is the number of the leaf it is showing, so turning its inner
    // pages moves the lit mark too.
    const int lit = page->GetPageNo();
    for (size_t i = 0; i < pageMarks.size(); ++i) {
        FadeMark(pageMarks[i], kMarkFade, static_cast<int>(i) == lit ? kMarkLit : kMarkDim);
    }
}

void TitleNodePageCollection::ScrollStart() {
    TitleNodeBase* page = GetCurrentSubPage();
    const bool showMarks = page != nullptr && page->IsShowPageMark();
    for (engine::Sprite* mark : pageMarks) {
        // This sets every mark to one opacity. If the page shows marks, UpdatePageMark below
        // replaces these fades with the lit and dim ones; if not, the fade to 0 stands.
        FadeMark(mark, kMarkFade, showMarks ? kMarkLit : 0);
    }
    AdLayer* adLayer = scrollLayer != nullptr ? scrollLayer->GetAdLayer() : nullptr;
    // The ad layer is only told when its state differs from what the new page wants, so turns
    // between pages that agree leave it alone.
    if (adLayer != nullptr && page != nullptr &&
        page->IsEnableShowAd() != title::AdLayerIsShowAd(adLayer)) {
        title::AdLayerSetShowAd(adLayer, page->IsEnableShowAd());
    }
    UpdatePageMark();
}

void TitleNodePageCollection::SetPage(bool toRight) {
    // The layout comes first because it chooses the current sub-page, whose number UpdatePageMark
    // then reads. Numbering restarts from 0, whatever start a container gave, to keep numbers
    // equal to mark indexes.
    TitleNodeCollectionBase::SetPage(toRight);
    TitleNodeCollectionBase::SetPageNo(0);
    UpdatePageMark();
}

// The base's Init schedules the virtual tick, so this override is reached without a schedule call
// of its own.
void TitleNodePageCollection::tick(float dt) {
    TitleNodeCollectionBase::tick(dt);
    if (appsPage != nullptr) {
        title::AppsPageTick(appsPage, dt);
    }
}

void TitleNodePageCollection::UpdateAvatarInfo() {
    for (PageNode* node : pages) {
        if (auto* status = dynamic_cast<TitleNodeStatus*>(node->page)) {
            status->UpdateAvatarInfo();
        }
        if (auto* avatar = dynamic_cast<TitleNodeAvatar*>(node->page)) {
            avatar->UpdateAvatarInfo();
        }
        if (auto* ranking = dynamic_cast<TitleNodeRanking*>(node->page)) {
            // The ranking page only notes the request here; its own tick rebuilds the rows.
            ranking->OnRecvScoreResRanking();
        }
    }
}

void TitleNodePageCollection::SetEnableScroll(bool enable) {
    const int current = GetPageNo();
    for (size_t i = 0; i < pageMarks.size(); ++i) {
        // Enabling brings back one lit mark among dim ones; disabling fades them all out.
        const uint8_t opacity =
            enable ? (static_cast<int>(i) == current ? kMarkLit : kMarkDim) : uint8_t{0};
        pageMarks[i]->runAction(engine::FadeTo::create(kMarkEnableFade, opacity));
    }
    if (scrollLayer != nullptr) {
        scrollLayer->SetEnableScroll(enable);
    }
}

void TitleNodePageCollection::SetShowPageMark(bool) {}
