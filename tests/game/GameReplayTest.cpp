// Replays: the file format, the round generator, the kept files, and rounds played back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Director.h"
#include "game/Replay.h"
#include "game/ReplayPlayer.h"
#include "game/ReplayStore.h"
#include "game/RoundRandom.h"
#include "savedata/CSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Reads in binary so line endings reach the exact text comparisons untouched. A file that can't be
// opened gives an empty string and no error here; the failure shows up later, when Parse refuses
// the text.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CommittedReplay(const std::string& name) {
    return std::string(ST_REPLAYS_DIR) + "/" + name + ".replay";
}

TEST(GameReplayFormat, ACommittedFileReadsBackToTheSameText) {
    const std::string text = ReadText(CommittedReplay("sniper"));
    Replay replay;
    std::string error;
    ASSERT_TRUE(Replay::Parse(text, &replay, &error)) << error;
    EXPECT_TRUE(replay.finished);
    EXPECT_TRUE(replay.IsFromThisBuild());
    EXPECT_GT(replay.dts.size(), 600u);
    // Integer division: a tail shorter than kDigestInterval adds no digest of its own.
    EXPECT_EQ(replay.digests.size(), replay.dts.size() / Replay::kDigestInterval);
    EXPECT_EQ(replay.Serialize(), text);
}

TEST(GameReplayFormat, NamesAndOddValuesSurvive) {
    Replay replay;
    // All 48 bits set, the full width of a drand48 state, so a seed cut to 32 bits would show.
    replay.seed = 0xFFFFFFFFFFFFULL;
    // Space, percent, tilde, newline and DEL could each upset a text format built from lines and
    // spaces, so they have to come back unchanged.
    replay.start.nickName = "a b%~\n\x7f";
    replay.start.friends = {{true, 7, ""}, {false, 0, ""}, {true, 104, "~"}};
    replay.start.support = {{3, 1200, 2, "two words"}};
    replay.start.online = "101";
    // Measured frame times (each its own), a stall, runs of equal ones.
    replay.dts = {1.0f / 60, 1.0f / 60, 0.0f, 0.25f, 1.0f, 1.0f / 60};
    // Since 601 is prime and i stays below it, the 150 offsets all differ, from -300 to 300
    // microseconds. For example, i = 0 gives -300, and i = 1 gives 7919 % 601 - 300 = 106 - 300 =
    // -194. No two neighbours can therefore be stored as one run.
    for (int i = 0; i < 150; ++i) {
        replay.dts.push_back(1.0f / 60 + static_cast<float>((i * 7919) % 601 - 300) * 1e-6f);
    }
    // Twenty equal times in a row cover the opposite case, a long run.
    replay.dts.insert(replay.dts.end(), 20, 1.0f / 30);
    Replay::Event touch;
    touch.frame = 2;
    touch.duringFrame = true;
    // Values that rounded printing would lose: 479.99997f is the float just below 480 and becomes
    // 480 at six significant digits, while 1e-7f becomes zero at six decimals.
    touch.touches = {{0, 0.1f, 479.99997f}, {5, -3.0f, 1e-7f}};
    Replay::Event answer;
    answer.frame = 5;
    answer.kind = Replay::EventKind::Answer;
    answer.answered = true;
    answer.avatarType = 12;
    answer.nickName = "";
    answer.support = {{1, 2, 3, "x"}};
    replay.events = {touch, answer};
    const std::string text = replay.Serialize();
    Replay back;
    std::string error;
    ASSERT_TRUE(Replay::Parse(text, &back, &error)) << error << "\n" << text;
    // Equal text alone proves too little, because a field that both Serialize and Parse left out
    // would still match. The checks below therefore look at single fields of the parsed copy.
    EXPECT_EQ(back.Serialize(), text);
    EXPECT_EQ(back.start.nickName, replay.start.nickName);
    EXPECT_EQ(back.start.friends[2].nickName, "~");
    EXPECT_EQ(back.start.online, "101");
    // Exact comparison on purpose: playback needs the same float, not a near one.
    EXPECT_EQ(back.events[0].touches[0].y, 479.99997f);
    EXPECT_EQ(back.events[0].touches[1].y, 1e-7f);
    EXPECT_TRUE(back.events[0].duringFrame);
    EXPECT_EQ(back.events[1].support[0].nickName, "x");
    EXPECT_EQ(back.dts, replay.dts);
}

TEST(GameReplayFormat, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = ReadText(CommittedReplay("bomb"));
    // Changes only the first match in a copy of the good text. A marker that is no longer in the
    // file fails the test by name, so a case can't quietly run on undamaged text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Each case breaks one thing in a valid file and names a piece of the expected message. The
    // miscounted case puts a 9 in front of the number, so a count of 700 would read 9700. The
    // frame time case swaps the float bits of 1/60 for those of 2.0.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"another kind of file", "PNG\n", "not a replay"},
        {"a newer format", replaced("scallop-toss-replay 1", "scallop-toss-replay 2"), "format 2"},
        {"cut short", good.substr(0, good.size() / 2), ""},
        {"no end", good.substr(0, good.rfind("end\n")), "cut short"},
        {"an unknown line", replaced("\nend\n", "\nzz 1\nend\n"), "unknown line"},
        {"frames miscounted", replaced(" frames ", " frames 9"), "frame count"},
        {"a frame time beyond a second", replaced("\nd 3c888889 ", "\nd 40000000 "), "\"d\""},
        {"a touch without its point", replaced("\nB ", "\nB 0 1\nB "), "\"B\""},
        {"text after the end", good + "d 3c888889 1\n", "after the end"},
    };
    for (const auto& c : cases) {
        Replay replay;
        std::string error;
        EXPECT_FALSE(Replay::Parse(c.text, &replay, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The round's generator is the drand48 sequence started where the process's generator stood, so
// seeded rounds draw what they drew from the process generator.
TEST(GameReplayRandom, TheRoundDrawsWhatTheProcessGeneratorWouldHave) {
    srand48(77);
    RoundRandom round(RoundRandom::SeedFromProcess());
    // Puts the process generator back at the same start, whatever reading its state did to it, so
    // both sequences begin level.
    srand48(77);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(round.Next(), lrand48()) << i;
    }
    // After 1000 draws GetSeed must still give the starting seed and not the current state;
    // otherwise this draw would be the 1001st and not the first.
    RoundRandom again(round.GetSeed());
    srand48(77);
    EXPECT_EQ(again.Next(), lrand48());
}

TEST(GameReplayStore, KeepsTheLastTenRoundsAndTheBest) {
    testing_support::TempFolder folder("st-replays");
    const std::string dir = folder.path() + "/replays";
    // The best score comes second, so its round file is among the two dropped from twelve, and ten
    // lower scores follow that must not replace it.
    const int scores[12] = {500, 9000, 100, 200, 300, 400, 600, 700, 800, 900, 1000, 1100};
    for (int score : scores) {
        Replay replay;
        replay.finished = true;
        replay.score = score;
        ASSERT_TRUE(ReplayStore::Keep(replay, dir));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorted, "best" comes before "round", and the zero-padded
    // numbers sort in round order: 3 to 12, ten rounds plus the best.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "best.replay");
    EXPECT_EQ(names[1], "round-000003.replay");
    EXPECT_EQ(names.back(), "round-000012.replay");
    Replay best;
    ASSERT_TRUE(Replay::Parse(ReadText(dir + "/best.replay"), &best, nullptr));
    EXPECT_EQ(best.score, 9000);  // kept after its own round file went
    Replay newest;
    ASSERT_TRUE(Replay::Parse(ReadText(dir + "/round-000012.replay"), &newest, nullptr));
    EXPECT_EQ(newest.score, 1100);
}

class GameReplay : public GameSceneTest {
protected:
    // A round of a few throws at clear targets, as recorded so far (not finished).
    Replay PlayAFewThrows() {
        MakeApp(9);
        SkipToPlay();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(StepUntil([&] { return layer_->GetCurrentScallop() != nullptr; }, 5.0f));
            SeaOtterInfo* target = ClearTarget([](SeaOtterInfo*) { return true; });
            // With no clear target the throw goes to a fixed point, so each pass still makes one.
            ThrowAt(target != nullptr ? target->GetSprite()->getPosition() : Vec2(160, 400));
            StepFor(0.7f);
        }
        StepFor(1.0f);
        EXPECT_NE(layer_->GetRecording(), nullptr);
        // Returns a copy, so the recording outlives the layer. The null case is handled here
        // because EXPECT does not stop the function, and ASSERT can't be used where a value is
        // returned.
        return layer_->GetRecording() != nullptr ? *layer_->GetRecording() : Replay();
    }
    using Vec2 = engine::Vec2;
};

TEST_F(GameReplay, ARoundPlaysBackToTheSameDigestsAndAChangedTouchPartsWhereItChanged) {
    const Replay recorded = PlayAFewThrows();
    ASSERT_GE(recorded.digests.size(), 5u);
    // Read before playback, which puts a scene of its own in the director.
    const int scoreThen = layer_->GetScore();

    // Played back on the same record, through the file format.
    Replay replay;
    // Going through text means any value the format lost would show up as a differing digest.
    ASSERT_TRUE(Replay::Parse(recorded.Serialize(), &replay, nullptr));
    ReplayPlayer::Verdict same = ReplayPlayer::Run(replay, &Record());
    EXPECT_TRUE(same.same) << same.message;
    // The unchecked cast relies on the game layer being the first child of the running scene.
    GameMainLayer* played = static_cast<GameMainLayer*>(
        engine::Director::getInstance()->getRunningScene()->getChildren().front());
    EXPECT_EQ(played->GetScore(), scoreThen);
    EXPECT_EQ(played->GetRecording(), nullptr);  // a replay does not record itself

    // The second throw lets go elsewhere: the first digest after it differs.
    size_t throws = 0;
    Replay changed = replay;
    uint32_t changedAt = 0;
    for (Replay::Event& e : changed.events) {
        // Counts releases and stops at the second. A recording with fewer leaves the count below 2
        // and fails the assertion after the loop.
        if (e.kind == Replay::EventKind::Ended && ++throws == 2) {
            // Only the release point moves, so play is identical up to this frame.
            e.touches[0].x += 40.0f;
            changedAt = e.frame;
            break;
        }
    }
    ASSERT_EQ(throws, 2u);
    const ReplayPlayer::Verdict parted = ReplayPlayer::Run(changed, &Record());
    EXPECT_FALSE(parted.same);
    // Differences are noticed only at digests, so the reported frame may trail the change by less
    // than one interval. Were the interval 60 and the change at frame 130, the digest due around
    // 180 would fall within 130 to 189.
    EXPECT_GE(parted.firstDifferentFrame, changedAt);
    EXPECT_LT(parted.firstDifferentFrame, changedAt + Replay::kDigestInterval);
    EXPECT_NE(parted.message.find(std::to_string(parted.firstDifferentFrame)), std::string::npos);
}

TEST_F(GameReplay, AReplayFromAnotherBuildIsRefused) {
    MakeApp(1);
    Replay replay;
    ASSERT_TRUE(Replay::Parse(ReadText(CommittedReplay("laser")), &replay, nullptr));
    replay.build = "0.9.9";
    ReplayPlayer player;
    std::string error;
    EXPECT_FALSE(player.Start(replay, &Record(), &error));
    // The message has to name both builds, the replay's and the running one.
    EXPECT_NE(error.find("0.9.9"), std::string::npos) << error;
    EXPECT_NE(error.find(Replay::BuildVersion()), std::string::npos) << error;
}

// The committed round with a level-up, whole: its score and digest, the level it raises, and
// the support, round-end and status-window steps all on the replay's record alone.
TEST_F(GameReplay, TheLevelUpRoundReproducesItsEndAndRaisesTheLevel) {
    host_.online = true;  // a replay answers the connection question itself
    MakeApp(1);
    Replay replay;
    ASSERT_TRUE(Replay::Parse(ReadText(CommittedReplay("level-up")), &replay, nullptr));
    // The recording must start from zero for level 1 at the end to show a raise.
    ASSERT_EQ(replay.start.status[0], 0);
    const ReplayPlayer::Verdict verdict = ReplayPlayer::Run(replay, &Record());
    EXPECT_TRUE(verdict.same) << verdict.message;
    EXPECT_EQ(Record().gameStatusInfo.level, 1);
    // Holds only if the round beats the high score it started with, so a replacement recording
    // must do so too.
    EXPECT_EQ(Record().highScore, replay.score);
    EXPECT_EQ(Record().playCount, replay.start.playCount + 1);
}

// Every committed replay in-process: the same check as the runner's --check, for builds (the
// arm64 cross-build under qemu) that have no runner.
TEST_F(GameReplay, EveryCommittedReplayReproducesItsScoreAndDigests) {
    MakeApp(1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ST_REPLAYS_DIR)) {
        if (entry.path().extension() != ".replay") {
            continue;
        }
        ++files;
        Replay replay;
        std::string error;
        // An unreadable file ends the test here, while a playback mismatch below is only noted, so
        // the remaining replays still run.
        ASSERT_TRUE(Replay::Parse(ReadText(entry.path().string()), &replay, &error)) << error;
        const ReplayPlayer::Verdict verdict = ReplayPlayer::Run(replay, &Record());
        EXPECT_TRUE(verdict.same) << entry.path().filename() << ": " << verdict.message;
    }
    // Without this, a folder with no replays would pass with nothing checked.
    EXPECT_GT(files, 0);
}

}  // namespace
