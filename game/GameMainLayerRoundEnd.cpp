// Play scene, the round's end (states 25-33): the record updated and saved, the result panel
// with the rank and the best three, the status window that turns the score into experience, the
// play-count bonus after rounds 1, 10 and 100, the review request after round 10, and the fade
// back to the title.
#include <algorithm>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "game/GameShared.h"
#include "game/StatusWindow.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Takes a finished round from its score to the title scene. The tickStateInit methods build a
// screen and then move to a waiting state, so their set-up runs once; the OK buttons, the status
// window or the message box move things on. The first step updates and saves the settings, and
// later steps read the play count it stored. okButton and messageLabel are reused by the result
// and bonus screens. Both ways out go through ReplaceWithTitle, which closes the recording before
// changing the scene.
const Rect kPixelBlack(196, 60, 1, 1);
const Rect kFinishBannerFrame(0, 552, 168, 40);
const Rect kHaloFrame(264, 80, 144, 144);
const Rect kNameBarFrame(392, 448, 288, 32);
const Rect kBestThreeBoardFrame(0, 15, 76, 43);
const Rect kOkButtonFrame(0, 192, 104, 40);
const Rect kBonusOkButtonFrame(0, 193, 104, 38);
const Rect kBonusTitleFrame(40, 116, 240, 32);
const Rect kBonusPanelFrame(0, 160, 320, 176);
constexpr int kBestThreeLargest = 99999;
constexpr float kFadeToTitle = 0.5f;

using game::ToLayer;

// Turning light rays behind a badge: 30 degrees a second, 12 rays, so the jump back is unseen.
engine::Action* MakeHaloTurn() {
    return engine::RepeatForever::create(engine::Sequence::create({
        engine::RotateTo::create(1.0f, 30.0f),
        engine::RotateTo::create(0.0f, 0.0f),
    }));
}

// Works for a 1 by 1 frame such as kPixelBlack, where the scale equals the size in points: a 320
// by 480 window gives scales of 320 and 480.
void StretchToScreen(engine::Sprite* sprite) {
    const Size win = engine::Director::getInstance()->getWinSize();
    sprite->setScaleX(win.width);
    sprite->setScaleY(win.height);
}

// Expects the count after tickStateInitFinish has added the current round, so 1 means the first
// round has just ended.
bool IsBonusRound(int playCount) {
    return playCount == 1 || playCount == 10 || playCount == 100;
}

// The bonus number of a play count: 1 for the 1st round, 2 for the 10th, 3 for the 100th.
int BonusNumber(int playCount) {
    return playCount >= 100 ? 3 : playCount >= 10 ? 2 : 1;
}

}  // namespace

// One rank per full 1000 points: 4999 is rank 4, 7200 is held at 5 and a negative score at 0. The
// result indexes getRank and picks the badge, so the range must stay 0 to 5.
int GameMainLayer::RankOfScore(int roundScore) {
    return std::clamp(roundScore / 1000, 0, 5);
}

// Jumps straight to the end with a given score and hit count. Setting scallopsLeft to zero keeps
// tickPutScallopInfo from supplying more, and the displays are checked because they may not exist
// yet.
void GameMainLayer::StartRoundEnd(int roundScore, int roundHitCount) {
    score = roundScore;
    hitCount = roundHitCount;
    scallopsLeft = 0;
    if (scoreDisplay) {
        scoreDisplay->SetValue(score);
    }
    if (scallopsLeftDisplay) {
        scallopsLeftDisplay->SetValue(0);
    }
    state = StateInitFinish;
}

void GameMainLayer::PlayEffect14() {
    app->PlayEffectAsync("se14", false);
}

// Runs when the result's OK button has finished fading in, 2.6 seconds after the panel is built.
void GameMainLayer::FinishEnd() {
    app->ShowAdView(true, 0.25f);
}

void GameMainLayer::StateInitGetCountBonusEnd() {}

// ---- state 25: the result ---------------------------------------------------------------------

void GameMainLayer::tickStateInitFinish(float dt) {
    roundOver = true;
    const int rank = RankOfScore(score);

    // Strictly greater, so equalling the record changes neither it nor the ranking time.
    if (settings->highScore < score) {
        settings->highScore = score;
        settings->lastRankingTime = 0;  // the ranking page asks again
    }
    settings->getRank[rank] += 1;
    settings->UpdateScoreTop3(score);
    // Counted before Save, and before LeaveExp and the bonus screen read it; moving this later
    // would shift the bonus rounds by one.
    settings->playCount += 1;
    // Grows by the hits of the round, not by the scallops thrown.
    settings->scallopCount += hitCount;
    settings->Save();

    if (AppBase* gameApp = game::SharedApp()) {
        // Sends the best score, which includes this round because the record was updated above.
        gameApp->SendScore(settings->highScore);
    }

    for (auto& wave : waveSprites) {
        if (wave) {
            wave->stopAllActions();
        }
    }
    app->StopBackgroundMusic();
    app->PlayEffectAsync("se15", false);

    engine::SpriteBatchNode* hud = hudBatch.get();

    // Placed at 500, above the dimmer's 300, so the field darkens while the banner stays bright.
    // Unlike the ready banner it is not removed.
    if (engine::Sprite* banner = AddSprite(hud, kFinishBannerFrame, Vec2(160, 240), hud, 500)) {
        banner->setOpacity(0);
        banner->setScale(1.5f);
        banner->runAction(
            engine::EaseOut::create(engine::Spawn::create({engine::FadeTo::create(0.2f, 255),
                                                           engine::ScaleTo::create(0.2f, 1.0f)}),
                                    2.0f));
    }

    if (engine::Sprite* dimmer = AddSprite(hud, kPixelBlack, Vec2(160, 240), hud, 300)) {
        StretchToScreen(dimmer);
        dimmer->setOpacity(0);
        dimmer->runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.5f), engine::FadeTo::create(0.25f, 127)}));
    }

    // The rank group around screen point (160, 112); the halo and badge sit 5 points higher.
    auto fadeIn = [this](engine::Node* node, float delay, bool withSound) {
        node->setOpacity(0);
        // A silent fade puts null where the sound callback would be, so this relies on
        // Sequence::create accepting a null entry.
        node->runAction(engine::Sequence::create({
            engine::DelayTime::create(delay),
            withSound ? engine::CallFunc::create([this] { PlayEffect14(); }) : nullptr,
            engine::FadeTo::create(0.25f, 255),
        }));
    };
    const Vec2 badgeAt(160, 107);
    const Vec2 nameAt(160, 172);
    // Of the group that appears after one second, only the halo carries the sound; otherwise it
    // would play once for each part.
    if (engine::Sprite* halo = AddSprite(hud, kHaloFrame, badgeAt, hud, 500)) {
        fadeIn(halo, 1.0f, true);
        halo->runAction(MakeHaloTurn());
    }
    if (engine::Sprite* badge =
            AddSprite(hud, Rect(264.0f + 80.0f * rank, 0, 80, 80), badgeAt, hud, 500)) {
        fadeIn(badge, 1.0f, false);
    }
    if (engine::Sprite* bar = AddSprite(hud, kNameBarFrame, nameAt, hud, 500)) {
        fadeIn(bar, 1.0f, false);
    }
    // The text key carries the rank, so rank 3 looks up RankName3; ranks 0 to 5 need an entry.
    messageLabel = engine::Label::create(LocalizedText(FormatText("RankName%d", {rank})), "Arial",
                                         16, Size(320, 20), engine::TextAlignment::Center,
                                         engine::VerticalTextAlignment::Center);
    if (messageLabel) {
        messageLabel->setColor(engine::Color3B::White);
        messageLabel->setPosition(ToLayer(nameAt));
        addChild(messageLabel.get(), 511);
        fadeIn(messageLabel.get(), 1.0f, false);
    }

    // The best three, five digits each with leading zeros.
    engine::SpriteBatchNode* digits = digitBatch.get();
    // Passes the sound to whichever sprite of this group is created first, so it is heard once
    // even when the board is missing.
    bool first = true;
    if (engine::Sprite* board =
            AddSprite(digits, kBestThreeBoardFrame, Vec2(160, 320), digits, 500)) {
        board->setScale(2.0f);
        fadeIn(board, 1.25f, true);
        first = false;
    }
    for (int k = 0; k < 3; ++k) {
        // Limits the value to what five digits can show.
        int value = std::clamp(settings->scoreTop3[k], 0, kBestThreeLargest);
        // Goes from the lowest digit leftwards, x 225 down to 153. For 1230 it places 0, 3, 2, 1
        // and a leading 0. The 9-wide frames are doubled, which gives the step of 18.
        for (int j = 0; j < 5; ++j) {
            const int digit = value % 10;
            value /= 10;
            engine::Sprite* sprite =
                AddSprite(digits, Rect(9.0f * digit, 0, 9, 10),
                          Vec2(225.0f - 18.0f * j, 288.0f + 32.0f * k), digits, 1000);
            if (sprite != nullptr) {
                sprite->setScale(2.0f);
                fadeIn(sprite, 1.25f, first);
                first = false;
            }
        }
    }

    okButton = AddSprite(hud, kOkButtonFrame, Vec2(160, 400), hud, 500);
    if (okButton) {
        okButton->setOpacity(0);
        okButton->runAction(engine::Sequence::create({
            engine::DelayTime::create(2.5f),
            engine::FadeTo::create(0.1f, 255),
            engine::CallFunc::create([this] { FinishEnd(); }),
        }));
    }
    // Forgets a press left over from play, so releasing that finger does not count for the new
    // button.
    pressedButton = 0;
    state = StateFinishShown;
}

// State 26: the OK button of the result.
void GameMainLayer::TouchEndedFinish(engine::Touch* touch) {
    // Takes the same frame the button was created with; keep the two together when the picture
    // changes.
    if (ReleaseOkButton(touch, kOkButtonFrame)) {
        app->PlayEffectAsync("se00", false);
        state = StateInitExp;
    }
}

// ---- states 27-28: experience -------------------------------------------------------------------

void GameMainLayer::tickStateInitExp(float dt) {
    engine::SpriteBatchNode* result = resultBatch.get();
    if (engine::Sprite* backdrop = AddSprite(result, kPixelBlack, Vec2(160, 240), result, 1000)) {
        StretchToScreen(backdrop);
        backdrop->setOpacity(0);
        backdrop->runAction(engine::FadeTo::create(0.2f, 255));
    }
    // The window covers the upper two thirds; where the phone shows icon ads, a sea floor.
    if (engine::Sprite* footer = engine::Sprite::create("status_footer.png")) {
        // Anchored at the middle of its lower edge, so the picture stands on the bottom of the
        // screen.
        footer->setAnchorPoint(Vec2(0.5f, 0.0f));
        footer->setPosition(Vec2(160, 0));
        footer->setOpacity(0);
        footer->runAction(engine::FadeTo::create(0.2f, 255));
        addChild(footer, 520);
    }

    statusWindow = StatusWindow::create(false);
    if (statusWindow != nullptr) {
        statusWindow->setPosition(Vec2(0, 50));
        // Whole hundreds only: 1250 points give 12 experience, and 99 give none.
        statusWindow->AddExp(score / 100);  // one point per 100 points
        addChild(statusWindow, 520);
    }

    // The id is kept because LeaveExp needs it to remove the icon ads.
    iconAdId = app->MakeIconAdView(0, Vec2(160, 390), 3, false, 57, 0);
    app->ShowHideIconAdView(iconAdId, true);
    // Holds the window still for half a second, longer than the 0.2-second fades above.
    timer = 0.5f;
    state = StateExp;
}

void GameMainLayer::tickStateExp(float dt) {
    if (timer > 0.0f) {
        timer -= dt;
        return;
    }
    // A window that could not be created does not block the round: after the same half second the
    // flow moves on.
    if (statusWindow == nullptr) {
        LeaveExp();
        return;
    }
    statusWindow->tick(dt);
    // The hint is added once, on the first frame the window waits for the closing tap; if its
    // picture fails to load, the next frame tries again.
    if (statusWindow->IsWaitQuitTap() && !quitHint) {
        quitHint = engine::Sprite::create("avatar_009.png");
        if (quitHint) {
            quitHint->setPosition(ToLayer(Vec2(276, 24)));
            addChild(quitHint.get(), 520);
        }
    }
    if (statusWindow->IsWaitQuit()) {
        LeaveExp();
    }
}

// Leaves the experience screen for the bonus screen or the title. On the bonus route the ad view
// stays up and is hidden later by tickStateInitFadeToTitle.
void GameMainLayer::LeaveExp() {
    app->PlayEffectAsync("se00", false);
    app->DestroyIconAdView(iconAdId);
    iconAdId = 0;
    if (IsBonusRound(settings->playCount)) {
        state = StateInitGetCountBonus;
        return;
    }
    app->ShowAdView(false, 0);
    ReplaceWithTitle();
    // Stops tickStateExp from leaving a second time while the title takes over.
    state = StateNone;
}

// The window handles its own touches; it can be null when its creation failed.
void GameMainLayer::TouchBeganExp(engine::Touch* touch) {
    if (statusWindow != nullptr) {
        statusWindow->TouchBegan(touch);
    }
}

void GameMainLayer::TouchEndedExp(engine::Touch* touch) {
    if (statusWindow != nullptr) {
        statusWindow->TouchEnded(touch);
    }
}

// ---- states 30-31: the play-count bonus ---------------------------------------------------------

void GameMainLayer::tickStateInitGetCountBonus(float dt) {
    const int n = BonusNumber(settings->playCount);
    bonusBatch = AddBatch("sea_otter.png", 15, 550);

    auto fileSprite = [this](const char* file, const Rect& frame, const Vec2& screenPoint,
                             int zOrder) -> engine::Sprite* {
        engine::Sprite* sprite = engine::Sprite::create(file, frame);
        if (sprite != nullptr) {
            sprite->setPosition(ToLayer(screenPoint));
            addChild(sprite, zOrder);
        }
        return sprite;
    };
    auto showLater = [](engine::Node* node) {
        // Hidden for half a second, then shown at once, which is when the first curtain has turned
        // fully black.
        node->setOpacity(0);
        node->runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.5f), engine::FadeTo::create(0.0f, 255)}));
    };

    // Fade to black, then the bonus screen appears from black.
    if (engine::Sprite* curtain = fileSprite("sea_otter.png", kPixelBlack, Vec2(160, 240), 529)) {
        StretchToScreen(curtain);
        curtain->setOpacity(0);
        curtain->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.5f, 255), engine::RemoveSelf::create()}));
    }
    if (engine::Sprite* curtain = fileSprite("sea_otter.png", kPixelBlack, Vec2(160, 240), 530)) {
        StretchToScreen(curtain);
        showLater(curtain);
    }
    if (engine::Sprite* title =
            fileSprite("sea_otter2.png", kBonusTitleFrame, Vec2(160, 102), 550)) {
        showLater(title);
    }
    if (engine::Sprite* panel =
            fileSprite("sea_otter2.png", kBonusPanelFrame, Vec2(160, 216), 530)) {
        panel->setColor(engine::Color3B{123, 224, 255});
        showLater(panel);
    }
    if (bonusBatch) {
        engine::SpriteBatchNode* bonus = bonusBatch.get();
        if (engine::Sprite* halo = AddSprite(bonus, kHaloFrame, Vec2(160, 216), bonus, 1000)) {
            showLater(halo);
            halo->runAction(MakeHaloTurn());
        }
        // Bonus badges follow from x 744 in steps of 80: number 1 starts at 744, number 3 at 904.
        if (engine::Sprite* badge = AddSprite(bonus, Rect(744.0f + 80.0f * (n - 1), 0, 80, 80),
                                              Vec2(160, 216), bonus, 1000)) {
            showLater(badge);
        }
    }
    // Takes over the member from the rank label; the old label at 511 is hidden behind the curtain
    // at 530.
    messageLabel = engine::Label::create(LocalizedText(FormatText("playCountBonusName%d", {n})),
                                         "Arial", 16, Size(320, 48), engine::TextAlignment::Center,
                                         engine::VerticalTextAlignment::Center);
    if (messageLabel) {
        messageLabel->setColor(engine::Color3B::White);
        messageLabel->setPosition(ToLayer(Vec2(160, 336)));
        messageLabel->setOpacity(0);
        addChild(messageLabel.get(), 1000);
        messageLabel->runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.5f), engine::FadeTo::create(0.55f, 255)}));
    }

    // Cleared first, so that without a batch the member does not keep the result screen's button.
    okButton = nullptr;
    if (bonusBatch) {
        okButton = AddSprite(bonusBatch.get(), kBonusOkButtonFrame, Vec2(160, 400),
                             bonusBatch.get(), 1000);
    }
    if (okButton) {
        okButton->setOpacity(0);
        // The button is fully visible after 2.55 seconds, well after the reveal ends at 1.05.
        okButton->runAction(engine::Sequence::create({
            engine::DelayTime::create(2.4f),
            engine::FadeTo::create(0.15f, 255),
            engine::CallFunc::create([this] { StateInitGetCountBonusEnd(); }),
        }));
    }

    // The reveal: a black sheet over everything appears at half a second, together with the bonus
    // parts, and fades out over 0.55 seconds.
    if (engine::Sprite* flash = fileSprite("sea_otter.png", kPixelBlack, Vec2(160, 240), 1000)) {
        StretchToScreen(flash);
        flash->setOpacity(0);
        flash->runAction(engine::Sequence::create({
            engine::DelayTime::create(0.5f),
            engine::FadeTo::create(0.0f, 255),
            engine::FadeTo::create(0.55f, 0),
            engine::RemoveSelf::create(),
        }));
    }
    pressedButton = 0;
    state = StateGetCountBonus;
}

// State 31: the OK button of the bonus screen; after round 10, online, the review request.
void GameMainLayer::TouchEndedCountBonus(engine::Touch* touch) {
    if (!ReleaseOkButton(touch, kBonusOkButtonFrame)) {
        return;
    }
    app->PlayEffect("se00", false);
    // The play count is tested first, so IsOnline runs only after round 10. Each call uses up or
    // records one replay answer, so swapping the two conditions would change the answer order.
    if (settings->playCount == 10 && IsOnline()) {
        OpenMessageBox(MessageBoxView::TypeCloseLeftRight, "ReviewRequestMessage", 800);
        // The state stays as it is while the box is open; OnClickButton moves on.
        return;
    }
    state = StateInitFadeToTitle;
}

void GameMainLayer::OpenMessageBox(int type, const char* textKey, int zOrder) {
    messageBox = MessageBoxView::create(this);
    if (messageBox == nullptr) {
        // Without a box there would be no button to continue with, so the flow goes straight to
        // the title.
        state = StateInitFadeToTitle;
        return;
    }
    addChild(messageBox, zOrder);
    if (type == MessageBoxView::TypeCloseLeftRight) {
        messageBox->SetDialogCenter(Vec2(160, 212));
        messageBox->SetDialogSize(Size(288, 112));
    }
    // Size, type and text are set before Show opens the box.
    messageBox->SetType(type);
    messageBox->SetMessage(LocalizedText(textKey));
    messageBox->Show();
}

void GameMainLayer::OnClickButton(MessageBoxView* box, int button) {
    // These two buttons lead outside the game and need a connection. Other buttons skip the
    // IsOnline call, and so use no replay answer.
    const bool asksHost =
        button == MessageBoxView::ButtonRight4 || button == MessageBoxView::ButtonLeft5;
    if (asksHost && !IsOnline()) {
        // The connection dropped since the request opened: say so instead; its button closes.
        CloseMessageBox();
        // The old box has to be closed first, because this call overwrites messageBox. Returning
        // without a state change keeps the flow waiting for the new box's button, which reports
        // here again.
        OpenMessageBox(MessageBoxView::TypeClose, "avatarMessage1", 100);
        return;
    }
    if (button == MessageBoxView::ButtonRight4) {
        app->ShowAppReviewScreen();
    } else if (button == MessageBoxView::ButtonLeft5) {
        std::string text;
        settings->GetTweetText(text);
        app->ShowNativePostTweetView(text, "");
    }
    CloseMessageBox();
    state = StateInitFadeToTitle;
}

void GameMainLayer::CloseMessageBox() {
    if (messageBox == nullptr) {
        return;
    }
    // The box is still inside its own touch handler when it reports a button: keep it alive
    // until the frame ends instead of freeing it under its feet.
    messageBox->retain();
    messageBox->autorelease();
    messageBox->removeFromParent();
    // Cleared so that a repeated call returns at the top.
    messageBox = nullptr;
}

// ---- state 32: back to the title ----------------------------------------------------------------

void GameMainLayer::tickStateInitFadeToTitle(float dt) {
    app->ShowAdView(false, 0);
    ReplaceWithTitle();
    state = StateFadeToTitle;
}

void GameMainLayer::ReplaceWithTitle() {
    // Comes before the scene change, while the objects and counters that go into the digest are
    // still in place.
    FinishReplay();
    if (playback != nullptr) {
        return;  // a replay ends on its own last frame
    }
    AppBase* shared = game::SharedApp();
    // Without a shared app or a title scene nothing is replaced, and the current scene stays.
    if (engine::Scene* title = shared != nullptr ? shared->CreateTitleScene() : nullptr) {
        engine::Director::getInstance()->replaceScene(title, kFadeToTitle);
    }
}
