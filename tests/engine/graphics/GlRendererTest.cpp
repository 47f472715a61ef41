// The GL ES backend on a headless EGL context (Mesa's llvmpipe here) against the SDL software
// renderer: the same scenes, pixel by pixel. A pixel matches when no channel is more than
// kTolerance levels apart (8-bit rounding of the two blend and modulate paths). Unscaled,
// unrotated pictures, solid layers and labels must match everywhere; where a picture is scaled or
// turned, at most 1 % of the pixels may differ more, because the two pick other texels at texel
// boundaries (SDL's stretch steps in fixed point, its triangles always take the nearest texel,
// GL samples at pixel centres, linearly when the texture asks) and rasterise edges apart.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/GlContext.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

constexpr int kTolerance = 3;

// A 32 x 32 picture with four coloured quadrants, a soft (half transparent) border and a few
// single-pixel marks, so that position, flips and parts show.
SDL_Surface* markedPicture(int w = 32, int h = 32) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            uint32_t r = right ? 230 : 30;
            uint32_t g = bottom ? 200 : 60;
            uint32_t b = (right != bottom) ? 180 : 40;
            uint32_t a = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 128 : 255;
            if ((x + 3 * y) % 11 == 0) {
                r = g = b = 255;
            }
            px[y * (s->pitch / 4) + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return s;
}

class EngineGraphicsGl : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        std::string why;
        if (testing_support::SharedGlContext(&why) == nullptr) {
            GTEST_SKIP() << why;
        }
        gl_ = GlRenderer::create(320, 480);
        ASSERT_NE(gl_, nullptr);
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_);
        picture_ = graphics_test::textureOf(markedPicture());
        sheet_ = graphics_test::textureOf(markedPicture(64, 32));
    }
    void TearDown() override {
        Director::getInstance()->setRenderer(nullptr);
        picture_ = nullptr;
        sheet_ = nullptr;
        GraphicsTest::TearDown();
        gl_.reset();
    }

    // The running scene drawn by `renderer` (nothing steps).
    static void drawWith(Renderer& renderer) {
        // The renderer is set for this one redraw and taken out again, so the director keeps no
        // pointer to one that a test destroys soon after, as the letterbox test does.
        Director::getInstance()->setRenderer(&renderer);
        Director::getInstance()->redraw();
        Director::getInstance()->setRenderer(nullptr);
    }
    // Both frames come from the same scene state, since no time passes between the two draws; a
    // difference can only come from the renderers.
    testing_support::FrameDifference drawBoth(SdlRenderer& sdl, GlRenderer& gl) {
        drawWith(sdl);
        drawWith(gl);
        return testing_support::CompareFrames(sdl, gl, kTolerance);
    }

    // The scene owns the sprite. The returned pointer is for further settings and holds until the
    // scene's children are removed.
    Sprite* sprite(float x, float y) {
        Sprite* s = Sprite::createWithTexture(picture_.get());
        s->setPosition(x, y);
        scene_->addChild(s);
        return s;
    }

    std::unique_ptr<GlRenderer> gl_;
    Scene* scene_ = nullptr;
    RefPtr<Texture2D> picture_;
    RefPtr<Texture2D> sheet_;
};

TEST_F(EngineGraphicsGl, SameScenesAsTheSoftwareRendererWithinTheTolerance) {
    struct Case {
        const char* name;
        std::function<void()> build;
        // A frame has 320 x 480 = 153600 pixels, so 0.01 lets up to 1536 of them differ and 0.0
        // none.
        double allowed;  // fraction of pixels that may differ by more than kTolerance
    };
    // The scenes are built later, one at a time in the loop, because they share the scene and the
    // textures, which have to be reset before each.
    const Case cases[] = {
        {"position",
         [&] {
             sprite(40, 40);
             // Off the pixel grid with no differing pixel allowed, so both renderers must settle
             // the fractions in the same way.
             sprite(100.4f, 200.6f);
             sprite(0, 480);  // cut by the edges
         },
         0.0},
        {"anchor",
         [&] {
             sprite(50, 50)->setAnchorPoint(Vec2(0, 1));
             sprite(200, 300)->setAnchorPoint(Vec2(1, 0));
         },
         0.0},
        {"rotation",
         [&] {
             sprite(160, 240)->setRotation(30);
             sprite(60, 400)->setRotation(-72.5f);
             sprite(250, 100)->setRotation(90);
         },
         0.01},
        {"scale",
         [&] {
             sprite(100, 100)->setScale(2.5f);
             Sprite* thin = sprite(250, 350);
             thin->setScaleX(0.5f);
             thin->setScaleY(3);
             picture_->setAliasTexParameters();
         },
         0.01},
        {"scale, linear sampling", [&] { sprite(160, 240)->setScale(3); }, 0.01},
        {"flip",
         [&] {
             sprite(60, 60)->setFlipX(true);
             sprite(160, 60)->setFlipY(true);
             Sprite* both = sprite(260, 60);
             both->setFlipX(true);
             both->setFlipY(true);
             sprite(160, 300)->setScaleX(-1);  // mirrored by the transform
         },
         0.0},
        {"sheet part",
         [&] {
             // The right half of the sheet. Its left edge is a cut inside the texture, with texels
             // of the other half right beside it.
             Sprite* part = Sprite::createWithTexture(sheet_.get(), Rect(32, 0, 32, 32));
             part->setPosition(100, 100);
             scene_->addChild(part);
             Sprite* turned = Sprite::createWithTexture(sheet_.get(), Rect(0, 16, 32, 16));
             turned->setPosition(200, 300);
             turned->setRotation(45);
             scene_->addChild(turned);
         },
         0.01},
        {"opacity and tint",
         [&] {
             // An opaque backdrop gives the faded sprites something other than the clear colour to
             // mix with.
             scene_->addChild(LayerColor::create(Color4B{40, 90, 160, 255}));
             sprite(80, 80)->setOpacity(128);
             sprite(160, 80)->setColor(Color3B{255, 128, 0});
             Sprite* both = sprite(240, 80);
             both->setOpacity(77);
             // Black tint removes the picture's own colours, so this sprite shows its alpha alone:
             // it darkens the backdrop in the shape of the picture.
             both->setColor(Color3B{0, 0, 0});
             Sprite* turned = sprite(160, 300);
             turned->setRotation(20);
             turned->setOpacity(200);
             turned->setColor(Color3B{100, 255, 50});
         },
         0.01},
        {"additive",
         [&] {
             scene_->addChild(LayerColor::create(Color4B{60, 40, 20, 255}));
             for (int i = 0; i < 4; ++i) {
                 // Steps of 10 and 7 are smaller than the 32 pixel picture, so the glows overlap
                 // and their sums reach the limit: red 230 on a backdrop of 60 would be 290 and
                 // stops at 255. The opacities fall from 255 by 50 to 105.
                 Sprite* glow = sprite(100 + i * 10.0f, 200 + i * 7.0f);
                 glow->setBlendFunc(BlendFunc::Additive);
                 glow->setOpacity(static_cast<uint8_t>(255 - i * 50));
             }
             Sprite* turned = sprite(200, 350);
             turned->setBlendFunc(BlendFunc::Additive);
             turned->setRotation(33);
         },
         0.01},
        {"solid layers",
         [&] {
             scene_->addChild(LayerColor::create(Color4B{250, 250, 250, 255}));
             // Half transparent over a light layer: red comes to about 250 x 127 / 255 = 125, so
             // an error in the blend factors shows at once.
             LayerColor* half = LayerColor::create(Color4B{0, 0, 200, 128}, 100, 200);
             half->setPosition(50, 60);
             scene_->addChild(half);
             LayerColor* turned = LayerColor::create(Color4B{200, 0, 0, 255}, 80, 40);
             turned->setPosition(200, 300);
             turned->setRotation(15);
             scene_->addChild(turned);
         },
         0.01},
        {"nested transforms",
         [&] {
             // The child takes on the parent's transform: it ends up turned by 12 + 40 = 52
             // degrees and scaled by 1.5, and its offset of (30, 20) grows to (45, 30) before the
             // parent's turn moves it.
             Node* parent = Node::create();
             parent->setPosition(160, 240);
             parent->setRotation(12);
             parent->setScale(1.5f);
             scene_->addChild(parent);
             Sprite* child = Sprite::createWithTexture(picture_.get());
             child->setPosition(30, 20);
             child->setRotation(40);
             parent->addChild(child);
         },
         0.01},
        {"batch and nine-slice",
         [&] {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet_.get(), 4);
             scene_->addChild(batch);
             for (int i = 0; i < 4; ++i) {
                 // Four strips of 16 cover the 64 pixel sheet. The z values fall from 4 to 1, so
                 // the batch has to draw the strips in the reverse of the order in which they are
                 // added.
                 Sprite* s = Sprite::createWithBatchNode(batch, Rect(i * 16.0f, 0, 16, 32));
                 s->setPosition(40 + i * 20.0f, 400);
                 batch->addChild(s, 4 - i);
             }
             // The inner rectangle leaves a border of 8 on each side of the 32 pixel picture. At
             // 150 x 90 the corners keep their size and the middle grows from 16 x 16 to 134 x 74.
             Scale9Sprite* box =
                 Scale9Sprite::createWithTexture(picture_.get(), Rect(8, 8, 16, 16));
             box->setContentSize(Size(150, 90));
             box->setPosition(160, 200);
             scene_->addChild(box);
         },
         0.01},
        {"labels",
         [&] {
             // Labels are drawn at their own size and unturned, so tint, opacity and centring in a
             // box must give matching pixels throughout.
             Label* english = Label::create("Scallop Toss 12345", "Arial", 22);
             english->setPosition(160, 300);
             english->setColor(Color3B{255, 220, 0});
             scene_->addChild(english);
             Label* boxed = Label::create("ホタテを投げる", "Arial", 18, Size(200, 60),
                                          TextAlignment::Center, VerticalTextAlignment::Center);
             boxed->setPosition(160, 200);
             boxed->setOpacity(180);
             scene_->addChild(boxed);
         },
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene_->removeAllChildren();
        // The scale case switches the shared picture to nearest sampling. Without this line the
        // next case, meant for linear sampling, would inherit that.
        picture_->setAntiAliasTexParameters();
        c.build();
        const testing_support::FrameDifference d = drawBoth(*renderer_, *gl_);
        EXPECT_LE(d.fraction(), c.allowed) << d.differing << " pixels differ, up to " << d.largest;
        // Something was drawn: the frames are not both empty.
        EXPECT_GT(gl_->getFrameStats().quads, 0);
    }
}

TEST_F(EngineGraphicsGl, LetterboxedOutputMatchesTheSoftwareRenderer) {
    struct Case {
        int w, h;
    };
    // The design area keeps its shape. 640 x 480 and 320 x 800 both give a scale of 1 and bars of
    // 160 pixels, at the sides and at top and bottom. 500 x 500 gives 500 / 480, about 1.04, so
    // the area is some 333 wide and its edges fall between pixels.
    for (const Case c : {Case{640, 480}, Case{320, 800}, Case{500, 500}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string why;
        auto context = HeadlessGlContext::create(c.w, c.h, &why);
        ASSERT_NE(context, nullptr) << why;
        auto gl = GlRenderer::create(c.w, c.h);
        auto sdl = SdlRenderer::createOffscreen(c.w, c.h);
        ASSERT_NE(gl, nullptr);
        scene_->removeAllChildren();
        scene_->addChild(LayerColor::create(Color4B{20, 120, 200, 255}));
        // This sprite and the next are centred on opposite corners of the design area, so parts of
        // them reach into the bars and have to be cut off.
        sprite(0, 0);
        sprite(320, 480)->setRotation(10);
        sprite(160, 240)->setScale(2);
        // With a clear colour that is not black, the black read in the corners below shows that
        // the bars are filled apart from the design area.
        gl->setClearColor(Color4B{9, 9, 9, 255});
        sdl->setClearColor(Color4B{9, 9, 9, 255});
        const auto d = drawBoth(*sdl, *gl);
        EXPECT_LE(d.fraction(), 0.01) << d.differing << " differ, up to " << d.largest;
        // Bars stay black: nothing is drawn outside the design area.
        EXPECT_EQ(gl->readPixel(0, 0), Color4B(0, 0, 0, 255));
        EXPECT_EQ(gl->readPixel(c.w - 1, c.h - 1), Color4B(0, 0, 0, 255));
        // The renderer goes before its context, because its GL objects belong to that context and
        // can be deleted only while it exists.
        gl.reset();
        context.reset();
        // Called for its effect, as the result is dropped: gl_ belongs to the shared context, and
        // GL calls act on whichever context is current.
        testing_support::SharedGlContext(nullptr);
    }
}

TEST_F(EngineGraphicsGl, QuadsOfOneTextureAndBlendShareADrawCall) {
    for (int i = 0; i < 100; ++i) {
        sprite(10 + (i % 10) * 30.0f, 10 + (i / 10) * 40.0f);
    }
    drawWith(*gl_);
    EXPECT_EQ(gl_->getFrameStats().quads, 100);
    EXPECT_EQ(gl_->getFrameStats().drawCalls, 1);
    EXPECT_EQ(gl_->getFrameStats().uploads, 1);

    // Every change of blend or texture starts a new call; the texture is uploaded once only.
    scene_->removeAllChildren();
    for (int i = 0; i < 6; ++i) {
        Sprite* s = sprite(40 + i * 40.0f, 100);
        if (i >= 2 && i < 4) {
            s->setBlendFunc(BlendFunc::Additive);
        }
    }
    Sprite* other = Sprite::createWithTexture(sheet_.get());
    other->setPosition(160, 300);
    scene_->addChild(other);
    drawWith(*gl_);
    EXPECT_EQ(gl_->getFrameStats().drawCalls, 4);
    EXPECT_EQ(gl_->getFrameStats().uploads, 1);  // the sheet; the picture is still there
}

TEST_F(EngineGraphicsGl, SamplingFollowsTheTextureAndPixelsChangedMidBatchAreKept) {
    // 2 x 1: black and white, scaled up 40 times.
    const uint32_t two[2] = {0xff000000u, 0xffffffffu};
    RefPtr<Texture2D> bar = Texture2D::createWithPixels(2, 1, two, 2);
    Sprite* s = Sprite::createWithTexture(bar.get());
    s->setScale(40);
    s->setPosition(160, 240);
    scene_->addChild(s);
    bar->setAliasTexParameters();
    drawWith(*gl_);
    // The bar covers x from 120 to 200, with the texels' centres at 140 and 180. Pixel 155 lies in
    // the black half, so nearest sampling gives 0. Linear sampling mixes in (155.5 - 140) / 40,
    // about 0.39 of white, which is a level near 99.
    const Color4B nearLeft = gl_->readPixel(155, 240);
    bar->setAntiAliasTexParameters();
    drawWith(*gl_);
    const Color4B linearLeft = gl_->readPixel(155, 240);
    EXPECT_EQ(nearLeft, Color4B(0, 0, 0, 255));
    EXPECT_GT(linearLeft.r, 60);  // blended towards the white texel
    EXPECT_LT(linearLeft.r, 200);

    // A texture that changes between two queued quads: the first keeps the old pixels.
    scene_->removeAllChildren();
    const uint32_t red = 0xffff0000u;
    const uint32_t green = 0xff00ff00u;
    RefPtr<Texture2D> dot = Texture2D::createWithPixels(1, 1, &red, 1);
    // The frame is driven by hand here, since the pixels have to change between two quads of one
    // frame, which a scene redraw gives no chance to do.
    gl_->beginFrame();
    TexturedQuad q;
    q.texture = dot.get();
    q.source = Rect(0, 0, 1, 1);
    q.destination = Rect(0, 0, 10, 10);
    gl_->drawQuad(AffineTransform::identity(), q);
    // The first quad may still be waiting in the batch and knows the texture only by its pointer.
    // It has to be drawn with the red pixels before the green ones take their place.
    dot->initWithPixels(1, 1, &green, 1);
    gl_->drawQuad(AffineTransform::translation(20, 0), q);
    gl_->endFrame();
    // Row 475 from the top is about 4 units above the bottom, inside the 10 x 10 quad. The second
    // quad lies 20 to the right, so x = 25 is in its middle.
    EXPECT_EQ(gl_->readPixel(5, 475), Color4B(255, 0, 0, 255));
    EXPECT_EQ(gl_->readPixel(25, 475), Color4B(0, 255, 0, 255));
}

TEST_F(EngineGraphicsGl, LostContextUploadsEveryTextureAgainWithTheSamePixels) {
    sprite(100, 100)->setRotation(20);
    Sprite* part = Sprite::createWithTexture(sheet_.get(), Rect(32, 0, 32, 32));
    part->setPosition(200, 300);
    scene_->addChild(part);
    Label* label = Label::create("Again", "Arial", 20);
    label->setPosition(160, 420);
    scene_->addChild(label);
    drawWith(*gl_);
    EXPECT_EQ(gl_->getFrameStats().uploads, 3);
    std::vector<Color4B> first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) {
            first.push_back(gl_->readPixel(x, y));
        }
    }

    std::string why;
    HeadlessGlContext* context = testing_support::SharedGlContext(&why);
    const uint64_t generation = gl_->getGeneration();
    gl_->contextLost();
    context->destroy();  // the old names die with it
    ASSERT_TRUE(context->recreate());
    ASSERT_TRUE(gl_->contextRestored());
    EXPECT_GT(gl_->getGeneration(), generation);

    drawWith(*gl_);
    EXPECT_EQ(gl_->getFrameStats().uploads, 3);
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) {
            differing += gl_->readPixel(x, y) != first[static_cast<size_t>(y * 320 + x)];
        }
    }
    EXPECT_EQ(differing, 0);
    drawWith(*gl_);
    EXPECT_EQ(gl_->getFrameStats().uploads, 0);
}

// Two renderers on two contexts (a host that makes a new surface while the old renderer is still
// around): each frees its names only on its own context, never by number on whichever is current.
TEST_F(EngineGraphicsGl, ARendererFreesNamesOnlyOnTheContextThatMadeThem) {
    std::string why;
    auto contextA = HeadlessGlContext::create(320, 480, &why);
    ASSERT_NE(contextA, nullptr) << why;
    auto a = GlRenderer::create(320, 480);
    ASSERT_NE(a, nullptr);
    Sprite* onA = sprite(100, 100);
    drawWith(*a);

    auto contextB = HeadlessGlContext::create(320, 480, &why);  // current from here
    ASSERT_NE(contextB, nullptr) << why;
    auto b = GlRenderer::create(320, 480);
    ASSERT_NE(b, nullptr);
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, 0xffff0000u);
    Sprite* onB = Sprite::createWithTexture(graphics_test::textureOf(red));
    onB->setPosition(200, 200);
    onA->removeFromParent();
    scene_->addChild(onB);
    drawWith(*b);
    // Both contexts made the same names in the same order: A's picture has B's red's number.
    ASSERT_EQ(b->readPixel(200, 280), Color4B(255, 0, 0, 255));

    picture_ = nullptr;  // A's texture goes while B's context is current
    Director::getInstance()->step(0);
    a.reset();  // and then A itself
    drawWith(*b);
    EXPECT_EQ(b->readPixel(200, 280), Color4B(255, 0, 0, 255));
    EXPECT_EQ(b->getFrameStats().uploads, 0) << "B's texture kept its name";

    b.reset();
    contextB.reset();
    contextA.reset();
    testing_support::SharedGlContext(&why);
}

// The automatic renderer takes GL only on a hardware GL: a software rasteriser's GL_RENDERER
// picks our own software renderer.
TEST(EngineGraphicsGlChoice, SoftwareRasterisersAreToldFromHardwareByTheirRendererString) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Microsoft Basic Render Driver", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"", true},  // nothing to go by
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"Adreno (TM) 640", false},
        {"Mali-G78", false},
        {"PowerVR Rogue GE8320", false},
        {"virgl (Intel(R) UHD Graphics)", false},
        {"Apple M1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlRenderer::isSoftwareRasterizer(c.renderer), c.software) << c.renderer;
    }
}

}  // namespace
