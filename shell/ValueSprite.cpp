/*
 * Draws a number by pointing a row of sprites at frames of a digit strip. Init makes the sprites
 * once as children of the batch node, and SetValue then changes their frames, visibility and, for
 * centred numbers, positions. digitCount_ carries the length of the last value from SetValue to
 * SetVisible.
 */
#include "shell/ValueSprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/UnRetinaSprite.h"

using engine::Rect;
using engine::Sprite;
using engine::Vec2;

ValueSprite* ValueSprite::create(int type, engine::SpriteBatchNode* batch, const Vec2& position,
                                 int zOrder, int slotCount, int spacing, int largest,
                                 const Rect& digitFrame, float scale, bool unretina) {
    auto* value = new ValueSprite;
    if (!value->Init(type, batch, position, zOrder, slotCount, spacing, largest, digitFrame, scale,
                     unretina)) {
        // Init may fail with some slots already in the batch node; the destructor takes those out
        // again.
        delete value;
        return nullptr;
    }
    return value;
}

ValueSprite::~ValueSprite() {
    for (auto& sprite : sprites_) {
        sprite->removeFromParentAndCleanup(true);
    }
}

// Positions are kept with the origin at the top left, and convertToGL flips y for the engine.
Vec2 ValueSprite::SlotPosition(float x) const {
    return engine::Director::getInstance()->convertToGL(Vec2(x, position_.y));
}

bool ValueSprite::Init(int type, engine::SpriteBatchNode* batch, const Vec2& position, int zOrder,
                       int slotCount, int spacing, int largest, const Rect& digitFrame, float scale,
                       bool unretina) {
    if (batch == nullptr || batch->getTexture() == nullptr || slotCount <= 0) {
        return false;
    }
    batch_ = batch;
    position_ = position;
    digitFrame_ = digitFrame;
    type_ = type;
    zOrder_ = zOrder;
    slotCount_ = slotCount;
    spacing_ = spacing;
    largest_ = largest;
    // Every slot shows digit 0 until the first SetValue.
    digitCount_ = slotCount;
    for (int i = 0; i < slotCount; ++i) {
        Sprite* sprite = unretina
                             ? UnRetinaSprite::createWithTexture(batch->getTexture(), digitFrame)
                             : Sprite::createWithTexture(batch->getTexture(), digitFrame);
        if (sprite == nullptr) {
            return false;
        }
        // A virtual call, so an UnRetinaSprite also multiplies in its content scale.
        sprite->setScale(scale);
        sprite->setPosition(SlotPosition(position.x + static_cast<float>(i * spacing)));
        batch->addChild(sprite, zOrder);
        sprites_.emplace_back(sprite);
    }
    return true;
}

void ValueSprite::SetValue(int value) {
    if (sprites_.empty()) {
        return;
    }
    // Digits of a negative number would index frames in front of the strip.
    int v = std::max(0, std::min(value, largest_));
    // Zero has no logarithm but still takes one digit. For 345, log10 is about 2.54, cut to 2,
    // plus 1 gives 3 digits.
    int digits = 1;
    if (v > 0) {
        digits = static_cast<int>(std::log10(static_cast<double>(static_cast<float>(v)))) + 1;
        digits = std::max(1, digits);
    }
    digitCount_ = digits;
    int shown = type_ == TypeFixed ? slotCount_ : digits;
    // A number longer than the row keeps its lowest digits rather than reaching past the slots.
    shown = std::min(shown, slotCount_);
    for (int i = 0; i < shown; ++i) {
        // The loop runs from the ones digit upward. With 4 slots and the value 57, TypeRight puts
        // 7 in slot 3 and 5 in slot 2; TypeLeft and TypeCenter put 7 in slot 1 and 5 in slot 0;
        // TypeFixed fills slots 3 to 0 with 7, 5, 0, 0.
        const int slot = type_ == TypeRight ? slotCount_ - 1 - i : shown - 1 - i;
        const int digit = i < digits ? v % 10 : 0;
        Sprite* sprite = sprites_[static_cast<size_t>(slot)].get();
        sprite->setTextureRect(Rect(digitFrame_.origin.x + digit * digitFrame_.size.width,
                                    digitFrame_.origin.y, digitFrame_.size.width,
                                    digitFrame_.size.height));
        if (type_ == TypeCenter) {
            const float spacing = static_cast<float>(spacing_);
            // With x 100, 5 slots, spacing 20 and the value 57, the row's middle is 140; the ones
            // digit goes to 140 + 10 = 150 and the tens digit to 130.
            const float x = position_.x + static_cast<float>(slotCount_ - 1) * spacing / 2 +
                            static_cast<float>(shown - 1) * spacing / 2 -
                            static_cast<float>(i) * spacing;
            sprite->setPosition(SlotPosition(x));
        }
        v /= 10;
    }
    // Visibility is set again on every call, so a new value also shows digits hidden by
    // SetVisible(false).
    for (int j = 0; j < slotCount_; ++j) {
        const bool visible = type_ == TypeRight ? j >= slotCount_ - shown : j < shown;
        sprites_[static_cast<size_t>(j)]->setVisible(visible);
    }
}

void ValueSprite::SetVisible(bool visible) {
    // Before the first SetValue digitCount_ equals the slot count, so TypeLeft shows the whole row
    // too.
    const int n = type_ == TypeLeft ? digitCount_ : slotCount_;
    for (int i = 0; i < static_cast<int>(sprites_.size()); ++i) {
        sprites_[static_cast<size_t>(i)]->setVisible(visible && i < n);
    }
}

void ValueSprite::SetOpacity(uint8_t opacity) {
    for (auto& sprite : sprites_) {
        sprite->setOpacity(opacity);
    }
}

void ValueSprite::SetColor(const engine::Color3B& color) {
    for (auto& sprite : sprites_) {
        sprite->setColor(color);
    }
}

void ValueSprite::GetSpriteVisible(std::vector<Sprite*>& out) const {
    out.clear();
    for (const auto& sprite : sprites_) {
        if (sprite->isVisible()) {
            out.push_back(sprite.get());
        }
    }
}

Sprite* ValueSprite::GetSprite(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(sprites_.size())) {
        return nullptr;
    }
    return sprites_[static_cast<size_t>(slot)].get();
}

// Reverses the frame choice in SetValue: with a strip at x 100 and width 10, a frame at 170 is
// digit 7. Rounding absorbs float error from the rectangle conversions. A slot out of range or a
// strip without width gives -1.
int ValueSprite::GetDigit(int slot) const {
    const Sprite* sprite = GetSprite(slot);
    if (sprite == nullptr || digitFrame_.size.width <= 0) {
        return -1;
    }
    const float offset = sprite->getTextureRect().origin.x - digitFrame_.origin.x;
    return static_cast<int>(std::lround(offset / digitFrame_.size.width));
}
