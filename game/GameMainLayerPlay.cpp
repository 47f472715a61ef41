// The round itself (states 12-15): the ready banner, the scallop supply, pulling and throwing,
// items, the object update with hits and points, otter spawning and depth order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "game/GameRandom.h"
#include "game/GameShared.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Supplies scallops, lets the player pull and throw them, and settles what they hit.
// tickPutScallopInfo puts one waiting scallop both in objects and in currentScallop; the touch
// handlers drag it, and letting go either drops it or launches it, with followers for some item
// types. tickGameObject then ticks what is in objects, tests moving scallops against otters, adds
// points and spawns new otters. The selected scallopType and the item counts in gameStatus steer
// supply, throwing and icons alike, and scallopsLeft at zero with nothing in flight ends the
// round.
constexpr float kIconX[4] = {28, 76, 244, 292};
// Shortest pull, in points, that counts as a throw; a shorter one is dropped and costs nothing.
constexpr float kMinPull = 24.0f;
constexpr size_t kMaxOtters = 10;

using game::ToLayer;

}  // namespace

// ---- ready banner (12, 13) ------------------------------------------------------------------

void GameMainLayer::tickStateInitReady(float dt) {
    app->PlayEffectAsync("se14", false);
    engine::Sprite* banner =
        AddSprite(objectBatch.get(), Rect(0, 512, 168, 40), Vec2(160, 240), objectBatch.get(), 100);
    // Set before the null check: without a banner ReadyEnd runs at once, and its StatePlay must
    // not be overwritten by StateReady.
    state = StateReady;
    if (banner == nullptr) {
        ReadyEnd();
        return;
    }
    banner->setOpacity(0);
    banner->setScale(1.5f);
    // The callback fires after 0.2 + 0.5 + 0.2 + 0.25 = 1.15 seconds. It is what ends the ready
    // state, so it has to stay in the sequence, ahead of the banner's removal.
    banner->runAction(engine::Sequence::create(
        {engine::EaseOut::create(engine::Spawn::create({engine::FadeTo::create(0.2f, 255),
                                                        engine::ScaleTo::create(0.2f, 1.0f)}),
                                 2.0f),
         engine::DelayTime::create(0.5f), engine::FadeTo::create(0.2f, 0),
         engine::DelayTime::create(0.25f), engine::CallFunc::create([this] { ReadyEnd(); }),
         engine::RemoveSelf::create()}));
}

void GameMainLayer::ReadyEnd() {
    app->PlayBackgroundMusic("bgm1", true);
    state = StatePlay;
}

// ---- scallop supply -------------------------------------------------------------------------

void GameMainLayer::tickPutScallopInfo(float dt) {
    // The timer below runs only while the slot is empty, so the next scallop comes about 0.25
    // seconds after the last one left.
    if (currentScallop || scallopsLeft <= 0) {
        return;
    }
    putTimer -= dt;
    if (putTimer > 0.0f) {
        return;
    }
    // Reset before the scallop is created, so a failed creation is tried again after another 0.25
    // seconds and not on the next frame.
    putTimer = 0.25f;
    // The selected item has been used up, so the selection falls back to normal. currentScallop is
    // empty at this point, which means ChangeScallopType has no waiting scallop to restyle; the
    // new one gets its type below.
    if (scallopType >= ScallopTypeMachineGun && scallopType <= ScallopTypeSniper &&
        gameStatus[kStatusItemBase + scallopType] == 0) {
        ChangeScallopType(ScallopTypeNormal, false);
        scallopType = ScallopTypeNormal;
    }
    ScallopInfo* scallop = ScallopInfo::create(objectBatch.get());
    if (scallop == nullptr) {
        return;
    }
    scallop->SetType(scallopType, true);
    objects.pushBack(scallop);
    // A second reference to the object just put in objects. Clearing it on release frees the slot
    // while the thrown scallop lives on in objects.
    currentScallop = scallop;
}

// ---- pulling and throwing -------------------------------------------------------------------

void GameMainLayer::TouchItemIcons(const Vec2& point) {
    if (scallopsLeft <= 0) {
        return;  // the round is spent: nothing more to select
    }
    // The item number 1 to 4 serves three ways: less one as the icon index, as the offset into
    // gameStatus, and as the scallop type. Tapping the selected item again passes its own type,
    // which ChangeScallopType turns back into normal.
    for (int item = 1; item <= 4; ++item) {
        if (app->IsHit(itemIcons[item - 1].get(), point) &&
            gameStatus[kStatusItemBase + item] > 0) {
            ChangeScallopType(item, true);
        }
    }
}

// Needs a waiting scallop even for the item icons, so taps between a throw and the next supply
// have no effect.
void GameMainLayer::TouchBeganPlay(engine::Touch* touch) {
    if (!currentScallop || scallopsLeft <= 0) {
        return;
    }
    const Vec2 point = touch->getLocation();
    TouchItemIcons(point);
    // The first finger to land on the scallop owns the drag; while dragTouch is set, another
    // finger cannot take it over.
    if (dragTouch == nullptr && currentScallop && app->IsHit(currentScallop->GetSprite(), point)) {
        currentScallop->InitSettingPos();
        currentScallop->SetPos(point);
        state = StateMoveScallop;
        dragTouch = touch;
    }
}

// Pulling: the scallop follows the finger through the moved touches; nothing per frame.
void GameMainLayer::tickStateMoveScallop(float dt) {}

// Makes one extra scallop of a volley, starting where the lead was picked up. It goes into objects
// and so ticks, hits and scores by itself, but does not touch scallopsLeft: a volley costs one
// scallop. On null the caller skips that follower and throws the rest.
ScallopInfo* GameMainLayer::MakeFollower(const Vec2& dragStart) {
    ScallopInfo* follower = ScallopInfo::create(objectBatch.get());
    if (follower == nullptr) {
        return nullptr;
    }
    follower->InitSettingPos();
    follower->SetPos(dragStart);
    follower->SetType(scallopType, true);
    objects.pushBack(follower);
    return follower;
}

void GameMainLayer::TouchEndedMoveScallop(engine::Touch* touch) {
    // Another finger lifting must not end the pull, so dragTouch and the state stay as they are.
    if (touch != dragTouch) {
        return;
    }
    ScallopInfo* scallop = currentScallop.get();
    const Vec2 release = touch->getLocation();
    if (scallop != nullptr) {
        const Vec2 start = scallop->GetDragStart();
        // Pulling from (160, 100) to (160, 80) is 20 points, under 24, so the scallop fades out
        // and neither the count nor an item is spent. Exactly 24 points is a throw.
        if ((start - release).length() < kMinPull) {
            scallop->DestroyFadeOut();
        } else if (scallop->GetType() == ScallopTypeLaser) {
            scallop->SettingPosEnd(release, 2.0f, true, 0.0f, 1.0f, 1.0f, nullptr);
            // Twenty followers trail the lead: from i = 0 to 19 the fourth argument grows from 0
            // to 0.285 while the two factors shrink from 1.0 to 0.05. A twenty-first would get
            // factors of zero.
            for (int i = 0; i < 20; ++i) {
                if (ScallopInfo* follower = MakeFollower(start)) {
                    const float f = static_cast<float>(i);
                    follower->SettingPosEnd(release, 2.0f, false, f * 0.015f, 1.0f - f * 0.05f,
                                            1.0f - f * 0.05f, nullptr);
                }
            }
            // One laser and one scallop pay for the whole volley of 21.
            gameStatus[kStatusItemBase + ScallopTypeLaser] -= 1;
            scallopsLeft -= 1;
            UpdateItemCount();
        } else {
            scallop->SettingPosEnd(release, 1.3f, true, 0.0f, 1.0f, 1.0f, nullptr);
            if (scallop->GetType() == ScallopTypeMachineGun) {
                // Four followers at steps of 0.1, from 0.1 to 0.4, with both factors left at full,
                // unlike the laser's fading trail.
                for (int i = 1; i <= 4; ++i) {
                    if (ScallopInfo* follower = MakeFollower(start)) {
                        follower->SettingPosEnd(release, 1.3f, false, static_cast<float>(i) * 0.1f,
                                                1.0f, 1.0f, nullptr);
                    }
                }
                gameStatus[kStatusItemBase + ScallopTypeMachineGun] -= 1;
            } else if (scallop->GetType() == ScallopTypeBomb) {
                gameStatus[kStatusItemBase + ScallopTypeBomb] -= 1;
            }
            scallopsLeft -= 1;
            UpdateItemCount();
        }
    }
    // Reached after a throw, a dropped pull and a missing scallop alike. Emptying the slot lets
    // tickPutScallopInfo start its countdown.
    currentScallop = nullptr;
    dragTouch = nullptr;
    state = StatePlay;
}

// ---- items ----------------------------------------------------------------------------------

void GameMainLayer::ChangeScallopType(int type, bool playSound) {
    if (playSound) {
        app->PlayEffectAsync(type == ScallopTypeSniper ? "se10" : "se09", false);
    }
    // Provisional: when the sniper is already selected, the checks below turn this choice into
    // normal and replace the state with StateInitEndSniper. The order of the two assignments
    // decides which one holds.
    if (type == ScallopTypeSniper) {
        state = StateInitSniper;
    }
    bool leaveSniperCheck = true;
    // Choosing the selected type again switches it off: type 2 while scallopType is 2 becomes
    // normal.
    if (type == scallopType) {
        type = ScallopTypeNormal;
    } else if (type == ScallopTypeSniper) {
        leaveSniperCheck = false;
    }
    // Compares with the old scallopType, so it must run before the new one is stored below.
    if (leaveSniperCheck && scallopType == ScallopTypeSniper) {
        state = StateInitEndSniper;
    }
    scallopType = type;
    // kIconX has four entries for types 1 to 4, so type 3 puts the cursor at 244. The range check
    // keeps the normal type from indexing before the array.
    if (type >= ScallopTypeMachineGun && type <= ScallopTypeSniper) {
        itemCursor->setPositionX(kIconX[type - 1]);
        itemNameBanner->setTextureRect(ItemNameFrame(type));
    }
    itemCursor->setVisible(type != ScallopTypeNormal);
    itemNameBanner->setVisible(type != ScallopTypeNormal);
    if (currentScallop) {
        // Keeps the waiting scallop equal to scallopType, which MakeFollower reads, so a lead and
        // its followers share one type.
        currentScallop->SetType(type, true);
    }
}

// Copies the counts to the displays and icons. Nothing here watches the counts, so call it after
// changing scallopsLeft or an item count.
void GameMainLayer::UpdateItemCount() {
    scallopsLeftDisplay->SetValue(scallopsLeft);
    for (int item = 1; item <= 4; ++item) {
        const int count = gameStatus[kStatusItemBase + item];
        itemCountDisplays[item - 1]->SetValue(count);
        if (engine::Sprite* icon = itemIcons[item - 1].get()) {
            Rect frame = icon->getTextureRect();
            // Moves just the row of the frame, 232 for an item in stock and 280 for a used-up one;
            // the column, and so the picture of the item, stays.
            frame.origin.y = count > 0 ? 232.0f : 280.0f;
            icon->setTextureRect(frame);
        }
    }
}

// ---- objects, hits and points ---------------------------------------------------------------

void GameMainLayer::tickGameObject(float dt) {
    bool depthDirty = false;
    bool sniperTargetOnField = false;
    std::vector<ScallopInfo*> flying;
    std::vector<SeaOtterInfo*> otters;
    // Runs backwards so that erase(i) shifts only entries already visited; with 3 objects it
    // visits 2, 1, 0, and with none it does not start. It also puts the newest objects first in
    // both lists, so of two otters under one scallop the newer takes the hit.
    for (size_t i = objects.size(); i-- > 0;) {
        GameObjectBase* object = objects[i];
        engine::Sprite* sprite = object->GetSprite();
        // Height before the tick; a change of y alone can alter the depth order, so sideways
        // movement does not ask for a new sort.
        const float y = sprite != nullptr ? sprite->getPositionY() : 0.0f;
        object->tick(dt);
        if (sprite != nullptr && sprite->getPositionY() != y) {
            depthDirty = true;
        }
        if (object->IsWaitDelete()) {
            objects.erase(i);
            continue;
        }
        if (auto* scallop = dynamic_cast<ScallopInfo*>(object)) {
            if (scallop->IsStateMove()) {
                flying.push_back(scallop);
            }
        } else if (auto* otter = dynamic_cast<SeaOtterInfo*>(object)) {
            otters.push_back(otter);
            sniperTargetOnField = sniperTargetOnField || otter->IsSniperTarget();
        }
    }
    // The erased objects of this pass are gone; the lists hold only live ones, which `objects`
    // keeps alive for the rest of the frame (bomb fragments are only appended).

    if (flying.empty()) {
        // scallopsLeft already drops at release, so it can be zero while the last throw is moving.
        // Waiting for flying to empty lets that throw still score.
        if (scallopsLeft <= 0) {
            state = StateInitFinish;
        }
    } else {
        for (ScallopInfo* scallop : flying) {
            if (scallop->IsWaitDelete()) {
                continue;
            }
            const Vec2 p = scallop->GetSprite()->getPosition();
            for (SeaOtterInfo* otter : otters) {
                // A negative rate is a miss; zero already counts as a hit.
                if (otter->GetHitRate(p) < 0) {
                    continue;
                }
                otter->Hit(scallop->GetType());
                // Smaller otters pay more: scale 0.25 gives 75 points, 0.5 gives 50, and 1.0 gives
                // 0, raised to 1. At 0.05 or less the full 100 is paid and the digits do not rise.
                const float k = otter->GetSprite()->getScale();
                int points = 100;
                float height = 0.0f;
                if (k > 0.05f) {
                    points = std::clamp(static_cast<int>(100.0f - 100.0f * k), 1, 100);
                    height = k;
                }
                AddScoreEffect(otter->GetSprite()->getPosition(), points, height, 300);
                app->PlayEffectAsync("se12", false);
                // The fragments go into objects, not into the lists being walked here, so they
                // first move and hit on the next frame.
                if (scallop->GetType() == ScallopTypeBomb) {
                    app->PlayEffectAsync("se08", false);
                    ExplodeBomb(p);
                }
                scallop->Destroy();
                score += points;
                hitCount += 1;
                scoreDisplay->SetValue(score);
                // One scallop hits at most one otter; a bomb reaches further through its
                // fragments.
                break;
            }
        }
    }

    if (!sniperTargetOnField && sniperTargetTimer > 0.0f) {
        sniperTargetTimer -= dt;
    }
    // Counts the otters gathered before this frame's hits and adds at most one, so an empty field
    // fills up over several frames. A new sprite has no rank yet, hence the sort without looking
    // at depthDirty.
    if (otters.size() < kMaxOtters) {
        SpawnSeaOtter(sniperTargetOnField);
        UpdateSpriteZOrder();
    } else if (depthDirty) {
        UpdateSpriteZOrder();
    }
}

// Launches eight fragments at 45-degree steps, each with a target 32 points from the blast. Sine
// gives x and cosine gives y: k = 0 is -115 degrees, an offset of about (-29.0, -13.5), and k = 4
// is its exact opposite. A fragment that cannot be created is left out.
void GameMainLayer::ExplodeBomb(const Vec2& p) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    for (int k = 0; k < 8; ++k) {
        ScallopInfo* fragment = ScallopInfo::create(objectBatch.get());
        if (fragment == nullptr) {
            continue;
        }
        const float a = -(45.0f * static_cast<float>(k) + 115.0f) * kDegToRad;
        fragment->InitSettingPos();
        // Shows the bomb but keeps type 0, so a fragment never explodes again.
        fragment->SetType(ScallopTypeBomb, false);
        fragment->SetPos(p);
        const Vec2 target = p + Vec2(std::sin(a), std::cos(a)) * 32.0f;
        fragment->SettingPosEnd(target, 2.0f, false, 0.0f, 1.0f, 1.0f, &p);
        objects.pushBack(fragment);
    }
}

void GameMainLayer::SpawnSeaOtter(bool sniperTargetOnField) {
    Vec2 base = ToLayer(Vec2(160, 212));
    int range = 11;
    const int itemSniper = gameStatus[kStatusItemBase + ScallopTypeSniper];
    if (!sniperTargetOnField) {
        const int roll = game::RandomInt(100);
        // Without sniper items, rolls below 90 keep the narrow range; with them, only rolls below
        // 40 do, so the wide range comes up more often.
        range = roll < (itemSniper < 1 ? 90 : 40) ? 11 : 13;
    }
    base.x += static_cast<float>((game::RandomInt(16) - 7) * 16);
    int d = game::RandomInt(range);
    // Needs a sniper item in hand, no target on the field and an expired timer. Forcing d to 12
    // leads to kind 2 below, and 96 is the same height 8 * 12 would give. The new wait counts down
    // in tickGameObject only while no target is out.
    if (!sniperTargetOnField && itemSniper > 0 && sniperTargetTimer <= 0.0f) {
        sniperTargetTimer = static_cast<float>(game::RandomInt(4) + 2);
        d = 12;
        base.y += 96.0f;
    } else {
        base.y += 8.0f * static_cast<float>(d);
    }
    // This replaces the height outright, while kind and movement still follow d.
    if (game::RandomInt(100) > 97) {
        base.y = 224.0f;
    }
    const double u1 = game::RandomUnit();
    int kind = 2;
    int durationUnits = 0;
    int amplitude = 0;
    if (d > 10) {
        durationUnits = game::RandomInt(20) + 40;
        amplitude = (game::RandomInt(4) + 1) * 32;
    } else {
        // A u1 of 0.2 gives kind 0, which gets no amplitude; 0.8 gives kind 3 with an amplitude in
        // steps of 32.
        kind = static_cast<int>(u1 * 4);
        durationUnits = game::RandomInt(20) + 40;
        amplitude = kind > 0 ? (game::RandomInt(4) + 1) * 32 : 0;
    }
    if (SeaOtterInfo* otter =
            SeaOtterInfo::create(objectBatch.get(), base, kind, amplitude, durationUnits)) {
        objects.pushBack(otter);
    }
}

// Ranks sprites and their option sprites together by screen height and hands out z from 10
// upwards, so nodes lower on the screen are drawn in front. Heights 300, 180 and 240 get z 12, 10
// and 11.
void GameMainLayer::UpdateSpriteZOrder() {
    struct Entry {
        engine::Node* node;
        float screenY;
    };
    std::vector<Entry> entries;
    entries.reserve(objects.size() * 2);
    engine::Director* director = engine::Director::getInstance();
    for (GameObjectBase* object : objects) {
        if (engine::Sprite* sprite = object->GetSprite()) {
            entries.push_back({sprite, director->convertToUI(sprite->getPosition()).y});
        }
        for (int i = 0; i < object->GetOptionSpriteCount(); ++i) {
            engine::Node* option = object->GetOptionSprite(i);
            entries.push_back({option, director->convertToUI(option->getPosition()).y});
        }
    }
    // Stable, so nodes at equal height keep the order of objects and do not swap places from sort
    // to sort.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.screenY < b.screenY; });
    // Every node first goes to z 100 and then to its rank: a node whose rank z is what it
    // already has keeps its place among equals, which is the same order.
    int z = 10;
    for (const Entry& entry : entries) {
        if (entry.node->getZOrder() != z && entry.node->getParent() != nullptr) {
            entry.node->getParent()->reorderChild(entry.node, z);
        }
        // Counts on even for a node that was skipped, so the ranks of the others do not depend on
        // it.
        ++z;
    }
}

// ---- score digits ---------------------------------------------------------------------------

void GameMainLayer::AddScoreEffect(const Vec2& position, int points, float height, int zOrder) {
    // Also protects the logarithm below, which has no finite value at zero.
    if (points < 1) {
        return;
    }
    const float h = std::min(height, 0.75f);
    // Digit count: 99 gives 2.99, cut to 2, and 100 gives exactly 3.
    const int n = static_cast<int>(std::log10(static_cast<double>(points)) + 1.0);
    if (n < 1) {
        return;
    }
    // Starts at the rightmost digit, as the loop peels digits from the low end. Three digits land
    // at x + 12, x and x - 12, centred on the hit.
    float x = position.x + static_cast<float>(n - 1) * 0.5f * 12.0f;
    const float y = position.y;
    int value = points;
    for (int i = 0; i < n; ++i) {
        const int digit = value % 10;
        value /= 10;
        engine::Sprite* s = engine::Sprite::createWithBatchNode(
            objectBatch.get(), Rect(16.0f * static_cast<float>(digit + 12), 312, 16, 16));
        if (s != nullptr) {
            s->setPosition(Vec2(x, y));
            // Digits are children of the layer and not in objects, so the depth sort leaves them
            // alone; they remove themselves after 0.9 seconds.
            addChild(s, zOrder);
            s->runAction(engine::Sequence::create(
                {engine::MoveTo::create(0.05f, Vec2(x, y + 132.0f * h)),
                 engine::MoveTo::create(0.05f, Vec2(x, y + 128.0f * h)),
                 engine::MoveTo::create(0.05f, Vec2(x, y + 130.0f * h)),
                 engine::MoveTo::create(0.05f, Vec2(x, y + 128.0f * h)),
                 engine::DelayTime::create(0.5f), engine::FadeTo::create(0.2f, 0),
                 engine::RemoveSelf::create()}));
        }
        x -= 12.0f;
    }
}
