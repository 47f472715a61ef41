// scallop-toss: the game on the desktop. The desktop host plays the Java activity's part (texts,
// connection switch, folders, save copy, links); the engine's desktop loop runs the window.

#include <SDL.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Autopilot.h"
#include "app/DesktopHost.h"
#include "app/DesktopHostOptions.h"
#include "app/RunnerOptions.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/platform/SdlAudioDevice.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "engine/services/MixerAudioBackend.h"
#include "game/DeveloperStart.h"
#include "game/GameMainLayer.h"
#include "game/Replay.h"
#include "game/ReplayPlayer.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"
#include "shell/GameApp.h"
#include "shell/LaunchLayer.h"
#include "shell/Native.h"
#include "shell/QuitQuestion.h"
#include "shell/StorageNotice.h"
#ifdef ST_WITH_SERVER
#include "server/AccountStore.h"
#include "server/GameServer.h"
#endif

namespace {

// The back key's quit question, drawn in the game window in the game's language; the system's
// dialog only when the game's pictures are missing. A question that cannot be asked is not a yes:
// the window's close button still ends the game.
bool AskQuit() {
    AppBase* app = AppBase::GetInstance();
    // Without an application there is no round to lose, so the question is asked as outside one.
    const bool inRound = app != nullptr && app->IsRoundInProgress();
    if (QuitQuestion::Open([] { engine::Director::getInstance()->end(); }, inRound)) {
        return false;  // the question quits by itself when answered yes
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
    };
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_INFORMATION, nullptr, "Scallop Toss", "Quit the game?",
        SDL_arraysize(buttons),     buttons, nullptr};
    // Starts as Cancel's id, so a dialog that fails to show or is closed without a button does not
    // count as a yes. SDL returns 0 on success.
    int chosen = 0;
    return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

// Opens the sound device now, so that a machine without one hears of it once, at the start.
void OpenSound() {
    // Null when the engine runs on another backend; both checks below are then skipped and nothing
    // is printed.
    auto* mixer =
        dynamic_cast<engine::MixerAudioBackend*>(&engine::AudioEngine::getInstance()->backend());
    if (mixer != nullptr && mixer->isSilent()) {
        std::fprintf(stderr, "scallop-toss: no sound device, sound is off\n");
    } else if (mixer != nullptr && !mixer->isAvailable()) {
        std::fprintf(stderr, "scallop-toss: sound is off (%s)\n", mixer->failure().c_str());
    }
}

// Points the host's sound hooks at the audio engine. main calls this before OpenSound, so the
// device maker is already set when OpenSound asks for the backend.
void InstallSound(DesktopHost& host) {
    // The engine's mixer plays on SDL's audio device.
    engine::AudioEngine::setDeviceMaker([] { return std::make_unique<engine::SdlAudioDevice>(); });
    // The hook takes the loop flag first, the engine takes it last.
    host.playEffect = [](bool loop, const std::string& file) {
        engine::AudioEngine::getInstance()->playEffect(file, loop);
    };
    host.playMusic = [](const std::string& file) {
        engine::AudioEngine::getInstance()->playBackgroundMusic(file, true);
    };
    host.loadAndPauseMusic = [](const std::string& file) {
        engine::AudioEngine* audio = engine::AudioEngine::getInstance();
        // The track has to be started before it can be paused. Starting it at volume 0 keeps that
        // moment from being heard, and restoring the volume after the pause lets a later resume
        // sound as before.
        const float volume = audio->getBackgroundMusicVolume();
        audio->setBackgroundMusicVolume(0.0f);
        audio->playBackgroundMusic(file, true);
        audio->pauseBackgroundMusic();
        audio->setBackgroundMusicVolume(volume);
    };
}

#ifdef ST_WITH_SERVER
// The whole online game from one command: a reference server on loopback ports the system picks,
// its database in the data folder and its files from the assets. Settings given with --set win.
std::unique_ptr<GameServer> StartLocalServer(DesktopHost& host, const DesktopHostOptions& options,
                                             const std::string& assets) {
    GameServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.httpPort = 0;
    serverOptions.filesDir = assets + "/server";
    // ReportServerScore opens this same file after an autopilot session, so main's path there must
    // change together with this one.
    serverOptions.databasePath = host.dataDir() + "/server.sqlite3";
    serverOptions.threads = 2;
    auto server = std::make_unique<GameServer>(serverOptions);
    std::string error;
    // A server that does not start is not fatal: the caller gets null, the host's settings stay
    // untouched and the game goes on.
    if (!server->Start(&error)) {
        std::fprintf(stderr, "scallop-toss: local server: %s (playing without it)\n",
                     error.c_str());
        return nullptr;
    }
    // The ports asked for were 0, so the real numbers can only be read once Start has succeeded.
    const std::string http = "127.0.0.1:" + std::to_string(server->HttpPort());
    const std::pair<const char*, std::string> settings[] = {
        {setting::kGameServerHost, "127.0.0.1"},
        {setting::kGameServerPort, std::to_string(server->Port())},
        {setting::kAdInfoHost, http},
        {setting::kAppInfoHost, http},
    };
    for (const auto& [key, value] : settings) {
        // Each key is decided by itself: with --set for the game server's host alone, the other
        // three still point at the local server.
        if (options.settings.count(key) == 0) {
            host.setSetting(key, value);
        }
    }
    return server;
}
#endif

// An installed runner (<prefix>/bin) takes the assets installed beside it in
// <prefix>/share/scallop-toss/assets; one in a build tree, the repository's.
std::string DefaultAssetsDir() {
    std::error_code ec;
    // The error_code form reports a failed lookup instead of throwing, and the build's own folder
    // is then used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The first parent_path drops the program's name, the second drops "bin":
        // /usr/bin/scallop-toss leads to /usr/share/scallop-toss/assets.
        const std::filesystem::path installed =
            exe.parent_path().parent_path() / "share" / "scallop-toss" / "assets";
        if (std::filesystem::is_directory(installed, ec)) {
            return installed.string();
        }
    }
    return ST_ASSETS_DIR;
}

// Another game server: its game port as given, its HTTP files on the same host's usual port.
void UseServer(DesktopHost& host, const DesktopHostOptions& options, const ServerAddress& address) {
    // A host with a colon in it is an IPv6 address, which needs brackets before a port can follow:
    // "::1" becomes "[::1]:10080". The game server's host setting below takes the address as
    // parsed, since its port is a setting of its own.
    const std::string name =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    const std::pair<const char*, std::string> settings[] = {
        {setting::kGameServerHost, address.host},
        {setting::kGameServerPort, std::to_string(address.port)},
        {setting::kAdInfoHost, name + ":10080"},
        {setting::kAppInfoHost, name + ":10080"},
    };
    for (const auto& [key, value] : settings) {
        if (options.settings.count(key) == 0) {
            host.setSetting(key, value);
        }
    }
}

// Local time as YYYYMMDD-HHMMSS, which makes folder names sort by time. That is 15 characters and
// the terminator, well within the buffer.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Creates the pilot with its two hooks; an item of 0 means none. The caller must hold the returned
// reference through the run, because ReportAutopilot reads the results from it afterwards.
engine::RefPtr<Autopilot> StartAutopilot(const std::string& shotsDir, int item) {
    Autopilot::Options options;
    options.shotsDir = shotsDir;
    options.item = item;
    options.saveFrame = [](const std::string& path) {
        // Looked up at each shot, not captured, as the pilot is created before the runner starts.
        // With no renderer the shot counts as failed.
        engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
        return renderer != nullptr && renderer->saveFrame(path);
    };
    options.report = [](const std::string& line) {
        std::printf("scallop-toss: autopilot: %s\n", line.c_str());
        // Output to a pipe or file is buffered in blocks; flushing lets a reader follow the
        // session line by line.
        std::fflush(stdout);
    };
    return engine::RefPtr<Autopilot>(Autopilot::create(options));
}

// Turns the finished session into the exit code, 0 or 1, which main uses in place of the runner's
// own.
int ReportAutopilot(const Autopilot& pilot, GameApp& app) {
    if (!pilot.Succeeded()) {
        // A pilot that is not over was cut short, for instance by a closed window, and has no
        // failure text of its own to show.
        std::fprintf(stderr, "scallop-toss: the autopilot session did not finish: %s\n",
                     pilot.IsOver() ? pilot.GetFailure().c_str() : "the game ended first");
        return 1;
    }
    const CSettings* record = app.GetSetting();
    // The label and the friend ID are separate arguments, and both print as nothing when there is
    // no record or the ID is still empty.
    std::printf("scallop-toss: autopilot done: score %d, %zu screenshots%s%s\n", pilot.GetScore(),
                pilot.GetShots().size(),
                record && !record->avatarInfo.friendID.empty() ? ", friend ID " : "",
                record ? record->avatarInfo.friendID.c_str() : "");
    return 0;
}

#ifdef ST_WITH_SERVER
// What the embedded server holds for the player after the session.
void ReportServerScore(const std::string& database, GameApp& app) {
    // The friend ID in the local record is the key to the server's account, so without one there
    // is nothing to look up.
    const CSettings* record = app.GetSetting();
    if (record == nullptr || record->avatarInfo.friendID.empty()) {
        std::printf("scallop-toss: the server has no account for this player yet\n");
        return;
    }
    AccountStore store;
    std::string error;
    // Reads the database through a store of its own instead of asking the running server. If it
    // cannot be opened the report is left out, and the exit code does not change.
    if (!store.Open(database, 1, &error)) {
        return;
    }
    const auto profile = store.FindByFriendID(record->avatarInfo.friendID);
    // An account can exist without a best score, so both the profile and its score are tested
    // before the score is read.
    if (profile && profile->bestScore) {
        std::printf("scallop-toss: the server has best score %d for %s\n", *profile->bestScore,
                    profile->nickName.empty() ? record->avatarInfo.friendID.c_str()
                                              : profile->nickName.c_str());
    } else {
        std::printf("scallop-toss: the server has no score for this player\n");
    }
}
#endif

// The folders found unwritable, on screen too: the player must not find out by losing a
// session. Shown over the first screen.
void PostFolderProblems(const DesktopHost& host, GameApp& app) {
    for (const DesktopHost::FolderProblem& problem : host.folderProblems()) {
        // The English sentence is set first, so it is what gets shown unless GetString puts
        // another text in its place. A replacement needs the same single %s for the folder.
        std::string format = "Scallop Toss cannot write to the folder\n%s";
        app.GetString("folderNotWritableMessage", format);
        StorageNotice::Post(FormatText(format, {problem.folder}));
    }
}

// Fills the replay only for a file that passes three tests in turn: size, format and build. Each
// refusal prints its own reason, and the caller just exits.
bool ReadReplay(const std::string& path, Replay* replay) {
    // An hour of play in a window is about 1 MB; a file far beyond is not a replay.
    constexpr std::uintmax_t kMaxReplayBytes = 16u << 20;
    std::error_code ec;
    // On failure file_size returns the largest possible value, which would pass for a huge file.
    // Testing ec after the call leaves that case to the read below, which reports it as
    // unreadable.
    if (std::filesystem::file_size(path, ec) > kMaxReplayBytes && !ec) {
        std::fprintf(stderr, "scallop-toss: %s: larger than any replay (16 MB)\n", path.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // When the file could not be opened Parse is not run and error stays empty, which is why the
    // message below has a text of its own for that case.
    if (!in || !Replay::Parse(text.str(), replay, &error)) {
        std::fprintf(stderr, "scallop-toss: %s: not a replay this build reads: %s\n", path.c_str(),
                     error.empty() ? "cannot read it" : error.c_str());
        return false;
    }
    if (!replay->IsFromThisBuild()) {
        std::fprintf(stderr,
                     "scallop-toss: %s was recorded by build %s; this is build %s, and a round "
                     "plays alike only in the build that recorded it\n",
                     path.c_str(), replay->build.c_str(), Replay::BuildVersion());
        return false;
    }
    return true;
}

// Maps a verdict to the exit code and the stream: a match goes to stdout with 0, a difference to
// stderr with 1. Both --check and the window replay end here.
int ReportVerdict(const std::string& path, const ReplayPlayer::Verdict& verdict) {
    if (verdict.same) {
        std::printf("scallop-toss: replay %s: %s\n", path.c_str(), verdict.message.c_str());
        return 0;
    }
    std::fprintf(stderr, "scallop-toss: replay %s differs: %s\n", path.c_str(),
                 verdict.message.c_str());
    return 1;
}

// The window's replay: recorded frames at the replay's own pace times `speed`; space pauses,
// the right arrow runs one frame, + and - double and halve the speed.
struct WindowReplay {
    ReplayPlayer player;
    // Not owned: main points it at its own Replay before the runner starts, and frame() reads
    // through it without a null check.
    const Replay* replay = nullptr;
    bool started = false;
    bool paused = false;
    // Right-arrow presses not yet carried out; key() adds to it and the next paused frame() uses
    // it up.
    int stepsWanted = 0;
    double speed = 1.0;
    double owed = 0.0;  // seconds of replay time due
    // Stays 1 until the last frame has been checked, so a window closed halfway through does not
    // report a match.
    int code = 1;

    void frame(float dt) {
        engine::Director* director = engine::Director::getInstance();
        // The set-up waits for the first frame, when the runner already has the application going;
        // --check launches the application itself before the same two steps.
        if (!started) {
            started = true;
            LaunchLayer::CacheFiles(AppBase::GetInstance());
            std::string error;
            if (!player.Start(*replay, AppBase::GetInstance()->GetSetting(), &error)) {
                std::fprintf(stderr, "scallop-toss: %s\n", error.c_str());
                // Ends the run with code still 1, so main's exit status shows the failure.
                director->end();
                return;
            }
        }
        bool ran = false;
        if (paused) {
            for (; stepsWanted > 0; --stepsWanted) {
                // StepFrame stands on the left of the || so that it runs each time. The other way
                // round, the first success would skip the remaining steps.
                ran = player.StepFrame() || ran;
            }
        } else {
            // Window time is turned into replay time: at speed 2 a window frame of 1/60 s adds
            // 1/30 s, enough for about eight recorded frames of 1/240 s. What is left over carries
            // into the next call, so the pace holds even when the two rates do not divide evenly.
            owed += dt * speed;
            // At most a second's worth of frames at once: a stalled window does not race.
            for (int n = 0; n < 480 && !player.IsAtEnd() && owed >= player.NextFrameTime(); ++n) {
                owed -= player.NextFrameTime();
                ran = player.StepFrame() || ran;
            }
        }
        // While paused, or when too little time is due, no game frame runs, and the window is
        // drawn again from the scene as it stands.
        if (!ran) {
            director->redraw();
        }
        // Outside both branches, so a replay stepped to its end by hand gets its verdict as well.
        if (player.IsAtEnd()) {
            code = ReportVerdict(replayPath, player.Check());
            director->end();
        }
    }

    // Returns true for the keys the replay takes for itself. It only changes state; the frames are
    // run by the next frame().
    bool key(int pressed) {
        switch (pressed) {
            case SDLK_SPACE:
                paused = !paused;
                // Dropping the fraction of a frame still due makes the replay resume from zero
                // instead of from time counted before the pause.
                owed = 0.0;
                std::printf("scallop-toss: replay %s at frame %u\n", paused ? "paused" : "runs",
                            player.GetFrame());
                return true;
            case SDLK_RIGHT:
                // Also stops a running replay, so the first press pauses it and moves on by one
                // frame.
                paused = true;
                ++stepsWanted;
                return true;
            case SDLK_PLUS:
            // On many keyboards '+' is Shift with '=', and SDL reports the unshifted key.
            case SDLK_EQUALS:
            case SDLK_KP_PLUS:
                // Four presses from 1 reach the limit of 16, and further ones change nothing.
                // Powers of two are exact in a double, so the way back lands on exactly 1.
                speed = std::min(speed * 2.0, 16.0);
                std::printf("scallop-toss: replay speed x%g\n", speed);
                return true;
            case SDLK_MINUS:
            case SDLK_KP_MINUS:
                // The lower limit is 1/16, four presses down from 1. Staying above zero matters,
                // as repeated doubling could not bring the speed back from 0.
                speed = std::max(speed / 2.0, 1.0 / 16.0);
                std::printf("scallop-toss: replay speed x%g\n", speed);
                return true;
            default:
                return false;
        }
    }

    std::string replayPath;
};

// A scratch folder for a replay's record, so the player's own record is never touched.
std::string MakeScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scallop-toss-replay-XXXXXX").string();
    // mkdtemp overwrites the six X's in place and creates the folder for this user only, hence the
    // writable string. An empty result means failure, and main then refuses to play the replay.
    if (mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    return pattern;
}

}  // namespace

// Parses the flags, sets up the host, then takes one of two ways: --check runs a replay with no
// window, sound or server and returns early; all else goes through the desktop runner. In both the
// host is installed before the application is built and removed after it is gone.
int main(int argc, char** argv) {
    CLI::App cli{"Scallop Toss: flick scallops at sea otters."};
    DesktopHostOptions hostOptions;
    AddDesktopHostOptions(cli, hostOptions);
    std::string assets = DefaultAssetsDir();
    cli.add_option("--assets", assets, "Folder of the pictures, sounds and texts")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    std::string screenshot;
    cli.add_option("--screenshot", screenshot,
                   "Run --frames frames off-screen, save the last one as PNG here, and exit");
    // 0 stands for "not given"; the check refuses a typed 0, so the two cannot be confused.
    int frames = 0;
    cli.add_option("--frames", frames, "Frames to run (with --screenshot: default 60)")
        ->check(WholeNumberFrom(1, 100000000));
    std::string start = "launch";
    cli.add_option("--start", start, "First screen")
        ->check(OneOf({"launch", "play"}))
        ->capture_default_str();
    // Optional, so that --seed 0 is a seed like any other and differs from leaving the flag out.
    std::optional<long> seed;
    cli.add_option("--seed", seed, "Seed of the random generator (default: the time)");
    std::string serverMode = "local";
    cli.add_option("--server", serverMode,
                   "Game server: local (one started on loopback) or HOST[:PORT] (port 10002 by "
                   "default); --offline plays with none")
        ->check(ServerAddressCheck())
        ->capture_default_str();
    bool autopilot = false;
    cli.add_flag("--autopilot", autopilot,
                 "Play one session by itself (title, a round, result, back to the title) and save "
                 "a screenshot of each screen; without a display it runs headless");
    int autopilotItem = 0;
    cli.add_option("--autopilot-item", autopilotItem,
                   "The autopilot uses this item once in its round: 1 machine gun, 2 laser, 3 "
                   "bomb, 4 sniper (default: none)")
        ->check(WholeNumberFrom(0, 4));
    std::string shotsDir;
    cli.add_option(
        "--shots", shotsDir,
        "Folder of the autopilot's screenshots (default: a new one in the cache folder)");
    std::string rendererName;
    cli.add_option("--renderer", rendererName,
                   "gl: OpenGL ES (the window's context, or headless EGL off-screen); software: "
                   "SDL's renderer (default: gl on a hardware GL, else software)")
        ->check(OneOf({"gl", "software"}));
    int width = 320;
    int height = 480;
    cli.add_option("--width", width, "Window width in points")->check(WholeNumberFrom(64, 4096));
    cli.add_option("--height", height, "Window height in points")->check(WholeNumberFrom(64, 4096));
    std::string replayFile;
    CLI::Option* replayOption =
        cli.add_option("--replay", replayFile,
                       "Play the round recorded in FILE again in a window, at its own speed (space "
                       "pauses, right arrow runs one frame, + and - change the speed); no "
                       "network, and the player's record stays as it is")
            ->check(CLI::ExistingFile);
    bool checkReplay = false;
    cli.add_flag("--check", checkReplay,
                 "With --replay: run it headless as fast as it goes; exit 0 when the score and "
                 "the digests match, else 1 naming the first frame whose digest differs")
        ->needs(replayOption);
    std::string roundShot;
    cli.add_option("--round-shot", roundShot,
                   "FRAME:FILE: save the picture after a round's frame FRAME as PNG (a round "
                   "played, or one played back)");
    // On --help or a bad flag this macro prints the text and returns from main, so nothing below
    // runs and no folder has been made yet.
    CLI11_PARSE(cli, argc, argv);

    Replay replay;
    std::string scratch;
    if (!replayFile.empty()) {
        if (!ReadReplay(replayFile, &replay)) {
            return 1;
        }
        scratch = MakeScratchFolder();
        if (scratch.empty()) {
            std::fprintf(stderr, "scallop-toss: cannot make a scratch folder for the replay\n");
            return 1;
        }
        // Overrides the folder flags as well: with --replay, a --data-dir on the same command line
        // has no effect.
        hostOptions.online = false;
        hostOptions.dataDir = scratch + "/data";
        hostOptions.cacheDir = scratch + "/cache";
        hostOptions.backupDir = scratch + "/backup";
        serverMode = "local";  // with no connection, no server is started or asked
    }
    // Removes the scratch folder on every return below. Declared before the host, it is destroyed
    // after it, so the folder stays for the host's whole life. Outside a replay the path is empty
    // and nothing is removed.
    struct ScratchRemover {
        std::string path;
        ~ScratchRemover() {
            std::error_code ec;
            if (!path.empty()) {
                std::filesystem::remove_all(path, ec);
            }
        }
    } scratchRemover{scratch};
    if (!roundShot.empty()) {
        const size_t colon = roundShot.find(':');
        // atol stops at the colon, so "120:out.png" gives frame 120 and file "out.png". Without a
        // colon the frame is 0, and the test below refuses it before colon + 1 is looked at.
        const long shotFrame = colon != std::string::npos ? std::atol(roundShot.c_str()) : 0;
        if (shotFrame <= 0 || colon + 1 >= roundShot.size()) {
            std::fprintf(stderr, "scallop-toss: --round-shot wants FRAME:FILE\n");
            return 1;
        }
        const std::string shotPath = roundShot.substr(colon + 1);
        // Captures by value, because the handler is called during the run, long after this block's
        // variables are gone.
        GameMainLayer::SetFrameHandler([shotFrame, shotPath](uint32_t played) {
            engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
            if (played == static_cast<uint32_t>(shotFrame) && renderer != nullptr) {
                renderer->saveFrame(shotPath);
            }
        });
    }

    hostOptions.assetsDir = assets;
    DesktopHost host(hostOptions);
    std::string error;
    // Comes before any use of the host's folders. Only a failure here is fatal; unwritable folders
    // are listed below and the game still starts.
    if (!host.prepare(&error)) {
        std::fprintf(stderr, "scallop-toss: %s\n", error.c_str());
        return 1;
    }
    for (const DesktopHost::FolderProblem& problem : host.folderProblems()) {
        std::fprintf(stderr, "scallop-toss: %s\n", problem.line.c_str());
    }
    bool offscreen = !screenshot.empty();
    if (checkReplay) {
        InstallHost(&host);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->addSearchPath(assets);
        files->setWritablePath(host.dataDir() + "/");
        // Counts as failed until a verdict says otherwise, so an application that does not launch
        // gives 1 too.
        int code = 1;
        {
            GameApp app;
            if (app.launch()) {
                LaunchLayer::CacheFiles(&app);
                code = ReportVerdict(replayFile, ReplayPlayer::Run(replay, app.GetSetting()));
            }
            // Ends the director while the application is still alive; the block then closes before
            // the audio engine and the host go.
            engine::Director::getInstance()->end();
        }
        engine::AudioEngine::destroyInstance();
        InstallHost(nullptr);
        return code;
    }
    if (!offscreen && !replayFile.empty()) {
        // A replay needs someone to watch it, so without a display it stops here, where a normal
        // start falls back to the autopilot. With --screenshot neither branch is taken and no
        // display is looked for.
        const std::string driver = engine::probeVideoDriver();
        if (!engine::isDisplayDriver(driver)) {
            std::fprintf(stderr, "scallop-toss: --replay needs a display (or --check)\n");
            return 1;
        }
    } else if (!offscreen) {
        const std::string driver = engine::probeVideoDriver();
        if (!engine::isDisplayDriver(driver)) {
            std::fprintf(stderr,
                         "scallop-toss: no display (SDL video driver \"%s\"): playing an autopilot "
                         "session headless\n",
                         driver.empty() ? "none" : driver.c_str());
            offscreen = true;
            autopilot = true;
        }
    }
    if (autopilot) {
        if (shotsDir.empty()) {
            shotsDir = host.cacheDir() + "/autopilot-" + TimeStamp();
        }
        // Made absolute first, so the path printed below can be used from any folder.
        shotsDir = std::filesystem::absolute(shotsDir).lexically_normal().string();
        std::error_code made;
        std::filesystem::create_directories(shotsDir, made);
        if (made) {
            std::fprintf(stderr, "scallop-toss: cannot make %s: %s\n", shotsDir.c_str(),
                         made.message().c_str());
            return 1;
        }
        std::printf("scallop-toss: autopilot screenshots in %s\n", shotsDir.c_str());
        std::fflush(stdout);
    }
    // Left out for a plain off-screen run, which has nobody to answer the question. The autopilot
    // gets it even when headless.
    if (!offscreen || autopilot) {
        host.askQuit = AskQuit;
    }
    host.quit = [] { engine::Director::getInstance()->end(); };
    InstallSound(host);
    if (!offscreen || autopilot) {
        OpenSound();
    }
#ifdef ST_WITH_SERVER
    // Declared outside the application's block, so the server is still running when the score is
    // reported and stops only as main returns.
    std::unique_ptr<GameServer> server;
    if (serverMode == "local" && hostOptions.online) {
        server = StartLocalServer(host, hostOptions, assets);
    }
#endif
    if (serverMode != "local") {
        // The result is used without a test, relying on the --server check having refused text
        // that does not parse.
        UseServer(host, hostOptions, *ParseServerAddress(serverMode, nullptr));
    }
    // Follows the server settings, so the application finds them in place from its first question.
    InstallHost(&host);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath(assets);
    files->setWritablePath(host.dataDir() + "/");

    engine::DesktopOptions options;
    options.iconPath = assets + "/icon.png";
    options.windowWidth = width;
    options.windowHeight = height;
    options.offscreen = offscreen;
    // An off-screen run without --frames would have no end of its own, so it gets 60. The
    // autopilot ends by its own session, so its 0 is passed on, as is that of a window.
    options.frames = offscreen && frames == 0 && !autopilot ? 60 : frames;
    options.screenshotPath = screenshot;
    options.offscreenWidth = width;
    options.offscreenHeight = height;
    if (autopilot) {
        options.offscreenFrameSeconds = 1.0 / 240;  // four times a player's pace
    }
    if (rendererName == "gl") {
        options.renderer = engine::RendererChoice::Gl;
    } else if (rendererName == "software") {
        options.renderer = engine::RendererChoice::Software;
    }

    int code = 0;
    {
        // Everything that reaches into the application lives in this block, so it is gone before
        // the audio engine and the host are taken down.
        GameApp app;
        app.SetRandomSeed(seed);
        PostFolderProblems(host, app);
        if (start == "play") {
            // Set before run(), since it acts on the first frame.
            game::StartPlaySceneOnFirstFrame();  // developer flag: straight into a round
        }
        WindowReplay windowReplay;
        if (!replayFile.empty()) {
            windowReplay.replay = &replay;
            windowReplay.replayPath = replayFile;
            // These lambdas hold a reference to windowReplay, while options lives on after this
            // block. They may be called only during the run() below.
            options.stepFrame = [&windowReplay](float dt) { windowReplay.frame(dt); };
            options.onKey = [&windowReplay](int key) { return windowReplay.key(key); };
        }
        engine::RefPtr<Autopilot> pilot;
        // A replay takes precedence: --autopilot given beside it starts no pilot, which would play
        // over the recorded round.
        if (autopilot && replayFile.empty()) {
            pilot = StartAutopilot(shotsDir, autopilotItem);
        }
        code = engine::DesktopRunner(app, options).run();
        // A failure of the runner itself keeps its own code; the replay's verdict counts only
        // after a clean run.
        if (!replayFile.empty() && code == 0) {
            code = windowReplay.code;
        }
        if (pilot) {
            code = ReportAutopilot(*pilot, app);
#ifdef ST_WITH_SERVER
            if (server) {
                // Has to come before the director ends and the application goes, as the friend ID
                // is read from the application's record.
                ReportServerScore(host.dataDir() + "/server.sqlite3", app);
            }
#endif
        }
        // Scenes go while the application they reach into still exists.
        engine::Director::getInstance()->end();
    }
    engine::AudioEngine::destroyInstance();
    // The host is a local of main, so the installed pointer is cleared before it is destroyed.
    InstallHost(nullptr);
    return code;
}
