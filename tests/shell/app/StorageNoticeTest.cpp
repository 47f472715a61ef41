// The notice of files that cannot be written: waits for a screen, shows one text a box, closes,
// and a save that fails through the application object puts its text up.

#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/services/UserDefault.h"
#include "savedata/CSettings.h"
#include "shell/GameApp.h"
#include "shell/MessageBoxView.h"
#include "shell/StorageNotice.h"
#include "tests/shell/app/ShellAppFixture.h"

namespace shell_app_test {
namespace {

class ShellAppStorageNotice : public ShellAppTest {
protected:
    ~ShellAppStorageNotice() override { StorageNotice::DiscardPending(); }

    std::string OpenText() {
        StorageNotice* notice = StorageNotice::GetOpen();
        return notice != nullptr ? notice->GetMessageBox()->GetLabel()->getString() : "";
    }
    void TapClose() {
        engine::Sprite* close =
            StorageNotice::GetOpen()->GetMessageBox()->GetButton(MessageBoxView::ButtonClose);
        const engine::Vec2 world = close->getParent()->convertToWorldSpace(close->getPosition());
        const engine::Vec2 p = director_.director().convertToUI(world);
        director_.tap(1, p.x, p.y);
    }
};

TEST_F(ShellAppStorageNotice, TextsPostedBeforeAScreenShowOneABoxOverTheFirstScreen) {
    StorageNotice::Post("Cannot write to the folder\n/data");
    StorageNotice::Post("Cannot write to the folder\n/cache");
    StorageNotice::Post("Cannot write to the folder\n/data");  // already waiting
    EXPECT_EQ(StorageNotice::GetOpen(), nullptr) << "no screen yet";
    Launch();
    ASSERT_TRUE(director_.stepUntil([] { return StorageNotice::GetOpen() != nullptr; }, 2.0f));
    EXPECT_EQ(OpenText(), "Cannot write to the folder\n/data");

    TapClose();
    ASSERT_TRUE(director_.stepUntil(
        [&] { return OpenText() == "Cannot write to the folder\n/cache"; }, 1.0f));
    director_.backKey();
    director_.stepFrames(5);
    EXPECT_EQ(StorageNotice::GetOpen(), nullptr) << "the text waiting twice showed once";
}

TEST_F(ShellAppStorageNotice, SaveThatFailsPutsTheGamesTextUpOnce) {
    host_.strings["saveFailedMessage"] = "Not saved.";
    GameApp& app = Launch();
    const std::string store = engine::UserDefault::getInstance()->getXMLFilePath();
    // The store writes beside its file first; a folder in that place makes the write fail.
    ASSERT_TRUE(std::filesystem::create_directory(store + ".tmp"));
    app.GetSetting()->Save();
    app.GetSetting()->Save();
    std::filesystem::remove(store + ".tmp");
    ASSERT_TRUE(director_.stepUntil([] { return StorageNotice::GetOpen() != nullptr; }, 2.0f));
    EXPECT_EQ(OpenText(), "Not saved.");
    TapClose();
    director_.stepFrames(5);
    EXPECT_EQ(StorageNotice::GetOpen(), nullptr) << "two failures in a row, one notice";
}

}  // namespace
}  // namespace shell_app_test
