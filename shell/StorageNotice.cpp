#include "shell/StorageNotice.h"

#include <algorithm>
#include <deque>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "shell/MessageBoxView.h"

namespace {

constexpr float kDialogHeight = 152;
constexpr float kTextHeight = 112;  // six lines of 16 pt

// Texts waiting for a screen to show on, one box each, in the order posted.
std::deque<std::string>& Pending() {
    static std::deque<std::string> pending;
    return pending;
}

}  // namespace

void StorageNotice::Post(const std::string& text) {
    std::deque<std::string>& pending = Pending();
    if (std::find(pending.begin(), pending.end(), text) == pending.end()) {
        pending.push_back(text);
    }
    ShowPending();
}

void StorageNotice::ShowPending() {
    std::deque<std::string>& pending = Pending();
    engine::Director* director = engine::Director::getInstance();
    // Not during a fade either: a fade takes no touches, so the box could not be closed.
    if (pending.empty() || director->getRunningScene() == nullptr ||
        director->getModal() != nullptr || director->isInTransition()) {
        return;
    }
    engine::RefPtr<StorageNotice> notice(new StorageNotice());
    notice->autorelease();
    if (!notice->Build(pending.front())) {
        pending.clear();  // without the box's pictures there is no screen to show them on
        return;
    }
    pending.pop_front();
    engine::Scene* overlay = engine::Scene::create();
    overlay->addChild(notice.get());
    director->openModal(overlay);
}

StorageNotice* StorageNotice::GetOpen() {
    engine::Scene* modal = engine::Director::getInstance()->getModal();
    if (modal == nullptr) {
        return nullptr;
    }
    for (engine::Node* child : modal->getChildren()) {
        if (auto* notice = dynamic_cast<StorageNotice*>(child)) {
            return notice;
        }
    }
    return nullptr;
}

void StorageNotice::DiscardPending() {
    Pending().clear();
}

bool StorageNotice::Build(const std::string& text) {
    if (!init()) {
        return false;
    }
    MessageBoxView* box = MessageBoxView::create(this);
    if (box == nullptr) {
        return false;
    }
    box->SetMessage(text);
    box->SetType(MessageBoxView::TypeClose);
    // Taller than a question: the text names a folder, which may take lines of its own.
    box->SetDialogSize(engine::Size(288, kDialogHeight));
    box->Show();
    if (engine::Label* label = box->GetLabel()) {
        const engine::Vec2 centre = box->GetDialogCenter();
        const float top = centre.y - kDialogHeight / 2;
        label->setDimensions(engine::Size(256, kTextHeight));
        label->setPosition(engine::Director::getInstance()->convertToGL(
            engine::Vec2(centre.x - 128, top + 14 + kTextHeight / 2)));
    }
    addChild(box);
    box_ = box;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void StorageNotice::onTouchesBegan(const engine::TouchSet& touches) {
    if (!closing_ && !touches.empty()) {
        box_->TouchesBegan(touches.front());
    }
}

void StorageNotice::onTouchesEnded(const engine::TouchSet& touches) {
    if (!closing_ && !touches.empty()) {
        engine::RefPtr<StorageNotice> keep(this);
        box_->TouchesEnded(touches.front());
    }
}

void StorageNotice::onBackKey() {
    Close();
}

void StorageNotice::OnClickButton(MessageBoxView*, int button) {
    if (button == MessageBoxView::ButtonClose) {
        Close();
    }
}

void StorageNotice::Close() {
    if (closing_) {
        return;
    }
    closing_ = true;
    engine::RefPtr<StorageNotice> self(this);
    engine::Director::getInstance()->getScheduler()->performInEngineThread([self] {
        if (GetOpen() == self.get()) {
            engine::Director::getInstance()->closeModal();
            ShowPending();  // the next text, if one waits
        }
    });
}
