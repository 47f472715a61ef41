/*
 * Prepares the texts and the application object for the round-end tests, and turns stored
 * settings, recorded host calls and child nodes into values that a test can compare.
 */
#include "tests/game/roundend/RoundEndFixture.h"

#include "engine/services/UserDefault.h"

namespace roundend_test {

RoundEndTest::RoundEndTest() {
    testing_support::LoadEnglishStrings(host_, true);
    app_ = std::make_unique<testing_support::TestGameApp>();
}

std::unique_ptr<CSettings> RoundEndTest::Reloaded() {
    // Dropping the instance first makes Load read the store afresh rather than values cached in
    // memory; the second drop leaves no instance behind for later code.
    engine::UserDefault::destroyInstance();
    auto loaded = std::make_unique<CSettings>();
    loaded->Load();
    engine::UserDefault::destroyInstance();
    return loaded;
}

std::vector<std::string> RoundEndTest::HostEffects() const {
    std::vector<std::string> names;
    for (const RecordingHost::Call& call : host_.callsOf("PlayEffectAsync")) {
        // The file is the last argument: a path such as dir/se00.ogg is cut to se00.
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
