/*
 * Lays out a grid of twelve slots and fills it once with randomly drawn offerable apps. Init puts
 * up the frame, the placeholders and, when online, a banner; after the build wait, the first
 * successful tick runs Build, which adds icons and hides placeholders. Slot numbers tie the
 * parallel arrays together: a touch finds a slot by its icon, and the same slot gives the app to
 * report and open. Touches count only while the state is idle, that is, after Build and outside
 * the store wait.
 */
#include "promo/TitleNodeApps.h"

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "promo/CAppInfoDownloadManager.h"
#include "promo/PromoShared.h"
#include "shell/AppBase.h"

namespace {

constexpr const char* kFrameFile = "apps_frame.png";
// One pixel of the frame, scaled up to an icon's size, stands in for an empty slot.
const engine::Rect kPlaceholderPixel(32, 40, 1, 1);
constexpr float kIconSize = 62.0f;
constexpr float kSlotLeft = 54.0f;
// With icons 62 wide, a step of 76 leaves a gap of 14 between neighbours.
constexpr float kSlotStep = 76.0f;
constexpr float kFirstRowAbove = 126.0f;
// The apps page's screen type when a tap is reported to the game server.
constexpr int kScreenTypeApps = 0;

}  // namespace

TitleNodeApps::TitleNodeApps(float listTop) : top(listTop) {}

TitleNodeApps::~TitleNodeApps() {
    // Each AppInfo is held by the reference it was created with, given back here. The sprites are
    // children of the node and are not released by hand.
    for (AppInfo*& info : slotApps) {
        if (info != nullptr) {
            info->release();
            info = nullptr;
        }
    }
}

TitleNodeApps* TitleNodeApps::create(float top) {
    return Finish(new TitleNodeApps(top));
}

engine::Vec2 TitleNodeApps::SlotPoint(int i) const {
    // Slots run left to right, then down, since screen y grows downwards. With top at 212, slot 0
    // is at (54, 86) and slot 4, column 1 of row 1, at (130, 162).
    return engine::Vec2(kSlotLeft + kSlotStep * static_cast<float>(i % kColumns),
                        top - kFirstRowAbove + kSlotStep * static_cast<float>(i / kColumns));
}

void TitleNodeApps::Init() {
    TitleNodeBase::Init();
    AppBase* app = AppBase::GetInstance();
    const bool online = app != nullptr && app->IsInternetConnection();
    // Online, the page shows the in-house banner in place of the ad.
    enableShowAd = !online;

    if (engine::Sprite* frame = engine::Sprite::create(kFrameFile)) {
        frame->setPosition(promo::ToLayer(engine::Vec2(160, top)));
        addChild(frame, 1);
    }
    for (int i = 0; i < kSlots; ++i) {
        engine::Sprite* placeholder = engine::Sprite::create(kFrameFile, kPlaceholderPixel);
        if (placeholder == nullptr) {
            continue;
        }
        // SlotPoint gives a top-left corner, and layer y grows upwards, so the anchor is (0, 1).
        // The icons in Build use the same anchor to cover the same square.
        placeholder->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        placeholder->setScale(kIconSize);
        placeholder->setPosition(promo::ToLayer(SlotPoint(i)));
        addChild(placeholder, 2);
        placeholders[i] = placeholder;
    }
    if (online) {
        std::string name;
        app->GetString("adFileName1", name);
        engine::Sprite* banner = name.empty() ? nullptr : engine::Sprite::create(name);
        if (banner != nullptr) {
            const engine::Size win = engine::Director::getInstance()->getWinSize();
            // Anchored at its bottom centre and placed at the screen's lowest y, the banner stands
            // on the bottom edge.
            banner->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
            banner->setPosition(promo::ToLayer(engine::Vec2(win.width / 2, win.height)));
            addChild(banner, 3);
        }
    }
}

void TitleNodeApps::tick(float dt) {
    states.Tick(
        dt,
        [this] {
            Build();
            // Always true, so the page is built a single time even when nothing can be offered;
            // apps that become available later do not appear on this page.
            return true;
        },
        [this] {
            AppBase* app = AppBase::GetInstance();
            // Uses tappedSlot because TouchCancel may clear pressedSlot during the store wait, and
            // the accepted tap must still open its app.
            if (app != nullptr && tappedSlot >= 0 && slotApps[tappedSlot] != nullptr) {
                app->OpenAppStore(slotApps[tappedSlot]->appId, slotApps[tappedSlot]->storeUrl);
            }
        });
}

void TitleNodeApps::Build() {
    AppBase* app = AppBase::GetInstance();
    CAppInfoDownloadManager* manager = app != nullptr ? app->GetAppInfoDownloadManager() : nullptr;
    std::vector<int> offerable;
    if (manager != nullptr) {
        manager->GetEnableAppInfoIndex(offerable, -1);
    }
    // A missing manager leaves offerable empty and n at 0, so the loop below never reaches the
    // null pointer.
    const int n =
        static_cast<int>(offerable.size()) < kSlots ? static_cast<int>(offerable.size()) : kSlots;
    // n distinct apps in random order: each draw among the ones not yet taken.
    std::vector<int> chosen;
    std::vector<int> remaining = offerable;
    for (int k = 0; k < n; ++k) {
        // Drawing from a shrinking copy rules out repeats: from entries 2, 5 and 7, a draw of 1
        // takes 5 and leaves 2 and 7 for the next.
        const int r = promo::RandomIndex(static_cast<int>(remaining.size()));
        chosen.push_back(remaining[r]);
        remaining.erase(remaining.begin() + r);
    }
    for (int i = 0; i < n; ++i) {
        const int entry = chosen[i];
        std::string iconFile;
        manager->GetAppIconFileName(entry, iconFile);
        engine::Sprite* icon = engine::Sprite::create(iconFile);
        if (icon == nullptr) {
            continue;
        }
        icon->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        icon->setPosition(promo::ToLayer(SlotPoint(i)));
        addChild(icon, 4);
        // The icon and its AppInfo are stored in the same pass, so a slot with an icon also has an
        // app. ToucheEnded relies on this when it reads the index.
        slotIcons[i] = icon;
        auto* info = new AppInfo;
        std::string index;
        manager->GetAppInfo(entry, index, info->appId);
        info->index = promo::PlistInt(index);
        manager->GetAppURL(entry, info->storeUrl);
        slotApps[i] = info;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (placeholders[i] != nullptr) {
            // With five apps, placeholders 0 to 4 are hidden and 5 to 11 stay visible.
            placeholders[i]->setVisible(i >= n);
        }
    }
}

void TitleNodeApps::TouchCancel() {
    pressedSlot = -1;
}

bool TitleNodeApps::ToucheBegan(const engine::TouchSet& touches) {
    AppBase* app = AppBase::GetInstance();
    if (!states.IsIdle() || app == nullptr || touches.empty()) {
        return false;
    }
    // Only the first touch of the set is looked at.
    const engine::Vec2 g = promo::ToLayer((*touches.begin())->getLocationInView());
    // A touch-down away from every icon forgets an older press.
    pressedSlot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slotIcons[i] != nullptr && app->IsHit(slotIcons[i], g)) {
            pressedSlot = i;
            break;
        }
    }
    return false;
}

bool TitleNodeApps::ToucheEnded(const engine::TouchSet& touches) {
    AppBase* app = AppBase::GetInstance();
    if (!states.IsIdle() || app == nullptr || touches.empty() || pressedSlot < 0) {
        return false;
    }
    const engine::Vec2 g = promo::ToLayer((*touches.begin())->getLocationInView());
    const int slot = pressedSlot;
    if (!app->IsHit(slotIcons[slot], g)) {
        return false;
    }
    // Cleared once the tap is accepted, so the same press cannot count again.
    pressedSlot = -1;
    app->PlayEffectAsync("se00", false);
    if (AppBase* game = AppBase::GetInstance()) {
        game->SendAppIconClick(kScreenTypeApps, slotApps[slot]->index);
    }
    tappedSlot = slot;
    states.StartStoreWait();
    return true;
}
