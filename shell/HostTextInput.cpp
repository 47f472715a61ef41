/*
 * Connects the engine's edit boxes to the host's own text input. Opening a box calls the host
 * directly, while both ways of ending, the host's answer and the cancel for a host without input,
 * are queued for the engine thread.
 */
#include "shell/HostTextInput.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/EditBox.h"
#include "shell/Native.h"

namespace {

void InEngineThread(std::function<void()> fn) {
    engine::Director::getInstance()->getScheduler()->performInEngineThread(std::move(fn));
}

}  // namespace

void InstallHostTextInput() {
    engine::EditBox::setKeyboardHooks(
        [](engine::EditBox* box) {
            if (NativeShowTextInput(box->getText(), box->getMaxLength(),
                                    static_cast<int>(box->getInputMode()),
                                    static_cast<int>(box->getInputFlag()), box->getPlaceHolder(),
                                    static_cast<int>(box->getReturnType()))) {
                return;
            }
            // Cancelled once the box has finished opening, and only if it is still the one.
            InEngineThread([box] {
                // Another box may be editing by now, so the captured pointer is only compared,
                // never followed.
                if (engine::EditBox::editing() == box) {
                    engine::EditBox::endEditing(std::nullopt);
                }
            });
        },
        [] { NativeHideTextInput(); });
}

void UninstallHostTextInput() {
    engine::EditBox::setKeyboardHooks(nullptr, nullptr);
}

void HostTextInputEnded(const std::optional<std::string>& text) {
    // The text is captured by value, since the caller's string may be gone when the queued work
    // runs.
    InEngineThread([text] { engine::EditBox::endEditing(text); });
}
