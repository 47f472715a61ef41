/*
 * Builds a yes/no box and opens it as a modal over the running scene. Open makes the question,
 * Build stores the quit function and fills the box with text and buttons, and clicks arrive at
 * OnClickButton, which quits or closes. Open looks for an existing question first, so a repeated
 * call does not stack a second one.
 */
#include "shell/QuitQuestion.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "shell/AppBase.h"
#include "shell/MessageBoxView.h"

namespace {

// Frames of "message_box_view_item.png" with the Japanese yes and no.
const engine::Rect kYesJapanese(392, 136, 96, 32);
const engine::Rect kNoJapanese(392, 100, 96, 32);

}  // namespace

bool QuitQuestion::Open(std::function<void()> quit, bool roundInProgress) {
    engine::Director* director = engine::Director::getInstance();
    // A second call keeps the question already open; the quit function and round flag passed with
    // it are dropped.
    if (IsOpen()) {
        return true;
    }
    if (director->getRunningScene() == nullptr) {
        return false;
    }
    engine::RefPtr<QuitQuestion> question(new QuitQuestion());
    question->autorelease();
    if (!question->Build(std::move(quit), roundInProgress)) {
        return false;
    }
    OpenAsModal(question.get());
    return true;
}

QuitQuestion* QuitQuestion::GetOpen() {
    return FindOpen<QuitQuestion>();
}

bool QuitQuestion::IsOpen() {
    return GetOpen() != nullptr;
}

bool QuitQuestion::Build(std::function<void()> quit, bool roundInProgress) {
    if (!init()) {
        return false;
    }
    quit_ = std::move(quit);
    MessageBoxView* box = MessageBoxView::create(this);
    if (box == nullptr) {
        return false;
    }
    std::string message = "Quit the game?";
    AppBase* app = AppBase::GetInstance();
    // Without an application the English text stays and the Japanese frames are not used.
    if (app != nullptr) {
        app->GetString(roundInProgress ? "quitMessageRound" : "quitMessage", message);
    }
    box->SetMessage(message);
    box->SetType(MessageBoxView::TypeLeftRight);
    box->Show();
    if (app != nullptr && app->IsLangJapanese()) {
        if (engine::Sprite* yes = box->GetButton(MessageBoxView::ButtonLeft)) {
            yes->setTextureRect(kYesJapanese);
        }
        if (engine::Sprite* no = box->GetButton(MessageBoxView::ButtonRight)) {
            no->setTextureRect(kNoJapanese);
        }
    }
    Adopt(box);
    return true;
}

void QuitQuestion::OnClickButton(MessageBoxView*, int button) {
    if (button == MessageBoxView::ButtonLeft) {
        // Set before quit_ runs, so code called from there already finds it true.
        closing_ = true;
        // Calling an empty std::function would throw, so without one the director is ended
        // directly.
        if (quit_) {
            quit_();
        } else {
            engine::Director::getInstance()->end();
        }
    } else if (button == MessageBoxView::ButtonRight) {
        Close();
    }
}
