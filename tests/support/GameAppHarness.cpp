/*
 * Builds and tears down the surroundings of a GameApp under test, and fills the recording host's
 * text table from the strings files. The engine services are shared by the whole process, so the
 * constructor drops what earlier code left before using them. The destructor resets the director
 * while the app still exists, then destroys the app, and the services last.
 */
#include "tests/support/GameAppHarness.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/Director.h"
#include "engine/graphics/TextureCache.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"

namespace testing_support {

std::string AssetsDir() {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    return dir != nullptr ? dir : ST_DEFAULT_ASSETS_DIR;
}

void LoadEnglishStrings(RecordingHost& host, bool unescape) {
    LoadStrings(host, "en", unescape);
}

void LoadStrings(RecordingHost& host, const std::string& lang, bool unescape) {
    std::ifstream in(AssetsDir() + "/strings/" + lang + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || line[0] == '#') {
            continue;
        }
        if (!unescape) {
            host.strings[line.substr(0, tab)] = line.substr(tab + 1);
            continue;
        }
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash takes the next character with it: n and t become newline and TAB, and
            // another character stands for itself. A lone backslash at the end of the line is
            // kept.
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += line[i];
            }
        }
        host.strings[line.substr(0, tab)] = text;
    }
}

TestGameApp::TestGameApp() {
    CreateSetting();
    CreateTextureUpdateManager();
}

GameAppHarness::GameAppHarness() : scopedHost_(std::make_unique<ScopedHost>(&host_)) {
    // Left over by whatever ran before: the record and the pictures start fresh.
    engine::UserDefault::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FileUtils::getInstance()->addSearchPath(AssetsDir());
    audio_ = engine::AudioEngine::getInstance()->useRecordingBackend();
}

void GameAppHarness::UseOffscreenRenderer() {
    renderer_ = engine::SdlRenderer::createOffscreen(320, 480);
    // The director gets a plain pointer while renderer_ keeps ownership; the destructor resets the
    // director before the members go.
    engine::Director::getInstance()->setRenderer(renderer_.get());
}

GameAppHarness::~GameAppHarness() {
    engine::Director::reset();
    app_.reset();
    engine::AudioEngine::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FileUtils::destroyInstance();
}

}  // namespace testing_support
