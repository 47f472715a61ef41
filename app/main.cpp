// scallop-toss: the game on the desktop. The desktop host plays the Java activity's part (texts,
// connection switch, folders, save copy, links); the engine's desktop loop runs the window.

#include <SDL.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/DesktopHost.h"
#include "app/DesktopHostOptions.h"
#include "engine/core/Director.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "game/DeveloperStart.h"
#include "shell/GameApp.h"
#include "shell/Native.h"
#ifdef ST_WITH_SERVER
#include "server/GameServer.h"
#endif

namespace {

// The quit question of the back key (Escape): a small dialog over the window.
bool AskQuit() {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
    };
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_INFORMATION, nullptr, "Scallop Toss", "Quit the game?",
        SDL_arraysize(buttons),     buttons, nullptr};
    int chosen = 1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        return true;  // no dialog possible: the key itself was the answer
    }
    return chosen == 1;
}

void InstallSound(DesktopHost& host) {
    host.playEffect = [](bool loop, const std::string& file) {
        engine::AudioEngine::getInstance()->playEffect(file, loop);
    };
    host.playMusic = [](const std::string& file) {
        engine::AudioEngine::getInstance()->playBackgroundMusic(file, true);
    };
    host.loadAndPauseMusic = [](const std::string& file) {
        engine::AudioEngine* audio = engine::AudioEngine::getInstance();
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
    serverOptions.databasePath = host.dataDir() + "/server.sqlite3";
    serverOptions.threads = 2;
    auto server = std::make_unique<GameServer>(serverOptions);
    std::string error;
    if (!server->Start(&error)) {
        std::fprintf(stderr, "scallop-toss: local server: %s (playing without it)\n",
                     error.c_str());
        return nullptr;
    }
    const std::string http = "127.0.0.1:" + std::to_string(server->HttpPort());
    const std::pair<const char*, std::string> settings[] = {
        {setting::kGameServerHost, "127.0.0.1"},
        {setting::kGameServerPort, std::to_string(server->Port())},
        {setting::kAdInfoHost, http},
        {setting::kAppInfoHost, http},
    };
    for (const auto& [key, value] : settings) {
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
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed =
            exe.parent_path().parent_path() / "share" / "scallop-toss" / "assets";
        if (std::filesystem::is_directory(installed, ec)) {
            return installed.string();
        }
    }
    return ST_ASSETS_DIR;
}

}  // namespace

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
    int frames = 0;
    cli.add_option("--frames", frames, "Frames to run (with --screenshot: default 60)")
        ->check(CLI::PositiveNumber);
    std::string start = "launch";
    cli.add_option("--start", start, "First screen")
        ->check(CLI::IsMember({"launch", "play"}))
        ->capture_default_str();
    std::optional<long> seed;
    cli.add_option("--seed", seed, "Seed of the random generator (default: the time)");
    std::string serverMode = "local";
    cli.add_option("--server", serverMode,
                   "local: start a game server on loopback; none: use the --set or default hosts")
        ->check(CLI::IsMember({"local", "none"}))
        ->capture_default_str();
    std::string rendererName;
    cli.add_option("--renderer", rendererName,
                   "gl: OpenGL ES (the window's context, or headless EGL off-screen); software: "
                   "SDL's renderer (default: gl when a GL context can be made, else software)")
        ->check(CLI::IsMember({"gl", "software"}));
    int width = 320;
    int height = 480;
    cli.add_option("--width", width, "Window width in points")->check(CLI::Range(64, 4096));
    cli.add_option("--height", height, "Window height in points")->check(CLI::Range(64, 4096));
    CLI11_PARSE(cli, argc, argv);

    hostOptions.assetsDir = assets;
    DesktopHost host(hostOptions);
    std::string error;
    if (!host.prepare(&error)) {
        std::fprintf(stderr, "scallop-toss: %s\n", error.c_str());
        return 1;
    }
    const bool offscreen = !screenshot.empty();
    if (!offscreen) {
        host.askQuit = AskQuit;
    }
    host.quit = [] { engine::Director::getInstance()->end(); };
    InstallSound(host);
#ifdef ST_WITH_SERVER
    std::unique_ptr<GameServer> server;
    if (serverMode == "local" && hostOptions.online) {
        server = StartLocalServer(host, hostOptions, assets);
    }
#endif
    InstallHost(&host);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath(assets);
    files->setWritablePath(host.dataDir() + "/");

    engine::DesktopOptions options;
    options.windowWidth = width;
    options.windowHeight = height;
    options.offscreen = offscreen;
    options.frames = offscreen && frames == 0 ? 60 : frames;
    options.screenshotPath = screenshot;
    if (rendererName == "gl") {
        options.renderer = engine::RendererChoice::Gl;
    } else if (rendererName == "software") {
        options.renderer = engine::RendererChoice::Software;
    }

    int code = 0;
    {
        GameApp app;
        app.SetRandomSeed(seed);
        if (start == "play") {
            game::StartPlaySceneOnFirstFrame();  // developer flag: straight into a round
        }
        code = app.run(options);
        // Scenes go while the application they reach into still exists.
        engine::Director::getInstance()->end();
    }
    engine::AudioEngine::destroyInstance();
    InstallHost(nullptr);
    return code;
}
