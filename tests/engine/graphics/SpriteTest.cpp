/*
 * Checks sprites, batch nodes, nine-slice boxes and labels by what reaches the screen. The fixture
 * runs a scene on an offscreen renderer; a test adds nodes, calls frame() and then reads pixels,
 * bounding boxes or frame counters, so a change to a node needs another frame() before it can be
 * seen. Positions are design points with y up, while pixel rows count down from the top, hence the
 * sums with 479 and 480. Two helpers replace parts of this path: a renderer that records quads
 * instead of drawing, and a sprite that works in image pixels through virtual overrides.
 */
#include <SDL.h>

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;
using graphics_test::GraphicsTest;
using graphics_test::isRed;

namespace {

class EngineGraphicsSprite : public GraphicsTest {
protected:
    // The base set-up runs before anything here uses renderer_, and the Director gets its renderer
    // before the scene starts to run.
    void SetUp() override {
        GraphicsTest::SetUp();
        scene_ = Scene::create();
        Director::getInstance()->setRenderer(renderer_.get());
        Director::getInstance()->runWithScene(scene_);
    }
    // Advances the Director by a sixtieth of a second, which also draws the scene.
    void frame() { Director::getInstance()->step(1.0f / 60); }
    // Returns a bare pointer. Most tests hand it straight to a node; the one that reuses a texture
    // after removing its sprite keeps it in a RefPtr.
    Texture2D* solid(int w, int h, Color4B c) {
        return graphics_test::textureOf(graphics_test::solidSurface(w, h, c));
    }
    // Output pixel at design (x, y), y up.
    Color4B at(int x, int yUp) const { return renderer_->readPixel(x, 479 - yUp); }
    // The box is in output rows, y down, unlike at(). The predicate is a plain function pointer,
    // so a lambda passed here can't capture anything.
    graphics_test::PixelBox boxOf(bool (*pred)(Color4B)) const {
        return graphics_test::boundsOf(
            320, 480, [this](int x, int y) { return renderer_->readPixel(x, y); }, pred);
    }

    Scene* scene_ = nullptr;
};

TEST_F(EngineGraphicsSprite, RotatedSpriteUnderScaledParentCoversExactlyItsArea) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    scene_->addChild(parent);
    Sprite* red = Sprite::createWithTexture(solid(20, 10, Color4B{255, 0, 0, 255}));
    ASSERT_NE(red, nullptr);
    red->setPosition(10, 0);
    red->setRotation(90);  // 20 x 10 stands up as 10 x 20, then doubled: 20 x 40 around (120, 200)
    parent->addChild(red);
    frame();

    auto box = boxOf(isRed);
    // The box's limits are inclusive: 20 columns around x = 120 are 110 to 129, and y from 180 to
    // 220 becomes rows 260 to 299.
    EXPECT_EQ(box.minX, 110);
    EXPECT_EQ(box.maxX, 129);
    EXPECT_EQ(box.minY, 480 - 220);
    EXPECT_EQ(box.maxY, 480 - 180 - 1);
    // 800 red pixels fill the 20 x 40 box completely, so there are no gaps or ragged edges inside
    // it.
    EXPECT_EQ(graphics_test::countPixels(*renderer_, 0, 0, 320, 480, isRed), 20 * 40);
    // Even a quarter turn is drawn as geometry and not as a copy.
    EXPECT_EQ(renderer_->getFrameStats().geometries, 1);

    // Clockwise: a marker at the sprite's right end ends up at the bottom.
    SDL_Surface* s = graphics_test::solidSurface(20, 10, Color4B{255, 0, 0, 255});
    // The marker is the last 5 of 20 columns. Turned and doubled it is 10 rows high, rows 290 to
    // 299.
    SDL_Rect end{15, 0, 5, 10};
    SDL_FillRect(s, &end, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    Texture2D* marked = graphics_test::textureOf(s);
    marked->setAliasTexParameters();  // nearest: no blend of red and green at the seam
    red->setTexture(marked);
    frame();
    auto green = boxOf([](Color4B c) { return c.g > 200 && c.r < 40; });
    EXPECT_EQ(green.minY, 480 - 180 - 10);  // the bottom 10 rows of the standing sprite
    EXPECT_EQ(green.maxY, 480 - 180 - 1);
}

TEST_F(EngineGraphicsSprite, MissingOrDamagedFilesGiveNullNodes) {
    // The file has a PNG signature but no picture data after it, so it exists and looks like an
    // image yet can't be decoded.
    resources_.writeFile("broken.png", "\x89PNG\r\n\x1a\n....");
    for (const char* name : {"missing.png", "broken.png", "/no/such/dir/x.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sprite::create(name), nullptr);
        EXPECT_EQ(Sprite::create(name, Rect(0, 0, 4, 4)), nullptr);
        EXPECT_EQ(SpriteBatchNode::create(name, 10), nullptr);
        EXPECT_EQ(Scale9Sprite::create(name), nullptr);
    }
    // A null texture or batch gives a null node as well, so a failed load can be passed on to
    // these two factories.
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithBatchNode(nullptr, Rect(0, 0, 1, 1)), nullptr);
}

TEST_F(EngineGraphicsSprite, FromFileRectAndBatchTextureWithColourAndOpacity) {
    // 40 x 20 sheet: left half white, right half red, written to an absolute path.
    SDL_Surface* s = graphics_test::solidSurface(40, 20, Color4B{255, 255, 255, 255});
    SDL_Rect right{20, 0, 20, 20};
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    std::string path = writePng("sheet.png", s);
    // The picture is in the file by now and is loaded from there, so the surface is no longer
    // needed.
    SDL_FreeSurface(s);

    Sprite* whole = Sprite::create(path);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getContentSize(), Size(40, 20));
    // The sprite was loaded by absolute path and the cache is asked by bare name; both must lead
    // to one shared texture, not two copies.
    EXPECT_EQ(whole->getTexture(), TextureCache::getInstance()->addImage("sheet.png"));

    SpriteBatchNode* batch = SpriteBatchNode::create("sheet.png", 5);
    ASSERT_NE(batch, nullptr);
    scene_->addChild(batch);
    Sprite* redPart = Sprite::createWithBatchNode(batch, Rect(20, 0, 20, 20));
    redPart->setPosition(50, 50);
    Sprite* blackened = Sprite::createWithTexture(batch->getTexture(), Rect(0, 0, 20, 20));
    blackened->setPosition(100, 50);
    // The colour multiplies the texture: white times black is black, with alpha left at 255.
    blackened->setColor(Color3B::Black);
    Sprite* faded = Sprite::create("sheet.png", Rect(0, 0, 20, 20));
    faded->setPosition(150, 50);
    faded->setOpacity(0);
    batch->addChild(redPart);
    batch->addChild(blackened);
    batch->addChild(faded);
    // A blue background tells the two cases apart: the blackened sprite covers it with black,
    // while the one at opacity 0 lets it through unchanged.
    renderer_->setClearColor(Color4B{0, 0, 255, 255});
    frame();
    EXPECT_TRUE(isRed(at(50, 50)));
    EXPECT_EQ(at(100, 50), Color4B(0, 0, 0, 255));
    EXPECT_EQ(at(150, 50), Color4B(0, 0, 255, 255));
    EXPECT_EQ(redPart->getTextureRect(), Rect(20, 0, 20, 20));
}

TEST_F(EngineGraphicsSprite, BatchChildrenDrawInZOrder) {
    SpriteBatchNode* batch =
        SpriteBatchNode::createWithTexture(solid(8, 8, Color4B{255, 255, 255, 255}), 2);
    scene_->addChild(batch);
    Sprite* top = Sprite::createWithTexture(batch->getTexture());
    top->setColor(Color3B{255, 0, 0});
    Sprite* under = Sprite::createWithTexture(batch->getTexture());
    under->setColor(Color3B{0, 255, 0});
    // The 8 x 8 sprites cover 56 to 63 and 58 to 65 on both axes, so (61, 61) lies in both and
    // shows whichever is on top.
    top->setPosition(60, 60);
    under->setPosition(62, 62);
    batch->addChild(top, 5);  // added first, but above
    batch->addChild(under, 1);
    frame();
    EXPECT_TRUE(isRed(at(61, 61)));
    // Raising the green sprite from 1 to 9 puts it above the red one's 5. The new order has to
    // show in the next frame without removing and adding the child.
    batch->reorderChild(under, 9);
    frame();
    EXPECT_EQ(at(61, 61).g, 255);
}

TEST_F(EngineGraphicsSprite, AdditiveSpriteBrightensWhatIsUnder) {
    LayerColor* grey = LayerColor::create(Color4B{60, 60, 60, 255});
    scene_->addChild(grey);
    Sprite* glow = Sprite::createWithTexture(solid(10, 10, Color4B{100, 50, 0, 255}));
    glow->setBlendFunc(BlendFunc::Additive);
    glow->setPosition(30, 30);
    scene_->addChild(glow, 1);
    frame();
    // Additive blending sums the channels: 60 + 100, 60 + 50 and 60 + 0. The second point is
    // outside the 10 x 10 glow and keeps the plain grey.
    EXPECT_EQ(at(30, 30), Color4B(160, 110, 60, 255));
    EXPECT_EQ(at(60, 60), Color4B(60, 60, 60, 255));
}

TEST_F(EngineGraphicsSprite, SpritesAtFractionalPositionsKeepTheirWholeSize) {
    // The reference keeps the texture alive while one sprite after another is removed.
    RefPtr<Texture2D> red = solid(32, 32, Color4B{255, 0, 0, 255});
    const Vec2 positions[] = {
        {100.37f, 50.91f}, {16.1f, 300.5f}, {211.77f, 123.45f}, {47.3f, 401.2f}};
    // At x = 100.37 the edges lie at 84.37 and 116.37. Wherever they snap to, the red box must
    // stay 32 wide; edges rounded apart would give 31 or 33.
    for (Vec2 p : positions) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        Sprite* s = Sprite::createWithTexture(red.get());
        s->setPosition(p);
        scene_->addChild(s);
        frame();
        auto box = boxOf(isRed);
        EXPECT_EQ(box.width(), 32);
        EXPECT_EQ(box.height(), 32);
        // Without this the next frame would show two sprites, and the box would span both.
        s->removeFromParent();
    }
}

TEST_F(EngineGraphicsSprite, OpaqueAxisAlignedSpritesTakeTheCopyPathWithBlendingOff) {
    Sprite* opaque = Sprite::createWithTexture(solid(16, 16, Color4B{1, 2, 3, 255}));
    Sprite* translucent = Sprite::createWithTexture(solid(16, 16, Color4B{1, 2, 3, 200}));
    Sprite* fading = Sprite::createWithTexture(solid(16, 16, Color4B{1, 2, 3, 255}));
    fading->setOpacity(128);
    Sprite* scaled = Sprite::createWithTexture(solid(16, 16, Color4B{1, 2, 3, 255}));
    scaled->setScaleX(-3);  // mirrored and stretched: still a copy
    Sprite* turned = Sprite::createWithTexture(solid(16, 16, Color4B{1, 2, 3, 255}));
    turned->setRotation(30);
    for (Sprite* s : {opaque, translucent, fading, scaled, turned}) {
        scene_->addChild(s);
    }
    frame();
    // The copies are opaque, translucent, fading and scaled; the one turned by 30 degrees is the
    // single geometry. Opaque copies are just the first and the scaled one, since texture alpha
    // 200 and opacity 128 each need blending.
    EXPECT_EQ(renderer_->getFrameStats().copies, 4);
    EXPECT_EQ(renderer_->getFrameStats().opaqueCopies, 2);
    EXPECT_EQ(renderer_->getFrameStats().geometries, 1);
}

TEST_F(EngineGraphicsSprite, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 30 x 30: a 10 px blue frame around a red centre.
    SDL_Surface* s = graphics_test::solidSurface(30, 30, Color4B{0, 0, 255, 255});
    SDL_Rect centre{10, 10, 10, 10};
    SDL_FillRect(s, &centre, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    writePng("frame.png", s);
    SDL_FreeSurface(s);
    // The rectangle is the stretchable centre, which leaves a 10-pixel border on each side of the
    // 30 x 30 picture.
    Scale9Sprite* box = Scale9Sprite::create("frame.png", Rect(10, 10, 10, 10));
    ASSERT_NE(box, nullptr);
    box->setContentSize(Size(100, 60));
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(20, 20);
    scene_->addChild(box);
    renderer_->setClearColor(Color4B{0, 0, 0, 255});
    frame();
    auto redBox = boxOf(isRed);
    // Borders of 10 on both sides leave 100 - 20 = 80 by 60 - 20 = 40 for the red centre, which
    // starts at x = 20 + 10.
    EXPECT_EQ(redBox.width(), 80);
    EXPECT_EQ(redBox.height(), 40);
    EXPECT_EQ(redBox.minX, 30);
    EXPECT_EQ(at(20, 20).b, 255);   // corner
    // The box starts at (20, 20), so its last pixel is (20 + 100 - 1, 20 + 60 - 1).
    EXPECT_EQ(at(119, 79).b, 255);  // opposite corner
    EXPECT_EQ(at(70, 25).b, 255);   // bottom edge keeps its 10 px
    EXPECT_TRUE(isRed(at(70, 31)));
    EXPECT_EQ(at(121, 50), Color4B(0, 0, 0, 255));

    // Smaller than its corners: they shrink, nothing spills outside the content size.
    box->setContentSize(Size(10, 10));
    frame();
    auto blue = boxOf([](Color4B c) { return c.b > 200; });
    EXPECT_EQ(blue.width(), 10);
    EXPECT_EQ(blue.height(), 10);
}

TEST_F(EngineGraphicsSprite, LabelBoxAlignmentPutsInkInTheBoxCorner) {
    struct Case {
        TextAlignment h;
        VerticalTextAlignment v;
        float expectX, expectY;  // centre of the ink, design points (y up), within 30 points
    };
    // Box 200 x 100 with its bottom-left corner at (60, 200).
    const Case cases[] = {
        {TextAlignment::Left, VerticalTextAlignment::Top, 75, 290},
        {TextAlignment::Right, VerticalTextAlignment::Bottom, 245, 210},
        {TextAlignment::Center, VerticalTextAlignment::Center, 160, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        Label* label = Label::create("HHH", "Arial", 20, Size(200, 100), c.h, c.v);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize(), Size(200, 100));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(60, 200);
        // Red ink is what isRed finds, so the box around it is the box around the drawn text.
        label->setColor(Color3B{255, 0, 0});
        scene_->addChild(label);
        frame();
        auto ink = boxOf(isRed);
        // An assertion, because the centre computed below means nothing when no ink was found.
        ASSERT_GT(ink.width(), 0);
        // The expected centres are 85 points apart in x and 40 in y, so margins of 30 and 15 leave
        // room for the font's shape without letting one alignment pass for another.
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, c.expectX, 30);
        EXPECT_NEAR(480 - (ink.minY + ink.maxY) / 2.0, c.expectY, 15);
        // The ink must also stay within the box's 200 columns, 60 to 259.
        EXPECT_GE(ink.minX, 60);
        EXPECT_LE(ink.maxX, 259);
        label->removeFromParent();
    }
}

TEST_F(EngineGraphicsSprite, LabelTextChangesAtAnyTime) {
    Label* label = Label::create("", "Arial", 16);
    // Empty text is valid: it gives a label of size zero, not a null node as a missing picture
    // does.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    label->setString("Hello");
    // No frame is drawn in this test, so the size has to follow the text as soon as it is asked
    // for.
    Size small = label->getContentSize();
    EXPECT_GT(small.width, 20);
    EXPECT_GT(small.height, 10);
    label->setString("Hello, world");
    EXPECT_GT(label->getContentSize().width, small.width);
    label->setString("\xe6\x97\xa5\xe6\x9c\xac");  // 日本
    EXPECT_TRUE(label->usedFallbackFont());
    label->setFontSize(32);
    // The font size doubles, but the text and its font differ from those measured before, so the
    // check asks for 1.5 times the height and not exactly twice.
    EXPECT_GT(label->getContentSize().height, small.height * 1.5f);
}

// Records the quads drawn, at a chosen pixel density.
class RecordingRenderer : public Renderer {
public:
    explicit RecordingRenderer(float density) : density_(density) {}
    void beginFrame() override {}
    void endFrame() override {}
    void drawSolidRect(const AffineTransform&, Size, Color4B, BlendFunc) override {}
    // Drops the transform, so destination is the rectangle in the label's own space, before any
    // placement on screen.
    void drawQuad(const AffineTransform&, const TexturedQuad& q) override { quads.push_back(q); }
    // The density a label sees when it is visited; the test below compares the textures it
    // supplies at 1 and at 2.5.
    float getPixelsPerPoint() const override { return density_; }
    std::vector<TexturedQuad> quads;

private:
    float density_;
};

TEST_F(EngineGraphicsSprite, LabelTextStaysSharpInALargeWindowWithTheSameLayout) {
    Label* label = Label::create("Sharp text", "Arial", 16, Size(120, 30), TextAlignment::Center);
    Label* free = Label::create("Sharp text", "Arial", 16);
    for (Label* l : {label, free}) {
        SCOPED_TRACE(l == label ? "boxed" : "free");
        const Size size = l->getContentSize();
        RecordingRenderer normal(1);
        RecordingRenderer large(2.5f);
        // The label is visited directly, without scene or Director, so the renderer passed in is
        // the one thing that changes between the two visits.
        l->visit(normal, AffineTransform::identity());
        l->visit(large, AffineTransform::identity());
        ASSERT_EQ(normal.quads.size(), 1u);
        ASSERT_EQ(large.quads.size(), 1u);
        EXPECT_EQ(normal.quads[0].texture->getPixelsWide(), static_cast<int>(size.width));
        // For the boxed label, 120 x 30 points call for a texture of about 300 x 75 pixels; the
        // margin of 4 allows for rounding.
        EXPECT_NEAR(large.quads[0].texture->getPixelsWide(), size.width * 2.5f, 4);
        EXPECT_NEAR(large.quads[0].texture->getPixelsHigh(), size.height * 2.5f, 4);
        EXPECT_EQ(large.quads[0].destination, normal.quads[0].destination);  // same place and size
        // Drawing at a high density must not leak into the layout, so the size in points is the
        // same as before both visits.
        EXPECT_EQ(l->getContentSize(), size);
    }
}

// A sprite that takes its rectangles in image pixels and presents its scale without the content
// scale factor k, as the game's pixel-sized sprites do through the virtual seams.
class PixelSprite : public Sprite {
public:
    static PixelSprite* create(Texture2D* texture, const Rect& pixels) {
        auto* s = new PixelSprite();
        return autoreleased(s, s->initWithTexture(texture, pixels));
    }
    // The base class expects points. With a factor of 2, a rectangle of 64 x 64 pixels is passed
    // on as 32 x 32.
    bool initWithTexture(Texture2D* texture, const Rect& r) override {
        return Sprite::initWithTexture(texture, scaled(r, 1 / k_));
    }
    void setTextureRect(const Rect& r) override { Sprite::setTextureRect(scaled(r, 1 / k_)); }
    // Undoes the division made on the way in, so callers get back the pixel rectangle they set.
    Rect getTextureRect() const override { return scaled(Sprite::getTextureRect(), k_); }
    // The base holds the scale times k_ and getScale divides it out again: setScale(1) stores 2 at
    // a factor of 2 and still reads as 1.
    void setScale(float s) override { Sprite::setScale(s * k_); }
    float getScale() const override { return Sprite::getScale() / k_; }

private:
    static Rect scaled(const Rect& r, float f) {
        return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
    }
    // Read once when the sprite is constructed. A later change of the Director's factor doesn't
    // reach it, so the factor must be set before the sprite is made.
    float k_ = Director::getInstance()->getContentScaleFactor();
};

TEST_F(EngineGraphicsSprite, ContentScaleFactorMapsPointsToTexturePixels) {
    // Comes before the texture and the sprites: the 128 x 64 sheet then measures 64 x 32 points,
    // and PixelSprite picks up the 2.
    Director::getInstance()->setContentScaleFactor(2);
    // 128 x 64 sheet: left half red, right half green.
    SDL_Surface* s = graphics_test::solidSurface(128, 64, Color4B{255, 0, 0, 255});
    SDL_Rect right{64, 0, 64, 64};
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    Texture2D* sheet = graphics_test::textureOf(s);
    EXPECT_EQ(sheet->getContentSize(), Size(64, 32));

    Sprite* points =
        Sprite::createWithTexture(sheet, Rect(32, 0, 32, 32));  // points: the green half
    points->setPosition(100, 100);
    PixelSprite* pixels = PixelSprite::create(sheet, Rect(0, 0, 64, 64));  // pixels: the red half
    ASSERT_NE(pixels, nullptr);
    pixels->setScale(1);
    pixels->setPosition(200, 100);
    EXPECT_EQ(pixels->getTextureRect(), Rect(0, 0, 64, 64));
    EXPECT_EQ(pixels->getScale(), 1.0f);
    scene_->addChild(points);
    scene_->addChild(pixels);
    frame();
    auto green = boxOf([](Color4B c) { return c.g > 200 && c.r < 40; });
    EXPECT_EQ(green.width(), 32);  // 32 points wide, drawn from 64 texture pixels
    auto red = boxOf(isRed);
    // The sprite is 32 points wide inside the engine and its stored scale is 2, hence 64 columns
    // on screen.
    EXPECT_EQ(red.width(), 64);  // engine scale 2: its 64 image pixels cover 64 design units
    EXPECT_EQ(red.height(), 64);
}

}  // namespace
