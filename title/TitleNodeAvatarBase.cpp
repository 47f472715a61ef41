/*
 * Gives the avatar screens a common window position, one sprite batch, helpers that create
 * pictures and labels, and a shared fade. Init has to run before the helpers, because it sets
 * origin and creates the batch that AddAvatarFrame draws into. The creating helpers return null
 * when the engine gives them no node; otherwise they enter the node in fadeSprites on request
 * (AddTextLabel does so unasked), and Fadein and Fadeout work on that list. Positions come in two
 * systems: screen points pass through title::ToLayer first, while AddTextLabel and IsHitButton
 * take layer points as they are.
 */
#include "title/TitleNodeAvatarBase.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

constexpr float kFadeTime = 0.15f;

}  // namespace

bool TitleNodeAvatarBase::ToucheBegan(const engine::TouchSet&) {
    return false;
}

bool TitleNodeAvatarBase::ToucheMoved(const engine::TouchSet&) {
    return false;
}

bool TitleNodeAvatarBase::ToucheEnded(const engine::TouchSet&) {
    return false;
}

void TitleNodeAvatarBase::Init() {
    TitleNodeBase::Init();
    settings = title::SharedSettings();
    winSize = engine::Director::getInstance()->getWinSize();
    // Half of the 320 x 368 window is taken from the screen centre: a 480 x 800 screen gives (80,
    // 216). On a screen smaller than the window the result is negative.
    origin = engine::Vec2(winSize.width * 0.5f - 160.0f, winSize.height * 0.5f - 184.0f);
    avatarBatch = engine::SpriteBatchNode::create("avatar_000.png", 20);
    if (avatarBatch != nullptr) {
        addChild(avatarBatch, 10);
        AddUpdateNeedTexture(avatarBatch->getTexture());
    }
}

void TitleNodeAvatarBase::CallBackCloseKeyboard(const char*) {}

void TitleNodeAvatarBase::UpdateAvatarInfo() {}

// Old actions are stopped first, or a fade-out still running would pull the opacity down again.
// The start value is held for 0.15 s, as long as a Fadeout takes, so a screen that leaves at the
// same moment is gone before this one brightens. startOpacity must lie in 0 to 255, since the cast
// would turn 256 into 0.
void TitleNodeAvatarBase::Fadein(int startOpacity) {
    for (engine::Node* node : fadeSprites) {
        node->stopAllActions();
        node->setOpacity(static_cast<uint8_t>(startOpacity));
        node->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kFadeTime), engine::FadeTo::create(kFadeTime, 255)}));
    }
}

void TitleNodeAvatarBase::Fadeout(bool remove) {
    for (engine::Node* node : fadeSprites) {
        node->stopAllActions();
        node->runAction(engine::FadeTo::create(kFadeTime, 0));
    }
    // The removal runs on the screen itself, not on a fading node, so the stopAllActions calls on
    // the nodes cannot cancel it. Without remove the nodes stay at opacity 0 and a later Fadein
    // brings them back.
    if (remove) {
        closing = true;
        runAction(engine::Sequence::create(
            {engine::DelayTime::create(kFadeTime), engine::RemoveSelf::create(true)}));
    }
}

bool TitleNodeAvatarBase::IsHitButton(const engine::Node* sprite,
                                      const engine::Vec2& layerPoint) const {
    AppBase* app = title::SharedApp();
    if (sprite == nullptr || app == nullptr || !sprite->isVisible()) {
        return false;
    }
    engine::Rect r = app->GetSpriteRect(sprite, false);
    // With y pointing up, moving the origin down by 16 and adding 16 to the height leaves the top
    // edge alone: a button from y 100 to 140 reacts from 84 to 140.
    r.origin.y -= 16.0f;
    r.size.height += 16.0f;
    return r.containsPoint(layerPoint);
}

void TitleNodeAvatarBase::AddFadeSprite(engine::Node* node) {
    // This check lets the fade loops use each entry without a null test.
    if (node != nullptr) {
        fadeSprites.pushBack(node);
    }
}

engine::Label* TitleNodeAvatarBase::AddTextLabel(const std::string& text,
                                                 const engine::Vec2& layerPoint, int z) {
    engine::Label* label =
        engine::Label::create(text, "Arial", 18.0f, engine::Size(288, 24),
                              engine::TextAlignment::Center, engine::VerticalTextAlignment::Center);
    if (label == nullptr) {
        return nullptr;
    }
    label->setColor(engine::Color3B::White);
    label->setPosition(layerPoint);
    // -1 is a marker here, not a depth, so a label cannot be put at z -1 through this method.
    if (z == -1) {
        addChild(label);
    } else {
        addChild(label, z);
    }
    AddFadeSprite(label);
    return label;
}

engine::Sprite* TitleNodeAvatarBase::AddPicture(const std::string& file,
                                                const engine::Vec2& screenPoint, int z, bool fade) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(title::ToLayer(screenPoint));
    addChild(sprite, z);
    AddUpdateNeedTexture(sprite->getTexture());
    if (fade) {
        AddFadeSprite(sprite);
    }
    return sprite;
}

engine::Sprite* TitleNodeAvatarBase::AddAvatarFrame(const engine::Rect& frame,
                                                    const engine::Vec2& screenPoint, int z,
                                                    bool fade) {
    engine::Sprite* sprite = title::AddFrame(avatarBatch, frame, screenPoint, z);
    if (sprite != nullptr && fade) {
        AddFadeSprite(sprite);
    }
    return sprite;
}

engine::Label* TitleNodeAvatarBase::AddLabel(const std::string& text, float fontSize,
                                             const engine::Size& box,
                                             engine::TextAlignment alignment,
                                             const engine::Color3B& color,
                                             const engine::Vec2& screenPoint, int z, bool fade) {
    engine::Label* label = engine::Label::create(text, "Arial", fontSize, box, alignment,
                                                 engine::VerticalTextAlignment::Center);
    if (label == nullptr) {
        return nullptr;
    }
    label->setColor(color);
    label->setPosition(title::ToLayer(screenPoint));
    addChild(label, z);
    if (fade) {
        AddFadeSprite(label);
    }
    return label;
}

void TitleNodeAvatarBase::PlayEffect(const char* name) {
    if (AppBase* app = title::SharedApp()) {
        app->PlayEffectAsync(name, false);
    }
}
