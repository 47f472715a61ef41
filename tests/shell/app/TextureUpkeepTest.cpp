// Texture upkeep (manager and wrapper), LayerBase, and the unretina sprite.

#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "shell/LayerBase.h"
#include "shell/TextureUpdateManager.h"
#include "shell/UnRetinaSprite.h"
#include "tests/shell/app/ShellAppFixture.h"

using engine::Rect;
using engine::Texture2D;
using engine::TextureCache;

namespace shell_app_test {
namespace {

// A screen on LayerBase that ticks the managers from its frame update, as the play scene does.
class TickingLayer : public LayerBase {
public:
    static TickingLayer* create() {
        auto* layer = new TickingLayer;
        return engine::autoreleased(layer, layer->init());
    }
    bool init() override {
        if (!initWithColor(engine::Color4B(0, 0, 0, 255))) {
            return false;
        }
        // The managers get their ticks from update(), so without this a pending refresh would
        // never count down.
        scheduleUpdate();
        return true;
    }
    void update(float dt) override { tick(dt); }
};

engine::Scene* SceneWith(engine::Node* layer) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

class ShellAppTextures : public ShellAppTest {
protected:
    // Launch() has to come first, because the manager is taken from the app it makes. The texture
    // is only loaded here, not registered, so each test starts with a count of 0.
    void SetUp() override {
        Launch();
        manager_ = app_->GetTextureUpdateManager();
        texture_ = TextureCache::getInstance()->addImage("sea_otter_dot.png");
        ASSERT_NE(texture_, nullptr);
    }
    // Looks the picture up without loading it, so asking does not put it back into the cache.
    static bool Cached() {
        return TextureCache::getInstance()->textureForKey("sea_otter_dot.png") != nullptr;
    }

    // Both are plain pointers that own nothing. Once the cache and the manager have let go of the
    // texture, the tests use texture_ only as an address to look up.
    TextureUpdateManager* manager_ = nullptr;
    Texture2D* texture_ = nullptr;
};

// Each wrapper's registration counts once in the app's manager, and destroying a wrapper gives it
// back. The count goes 2, 1, 0, and the picture leaves the cache only at 0.
TEST_F(ShellAppTextures, ASharedTextureStaysCachedUntilBothScreensGo) {
    auto first = std::make_unique<TextureUpdateWrapper>();
    auto second = std::make_unique<TextureUpdateWrapper>();
    // Set to anti-alias first, so that the alias state seen below can only come from the
    // registration.
    texture_->setAntiAliasTexParameters();
    first->AddUpdateNeedTexture(texture_);
    EXPECT_FALSE(texture_->isAntiAlias());  // alias at once
    second->AddUpdateNeedTexture(texture_);
    EXPECT_EQ(manager_->GetCount(texture_), 2);

    first.reset();
    EXPECT_EQ(manager_->GetCount(texture_), 1);
    EXPECT_TRUE(Cached());
    second.reset();
    EXPECT_EQ(manager_->GetCount(texture_), 0);
    EXPECT_FALSE(Cached());
}

// The wrapper keeps one entry per registration, duplicates included. From {texture_, other,
// texture_} a delete removes the first match and leaves {other, texture_}, with a count of 1 in
// the manager. The second delete brings the count to 0 and drops the picture from the cache.
TEST_F(ShellAppTextures, DeletingATwiceRegisteredTextureDropsOneRegistration) {
    Texture2D* other = TextureCache::getInstance()->addImage("loading.png");
    ASSERT_NE(other, nullptr);
    TextureUpdateWrapper screen;
    screen.AddUpdateNeedTexture(texture_);
    screen.AddUpdateNeedTexture(other);
    screen.AddUpdateNeedTexture(texture_);
    screen.DeleteUpdateNeedTexture(texture_);
    EXPECT_EQ(screen.GetUpdateNeedTextures(), (std::vector<Texture2D*>{other, texture_}));
    EXPECT_EQ(manager_->GetCount(texture_), 1);
    EXPECT_TRUE(Cached());
    screen.DeleteUpdateNeedTexture(texture_);
    EXPECT_FALSE(Cached());
    // Not registered any more: nothing happens.
    screen.DeleteUpdateNeedTexture(texture_);
    EXPECT_EQ(screen.GetUpdateNeedTextures(), std::vector<Texture2D*>{other});
}

// Neither an unregistered texture nor null may create an entry in the manager or push a picture
// out of the cache.
TEST_F(ShellAppTextures, DeleteOfAnUnknownTextureDoesNothing) {
    manager_->Delete(texture_);
    manager_->Delete(nullptr);
    EXPECT_TRUE(Cached());
    EXPECT_EQ(manager_->GetTextureCount(), 0u);
}

// The registration has to keep the texture alive by itself: after removeAllTextures() the cache no
// longer does, yet the refresh still calls into it.
TEST_F(ShellAppTextures, ACountedTextureDroppedFromTheCacheElsewhereStaysValid) {
    TextureUpdateWrapper screen;
    screen.AddUpdateNeedTexture(texture_);
    TextureCache::getInstance()->removeAllTextures();
    // Update() arms the refresh and one tick of a full second is enough to fire it, so the manager
    // really reaches the texture here.
    manager_->Update();
    manager_->tick(1.0f);  // touches the texture: must still be alive
    EXPECT_FALSE(texture_->isAntiAlias());
}

// Quarter-second ticks add up exactly in floating point, so the limit falls on a known tick: 3 x
// 0.25 = 0.75 leaves the refresh pending, and the fourth tick reaches 1.0 and runs it.
TEST_F(ShellAppTextures, RefreshRunsOnTheFirstTickAtLeastOneSecondAfterUpdate) {
    TextureUpdateWrapper screen;
    screen.AddUpdateNeedTexture(texture_);
    manager_->tick(5.0f);  // nothing pending: nothing happens
    // Registering made the texture alias. Switching it to anti-alias makes a refresh visible,
    // since a refresh turns it back.
    texture_->setAntiAliasTexParameters();
    manager_->tick(5.0f);
    EXPECT_TRUE(texture_->isAntiAlias());

    manager_->Update();
    for (int i = 0; i < 3; ++i) {
        manager_->tick(0.25f);
    }
    EXPECT_TRUE(manager_->IsUpdatePending());
    EXPECT_TRUE(texture_->isAntiAlias());
    // Without the restart, the 0.75 seconds already counted would reach 1.0 on the first tick of
    // the next loop.
    manager_->Update();  // restarts the delay
    for (int i = 0; i < 3; ++i) {
        manager_->tick(0.25f);
    }
    EXPECT_TRUE(texture_->isAntiAlias());
    manager_->tick(0.25f);
    EXPECT_FALSE(manager_->IsUpdatePending());
    EXPECT_FALSE(texture_->isAntiAlias());
}

// Coming back to the foreground leaves a refresh pending, but its delay counts manager ticks, not
// frames. Three seconds on a plain scene therefore change nothing, while four quarter-second
// frames of a TickingLayer run the refresh.
TEST_F(ShellAppTextures, RefreshWaitsWhileNoLayerBaseSceneTicks) {
    TextureUpdateWrapper screen;
    screen.AddUpdateNeedTexture(texture_);
    // A screen that ticks no managers (as the launch screen does not).
    director_.director().replaceScene(engine::Scene::create());
    // Completes the scene change, so the launch scene is gone before the app goes to the
    // background.
    director_.step();
    app_->enterBackground();
    texture_->setAntiAliasTexParameters();  // the engine made it again with other parameters
    app_->enterForeground();

    director_.stepFor(3.0f);
    EXPECT_TRUE(manager_->IsUpdatePending());
    EXPECT_TRUE(texture_->isAntiAlias());

    director_.director().replaceScene(SceneWith(TickingLayer::create()));
    director_.step(0.25f);  // the scene change happens at the end of this frame
    // The new layer missed the frame that brought it in, so these are its first three ticks: 0.75
    // seconds, still short of the limit.
    director_.stepFrames(3, 0.25f);
    EXPECT_TRUE(texture_->isAntiAlias());
    director_.step(0.25f);
    EXPECT_FALSE(manager_->IsUpdatePending());
    EXPECT_FALSE(texture_->isAntiAlias());
}

TEST_F(ShellAppTextures, LayerBaseTakesTheBackKeyToTheQuitQuestion) {
    director_.director().replaceScene(SceneWith(TickingLayer::create()));
    director_.step();
    // Drops the calls recorded so far, so that the count below covers the back key alone.
    host_.clear();
    director_.backKey();
    EXPECT_EQ(host_.callsOf("ShowQuitMessageBox").size(), 1u);
}

// ---- unretina sprite ------------------------------------------------------------------------

class ShellAppUnRetina : public ShellAppTest, public ::testing::WithParamInterface<float> {};

// The sprite talks in pixels while the engine stores points. With k = 2 the rectangle (64, 32, 64,
// 64) is stored as (32, 16, 32, 32), and a scale of 1 is stored as 2, so the sprite still covers
// 32 x 2 = 64 units. With k = 1 both views are the same.
TEST_P(ShellAppUnRetina, PixelRectanglesAndScaleIgnoreTheContentScale) {
    const float k = GetParam();
    AppBase& app = Launch();
    engine::Director::getInstance()->setContentScaleFactor(k);
    Texture2D* texture = TextureCache::getInstance()->addImage("sea_otter.png");
    ASSERT_NE(texture, nullptr);

    UnRetinaSprite* sprite = UnRetinaSprite::createWithTexture(texture, Rect(64, 32, 64, 64));
    ASSERT_NE(sprite, nullptr);
    // The class-qualified calls through this pointer bypass the overrides and read what the engine
    // itself holds.
    const engine::Sprite* base = sprite;
    EXPECT_EQ(base->engine::Sprite::getTextureRect(), Rect(64 / k, 32 / k, 64 / k, 64 / k));
    EXPECT_EQ(sprite->getTextureRect(), Rect(64, 32, 64, 64));
    EXPECT_EQ(sprite->getContentSize(), engine::Size(64 / k, 64 / k));
    // A new sprite covers its pixel size in design units.
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleUnRetina(), k);

    sprite->setScale(1.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(base->engine::Node::getScaleX(), 1.5f * k);
    sprite->setScaleX(2.0f);
    sprite->setScaleY(0.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleXUnRetina(), 2.0f * k);
    EXPECT_FLOAT_EQ(sprite->getScaleYUnRetina(), 0.5f * k);

    // Hit tests measure what is drawn: 64 x 64 pixels at scale (2, 0.5).
    sprite->setPosition(engine::Vec2(100, 100));
    // The rectangle is centred on the position: 100 - 128 / 2 = 36 and 100 - 32 / 2 = 84.
    EXPECT_EQ(app.GetSpriteRect(sprite, false), Rect(36, 84, 128, 32));

    sprite->setTextureRect(Rect(128, 0, 32, 16));
    EXPECT_EQ(base->engine::Sprite::getTextureRect(), Rect(128 / k, 0, 32 / k, 16 / k));
    EXPECT_EQ(sprite->getTextureRect(), Rect(128, 0, 32, 16));

    EXPECT_EQ(UnRetinaSprite::createWithTexture(nullptr, Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(UnRetinaSprite::create("no-such-picture.png", Rect(0, 0, 1, 1)), nullptr);
    engine::Director::getInstance()->setContentScaleFactor(1.0f);
}

// A factor of 2 makes pixels and points differ; with 1 the conversions must change nothing.
INSTANTIATE_TEST_SUITE_P(ShellAppContentScale, ShellAppUnRetina, ::testing::Values(2.0f, 1.0f));

}  // namespace
}  // namespace shell_app_test
