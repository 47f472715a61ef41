// The edit boxes' text input as a host operation (the Android activity's own input).

#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/platform/EditBox.h"
#include "shell/HostTextInput.h"
#include "tests/shell/app/ShellAppFixture.h"

namespace shell_app_test {
namespace {

// Gives each test a running scene to hold edit boxes and routes their keyboard requests to the
// recording host.
class ShellHostTextInput : public ShellAppTest {
protected:
    ShellHostTextInput() {
        engine::Scene* scene = engine::Scene::create();
        // The scene owns the layer; layer_ is a plain pointer, usable while that scene lives.
        layer_ = engine::Layer::create();
        scene->addChild(layer_);
        director_.run(scene);
        InstallHostTextInput();
    }
    // Runs before the base fixture is torn down, so the hook is gone while the host it calls still
    // exists.
    ~ShellHostTextInput() override { UninstallHostTextInput(); }

    // The six values passed to the host all differ, so two swapped arguments would show in the
    // recorded call.
    engine::EditBox* MakeBox() {
        engine::EditBox* box = engine::EditBox::create(
            engine::Size(212, 32), engine::Scale9Sprite::create(AssetPath("edit_box.png")));
        box->setMaxLength(8);
        box->setInputMode(engine::EditBox::InputMode::Url);
        box->setInputFlag(engine::EditBox::InputFlag::InitialCapsWord);
        box->setText("Otter");
        box->setPlaceHolder("Add Friend ID");
        box->setReturnType(engine::EditBox::KeyboardReturnType::Done);
        layer_->addChild(box);
        return box;
    }

    engine::Layer* layer_ = nullptr;
};

TEST_F(ShellHostTextInput, TheHostShowsItsInputAndItsAnswerEndsTheEditing) {
    engine::EditBox* box = MakeBox();
    ASSERT_NE(box, nullptr);
    box->openKeyboard();
    EXPECT_EQ(host_.callsOf("ShowTextInput"),
              (std::vector<RecordingHost::Call>{
                  {"ShowTextInput", {"Otter", "8", "4", "2", "Add Friend ID", "1"}}}));
    // The answer comes on the host's thread and takes effect on the engine's.
    std::thread hostThread([] { HostTextInputEnded(std::string("Kelp")); });
    // After the join the answer has certainly been given, yet the box must go on editing until the
    // next frame.
    hostThread.join();
    EXPECT_TRUE(box->isEditing());
    director_.step();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->getText(), "Kelp");
    EXPECT_EQ(host_.callsOf("HideTextInput").size(), 1u);

    // A cancel keeps the text.
    box->openKeyboard();
    // No value means cancelled, while a string, even an empty one, is an answer.
    HostTextInputEnded(std::nullopt);
    director_.step();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->getText(), "Kelp");
}

TEST_F(ShellHostTextInput, AHostWithoutTextInputGetsTheEditingCancelled) {
    // Without the operation no answer would ever come, so the editing has to be ended from this
    // side, with the text kept.
    host_.missing.insert("ShowTextInput");
    engine::EditBox* box = MakeBox();
    ASSERT_NE(box, nullptr);
    box->openKeyboard();
    EXPECT_TRUE(box->isEditing());  // ended once the box has finished opening
    director_.step();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->getText(), "Otter");
}

}  // namespace
}  // namespace shell_app_test
