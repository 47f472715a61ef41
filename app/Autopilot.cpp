/*
 * Drives the running game without a person by sending touches to the director at points on the
 * screen. The scheduler calls update, which deals with an open storage notice first, then counts
 * the time spent in the current state and hands over to that state's tick method. The tick methods
 * look up the title or play layer afresh, read its state, and tap, record a screen or move on
 * through Enter, which restarts the clock. The session ends in Finish or Fail, after which update
 * does nothing.
 */
#include "app/Autopilot.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/EditBox.h"
#include "game/GameMainLayer.h"
#include "game/SeaOtterInfo.h"
#include "game/StatusWindow.h"
#include "shell/MessageBoxView.h"
#include "shell/StorageNotice.h"
#include "title/TitleLayer.h"
#include "title/TitleScrollLayer.h"

using engine::Director;
using engine::Vec2;

namespace {

constexpr int kTouchId = 41;        // apart from the mouse (0) and fingers (1, 2, ...)
const Vec2 kThrowSpot(160, 366);    // screen point of the waiting scallop
constexpr float kSettle = 1.0f;     // game seconds a screen is given to build up
constexpr float kFlickGap = 0.35f;  // game seconds between flicks, as a player's hand

// Screen point of a node's anchor.
Vec2 ScreenPoint(const engine::Node* node) {
    // A node's position is in its parent's space, so the parent does the conversion; a node
    // without a parent is taken to be in world space already. The last step turns the world point
    // into the coordinates that touches use.
    const Vec2 world = node->getParent() != nullptr
                           ? node->getParent()->convertToWorldSpace(node->getPosition())
                           : node->getPosition();
    return Director::getInstance()->convertToUI(world);
}

}  // namespace

Autopilot* Autopilot::create(const Options& options) {
    auto* pilot = new Autopilot(options);
    pilot->autorelease();
    // The lambda holds a bare pointer, which by itself keeps nothing alive, so the pilot must
    // exist for as long as it stays scheduled.
    Director::getInstance()->getScheduler()->scheduleUpdate(
        pilot, 0, false, [pilot](float dt) { pilot->update(dt); });
    return pilot;
}

Autopilot::Autopilot(const Options& options) : options_(options) {}

Autopilot::~Autopilot() = default;

TitleLayer* Autopilot::RunningTitle() {
    Director* director = Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    // A title that is still fading in or out counts as absent, so no tick method taps or
    // photographs it half drawn.
    if (scene == nullptr || director->isInTransition()) {
        return nullptr;
    }
    return dynamic_cast<TitleLayer*>(scene->getChildByTag(TitleLayer::kTag));
}

GameMainLayer* Autopilot::RunningPlay() {
    // Also while the title fades into it: the support screen builds up under the fade.
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    for (engine::Node* child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<GameMainLayer*>(child)) {
            return layer;
        }
    }
    return nullptr;
}

void Autopilot::update(float dt) {
    // The schedule is not removed at the end, so a finished session has to ignore the frames that
    // still come when the director is kept running.
    if (IsOver()) {
        return;
    }
    // A notice of files that cannot be written is read and closed, as a player would; the
    // screen under it waits meanwhile.
    if (StorageNotice* notice = StorageNotice::GetOpen()) {
        if (engine::Sprite* close =
                notice->GetMessageBox()->GetButton(MessageBoxView::ButtonClose)) {
            // The first frame with a new notice only records it, because a screenshot saves the
            // frame already drawn and the notice may not be in it yet. The next frame takes the
            // picture and taps the close button, and the tap is repeated each frame until the
            // notice is gone.
            if (notice != noticeSeen_.get()) {
                noticeSeen_ = notice;  // drawn from the next frame on
                noticeShot_ = false;
                Report("notice: " + notice->GetMessageBox()->GetMessage());
                return;
            }
            if (!noticeShot_) {
                noticeShot_ = true;
                Shot("notice");
            }
            Tap(ScreenPoint(close));
            return;
        }
    }
    // Reached only when no notice was handled, so the time a notice stays open does not count
    // against the screen limit.
    stateTime_ += dt;
    // The limit applies to the time since stateTime_ was last reset, not to the whole session.
    // Enter resets it, and so do several tick methods after a tap.
    if (stateTime_ > options_.screenLimit) {
        Fail("state " + std::to_string(state_) + " took longer than " +
             std::to_string(static_cast<int>(options_.screenLimit)) + " s");
        return;
    }
    switch (state_) {
        case StateWaitTitle:
            tickStateWaitTitle(dt);
            break;
        case StateTapStart:
            tickStateTapStart(dt);
            break;
        case StateNickname:
            tickStateNickname(dt);
            break;
        case StateWaitPlay:
            tickStateWaitPlay(dt);
            break;
        case StatePlay:
            tickStatePlay(dt);
            break;
        case StateFlick:
            tickStateFlick(dt);
            break;
        case StateResult:
            tickStateResult(dt);
            break;
        case StateExperience:
            tickStateExperience(dt);
            break;
        case StateBonus:
            tickStateBonus(dt);
            break;
        case StateWaitTitleAgain:
            tickStateWaitTitleAgain(dt);
            break;
        case StateTour:
            tickStateTour(dt);
            break;
        case StateDone:
        case StateFailed:
            break;
    }
}

void Autopilot::tickStateWaitTitle(float) {
    if (RunningTitle() != nullptr) {
        Enter(StateTapStart);
    }
}

void Autopilot::tickStateTapStart(float) {
    // The title can go away again before the tap; going back to the waiting state also makes the
    // settling time start over.
    if (RunningTitle() == nullptr) {
        Enter(StateWaitTitle);
        return;
    }
    if (stateTime_ < kSettle) {
        return;
    }
    // The prompt is looked for before the start tap. Once it is answered, tickStateNickname
    // returns to this state, which then settles again and takes the branch below.
    if (RunningTitle()->IsNicknamePromptShown()) {
        Shot("nickname-prompt");
        Report("first-run nickname prompt");
        nicknameStep_ = 0;
        Enter(StateNickname);
        return;
    }
    // The picture comes before the tap because the frame saved is the last one drawn, which still
    // shows the title untouched.
    Shot("title");
    Report("title");
    Tap(Vec2(160, 240));  // the start area around the otter
    Enter(StateWaitPlay);
}

void Autopilot::tickStateNickname(float) {
    TitleLayer* title = RunningTitle();
    if (title == nullptr || !title->IsNicknamePromptShown()) {
        Enter(StateTapStart);  // answered: the title again, then the start
        return;
    }
    // The prompt's window has its top-left corner at (0, 56): the nickname plate, then OK.
    switch (nicknameStep_) {
        case 0:
            Tap(Vec2(180, 56 + 42));
            nicknameStep_ = 1;
            break;
        case 1:
            // Until a box is being edited nothing happens and the clock runs on, so a box that
            // never opens ends the session through the screen limit.
            if (engine::EditBox* box = engine::EditBox::editing()) {
                box->insertText(options_.nickname);
                box->pressReturn();
                nicknameStep_ = 2;
                // The wait before OK is counted from the return key, not from the opening of the
                // prompt.
                stateTime_ = 0.0f;
            }
            break;
        default:
            // The step number stays the same here, so OK is pressed again after each further 0.3 s
            // while the prompt is still up.
            if (stateTime_ > 0.3f) {
                Shot("nickname");
                Report("nickname " + options_.nickname);
                Tap(Vec2(296, 56 + 24));
                stateTime_ = 0.0f;
            }
            break;
    }
}

void Autopilot::tickStateWaitPlay(float dt) {
    GameMainLayer* layer = RunningPlay();
    if (layer == nullptr) {
        return;
    }
    // Read once, so that all the checks below judge the same moment even if a tap changes the
    // layer.
    const int gameState = layer->GetState();
    // The support lines show from the count-up on and fade a second after it, as the OK button
    // comes.
    if (gameState >= GameMainLayer::StateInitCountupSupport) {
        countUpTime_ += dt;
    }
    const bool clear = !Director::getInstance()->isInTransition();
    // The picture is taken 0.3 s into the count-up, or at the shown state if that comes first, and
    // not during a scene transition, so the fade is not in it.
    if (!supportShot_ && clear &&
        (countUpTime_ > 0.3f || gameState == GameMainLayer::StateSupportShown)) {
        supportShot_ = true;
        supporters_ = static_cast<int>(layer->GetSupportEntries().size());
        Shot("support");
        Report("support: " + std::to_string(layer->GetSupportEntries().size()) + " supporters");
    }
    // The button fades in; full opacity is taken as the sign that it can be pressed. The tap is
    // repeated each frame until the layer leaves this state.
    if (gameState == GameMainLayer::StateSupportShown && layer->GetOkButton() != nullptr &&
        layer->GetOkButton()->getOpacity() == 255) {
        Tap(ScreenPoint(layer->GetOkButton()));
        return;
    }
    if (gameState == GameMainLayer::StatePlay) {
        Enter(StatePlay);
    }
}

// Works in GL coordinates, where y grows upward, and converts only the result. The scallop flies
// opposite to the pull, so the end point lies 60 points from the spot on the side away from the
// target. For an otter 30 right of and 40 above the spot, the direction is (0.6, 0.8) and the pull
// ends 36 to the left and 48 below, at x 124.
Vec2 Autopilot::AimPoint() const {
    GameMainLayer* layer = RunningPlay();
    const Vec2 spot = Director::getInstance()->convertToGL(kThrowSpot);
    // The nearest afloat otter; straight up the middle when none shows.
    Vec2 target = spot + Vec2(0, 200);
    // Larger than a distance on the screen can be, so the first otter that qualifies replaces the
    // fallback target.
    float best = 1e9f;
    if (layer != nullptr) {
        for (GameObjectBase* object : layer->GetObjects()) {
            auto* otter = dynamic_cast<SeaOtterInfo*>(object);
            if (otter == nullptr || otter->GetState() != SeaOtterInfo::StateIdle ||
                otter->GetSprite() == nullptr) {
                continue;
            }
            const Vec2 p = otter->GetSprite()->getPosition();
            const float d = (p - spot).length();
            // Only otters more than 20 points above the spot count, which keeps the pull pointing
            // downward. It also keeps the length divided by below from being zero, as the fallback
            // lies 200 points up.
            if (p.y > spot.y + 20 && d < best) {
                best = d;
                target = p;
            }
        }
    }
    Vec2 away = target - spot;
    away = away / away.length();
    return Director::getInstance()->convertToUI(spot - away * 60.0f);
}

void Autopilot::tickStatePlay(float) {
    GameMainLayer* layer = RunningPlay();
    if (layer == nullptr) {
        Fail("the play scene went away during the round");
        return;
    }
    // The state values are compared by order, so this holds for the finish state and whatever is
    // numbered after it. The score is read here, before the result screen is dealt with.
    if (layer->GetState() >= GameMainLayer::StateInitFinish) {
        score_ = layer->GetScore();
        Report("round: " + std::to_string(flicks_) + " flicks, score " + std::to_string(score_));
        Enter(StateResult);
        return;
    }
    // The third flick is used so that the picture shows a round under way; a round that ends
    // sooner has no such picture.
    if (flicks_ == 3 && !playShot_) {
        playShot_ = true;
        Shot("play");
    }
    const int playState = layer->GetState();
    // This state is handled before the flicks because it needs other taps. The first pass with a
    // ready button fires, a later one taps the item's icon to leave, and the reset of stateTime_
    // keeps them at least 0.35 s apart. As sniperFired_ is not cleared, a second visit would go
    // straight to leaving.
    if (playState == GameMainLayer::StateSniper && stateTime_ >= kFlickGap) {
        // One shot when the button is ready (the marked otter in the scope or not), then out.
        engine::Sprite* fire = layer->GetSniperFireButton();
        if (!sniperFired_ && fire != nullptr && fire->getOpacity() == 255) {
            sniperFired_ = true;
            Tap(ScreenPoint(fire));
        } else if (sniperFired_) {
            Tap(ScreenPoint(layer->GetItemIcon(ScallopTypeSniper)));
        }
        stateTime_ = 0.0f;
        return;
    }
    // A flick needs a waiting scallop to take hold of. The gap is counted from the release of the
    // last flick, since tickStateFlick comes back through Enter.
    if (playState != GameMainLayer::StatePlay || layer->GetCurrentScallop() == nullptr ||
        stateTime_ < kFlickGap) {
        return;
    }
    // The range check keeps 0, or a number that names no item, from reaching the icon lookup. An
    // item with a count of 0 is passed over and the round goes on with flicks.
    if (options_.item >= 1 && options_.item <= 4 && !itemUsed_ &&
        layer->GetItemCount(options_.item) > 0) {
        itemUsed_ = true;
        Tap(ScreenPoint(layer->GetItemIcon(options_.item)));
        stateTime_ = 0.0f;
        return;
    }
    // The aim is fixed once for the whole flick, so the drag runs in a straight line even if the
    // otter moves meanwhile.
    flickEnd_ = AimPoint();
    flickStep_ = 0;
    Enter(StateFlick);
}

void Autopilot::tickStateFlick(float) {
    Director* director = Director::getInstance();
    const int ids[1] = {kTouchId};
    // One step a frame: touch the scallop, pull half way, pull all the way, let go.
    const Vec2 points[4] = {kThrowSpot, (kThrowSpot + flickEnd_) * 0.5f, flickEnd_, flickEnd_};
    // With a pull end of (124, 414), the touch goes down at (160, 366), moves to (142, 390), then
    // to (124, 414), and is lifted there on the fourth frame.
    const float xs[1] = {points[flickStep_].x};
    const float ys[1] = {points[flickStep_].y};
    switch (flickStep_) {
        case 0:
            director->handleTouchesBegin(1, ids, xs, ys);
            break;
        case 1:
        case 2:
            director->handleTouchesMove(1, ids, xs, ys);
            break;
        default:
            director->handleTouchesEnd(1, ids, xs, ys);
            // Counted at the release, and the state is left only then, so a touch that was begun
            // is also ended.
            ++flicks_;
            Enter(StatePlay);
            return;
    }
    ++flickStep_;
}

void Autopilot::tickStateResult(float) {
    GameMainLayer* layer = RunningPlay();
    if (layer == nullptr) {
        Fail("the play scene went away before its result");
        return;
    }
    if (layer->GetState() == GameMainLayer::StateFinishShown && layer->GetOkButton() != nullptr &&
        layer->GetOkButton()->getOpacity() == 255 && stateTime_ > kSettle) {
        Shot("result");
        Tap(ScreenPoint(layer->GetOkButton()));
    }
    // The state is read again after the tap, so if the tap moves the layer on at once, this is
    // noticed in the same frame.
    if (layer->GetState() >= GameMainLayer::StateInitExp) {
        Enter(StateExperience);
    }
}

void Autopilot::tickStateExperience(float) {
    GameMainLayer* layer = RunningPlay();
    // Unlike during the round, a missing play layer is no failure here: it means that the game is
    // already on its way back to the title.
    if (layer == nullptr) {
        Enter(StateWaitTitleAgain);
        return;
    }
    if (layer->GetState() >= GameMainLayer::StateInitGetCountBonus) {
        Enter(StateBonus);
        return;
    }
    StatusWindow* window = layer->GetStatusWindow();
    if (window == nullptr || layer->GetState() != GameMainLayer::StateExp) {
        return;
    }
    // Raises are spent one tap a frame, and the rows are asked again each time, since a raise can
    // take a row's button away.
    if (window->GetState() == StatusWindow::StateUpgrade) {
        if (!levelUpShot_) {
            levelUpShot_ = true;
            Shot("level-up");
            Report("level up");
        }
        // The first row that can still be raised; the window sits 50 points up the screen.
        for (int row = 0; row < StatusWindow::kRowCount; ++row) {
            if (window->HasUpgradeButton(row)) {
                // The window's y grows upward and touch y grows downward, hence the subtraction.
                // With the window at 50, row 0 is tapped at 188 - 50 = 138 and row 1 at 186.
                Tap(Vec2(212, 188 + 48 * row - window->getPositionY()));
                break;
            }
        }
        return;
    }
    if (window->IsWaitQuitTap() && stateTime_ > kSettle) {
        Shot("experience");
        Report("experience");
        Tap(Vec2(160, 240));
        // Leaves a second before another tap, should the window still be waiting.
        stateTime_ = 0.0f;
    }
}

void Autopilot::tickStateBonus(float) {
    GameMainLayer* layer = RunningPlay();
    if (layer == nullptr) {
        Enter(StateWaitTitleAgain);
        return;
    }
    if (layer->GetState() == GameMainLayer::StateGetCountBonus && layer->GetOkButton() != nullptr &&
        layer->GetOkButton()->getOpacity() == 255 && stateTime_ > kSettle) {
        Shot("bonus");
        Report("bonus");
        Tap(ScreenPoint(layer->GetOkButton()));
        stateTime_ = 0.0f;
    }
    if (layer->GetState() >= GameMainLayer::StateInitFadeToTitle) {
        Enter(StateWaitTitleAgain);
    }
}

void Autopilot::tickStateWaitTitleAgain(float) {
    if (RunningTitle() == nullptr) {
        return;
    }
    // Counted from entering this state, so the two seconds include the way back to the title.
    if (stateTime_ < kSettle * 2) {
        return;
    }
    Shot("title-again");
    Report("back at the title");
    // The tour is over when this page is current again, so it has to be stored before the first
    // tap on the arrow.
    titlePage_ = RunningTitle()->GetScrollLayer()->GetCurrentPage();
    Enter(StateTour);
}

void Autopilot::tickStateTour(float) {
    TitleLayer* title = RunningTitle();
    if (title == nullptr) {
        Fail("the title scene went away during the tour of its pages");
        return;
    }
    if (stateTime_ < kSettle) {
        return;
    }
    // pagesSeen_ counts the taps on the arrow, so the first pass only taps and later ones look at
    // what the last tap brought. In a ring of five pages, taps 1 to 4 give page-1 to page-4, and
    // the fifth returns to the start and reports 4.
    if (pagesSeen_ > 0) {
        // The bound ends the tour after 17 taps if the starting page does not come back; this
        // still counts as a finished session.
        if (title->GetScrollLayer()->GetCurrentPage() == titlePage_ || pagesSeen_ > 16) {
            Report("title pages: " + std::to_string(pagesSeen_ - 1));
            Finish();
            return;
        }
        Shot("page-" + std::to_string(pagesSeen_));
    }
    ++pagesSeen_;
    Tap(Vec2(304, 240));  // the right arrow
    stateTime_ = 0.0f;
}

void Autopilot::Enter(State next) {
    state_ = next;
    stateTime_ = 0.0f;
}

// The report and the picture come before the director is ended, so that the screen where the
// session stopped is still there to be saved.
void Autopilot::Fail(const std::string& why) {
    failure_ = why;
    Report("autopilot failed: " + why);
    Shot("failed");
    state_ = StateFailed;
    if (options_.endDirector) {
        Director::getInstance()->end();
    }
}

void Autopilot::Finish() {
    state_ = StateDone;
    if (options_.endDirector) {
        Director::getInstance()->end();
    }
}

void Autopilot::Shot(const std::string& name) {
    // The name is recorded before the test for a folder, so GetScreens tells the path taken even
    // when no pictures are saved.
    screens_.push_back(name);
    if (options_.shotsDir.empty() || !options_.saveFrame) {
        return;
    }
    char prefix[16];
    // The first number is 01. A number is used up even when saving fails, so the files can have
    // gaps while shots_ lists only those written.
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shotNumber_);
    const std::string path = options_.shotsDir + "/" + prefix + name + ".png";
    if (options_.saveFrame(path)) {
        shots_.push_back(path);
    }
}

void Autopilot::Report(const std::string& line) {
    // Calling an empty std::function throws, so a caller that wants no reports may leave it unset.
    if (options_.report) {
        options_.report(line);
    }
}

void Autopilot::Tap(const Vec2& p) {
    Director* director = Director::getInstance();
    const int ids[1] = {kTouchId};
    const float xs[1] = {p.x};
    const float ys[1] = {p.y};
    // Both halves of the tap go out in one call, with no frame between them. The point is in touch
    // coordinates, so a node's position has to go through ScreenPoint first.
    director->handleTouchesBegin(1, ids, xs, ys);
    director->handleTouchesEnd(1, ids, xs, ys);
}
