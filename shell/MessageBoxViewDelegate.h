#pragma once

class MessageBoxView;

// Told which button of a MessageBoxView the player released on. The view does not close itself:
// the delegate removes it (usually here).
class MessageBoxViewDelegate {
public:
    virtual ~MessageBoxViewDelegate() = default;
    // button: 1 close, 2 and 3 left and right (type 3), 5 and 4 left and right (type 4), 6 centre.
    virtual void OnClickButton(MessageBoxView* view, int button) {}
};
