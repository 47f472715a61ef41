// The number sprite's layouts.

#include <memory>

#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/UnRetinaSprite.h"
#include "shell/ValueSprite.h"
#include "tests/shell/app/ShellAppFixture.h"

using engine::Rect;
using engine::Vec2;

namespace shell_app_test {
namespace {

// Digits run from 0 to 9, so -1 cannot be mistaken for a shown one.
constexpr int kHidden = -1;
const Rect kDigitFrame(0, 328, 28, 32);

class ShellAppValueSprite : public ShellAppTest {
protected:
    void SetUp() override {
        Launch();
        batch_ = engine::SpriteBatchNode::create("sea_otter.png");
        ASSERT_NE(batch_.get(), nullptr);
    }
    // Builds a row whose first slot is at (100, 20), with y measured from the top: on the
    // 480-unit-high screen the sprites report y = 480 - 20 = 460. The returned pointer owns the
    // row and is null when create() fails.
    std::unique_ptr<ValueSprite> Make(int type, int slots, int largest, int spacing = 26,
                                      bool unretina = false) {
        return std::unique_ptr<ValueSprite>(ValueSprite::create(type, batch_.get(), Vec2(100, 20),
                                                                1000, slots, spacing, largest,
                                                                kDigitFrame, 1.0f, unretina));
    }
    // Each slot's digit, or kHidden.
    static std::vector<int> Shown(const ValueSprite& value) {
        std::vector<int> out;
        for (int i = 0; i < value.GetSlotCount(); ++i) {
            // Visibility decides first; whatever digit a hidden slot holds is left out of the
            // comparison.
            out.push_back(value.GetSprite(i)->isVisible() ? value.GetDigit(i) : kHidden);
        }
        return out;
    }

    // The batch node is added to no scene, so this reference is what keeps it alive between
    // frames. A test can drop it early.
    engine::RefPtr<engine::SpriteBatchNode> batch_;
};

// The value is first limited to 0..largest, then split into digits. The fixed type pads with zeros
// on the left, the left type starts at slot 0, and the right type ends at the last slot. The
// centred type fills slots from 0 like the left one, because it moves the sprites instead of
// choosing other slots. If largest allows more digits than there are slots, the leading ones are
// lost: 123 in two slots shows 2 and 3.
TEST_F(ShellAppValueSprite, LayoutsByType) {
    struct Case {
        int type;
        int slots;
        int largest;
        int value;
        std::vector<int> shown;
    };
    const int h = kHidden;
    const Case cases[] = {
        {ValueSprite::TypeFixed, 5, 99999, 42, {0, 0, 0, 4, 2}},
        {ValueSprite::TypeLeft, 5, 99999, 42, {4, 2, h, h, h}},
        {ValueSprite::TypeRight, 2, 99, 7, {h, 7}},
        {ValueSprite::TypeRight, 5, 99999, 1230, {h, 1, 2, 3, 0}},
        {ValueSprite::TypeFixed, 5, 99999, 123456, {9, 9, 9, 9, 9}},  // shown as the largest
        {ValueSprite::TypeFixed, 3, 999, 0, {0, 0, 0}},
        {ValueSprite::TypeLeft, 3, 999, 0, {0, h, h}},
        {ValueSprite::TypeRight, 3, 999, 10, {h, 1, 0}},
        {ValueSprite::TypeCenter, 5, 99999, 305, {3, 0, 5, h, h}},
        {ValueSprite::TypeLeft, 3, 999, -7, {0, h, h}},  // negatives show 0
        {ValueSprite::TypeLeft, 2, 999, 123, {2, 3}},    // longer than the row: lowest digits
        {ValueSprite::TypeRight, 2, 999, 123, {2, 3}},
    };
    for (const Case& c : cases) {
        auto value = Make(c.type, c.slots, c.largest);
        ASSERT_NE(value, nullptr);
        value->SetValue(c.value);
        EXPECT_EQ(Shown(*value), c.shown) << "type " << c.type << " value " << c.value;
    }
}

TEST_F(ShellAppValueSprite, SlotsSitInARowAndTheCentredTypeMovesToTheMiddle) {
    auto fixed = Make(ValueSprite::TypeFixed, 5, 99999);
    ASSERT_NE(fixed, nullptr);
    // Until the first value every slot shows 0.
    EXPECT_EQ(Shown(*fixed), (std::vector<int>{0, 0, 0, 0, 0}));
    // Slot i sits at 100 + 26 x i, so the fifth one is at x = 204.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fixed->GetSprite(i)->getPosition(), Vec2(100.0f + 26 * i, 460)) << i;
        EXPECT_EQ(fixed->GetSprite(i)->getParent(), batch_.get());
        EXPECT_EQ(fixed->GetSprite(i)->getZOrder(), 1000);
    }

    // Row middle: 100 + 4 x 26 / 2 = 152. Two digits 26 apart around it.
    auto centred = Make(ValueSprite::TypeCenter, 5, 99999);
    // Half a spacing to each side of the middle: 152 - 13 = 139 and 152 + 13 = 165.
    centred->SetValue(42);
    EXPECT_EQ(centred->GetSprite(0)->getPosition(), Vec2(139, 460));
    EXPECT_EQ(centred->GetSprite(1)->getPosition(), Vec2(165, 460));
    // With one digit, slot 0 has to move from 139 to the middle itself, so the positions must
    // follow each change in the number of digits.
    centred->SetValue(7);
    EXPECT_EQ(centred->GetSprite(0)->getPosition(), Vec2(152, 460));
    EXPECT_EQ(Shown(*centred), (std::vector<int>{7, kHidden, kHidden, kHidden, kHidden}));
}

TEST_F(ShellAppValueSprite, VisibilityOpacityColourAndRemoval) {
    auto left = Make(ValueSprite::TypeLeft, 4, 9999);
    auto right = Make(ValueSprite::TypeRight, 4, 9999);
    left->SetValue(42);
    right->SetValue(42);

    std::vector<engine::Sprite*> visible;
    left->SetVisible(true);  // type 1 shows the digits of the last value only
    left->GetSpriteVisible(visible);
    EXPECT_EQ(visible, (std::vector<engine::Sprite*>{left->GetSprite(0), left->GetSprite(1)}));
    right->SetVisible(true);  // the other types show every slot
    right->GetSpriteVisible(visible);
    EXPECT_EQ(visible.size(), 4u);
    right->SetVisible(false);
    // A stale entry: GetSpriteVisible() has to empty the vector before filling it, even when no
    // slot is visible.
    visible.push_back(nullptr);
    right->GetSpriteVisible(visible);
    EXPECT_TRUE(visible.empty());

    left->SetOpacity(100);
    left->SetColor(engine::Color3B::Black);
    // Opacity and colour must reach the two hidden slots as well, so that digits appearing later
    // match the others.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left->GetSprite(i)->getOpacity(), 100);
        EXPECT_EQ(left->GetSprite(i)->getColor(), engine::Color3B::Black);
    }

    // Two rows of four slots share the batch node; destroying one row takes away its own four
    // sprites and leaves the other's.
    EXPECT_EQ(batch_->getChildrenCount(), 8u);
    left.reset();
    EXPECT_EQ(batch_->getChildrenCount(), 4u);
    // The batch node going first leaves nothing dangling.
    batch_.reset();
    // The right row is destroyed a frame after the fixture lets go of the batch node, so its
    // destructor must not rely on that node.
    director_.step();
    right.reset();
}

TEST_F(ShellAppValueSprite, UnretinaSlotsAndFailures) {
    auto value = Make(ValueSprite::TypeFixed, 2, 99, 26, true);
    ASSERT_NE(value, nullptr);
    // The flag changes the class of the slot sprites, not the layout: 35 still shows as 3 and 5.
    EXPECT_NE(dynamic_cast<UnRetinaSprite*>(value->GetSprite(0)), nullptr);
    value->SetValue(35);
    EXPECT_EQ(Shown(*value), (std::vector<int>{3, 5}));

    // Creation gives null both without a batch node and with a row of no slots.
    EXPECT_EQ(ValueSprite::create(0, nullptr, Vec2(0, 0), 0, 2, 26, 99, kDigitFrame, 1, false),
              nullptr);
    EXPECT_EQ(Make(ValueSprite::TypeFixed, 0, 99), nullptr);
}

}  // namespace
}  // namespace shell_app_test
