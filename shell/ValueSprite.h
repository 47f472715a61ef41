#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
}  // namespace engine

// A non-negative integer drawn with digit frames: a fixed row of digit sprites in a batch node,
// each showing one frame of a digit strip. A plain object, not a node: the sprites belong to the
// batch node; the owner keeps the ValueSprite and calls SetValue when the number changes.
class ValueSprite {
public:
    enum Type : int {
        TypeFixed = 0,   // every slot shows a digit, with leading zeros
        TypeLeft = 1,    // the digits fill the slots from slot 0; the rest are hidden
        TypeRight = 2,   // the ones digit is in the last slot; slots in front are hidden
        TypeCenter = 3,  // as TypeLeft, moved so the number is centred on the slot row
    };

    // Owned by the caller (not reference-counted); null when Init fails (no batch node, no
    // slots, or a sprite could not be made). position: slot 0 in screen points (origin top
    // left); digitFrame: digit 0 in the batch node's texture, digit d at x + d x width.
    static ValueSprite* create(int type, engine::SpriteBatchNode* batch,
                               const engine::Vec2& position, int zOrder, int slotCount, int spacing,
                               int largest, const engine::Rect& digitFrame, float scale,
                               bool unretina);

    ValueSprite() = default;
    // Removes every digit sprite from its parent (with clean-up).
    virtual ~ValueSprite();
    ValueSprite(const ValueSprite&) = delete;
    ValueSprite& operator=(const ValueSprite&) = delete;

    // Makes the slots (UnRetinaSprite when unretina is true), each showing digit 0.
    bool Init(int type, engine::SpriteBatchNode* batch, const engine::Vec2& position, int zOrder,
              int slotCount, int spacing, int largest, const engine::Rect& digitFrame, float scale,
              bool unretina);

    // Shows min(value, largest); a negative value shows 0.
    void SetValue(int value);
    // Shows the slots that the last value uses (type 1) or all slots (other types), or hides all.
    void SetVisible(bool visible);
    void SetOpacity(uint8_t opacity);
    void SetColor(const engine::Color3B& color);
    // out is emptied and receives the visible slots' sprites in slot order.
    void GetSpriteVisible(std::vector<engine::Sprite*>& out) const;

    int GetType() const { return type_; }
    int GetSlotCount() const { return slotCount_; }
    // The digit count of the last value set.
    int GetDigitCount() const { return digitCount_; }
    engine::Sprite* GetSprite(int slot) const;
    // The digit slot `slot` shows (from its texture frame).
    int GetDigit(int slot) const;

private:
    engine::Vec2 SlotPosition(float x) const;

    engine::SpriteBatchNode* batch_ = nullptr;
    // Retained, so that the batch node going first never leaves them dangling here.
    std::vector<engine::RefPtr<engine::Sprite>> sprites_;
    engine::Vec2 position_;
    engine::Rect digitFrame_;
    int type_ = TypeFixed;
    int zOrder_ = 0;
    int slotCount_ = 0;
    int spacing_ = 0;
    int largest_ = 0;
    int digitCount_ = 0;
};
