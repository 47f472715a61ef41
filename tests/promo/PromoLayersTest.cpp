// The apps page, the banner strip and the recommendation, with the app-info manager holding apps
// from the cache folder and the title's hooks filled as at launch.

#include <set>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Sprite.h"
#include "promo/AdLayer.h"
#include "promo/AdMediationManager.h"
#include "promo/CAppInfoDownloadManager.h"
#include "promo/RecommendLayer.h"
#include "promo/TitleNodeApps.h"
#include "tests/promo/PromoFixture.h"

namespace {

// A set of one touch made in code, for a page's touch operations.
class OneTouch {
public:
    // The touch is retained here and released in the destructor, so the pointer in set_ stays
    // valid for the whole gesture. MoveTo() changes that same object, and Set() shows the new
    // position without being rebuilt.
    OneTouch(float x, float y) : touch_(engine::Touch::create()) {
        touch_->retain();
        touch_->setTouchInfo(0, x, y);
        set_.push_back(touch_);
    }
    ~OneTouch() { touch_->release(); }
    void MoveTo(float x, float y) { touch_->setTouchInfo(0, x, y); }
    const engine::TouchSet& Set() const { return set_; }

private:
    engine::Touch* touch_;
    engine::TouchSet set_;
};

}  // namespace

class PromoLayers : public PromoTest {
protected:
    // n apps ("201", "202", ...; app ids "app.N") in the cache with current icons, loaded by the
    // manager offline; the device goes back online after.
    void CacheApps(int n) {
        std::string entries;
        for (int i = 0; i < n; ++i) {
            const std::string index = std::to_string(201 + i);
            // There are 14 sample icons, so from the fifteenth app on the pictures repeat. The
            // digest is taken from the same bytes that are cached, which makes every icon current
            // and leaves nothing to download.
            const std::string icon = SampleIcon(i % 14);
            WriteCached("app_info/app_icon_" + index + ".png", icon);
            entries += AppEntry(index, "app." + index, Md5(icon));
        }
        WriteCached("app_info/app_info_list.txt", AppList(entries));
        // Offline, the manager reads the list just written and does not ask the server, which has
        // none to give.
        host_.online = false;
        AppInfo().Init();
        ASSERT_TRUE(RunUntil([&] { return AppInfo().IsStateIdle(); }));
        // This holds for n = 0 as well: the list is then a valid document with an empty array.
        ASSERT_EQ(AppInfo().GetAppInfoCount(), n);
        host_.online = true;
    }
    // A running scene holding node.
    void RunWith(engine::Node* node) {
        // Once the scene runs, director_ steps the node; a test may still call tick() on it
        // directly when it needs exact times.
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(node);
        director_.run(scene);
    }
    std::vector<std::string> Opened() const {
        std::vector<std::string> urls;
        for (const auto& call : host_.callsOf("OpenURL")) {
            urls.push_back(call.args[0]);
        }
        return urls;
    }
    size_t EffectCount() const { return host_.callsOf("PlayEffectAsync").size(); }
    // The screen point at the centre of a sprite's rectangle.
    static engine::Vec2 Centre(const engine::Node* node) {
        // Node coordinates grow upwards and touch points grow downwards, so the middle of the box
        // has to be converted before it can serve as a touch.
        const engine::Rect box = node->getBoundingBox();
        return engine::Director::getInstance()->convertToUI(
            engine::Vec2(box.getMidX(), box.getMidY()));
    }
};

// ---- apps page --------------------------------------------------------------------------------

TEST_F(PromoLayers, AppsPageShowsTwelveDistinctAppsAtMost) {
    struct Case {
        int apps;
        int installed;  // the first ones are installed
        int shown;
    };
    // The expected number is the smaller of 12 and apps minus installed: 14 - 0 is capped to 12,
    // 14 - 4 gives 10, and with no apps every slot keeps its placeholder.
    const Case cases[] = {{14, 0, 12}, {5, 0, 5}, {14, 4, 10}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apps);
        CacheApps(c.apps);
        for (int i = 0; i < c.installed; ++i) {
            host_.installedApps.insert("com.tallgrass.app." + std::to_string(201 + i));
        }
        std::set<std::vector<int>> orders;
        for (long seed = 1; seed <= 4; ++seed) {
            // Seeded after CacheApps(), because building the application object sets a seed of its
            // own.
            srand48(seed);
            TitleNodeApps* page = TitleNodeApps::create(212);
            // The page is in no scene, so the test holds the reference itself and drives the page
            // by tick() alone.
            page->retain();
            // The page is still waiting after 0.25 s and ready at 0.5 s, so the two ticks enclose
            // the end of the opening wait.
            page->tick(0.25f);
            EXPECT_EQ(page->GetState(), TitleNodeApps::StateInitWait);
            page->tick(0.25f);
            ASSERT_EQ(page->GetState(), TitleNodeApps::StateIdle);
            std::set<int> distinct;
            std::vector<int> order;
            for (int i = 0; i < TitleNodeApps::kSlots; ++i) {
                const bool filled = i < c.shown;
                ASSERT_EQ(page->GetSlotApp(i) != nullptr, filled) << i;
                EXPECT_EQ(page->GetPlaceholder(i)->isVisible(), !filled) << i;
                if (filled) {
                    const int index = page->GetSlotApp(i)->index;
                    // The installed apps are the lowest numbers. With four installed, 201 to 204
                    // must not appear and 205 is the smallest allowed.
                    EXPECT_GE(index, 201 + c.installed);
                    distinct.insert(index);
                    order.push_back(index);
                    EXPECT_EQ(
                        page->GetSlotApp(i)->storeUrl,
                        "https://store.example.com/apps/details?id=app." + std::to_string(index));
                    // The icon's top-left corner sits on the slot.
                    const engine::Vec2 topLeft = engine::Director::getInstance()->convertToUI(
                        engine::Vec2(page->GetSlotIcon(i)->getBoundingBox().getMinX(),
                                     page->GetSlotIcon(i)->getBoundingBox().getMaxY()));
                    // The largest y of the box is its top edge in node coordinates, which is why
                    // the corner is built from min x and max y.
                    EXPECT_EQ(topLeft, page->SlotPoint(i));
                }
            }
            // As many different numbers as filled slots means that no app is shown twice.
            EXPECT_EQ(static_cast<int>(distinct.size()), c.shown);
            orders.insert(order);
            page->release();
        }
        // Random order: the seeds do not all give the same page.
        if (c.shown > 2) {
            // Checked only with enough apps to make equal orders unlikely: five apps have 120
            // orders, while an empty page has just one.
            EXPECT_GT(orders.size(), 1u);
        }
        // The next case starts with nothing installed and a new application object. Icons of an
        // earlier case may remain in the folder, but only listed apps are loaded.
        host_.installedApps.clear();
        app_.reset();
    }
}

TEST_F(PromoLayers, AppsPageTapOpensTheStoreAQuarterSecondLater) {
    CacheApps(3);
    TitleNodeApps* page = TitleNodeApps::create(212);
    RunWith(page);
    // One step covers the whole opening wait. The director is not stepped in this test, so the
    // page's time moves only through these calls.
    page->tick(0.5f);
    ASSERT_EQ(page->GetState(), TitleNodeApps::StateIdle);
    const engine::Vec2 first = Centre(page->GetSlotIcon(0));
    const engine::Vec2 second = Centre(page->GetSlotIcon(1));
    // Down on one icon, up on another: nothing.
    {
        OneTouch touch(first.x, first.y);
        EXPECT_FALSE(page->ToucheBegan(touch.Set()));
        touch.MoveTo(second.x, second.y);
        // A tap counts only if press and release fall on the same icon. Both points here are on
        // icons, so this checks the pairing and not just the hit.
        EXPECT_FALSE(page->ToucheEnded(touch.Set()));
    }
    EXPECT_EQ(EffectCount(), 0u);
    // A tap on the second icon.
    {
        OneTouch touch(second.x, second.y);
        page->ToucheBegan(touch.Set());
        EXPECT_TRUE(page->ToucheEnded(touch.Set()));
    }
    EXPECT_EQ(EffectCount(), 1u);
    EXPECT_EQ(page->GetState(), TitleNodeApps::StateWaitSendCommand);
    // 0.2 s is short of the quarter second and the next 0.05 s completes it. The store must open
    // on that second tick, once, and the page then accepts taps again.
    page->tick(0.2f);
    EXPECT_TRUE(Opened().empty());
    page->tick(0.05f);
    EXPECT_EQ(Opened(), (std::vector<std::string>{page->GetSlotApp(1)->storeUrl}));
    EXPECT_EQ(page->GetState(), TitleNodeApps::StateIdle);
}

// ---- banner strip -----------------------------------------------------------------------------

TEST_F(PromoLayers, BannerStripRotatesTheNetworkEvery15SecondsWhileShown) {
    MakeApp();
    AdLayer* layer = AdLayer::create();
    ASSERT_NE(layer, nullptr);
    RunWith(layer);
    const AdMediationManager& ads = *app_->GetAdMediationManager();
    // Longer than one 15-second period, so a timer that ran while hidden would already have moved
    // to network 1.
    director_.stepFor(20.0f);
    EXPECT_EQ(ads.GetCurrentAd(), 0);  // hidden: the timer stands still
    layer->SetShowAd(true);
    director_.step(kFrame);
    EXPECT_EQ(host_.callsOf("showAdBanner").size(), 1u);
    // One frame and 14.9 s stay just under 15 s, and the next 0.2 s goes past it. Another 30 s
    // brings the shown time to a little over 45 s, which is three changes in all.
    director_.stepFor(14.9f);
    EXPECT_EQ(ads.GetCurrentAd(), 0);
    director_.stepFor(0.2f);
    EXPECT_EQ(ads.GetCurrentAd(), 1);
    director_.stepFor(30.0f);
    EXPECT_EQ(ads.GetCurrentAd(), 3);
    layer->SetShowAd(false);
    EXPECT_EQ(host_.callsOf("hideAdBanner").size(), 1u);
    // Enough time for two more changes, so an unchanged 3 shows that hiding stops the timer again.
    director_.stepFor(40.0f);
    EXPECT_EQ(ads.GetCurrentAd(), 3);
}

TEST_F(PromoLayers, BannerStripTapsOpenTheMakersPageOnlyOnline) {
    struct Case {
        bool online;
        const char* picture;
        size_t opened;
    };
    const Case cases[] = {{true, "my_ad_0_en.png", 1}, {false, "my_ad_0_offline.png", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        host_.online = c.online;
        // The recorded calls of the previous case are dropped, so the counts below belong to this
        // case alone.
        host_.clear();
        MakeApp();
        AdLayer* layer = AdLayer::create();
        RunWith(layer);
        ASSERT_EQ(layer->GetBanners().size(), 1u);
        ASSERT_EQ(layer->GetBackgrounds().size(), 1u);
        engine::Sprite* banner = layer->GetBanners()[0];
        // Offline the stand-in shows; online the host's native banner does.
        EXPECT_EQ(banner->isVisible(), !c.online);
        EXPECT_EQ(banner->getContentSize(), engine::Size(320, 50));
        // A press on the strip that ends off it does nothing; a tap opens the maker's page.
        layer->ToucheBegan(engine::Vec2(160, 460));
        // Touch points count y from the top: 460 and 470 lie on the strip at the bottom, 300 is
        // well above it. The tap below ends ten points from where it began and still counts, as
        // both ends are on the strip.
        layer->ToucheEnded(engine::Vec2(160, 300));
        EXPECT_TRUE(host_.callsOf("ShowMyAppWebView").empty());
        layer->ToucheBegan(engine::Vec2(160, 460));
        layer->ToucheEnded(engine::Vec2(160, 470));
        EXPECT_EQ(host_.callsOf("ShowMyAppWebView").size(), c.opened);
        // The director lets go of the running scene first, so the layer is gone before the
        // application object whose ad manager it uses.
        engine::Director::reset();
        app_.reset();
    }
}

// ---- recommendation ---------------------------------------------------------------------------

TEST_F(PromoLayers, RecommendationPicksTheNewestAboutHalfOfTheTime) {
    struct Case {
        bool newestInstalled;
        double low, high;  // share of the newest app
    };
    // Offerable newest: r > 49 takes it, and the uniform pick takes it a quarter of the other half.
    const Case cases[] = {{false, 0.58, 0.67}, {true, 0.0, 0.0}};
    // Loaded once for both cases. Changing installedApps between them is enough, because installed
    // apps are filtered out when a layer picks and not when the list is loaded.
    CacheApps(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newestInstalled);
        // One app is installed in either case, so four are always left to pick from. With 201
        // installed the newest, 205, has an expected share of 0.5 + 0.5 * 0.25 = 0.625; with 205
        // installed it must not come up at all.
        const int installed = c.newestInstalled ? 205 : 201;
        host_.installedApps = {"com.tallgrass.app." + std::to_string(installed)};
        // The fixed seed makes the 2000 draws repeat from run to run. At that number the share
        // typically strays by about 0.01, so the band from 0.58 to 0.67 leaves room for another
        // random sequence but not for another rule.
        srand48(7);
        const int draws = 2000;
        int newest = 0;
        for (int i = 0; i < draws; ++i) {
            RecommendLayer* layer = RecommendLayer::create();
            layer->retain();
            // A single tick is enough here because apps are already loaded; without any the layer
            // would keep waiting.
            layer->tick(0.25f);
            ASSERT_EQ(layer->GetState(), RecommendLayer::StateIdle);
            const bool isNewest = layer->GetAppIndex() == 205;
            newest += isNewest ? 1 : 0;
            // The message follows the app and not the way it was picked: 205 gets the "new"
            // picture even when the uniform pick chose it.
            EXPECT_EQ(layer->GetMessageFile(),
                      isNewest ? "recommend_msg_new.png" : "recommend_msg_en.png");
            EXPECT_NE(layer->GetAppIndex(), installed);
            ASSERT_NE(layer->GetIconSprite(), nullptr);
            ASSERT_NE(layer->GetMessageSprite(), nullptr);
            layer->release();
        }
        const double share = newest / static_cast<double>(draws);
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
    }
}

TEST_F(PromoLayers, RecommendationWaitsForAnAppAndOpensTheStoreAfterATap) {
    MakeApp();
    RecommendLayer* layer = RecommendLayer::create();
    RunWith(layer);
    // No list has been loaded, so the layer must go on waiting however many frames pass, without
    // failing or giving up.
    for (int i = 0; i < 30; ++i) {
        layer->tick(kFrame);
    }
    EXPECT_EQ(layer->GetState(), RecommendLayer::StateInitWait);  // nothing to offer yet
    // The application object exists already, so this fills the same manager that the waiting layer
    // asks; the layer does not have to be made again.
    CacheApps(2);
    layer->tick(kFrame);
    ASSERT_EQ(layer->GetState(), RecommendLayer::StateIdle);
    // The fade is driven by the director's frames, not by the direct tick() calls above.
    director_.stepFor(0.2f);  // the pictures fade in
    EXPECT_EQ(layer->GetIconSprite()->getOpacity(), 255);

    const engine::Vec2 icon = Centre(layer->GetIconSprite());
    const engine::Vec2 message = Centre(layer->GetMessageSprite());
    layer->ToucheBegan(icon);
    layer->ToucheEnded(message);  // starts on the icon, ends on the message: nothing
    EXPECT_EQ(layer->GetState(), RecommendLayer::StateIdle);
    EXPECT_EQ(EffectCount(), 0u);

    // The message alone is a valid target too, as long as press and release are both on it.
    layer->ToucheBegan(message);
    layer->ToucheEnded(message);
    EXPECT_EQ(EffectCount(), 1u);
    ASSERT_EQ(layer->GetState(), RecommendLayer::StateWaitSendCommand);
    // The same quarter-second delay as on the apps page: nothing is opened at 0.2 s, and the
    // address is opened once at 0.25 s.
    layer->tick(0.2f);
    EXPECT_TRUE(Opened().empty());
    layer->tick(0.05f);
    EXPECT_EQ(Opened(), (std::vector<std::string>{layer->GetStoreUrl()}));
    EXPECT_EQ(layer->GetState(), RecommendLayer::StateIdle);
}
