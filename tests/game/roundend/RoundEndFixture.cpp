#include "tests/game/roundend/RoundEndFixture.h"

#include <cstdlib>
#include <fstream>

#include "engine/graphics/TextureCache.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"

namespace roundend_test {

namespace {

std::string AssetsDir() {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    return dir != nullptr ? dir : "assets";
}

// The English string table: key, TAB, text with \n, \t and \\ escaped.
void LoadStrings(std::map<std::string, std::string>& out) {
    std::ifstream in(AssetsDir() + "/strings/en.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || line[0] == '#') {
            continue;
        }
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += line[i];
            }
        }
        out[line.substr(0, tab)] = text;
    }
}

}  // namespace

RoundEndTest::RoundEndTest() {
    engine::UserDefault::destroyInstance();
    engine::FileUtils::getInstance()->addSearchPath(AssetsDir());
    LoadStrings(host_.strings);
    audio_ = engine::AudioEngine::getInstance()->useRecordingBackend();
    app_ = std::make_unique<TestApp>();
}

RoundEndTest::~RoundEndTest() {
    engine::Director::reset();
    app_.reset();
    engine::TextureCache::destroyInstance();
    engine::AudioEngine::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
}

std::unique_ptr<CSettings> RoundEndTest::Reloaded() {
    engine::UserDefault::destroyInstance();
    auto loaded = std::make_unique<CSettings>();
    loaded->Load();
    engine::UserDefault::destroyInstance();
    return loaded;
}

std::vector<std::string> RoundEndTest::HostEffects() const {
    std::vector<std::string> names;
    for (const RecordingHost::Call& call : host_.callsOf("PlayEffectAsync")) {
        std::string file = call.args.back();
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) {
            file = file.substr(slash + 1);
        }
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0) {
            file.resize(file.size() - 4);
        }
        names.push_back(file);
    }
    return names;
}

std::vector<engine::Sprite*> RoundEndTest::SpriteChildren(const engine::Node* parent) {
    std::vector<engine::Sprite*> out;
    for (engine::Node* child : parent->getChildren()) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            out.push_back(sprite);
        }
    }
    return out;
}

}  // namespace roundend_test
