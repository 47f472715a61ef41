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
    OpenAsModal(notice.get());
}

StorageNotice* StorageNotice::GetOpen() {
    return FindOpen<StorageNotice>();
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
    Adopt(box);
    return true;
}

void StorageNotice::OnClickButton(MessageBoxView*, int button) {
    if (button == MessageBoxView::ButtonClose) {
        Close();
    }
}

void StorageNotice::OnClosed() {
    ShowPending();
}
