/*
 * Builds the application and title scene for the tests, drives them with touches and reads back
 * what is on screen. StartTitle makes the application if needed, runs a scene and stores its layer
 * in layer_, through which the scroller and its pages are reached. So layer_ must be set, by
 * StartTitle or by the test itself, before a page is asked for.
 */
#include "tests/title/TitleFixture.h"

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "title/TitleLayer.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

TitleTest::TitleTest() {
    testing_support::LoadEnglishStrings(host_, false);
}

void TitleTest::MakeApp() {
    // An application a test has already put into app_ is kept as it is, nickname prompt setting
    // included.
    if (!app_) {
        // Seeded before construction, so drand48-family draws start from the same sequence for
        // each application made here.
        srand48(1);
        app_ = std::make_unique<testing_support::TestGameApp>();
        // Pages are tested without the first-run nickname prompt over the title page; the tests
        // of the prompt switch it back on.
        app_->GetSetting()->enableAvatarPrompt = false;
    }
}

CSettings& TitleTest::Record() {
    MakeApp();
    return *app_->GetSetting();
}

TitleLayer* TitleTest::StartTitle() {
    MakeApp();
    engine::Scene* scene = TitleLayer::scene();
    // A second call replaces layer_, so page pointers fetched earlier still refer to the previous
    // scene.
    layer_ = static_cast<TitleLayer*>(scene->getChildByTag(TitleLayer::kTag));
    director_.run(scene);
    return layer_;
}

TitleScrollLayer* TitleTest::Scroller() const {
    return layer_->GetScrollLayer();
}

TitleNodeTitle* TitleTest::TitlePage() const {
    return static_cast<TitleNodeTitle*>(Scroller()->GetPage(0));
}

TitleNodePageCollection* TitleTest::Collection() const {
    return static_cast<TitleNodePageCollection*>(Scroller()->GetPage(1));
}

void TitleTest::Swipe(float x0, float x1, float y) {
    director_.touchBegin(0, x0, y);
    const float step = x1 > x0 ? 1.0f : -1.0f;
    // Starts one step past x0 because touchBegin already reported x0. From 220 to 120 this makes
    // 100 moves, 219 down to 120; with x0 equal to x1 it makes none.
    for (float x = x0 + step; step > 0 ? x <= x1 : x >= x1; x += step) {
        director_.touchMove(0, x, y);
    }
    director_.touchEnd(0, x1, y);
}

void TitleTest::Tap(float x, float y) {
    director_.tap(0, x, y);
}

int TitleTest::CurrentLeaf() const {
    if (Scroller()->GetCurrentPage() == TitlePage()) {
        return kTitlePage;
    }
    return Collection()->GetPageNo();
}

int TitleTest::LitMark() const {
    int lit = -1;
    const auto& marks = Collection()->GetPageMarks();
    for (size_t i = 0; i < marks.size(); ++i) {
        const int opacity = marks[i]->getOpacity();
        // A second mark at 255 fails this test and falls to the next, giving -2. Opacities 128,
        // 255, 128 give 1; all at 128, or no marks, give -1.
        if (opacity == 255 && lit == -1) {
            lit = static_cast<int>(i);
        } else if (opacity != 128) {
            return -2;
        }
    }
    return lit;
}

std::vector<std::string> TitleTest::EffectsPlayed() const {
    std::vector<std::string> files;
    for (const auto& call : host_.callsOf("PlayEffectAsync")) {
        files.push_back(call.args.back());
    }
    return files;
}

engine::Vec2 TitleTest::ToLayer(const engine::Vec2& screenPoint) {
    return engine::Director::getInstance()->convertToGL(screenPoint);
}

CodeTouch::CodeTouch(float x, float y) : touch_(engine::Touch::create()) {
    // Holds a reference of its own until the destructor, so the touch outlasts frames stepped in
    // between.
    touch_->retain();
    touch_->setTouchInfo(0, x, y);
    set_.push_back(touch_);
}

CodeTouch::~CodeTouch() {
    touch_->release();
}

void CodeTouch::MoveTo(float x, float y) {
    // Updates the touch already in set_ under the same id 0, so Set() shows the new point as a
    // move of the same finger.
    touch_->setTouchInfo(0, x, y);
}
