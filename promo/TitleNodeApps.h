#pragma once

#include <array>

#include "engine/core/RefVector.h"
#include "promo/AppInfo.h"
#include "promo/PromoTapStates.h"
#include "title/TitleNodeBase.h"

namespace engine {
class Sprite;
}  // namespace engine

// The other-apps page, the last sub-page of the title's collection: up to twelve of the maker's
// offerable apps in random order, three columns by four rows; a tap reports the click and opens
// the app's store page a quarter of a second later. Built once, half a second after the title
// starts, from what the app-info manager holds at that moment.
class TitleNodeApps : public TitleNodeBase {
public:
    static constexpr int kSlots = 12;
    static constexpr int kColumns = 3;
    static constexpr float kBuildWait = 0.5f;
    static constexpr float kStoreWait = 0.25f;

    enum State : int {
        StateIdle = PromoTapStates::StateIdle,
        StateInitWait = PromoTapStates::StateInitWait,
        StateWaitSendCommand = PromoTapStates::StateWaitSendCommand,
    };

    // top: the screen y the list is laid out from (212 in this game).
    static TitleNodeApps* create(float top);
    void Init() override;
    void tick(float dt);

    void TouchCancel() override;
    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;

    int GetState() const { return states.GetState(); }
    // The app shown in slot i, null when the slot shows its placeholder.
    AppInfo* GetSlotApp(int i) const { return slotApps[i]; }
    engine::Sprite* GetSlotIcon(int i) const { return slotIcons[i]; }
    engine::Sprite* GetPlaceholder(int i) const { return placeholders[i]; }
    // The slot's top-left corner in screen points.
    engine::Vec2 SlotPoint(int i) const;

protected:
    explicit TitleNodeApps(float top);
    ~TitleNodeApps() override;

private:
    void Build();

    float top = 0.0f;
    PromoTapStates states{kBuildWait, kStoreWait};
    int pressedSlot = -1;
    int tappedSlot = -1;
    std::array<engine::Sprite*, kSlots> placeholders{};  // children
    std::array<engine::Sprite*, kSlots> slotIcons{};     // children
    std::array<AppInfo*, kSlots> slotApps{};             // owned (one reference each)
};
