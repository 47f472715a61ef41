// AppBase's services: hit tests, the avatar grid, distances, sound gating, files, host rules.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/graphics/Sprite.h"
#include "engine/services/FileUtils.h"
#include "savedata/CSettings.h"
#include "savedata/StoredForm.h"
#include "shell/AppLog.h"
#include "shell/Native.h"
#include "shell/UnRetinaSprite.h"
#include "tests/shell/app/ShellAppFixture.h"

using engine::Rect;
using engine::Vec2;

namespace shell_app_test {
namespace {

using ShellAppServices = ShellAppTest;

// The sheet holds three blocks side by side, each 5 columns by 7 rows of 16 by 16 pictures, 18
// apart. Avatar 34 is column 4, row 6 of the first block: x = 1 + 4 * 18 = 73, y = 18 + 6 * 18 =
// 126. Avatar 35 opens the second block at x = 91 and 70 the third at x = 181. Numbers below 0 or
// above 104 get the ring at (73, 1).
TEST_F(ShellAppServices, AvatarRectFollowsTheThreeBlocksAndFallsBackToTheRing) {
    struct Case {
        int avatar;
        Rect expected;
    };
    const Case cases[] = {
        {0, Rect(1, 18, 16, 16)},      {4, Rect(73, 18, 16, 16)},  {5, Rect(1, 36, 16, 16)},
        {34, Rect(73, 126, 16, 16)},   {35, Rect(91, 18, 16, 16)}, {70, Rect(181, 18, 16, 16)},
        {104, Rect(253, 126, 16, 16)}, {105, Rect(73, 1, 16, 16)}, {1000, Rect(73, 1, 16, 16)},
        {-1, Rect(73, 1, 16, 16)},
    };
    AppBase& app = Launch();
    for (const Case& c : cases) {
        // Filled with a value no case expects, so a call that leaves the output alone fails the
        // comparison.
        Rect out(-9, -9, -9, -9);
        app.GetAvatarRect(c.avatar, out);
        EXPECT_EQ(out, c.expected) << "avatar " << c.avatar;
    }
}

// The margin is added to the node's rectangle field by field: its x and y shift the corner, its
// width and height enlarge the size. (90, 95, 20, 10) with (0, -16, 0, 16) becomes (90, 79, 20,
// 26), which covers y from 79 to 105: 80 hits, 78.9 and 106 miss. With (-16, -16, 32, 32) it
// covers x from 74 to 126 and y from 79 to 121, so the corner (74, 121) still counts.
TEST_F(ShellAppServices, IsHitIncludesEdgesAndAddsTheMargin) {
    AppBase& app = Launch();
    engine::Node* node = engine::Node::create();
    node->setContentSize(engine::Size(20, 10));
    node->setPosition(Vec2(100, 100));  // anchor (0.5, 0.5): the rectangle is (90, 95, 20, 10)
    EXPECT_EQ(app.GetSpriteRect(node, false), Rect(90, 95, 20, 10));

    struct Case {
        Vec2 point;
        Rect margin;
        bool hit;
    };
    const Case cases[] = {
        {Vec2(90, 95), Rect(), true},                // bottom-left corner
        {Vec2(110, 105), Rect(), true},              // top-right corner
        {Vec2(110.01f, 100), Rect(), false},         // just right of the edge
        {Vec2(100, 94.99f), Rect(), false},          // just below
        {Vec2(100, 80), Rect(0, -16, 0, 16), true},  // the message box's downward margin
        {Vec2(100, 78.9f), Rect(0, -16, 0, 16), false},
        {Vec2(100, 106), Rect(0, -16, 0, 16), false},  // the top edge stays where it was
        {Vec2(74, 121), Rect(-16, -16, 32, 32), true},
        {Vec2(127, 100), Rect(-16, -16, 32, 32), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app.IsHit(node, c.point, c.margin), c.hit)
            << "point (" << c.point.x << ", " << c.point.y << ")";
    }
    // A null node is a miss, even when the margin alone would cover the point.
    EXPECT_FALSE(app.IsHit(nullptr, Vec2(0, 0)));
    EXPECT_FALSE(app.IsHit(nullptr, Vec2(0, 0), Rect(-1000, -1000, 2000, 2000)));

    // Scale and anchor move the rectangle; rotation does not.
    node->setScaleX(2);
    // Anchor (0, 1) puts the node's position at its top-left corner. At scale 2 the width is 40,
    // so the rectangle runs from x = 100 to 140 and from y = 90 up to 100.
    node->setAnchorPoint(Vec2(0, 1));
    node->setRotation(45);
    // In the 480 high screen the position y = 100 turns into 380, and the anchor then takes off
    // the height of 10, which gives the 370 below. Flipping the whole rectangle would give 380
    // instead.
    EXPECT_EQ(app.GetSpriteRect(node, false), Rect(100, 90, 40, 10));
    // To-UI flips the position only.
    EXPECT_EQ(app.GetSpriteRect(node, true), Rect(100, 370, 40, 10));
}

// The difference is truncated toward zero, not the coordinates. From 10.5 to 0.6 the difference
// 9.9 counts as 9; truncating the coordinates first would give 10. Likewise (3.9, 4.9) counts as
// (3, 4), hence a distance of 5.
TEST_F(ShellAppServices, DistanceTruncatesEachAxisBeforeSquaring) {
    struct Case {
        Vec2 a, b;
        float expected;
    };
    const Case cases[] = {
        {Vec2(0.9f, 0), Vec2(0, 0), 0.0f},
        {Vec2(3.9f, 4.9f), Vec2(0, 0), 5.0f},
        {Vec2(0, 0), Vec2(-3.9f, -4.9f), 5.0f},        // negative differences count as positive
        {Vec2(-0.5f, 10.5f), Vec2(0.4f, 0.6f), 9.0f},  // -0.9 -> 0, 9.9 -> 9
        {Vec2(1, 1), Vec2(2, 2), std::sqrt(2.0f)},
    };
    AppBase& app = Launch();
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(app.GetDistance(c.a, c.b), c.expected);
    }
}

TEST_F(ShellAppServices, EffectsPlayOnlyWithSoundOn) {
    AppBase& app = Launch();
    CSettings* record = app.GetSetting();
    ASSERT_NE(record, nullptr);

    record->settingSound = false;
    // Drops what the launch recorded, so the zero counts below speak only of the two gated calls.
    audio_->clearCalls();
    host_.clear();
    // An id of 0 means that nothing was started; an effect that does play gets a nonzero id, which
    // StopEffect takes.
    EXPECT_EQ(app.PlayEffect("se01", true), 0u);
    app.PlayEffectAsync("se01", false);
    EXPECT_EQ(audio_->count("playEffect"), 0u);
    EXPECT_TRUE(host_.callsOf("PlayEffectAsync").empty());

    record->settingSound = true;
    const unsigned id = app.PlayEffect("se01", true);
    EXPECT_NE(id, 0u);
    // PlayEffect goes through the audio engine with the full asset path, while PlayEffectAsync
    // goes to the host with the bare file name and the flag as "1".
    ASSERT_EQ(audio_->pathsOf("playEffect").size(), 1u);
    EXPECT_EQ(audio_->pathsOf("playEffect")[0], AssetPath("se01.ogg"));
    EXPECT_EQ(audio_->loopingEffects().count(id), 1u);
    app.StopEffect(id);
    EXPECT_EQ(audio_->loopingEffects().count(id), 0u);

    app.PlayEffectAsync("se02", true);
    ASSERT_EQ(host_.callsOf("PlayEffectAsync").size(), 1u);
    EXPECT_EQ(host_.callsOf("PlayEffectAsync")[0].args,
              (std::vector<std::string>{"1", "se02.ogg"}));

    // Preloading is never gated.
    record->settingSound = false;
    // Since preloading ignores the setting, the effect is ready if the player turns the sound on
    // later.
    app.PreloadEffect("se03");
    EXPECT_EQ(audio_->pathsOf("preloadEffect"), std::vector<std::string>{AssetPath("se03.ogg")});
}

TEST_F(ShellAppServices, MusicPlaysOnlyWithMusicOnAndAName) {
    AppBase& app = Launch();
    CSettings* record = app.GetSetting();
    audio_->clearCalls();
    host_.clear();

    // The music setting has not been touched yet, so the empty name alone keeps these two calls
    // quiet.
    app.PlayBackgroundMusic("", true);
    app.PlayBackgroundMusicAsync("");
    record->settingMusic = false;
    app.PlayBackgroundMusic("bgm1", true);
    app.PlayBackgroundMusicAsync("bgm1");
    // Loading in a paused state is gated like playing: with the setting off, neither the audio
    // engine nor the host is asked.
    app.LoadAndPauseBackgroundMusic("bgm1", true);
    app.LoadAndPauseBackgroundMusicAsync("bgm1");
    EXPECT_EQ(audio_->count("playMusic"), 0u);
    EXPECT_TRUE(host_.calls.empty());

    // Resuming is gated as well; pausing never is.
    record->settingMusic = true;
    app.PlayBackgroundMusic("bgm1", true);
    EXPECT_TRUE(audio_->isMusicPlaying());
    EXPECT_EQ(audio_->musicPath(), AssetPath("bgm1.ogg"));
    record->settingMusic = false;
    app.PauseBackgroundMusic(true);
    EXPECT_TRUE(audio_->isMusicPaused());
    // Passing false asks to resume. With the setting off the request is dropped but the track
    // stays loaded and paused, so the same call works once the setting is on again. The return to
    // the foreground differs: it resumes without asking the setting.
    app.PauseBackgroundMusic(false);
    EXPECT_TRUE(audio_->isMusicPaused());
    record->settingMusic = true;
    app.PauseBackgroundMusic(false);
    EXPECT_TRUE(audio_->isMusicPlaying());

    app.PlayBackgroundMusicAsync("bgm1");
    app.LoadAndPauseBackgroundMusicAsync("bgm1");
    EXPECT_EQ(host_.callsOf("PlayBackgroundMusicAsync")[0].args[0], "bgm1.ogg");
    EXPECT_EQ(host_.callsOf("LoadAndPauseBackgroundMusicAsync")[0].args[0], "bgm1.ogg");
}

// The volume drops to zero before the track starts and comes back only after the pause; in another
// order the start of the track could be heard.
TEST_F(ShellAppServices, LoadAndPauseStartsSilentlyAndKeepsTheVolume) {
    AppBase& app = Launch();
    // A volume other than full, so that restoring a fixed 1.0 instead of the earlier value would
    // fail.
    app.SetBackgroundMusicVolume(0.75f);
    audio_->clearCalls();
    app.LoadAndPauseBackgroundMusic("bgm1", true);

    std::vector<std::string> ops;
    for (const auto& call : audio_->calls()) {
        ops.push_back(call.op);
    }
    // Comparing the whole list checks the order and also that no further audio call slips in.
    EXPECT_EQ(ops, (std::vector<std::string>{"setMusicVolume", "playMusic", "pauseMusic",
                                             "setMusicVolume"}));
    EXPECT_FLOAT_EQ(audio_->calls()[0].volume, 0.0f);
    EXPECT_FLOAT_EQ(app.GetBackgroundMusicVolume(), 0.75f);
    EXPECT_TRUE(audio_->isMusicPaused());
}

// A file name keeps at most 63 characters, extension included. 59 letters plus ".ogg" make exactly
// 63; with 60 letters the last "g" is lost, and the name no longer ends in the real extension.
TEST_F(ShellAppServices, SoundFileNamesAreCutAtTheBuffer) {
    EXPECT_EQ(AppBase::SoundFileName("se00"), "se00.ogg");
    const std::string longest(59, 'a');
    EXPECT_EQ(AppBase::SoundFileName(longest), longest + ".ogg");
    EXPECT_EQ(AppBase::SoundFileName(longest + "b"), longest + "b.og");
}

TEST_F(ShellAppServices, Md5OfAFileIsUpperCaseHexAndAMissingFileLeavesTheOutput) {
    AppBase& app = Launch();
    const std::string abc = folders_.writable() + "abc.bin";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is hashed.
    std::ofstream(abc, std::ios::binary) << "abc";
    const std::string empty = folders_.writable() + "empty.bin";
    std::ofstream(empty, std::ios::binary).flush();

    std::string out = "unchanged";
    app.GetMD5String(abc, out);
    EXPECT_EQ(out, "900150983CD24FB0D6963F7D28E17F72");
    // An empty file is not treated as a missing one: it has a digest of its own, which must
    // replace the one left from the previous call.
    app.GetMD5String(empty, out);
    EXPECT_EQ(out, "D41D8CD98F00B204E9800998ECF8427E");
    // Reset first, or the digest from the empty file would hide whether the missing file changed
    // the output.
    out = "unchanged";
    app.GetMD5String(folders_.writable() + "missing.bin", out);
    EXPECT_EQ(out, "unchanged");
}

TEST_F(ShellAppServices, WriteFileCreatesTheFolderAndReportsFailure) {
    AppBase& app = Launch();
    const std::string folder = folders_.cache() + "icons";
    // The length is given because of the zero byte in the middle: without it the string would end
    // after "PNG" and hold 3 bytes instead of 9.
    const std::string bytes("PNG\0data\n", 9);
    ASSERT_TRUE(app.WriteFile(folder, "a.png", bytes.data(), bytes.size()));
    // An existing folder is fine, and the whole file is replaced.
    ASSERT_TRUE(app.WriteFile(folder, "a.png", bytes.data(), 3));
    // Reading back exactly 3 bytes shows that nothing of the earlier 9 is left behind the new end.
    std::ifstream in(folder + "/a.png", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "PNG");
    EXPECT_TRUE(app.IsFileExist(folder + "/a.png"));

    // The folder is made one level deep only; a missing parent fails.
    EXPECT_FALSE(app.WriteFile(folders_.cache() + "no/such", "a.png", bytes.data(), bytes.size()));
    EXPECT_FALSE(app.IsFileExist(folders_.cache() + "no/such/a.png"));
    // A file where the folder should be.
    EXPECT_FALSE(app.WriteFile(folder + "/a.png", "b.png", bytes.data(), bytes.size()));
    // A device where the file should be is never replaced (nor written as a saved file).
    struct stat full {};
    // Not every system has this device, so the check runs only where it is found.
    if (::stat("/dev/full", &full) == 0) {
        EXPECT_FALSE(app.WriteFile("/dev", "full", bytes.data(), bytes.size()));
        struct stat after {};
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        // Still a character device: putting a finished temporary file in its place would have
        // turned it into a regular file.
        EXPECT_TRUE(S_ISCHR(after.st_mode));
    }
}

// A relative answer is joined to the working directory and its "." and ".." parts are resolved,
// while a trailing slash is kept. An empty answer stays empty instead of turning into the working
// directory.
TEST_F(ShellAppServices, CachesPathFromTheHostIsAbsolute) {
    AppBase& app = Launch();
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string given, expected;
    } cases[] = {{"/data/caches", "/data/caches"},
                 {"caches", cwd + "/caches"},
                 {"./a/../caches/", cwd + "/caches/"},
                 {"", ""}};
    for (const auto& c : cases) {
        host_.cachesPath = c.given;
        // Set anew for each case, so the empty answer is seen to overwrite the output.
        std::string path = "unchanged";
        app.GetCachesPath(path);
        EXPECT_EQ(path, c.expected) << c.given;
    }
    // A host that lacks the operation leaves the output as it was, unlike one that answers with an
    // empty path.
    host_.missing.insert("GetCachesPath");
    std::string path = "unchanged";
    app.GetCachesPath(path);
    EXPECT_EQ(path, "unchanged");
}

TEST_F(ShellAppServices, HostRulesForLanguageAdsAndLinks) {
    host_.strings = {{"langCode", "1"},
                     {"AppNo", "17"},
                     {"AppID", "com.example.toss"},
                     {"AppURLFormatGoogle", "https://play.example.com/?id=%s"},
                     {"AppURLFormatAmazon", "https://amazon.example.com/?p=%s"}};
    AppBase& app = Launch();
    // Only the recorded calls should start afresh; the checks below still rely on the strings set
    // above.
    host_.clear();

    EXPECT_FALSE(app.IsLangJapanese());
    EXPECT_EQ(app.GetAppNo(), 17);
    std::string format;
    // Store 1 selects the Amazon format and 0 the Google one. The format comes back with its "%s"
    // unfilled.
    app.GetAppStoreLinkFormat(1, format);
    EXPECT_EQ(format, "https://amazon.example.com/?p=%s");
    app.GetAppStoreLinkFormat(0, format);
    EXPECT_EQ(format, "https://play.example.com/?id=%s");
    // The review screen puts the AppID into the Google format and hands the finished address to
    // the host.
    app.ShowAppReviewScreen();
    ASSERT_EQ(host_.callsOf("OpenURL").size(), 1u);
    EXPECT_EQ(host_.callsOf("OpenURL")[0].args[0], "https://play.example.com/?id=com.example.toss");

    // Icon ads need the record's flag, a Japanese host and a connection.
    EXPECT_EQ(app.MakeIconAdView(0, Vec2(10.7f, 20.2f), 3, false, 57, 0), 0);
    host_.strings["langCode"] = "0";
    EXPECT_TRUE(app.IsLangJapanese());
    EXPECT_EQ(app.MakeIconAdView(0, Vec2(10.7f, 20.2f), 3, false, 57, 0), 1);
    ASSERT_EQ(host_.callsOf("MakeIconAdView").size(), 1u);
    // The host gets whole numbers: 10.7 and 20.2 are truncated to 10 and 20.
    EXPECT_EQ(host_.callsOf("MakeIconAdView")[0].args[0], "10");
    EXPECT_EQ(host_.callsOf("MakeIconAdView")[0].args[1], "20");
    host_.online = false;
    EXPECT_EQ(app.MakeIconAdView(0, Vec2(0, 0), 2, false, 57, 24), 0);
    // With the flag off and the host still offline, neither showing nor destroying a view reaches
    // the host.
    app.GetSetting()->enableIMobileIconAd = false;
    app.ShowHideIconAdView(5, true);
    app.DestroyIconAdView(5);
    EXPECT_TRUE(host_.callsOf("ShowHideIconAdView").empty());
    EXPECT_TRUE(host_.callsOf("DestroyIconAdView").empty());

    // The banner: showing while offline does nothing; hiding always reaches the host.
    host_.clear();
    app.ShowAdView(true);
    EXPECT_TRUE(host_.callsOf("showAdBanner").empty());
    EXPECT_TRUE(host_.callsOf("hideAdBanner").empty());
    // Hiding must work offline too, or a banner shown earlier would stay on screen after the
    // connection is lost.
    app.ShowAdView(false);
    EXPECT_EQ(host_.callsOf("hideAdBanner").size(), 1u);
    host_.online = true;
    app.ShowAdView(true);
    EXPECT_EQ(host_.callsOf("showAdBanner").size(), 1u);
}

// Pictures with words: the Japanese game takes "name_ja.png" where one exists; everything else the
// plain (English) picture.
TEST_F(ShellAppServices, PicturesWithWordsFollowTheLanguage) {
    GameApp& app = Launch();
    struct Case {
        const char* langCode;
        const char* file;
        const char* picked;
    };
    const Case cases[] = {
        {"0", "hud_text.png", "hud_text_ja.png"}, {"0", "avatar_005.png", "avatar_005_ja.png"},
        {"0", "sea_otter.png", "sea_otter.png"},  // no Japanese variant
        {"0", "noextension", "noextension"},      {"1", "hud_text.png", "hud_text.png"},
        {"", "avatar_005.png", "avatar_005.png"},  // no language given: English
    };
    for (const Case& c : cases) {
        // Changed while the same app keeps running, so the language has to be asked for on each
        // call and not remembered from the launch.
        host_.strings["langCode"] = c.langCode;
        EXPECT_EQ(app.LocalizedPicture(c.file), c.picked) << c.langCode << " " << c.file;
    }
}

TEST_F(ShellAppServices, LaunchSeedsLogsAndLoadsTheRecordWithTheHostTable) {
    // Each value comes twice, 255, 255, 254, 254 and so on, which gives the table a recognisable
    // content for the comparison after the launch.
    savedata::ScrambleTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(255 - i / 2);
    }
    // Has to be there before Launch, which loads the record with it.
    host_.settings[setting::kSaveScrambleTable] = savedata::ScrambleTableToHex(table);
    std::vector<std::string> lines;
    SetAppLogSink([&](const std::string& line) { lines.push_back(line); });
    GameApp& app = Launch();

    // Repeats the app's first draw from the same seed, 1. The remainder keeps the number between 0
    // and 255, and the app has stored its own by now, so reseeding does not disturb it.
    srand48(1);
    const long expected = lrand48() % 256;
    EXPECT_EQ(lines, std::vector<std::string>{"Init Random = " + std::to_string(expected)});
    EXPECT_EQ(app.GetInitRandom(), expected);
    ASSERT_NE(app.GetSetting(), nullptr);
    EXPECT_EQ(app.GetSetting()->GetEncryptData(), table);
    EXPECT_NE(app.GetTextureUpdateManager(), nullptr);
    EXPECT_NE(engine::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0 / 60);
    // The first launch saved the record's defaults.
    EXPECT_TRUE(
        engine::FileUtils::getInstance()->isFileExist(folders_.writable() + "UserDefault.xml"));
}

// No table is put into the host's settings here, so the record has to fall back to the built-in
// one.
TEST_F(ShellAppServices, LaunchWithoutAHostTableUsesTheBuiltInOne) {
    GameApp& app = Launch();
    EXPECT_EQ(app.GetSetting()->GetEncryptData(), savedata::BuiltInSaveScrambleTable());
}

}  // namespace
}  // namespace shell_app_test
