#pragma once

#include <functional>

#include "shell/ModalMessageLayer.h"

// The back key's question drawn by the game itself, for hosts that have no dialog of their own
// (the desktop): the "quitMessage" text ("quitMessageRound" during a round, which says the round
// is lost) in the message box with yes and no, in the game's language, opened as the director's
// modal overlay, so it shows over any screen and freezes it (a round waits where it stopped). Yes
// calls the quit function; no, or the back key again, closes the question and the screen goes on.
class QuitQuestion : public ModalMessageLayer {
public:
    // Opens the question over the running scene; nothing when one is open already. False when it
    // cannot be built (the message box pictures are missing) or no scene runs.
    static bool Open(std::function<void()> quit, bool roundInProgress = false);
    static bool IsOpen();
    // The open question, or null.
    static QuitQuestion* GetOpen();

    void OnClickButton(MessageBoxView* view, int button) override;

private:
    QuitQuestion() = default;
    bool Build(std::function<void()> quit, bool roundInProgress);

    std::function<void()> quit_;
};
