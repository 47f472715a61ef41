#pragma once

#include <string>

#include "shell/ModalMessageLayer.h"

// Tells the player that the game's files cannot be written (a folder found unwritable at start, a
// save that failed): the text in the message box with its close button, opened as the director's
// modal overlay, so the screen under it waits until it is read. Texts posted while no scene runs,
// or while another overlay is open, wait for LayerBase::tick to show them, one box at a time (a
// text already waiting is not queued twice). Engine thread only.
class StorageNotice : public ModalMessageLayer {
public:
    // Shows text now when it can, else as soon as a scene runs with no overlay open.
    static void Post(const std::string& text);
    // Opens the box for the waiting texts, when there are some and nothing else is open.
    static void ShowPending();
    // The open notice, or null.
    static StorageNotice* GetOpen();
    // Forgets waiting texts (tests, and an application that goes away).
    static void DiscardPending();

    void OnClickButton(MessageBoxView* view, int button) override;

private:
    StorageNotice() = default;
    bool Build(const std::string& text);
    void OnClosed() override;  // the next text, if one waits
};
