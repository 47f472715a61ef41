// A scene that shows what the graphics layer draws. Its pictures are made in code.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/platform/EditBox.h"
#include "engine/services/FileUtils.h"

using namespace engine;

namespace {

// Packs a colour with alpha in the top byte, then red, green and blue: argb(250, 200, 150, 255)
// gives 0xFFFAC896. The parts are shifted without masking, so each must lie in 0..255 or it spills
// into its neighbours.
Uint32 argb(int r, int g, int b, int a) {
    return (static_cast<Uint32>(a) << 24) | (static_cast<Uint32>(r) << 16) |
           (static_cast<Uint32>(g) << 8) | static_cast<Uint32>(b);
}

struct Picture {
    int w;
    int h;
    std::vector<uint32_t> pixels;
};

// The vector starts as zeros, which is alpha 0, so pixels that are not painted later stay
// transparent. The shell, the star and the panel's corners rely on this.
Picture newPicture(int w, int h) {
    return Picture{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
}

// Pixels lie row by row, so (x, y) is at y * w + x. A point outside the picture is dropped rather
// than written, so drawing code may run over an edge.
void put(Picture& s, int x, int y, Uint32 c) {
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) {
        return;
    }
    s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x)] = c;
}

// Gives the pixel buffer away, so the picture is spent afterwards and must not be painted again.
Texture2D* textureOf(Picture& s) {
    return Texture2D::createWithPixels(s.w, s.h, std::move(s.pixels));
}

// A 128 x 32 sheet: a shell, a star, a soft glow and a square, 32 x 32 each.
Texture2D* makeSheet() {
    Picture s = newPicture(128, 32);
    // One pass over a single 32 x 32 cell paints all four pictures, each shifted right by a
    // multiple of 32. The Rects in DemoLayer::init cut the sheet at these same offsets, so both
    // change together.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The centre of a 32 pixel cell lies between pixels 15 and 16, hence 15.5: the
            // distances run evenly from -15.5 to 15.5.
            float dx = x - 15.5f;
            float dy = y - 15.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            // Shell: a fan with ribs.
            if (r < 15 && dy < 8) {
                float angle = std::atan2(dy, dx);
                // atan2 gives -pi..pi, and adding 4 keeps the value positive, so the cast rounds
                // the same way all round the fan. Stripes change every 1/6 radian: angle 0 gives
                // 24, an even number and so a light rib.
                bool rib = static_cast<int>((angle + 4) * 6) % 2 == 0;
                put(s, x, y, rib ? argb(250, 200, 150, 255) : argb(235, 160, 110, 255));
            }
            // Star.
            float a = std::atan2(dy, dx);
            // The radius swings between 3 and 15 five times per turn, which makes the five points
            // and keeps the star inside its cell.
            float edge = 9 + 6 * std::cos(5 * a);
            if (r < edge) {
                put(s, 32 + x, y, argb(255, 230, 60, 255));
            }
            // Glow: fades out from the centre.
            int alpha = static_cast<int>(std::max(0.0f, 1 - r / 16) * 255);
            put(s, 64 + x, y, argb(255, 120, 40, alpha));
            // Opaque square with a border.
            bool border = x < 3 || y < 3 || x > 28 || y > 28;
            put(s, 96 + x, y, border ? argb(30, 30, 60, 255) : argb(90, 200, 120, 255));
        }
    }
    return textureOf(s);
}

// 24 x 24 frame: rounded white panel with a dark 6 px border.
Texture2D* makePanel() {
    Picture s = newPicture(24, 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Distance to the nearer edge, 0 to 11, so one test below serves all four corners and
            // sides.
            int cx = std::min(x, 23 - x);
            int cy = std::min(y, 23 - y);
            // Drops five pixels in each corner: (0, 0) gives 32 and (2, 0) gives 20, both over 18,
            // while (1, 1) gives exactly 18 and is kept.
            if (cx < 4 && cy < 4 && (4 - cx) * (4 - cx) + (4 - cy) * (4 - cy) > 18) {
                continue;  // round corners
            }
            bool border = cx < 3 || cy < 3;
            put(s, x, y, border ? argb(40, 60, 110, 255) : argb(245, 245, 235, 240));
        }
    }
    return textureOf(s);
}

// Builds the whole scene once in init, then only turns two sprites in update and opens or closes
// the text field on touches.
class DemoLayer : public Layer {
public:
    static DemoLayer* create() {
        auto* layer = new DemoLayer();
        // init runs while the arguments are evaluated, so autoreleased gets a layer that is
        // already built, together with whether that worked.
        return autoreleased(layer, layer->init());
    }

    bool init() override {
        if (!Layer::init()) {
            return false;
        }
        setTouchEnabled(true);
        Size win = Director::getInstance()->getWinSize();

        LayerColor* sea = LayerColor::create(Color4B{20, 60, 110, 255});
        addChild(sea, -10);
        LayerColor* sand = LayerColor::create(Color4B{200, 180, 120, 255}, win.width, 60);
        addChild(sand, -9);

        Label* title = Label::create("Engine demo", "Arial", 28);
        title->setPosition(win.width / 2, win.height - 30);
        addChild(title);
        Label* japanese = Label::create(
            "\xe3\x83\x9b\xe3\x82\xbf\xe3\x83\x86\xe3\x82\x92\xe6\x8a\x95\xe3\x81\x92"
            "\xe3\x82\x88\xe3\x81\x86\xef\xbc\x81 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
            "Arial", 20);  // ホタテを投げよう！ 日本語
        japanese->setColor(Color3B{255, 230, 120});
        japanese->setPosition(win.width / 2, win.height - 62);
        addChild(japanese);

        Texture2D* sheet = makeSheet();
        // Frames sit edge to edge on the sheet: nearest sampling keeps a scaled frame from picking
        // up its neighbour's edge (the game sets the same on its sheets).
        sheet->setAliasTexParameters();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 8);
        addChild(batch, 1);
        // The centres are 24 apart while the shells are 32 to 48 wide, so neighbours overlap and
        // the falling z order, 6 down to 1, becomes visible. Every second shell is tinted.
        for (int i = 0; i < 6; ++i) {
            Sprite* shell = Sprite::createWithBatchNode(batch, Rect(0, 0, 32, 32));
            shell->setPosition(40 + i * 24.0f, 340);
            shell->setScale(1.0f + 0.1f * i);
            if (i % 2 == 1) {
                shell->setColor(Color3B{160, 200, 255});
            }
            batch->addChild(shell, 6 - i);  // the left ones are on top
        }
        Sprite* flipped = Sprite::createWithBatchNode(batch, Rect(0, 0, 32, 32));
        flipped->setFlipY(true);
        flipped->setPosition(260, 340);
        batch->addChild(flipped);

        star_ = Sprite::createWithTexture(sheet, Rect(32, 0, 32, 32));
        star_->setPosition(70, 260);
        star_->setScale(2);
        addChild(star_, 2);
        // The parent node gives its place and its 1.5 scale to both children, so the label's
        // offset of -28 becomes 42 and puts it at y 218. update turns the square alone, not this
        // node.
        Node* spinner = Node::create();
        spinner->setPosition(230, 260);
        spinner->setScale(1.5f);
        addChild(spinner, 2);
        square_ = Sprite::createWithTexture(sheet, Rect(96, 0, 32, 32));
        spinner->addChild(square_);
        Label* rotating = Label::create("rotated", "Arial", 12);
        rotating->setPosition(0, -28);
        spinner->addChild(rotating);

        // Each glow is 80 wide after scaling and the centres are 40 apart, so neighbours overlap
        // by half and the added light shows there.
        for (int i = 0; i < 3; ++i) {
            Sprite* glow = Sprite::createWithTexture(sheet, Rect(64, 0, 32, 32));
            glow->setBlendFunc(BlendFunc::Additive);
            glow->setScale(2.5f);
            glow->setPosition(120 + i * 40.0f, 190);
            addChild(glow, 3);
        }
        Label* additive = Label::create("additive", "Arial", 12);
        additive->setPosition(160, 160);
        addChild(additive, 4);

        Texture2D* panel = makePanel();
        // The inner rectangle leaves 8 pixels on each side of the 24 pixel panel. The rounded
        // corners and the border fit in that margin, so only plain fill lies in the middle part.
        Scale9Sprite* box = Scale9Sprite::createWithTexture(panel, Rect(8, 8, 8, 8));
        box->setContentSize(Size(280, 80));
        box->setPosition(160, 105);
        addChild(box, 5);
        // The text box is 24 narrower and 20 shorter than the panel at the same position, which
        // keeps the wrapped lines off the border.
        Label* boxed = Label::create(
            "A nine-slice box. Text wraps inside its label box: "
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x82\x82\xe6\x8a\x98\xe3\x82\x8a"
            "\xe8\xbf\x94\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82",
            "Arial", 14, Size(256, 60), TextAlignment::Center, VerticalTextAlignment::Center);
        boxed->setColor(Color3B{30, 30, 50});
        boxed->setPosition(160, 105);
        addChild(boxed, 6);

        Scale9Sprite* fieldBackground = Scale9Sprite::createWithTexture(panel, Rect(8, 8, 8, 8));
        edit_ = EditBox::create(Size(212, 32), fieldBackground);
        edit_->setPosition(160, 30);
        edit_->setFontColor(Color3B::Black);
        edit_->setPlaceHolder("Nickname (tap to type)");
        edit_->setMaxLength(8);
        // This text is 7 characters but 11 bytes in UTF-8, so it fits a limit of 8 only when
        // characters are counted.
        edit_->setText("Otter\xe3\x81\x95\xe3\x82\x93");  // Otterさん
        addChild(edit_, 7);

        scheduleUpdate();
        return true;
    }

    // The square turns by 90 degrees per unit of dt and the star half as fast the other way. From
    // the starting 30, a dt of 0.5 gives 75 and -37.5. Both pointers must be set before updates
    // are scheduled, so init does that last.
    void update(float dt) override {
        angle_ += 90 * dt;
        square_->setRotation(angle_);
        star_->setRotation(-angle_ / 2);
    }

    void onTouchesEnded(const TouchSet& touches) override {
        for (Touch* t : touches) {
            // The bounding box is in the coordinates of the field's parent, so the touch is
            // converted to that space before the test.
            Vec2 p = edit_->getParent()->convertToNodeSpace(t->getLocation());
            if (edit_->getBoundingBox().containsPoint(p)) {
                edit_->openKeyboard();
            } else if (edit_->isEditing()) {
                edit_->closeKeyboard();
            }
        }
    }

private:
    // Plain pointers to nodes that init puts in the tree. They own nothing, so a node taken out of
    // the tree must also be cleared here.
    Sprite* star_ = nullptr;
    Sprite* square_ = nullptr;
    EditBox* edit_ = nullptr;
    float angle_ = 30;
};

class DemoApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        scene->addChild(DemoLayer::create());
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
};

}  // namespace

int main(int argc, char** argv) {
    DesktopOptions options;
    options.title = "engine-demo";
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value fails the i + 1 test and falls through to the usage
        // message and exit code 2.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            options.offscreen = true;
            // Options apply in order: a --frames after --screenshot replaces this 1, while a
            // --frames before it is overwritten.
            options.frames = 1;
            options.screenshotPath = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--screenshot out.png] [--frames n]\n", argv[0]);
            return 2;
        }
    }
    // The labels' fonts come from the game's assets, as everywhere else.
    FileUtils::getInstance()->addSearchPath(ST_ASSETS_DIR);
    DemoApp app;
    return DesktopRunner(app, options).run();
}
