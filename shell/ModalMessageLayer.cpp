/*
 * Shows a message box as a modal overlay, passes it the first touch of each event, and defers
 * closing to a scheduler callback.
 */
#include "shell/ModalMessageLayer.h"

#include "shell/MessageBoxView.h"

void ModalMessageLayer::OpenAsModal(ModalMessageLayer* layer) {
    engine::Scene* overlay = engine::Scene::create();
    overlay->addChild(layer);
    engine::Director::getInstance()->openModal(overlay);
}

void ModalMessageLayer::Adopt(MessageBoxView* box) {
    addChild(box);
    box_ = box;
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

void ModalMessageLayer::onTouchesBegan(const engine::TouchSet& touches) {
    if (!closing_ && !touches.empty()) {
        box_->TouchesBegan(touches.front());
    }
}

void ModalMessageLayer::onTouchesEnded(const engine::TouchSet& touches) {
    if (!closing_ && !touches.empty()) {
        // Keeps the layer alive until the call returns, even if the button's handler drops other
        // references to it.
        engine::RefPtr<ModalMessageLayer> keep(this);
        box_->TouchesEnded(touches.front());
    }
}

void ModalMessageLayer::onBackKey() {
    Close();
}

void ModalMessageLayer::Close() {
    if (closing_) {
        return;
    }
    // Set before queuing, so a repeated close adds no second callback.
    closing_ = true;
    engine::RefPtr<ModalMessageLayer> self(this);
    engine::Director::getInstance()->getScheduler()->performInEngineThread([self] {
        engine::Director* director = engine::Director::getInstance();
        // The overlay may have changed before this runs; then neither closeModal nor OnClosed is
        // called.
        if (director->getModal() == self->getParent() && self->getParent() != nullptr) {
            director->closeModal();
            self->OnClosed();
        }
    });
}
