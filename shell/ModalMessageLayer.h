#pragma once

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "shell/MessageBoxViewDelegate.h"

class MessageBoxView;

// A message box opened as the director's modal overlay, so it shows over any screen and freezes
// it: touches go to the box, the back key closes it, and closing waits until the current input
// delivery has ended (the overlay is never taken down under its own handler). The quit question
// and the storage notice are two. Engine thread only.
class ModalMessageLayer : public engine::Layer, public MessageBoxViewDelegate {
public:
    MessageBoxView* GetMessageBox() const { return box_.get(); }

    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onBackKey() override;

protected:
    // The open overlay's layer of type T, or null.
    template <typename T>
    static T* FindOpen() {
        engine::Scene* modal = engine::Director::getInstance()->getModal();
        if (modal == nullptr) {
            return nullptr;
        }
        for (engine::Node* child : modal->getChildren()) {
            if (auto* layer = dynamic_cast<T*>(child)) {
                return layer;
            }
        }
        return nullptr;
    }

    // Opens the layer (autoreleased, its box adopted) as the overlay over the running scene.
    static void OpenAsModal(ModalMessageLayer* layer);
    // The layer shows `box` and takes touches and keys.
    void Adopt(MessageBoxView* box);
    // Closes after the current input delivery, then calls OnClosed (nothing by default).
    void Close();
    virtual void OnClosed() {}

    engine::RefPtr<MessageBoxView> box_;
    bool closing_ = false;  // from the first close on, input is ignored
};
