/*
 * Runs the game's frames, keeps the stack of scenes, and routes touches and the back key to
 * layers. Scene changes go into a queue that step() empties only after the engine functions,
 * actions and updates have run, so code running in those stages does not lose its scene halfway. A
 * touch goes through dispatchTouches, which starts it in beginTouches or passes it to the layers
 * that had its begin; both hand layers out through deliverToLayers. The counter busy_ ties the two
 * halves together: while it is above zero, end() is only queued, and it takes effect when the
 * frame or delivery finishes.
 */
#include "engine/core/Director.h"

#include <algorithm>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Renderer.h"

namespace engine {

Director::Director() = default;

Director* Director::getInstance() {
    // Never destroyed: nodes released by static destructors at exit still reach the scheduler.
    static Director* director = new Director;
    return director;
}

void Director::reset() {
    getInstance()->clearState();
}

// Scenes go first, while the scheduler and action manager still hold their entries, and the pool
// is drained after both are emptied, so objects let go on the way are released here too. The
// renderer is only forgotten, not deleted.
void Director::clearState() {
    dropAllScenes();
    scheduler_.unscheduleAll();
    actionManager_.removeAllActions();
    scheduler_.discardEngineThreadFunctions();
    AutoreleasePool::getInstance().clear();
    renderer_ = nullptr;
    designSize_ = Size(320.0f, 480.0f);
    contentScaleFactor_ = 1.0f;
    animationInterval_ = 1.0 / 60.0;
    animating_ = true;
    ended_ = false;
    busy_ = 0;
    totalFrames_ = 0;
}

// --- frames -------------------------------------------------------------------------------

void Director::step(float dt) {
    // A skipped frame does nothing at all: queued functions wait, the autorelease pool is not
    // drained and the frame count stands still.
    if (!animating_ || ended_) {
        return;
    }
    // A negative step still makes a whole frame, one in which no time passes.
    if (dt < 0.0f) {
        dt = 0.0f;
    }
    ++busy_;
    framePhase_ = FramePhase::EngineFunctions;
    scheduler_.runEngineThreadFunctions();
    framePhase_ = FramePhase::Actions;
    actionManager_.update(dt);
    framePhase_ = FramePhase::Updates;
    scheduler_.update(dt);

    framePhase_ = FramePhase::SceneChanges;
    // The fade advances before the queued changes are applied, so a fade started below gets its
    // first time step in the next frame, and one that has just ended is gone before a new change
    // looks for it.
    if (transition_ && transition_->advance(dt)) {
        transition_.reset();
    }
    applySceneOps();
    --busy_;

    framePhase_ = FramePhase::Drawing;
    if (renderer_ && !ended_) {
        draw();
    }
    // Drained after drawing, so objects autoreleased earlier in the frame last until it has been
    // drawn.
    AutoreleasePool::getInstance().clear();
    ++totalFrames_;
    framePhase_ = FramePhase::Between;
}

void Director::redraw() {
    if (renderer_ && !ended_) {
        draw();
    }
}

// Back to front: the scene, then the fade's colour over the whole design screen, then the modal
// overlay, which the fade therefore does not tint. The caller must have checked that renderer_ is
// set.
void Director::draw() {
    renderer_->beginFrame();
    const AffineTransform identity;
    if (transition_) {
        transition_->getSceneToDraw()->visit(*renderer_, identity);
        renderer_->drawSolidRect(identity, designSize_, transition_->getOverlayColor(),
                                 BlendFunc::Normal);
    } else if (Scene* scene = getRunningScene()) {
        scene->visit(*renderer_, identity);
    }
    if (modal_) {
        modal_->visit(*renderer_, identity);
    }
    renderer_->endFrame();
}

void Director::end() {
    if (busy_ > 0) {
        requestSceneOp(SceneOp{SceneOpKind::End, nullptr, 0.0f, {}});
    } else {
        endNow();
    }
}

// ended_ is set after the scenes have exited. It stops step(), redraw() and input until
// runWithScene() on the empty stack clears it.
void Director::endNow() {
    dropAllScenes();
    ended_ = true;
}

// --- screen -------------------------------------------------------------------------------

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    designSize_ = Size(width, height);
}

// Only y is flipped, against the design height: with the default 480, a y of 100 becomes 380.
// convertToUI is the same flip, so the two undo each other.
Vec2 Director::convertToGL(const Vec2& uiPoint) const {
    return {uiPoint.x, designSize_.height - uiPoint.y};
}

Vec2 Director::convertToUI(const Vec2& glPoint) const {
    return {glPoint.x, designSize_.height - glPoint.y};
}

// --- scenes -------------------------------------------------------------------------------

Scene* Director::getInputScene() const {
    return modal_ ? modal_.get() : getRunningScene();
}

void Director::openModal(Scene* overlay) {
    if (overlay == nullptr || overlay == modal_.get()) {
        return;
    }
    // Holds the overlay through the closing of the previous one, whose exit code may drop other
    // references to it.
    RefPtr<Scene> keep(overlay);
    closeModal();
    if (Scene* scene = getRunningScene()) {
        // Must come before modal_ is set: cancels reach only the scene that takes input, and from
        // then on that is the overlay.
        cancelSceneTouches(scene);
    }
    // Every scene on the stack: one popped to meanwhile must not run either.
    for (Scene* scene : RefVector<Scene>(sceneStack_)) {
        freeze(scene);
    }
    modal_ = overlay;
    overlay->onEnter();
}

void Director::closeModal() {
    if (!modal_) {
        return;
    }
    // The members are emptied before any exit code runs, so a nested closeModal() finds nothing to
    // close and input already goes to the running scene.
    RefPtr<Scene> modal = std::move(modal_);
    modal_ = nullptr;
    RefVector<Scene> frozen = std::move(frozen_);
    for (Scene* scene : frozen) {
        scene->releaseTreePause();
    }
    // Touches on the overlay end with it.
    for (auto it = touches_.begin(); it != touches_.end(); ++it) {
        if (it->second.sceneSerial == modal->getSerial()) {
            // Serial 0 matches no scene: later moves and the end still update and remove the
            // entry, but no layer is called for it.
            it->second.sceneSerial = 0;
        }
    }
    modal->onExit();
    modal->cleanup();
}

// Holds one tree pause per scene however often it is asked, so that the single release in thaw()
// or closeModal() lifts it completely.
void Director::freeze(Scene* scene) {
    if (!frozen_.contains(scene)) {
        scene->holdTreePause();
        frozen_.pushBack(scene);
    }
}

void Director::thaw(Scene* scene) {
    if (frozen_.contains(scene)) {
        scene->releaseTreePause();
        frozen_.eraseObject(scene);
    }
}

void Director::pushOnStack(Scene* scene) {
    sceneStack_.pushBack(scene);
    if (modal_) {
        freeze(scene);  // before it enters: its first schedules start frozen
    }
}

// The ids and positions are copied out first because handleTouchesCancel erases from touches_,
// which would break the loop over it. During a fade the touches are dropped without a call to any
// layer.
void Director::cancelSceneTouches(Scene* scene) {
    std::vector<int> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (auto& [id, active] : touches_) {
        if (active.sceneSerial == scene->getSerial()) {
            ids.push_back(id);
            const Vec2 p = active.touch->getLocationInView();
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
    }
    if (!ids.empty()) {
        handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
}

Scene* Director::getRunningScene() const {
    return sceneStack_.empty() ? nullptr : sceneStack_.back();
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        return;
    }
    // With a scene already on the stack this becomes an ordinary queued replace; only the first
    // scene is entered at once.
    if (!sceneStack_.empty()) {
        replaceScene(scene);
        return;
    }
    ended_ = false;
    pushOnStack(scene);
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    if (scene) {
        requestSceneOp(SceneOp{SceneOpKind::Replace, scene, 0.0f, {}});
    }
}

void Director::replaceScene(Scene* scene, float duration, const Color3B& color) {
    if (scene) {
        requestSceneOp(SceneOp{SceneOpKind::ReplaceFade, scene, duration, color});
    }
}

void Director::pushScene(Scene* scene) {
    if (scene) {
        requestSceneOp(SceneOp{SceneOpKind::Push, scene, 0.0f, {}});
    }
}

void Director::popScene() {
    requestSceneOp(SceneOp{SceneOpKind::Pop, nullptr, 0.0f, {}});
}

// The queued op holds a reference to its scene, so a freshly created, autoreleased scene survives
// the pool's drain until the change is applied.
void Director::requestSceneOp(SceneOp op) {
    pendingOps_.push_back(std::move(op));
}

void Director::applySceneOps() {
    // An op may ask for more (a scene's onEnter replacing itself): those run next frame.
    std::vector<SceneOp> ops;
    ops.swap(pendingOps_);
    for (SceneOp& op : ops) {
        // An op can end the director (End, or a pop of the last scene); what is left of the batch
        // is then dropped.
        if (ended_) {
            break;
        }
        applySceneOp(op);
    }
}

void Director::finishTransition() {
    if (transition_) {
        transition_->finish();
        transition_.reset();
    }
}

// The scene stack emptied (each scene exits), with the fade, queued scene changes and touches.
void Director::dropAllScenes() {
    closeModal();
    finishTransition();
    pendingOps_.clear();
    touches_.clear();
    while (!sceneStack_.empty()) {
        RefPtr<Scene> scene = sceneStack_.back();
        sceneStack_.popBack();
        exitAndRelease(scene.get());
    }
}

void Director::exitAndRelease(Scene* scene) {
    RefPtr<Scene> keep(scene);
    // A scene covered by a push has already had its onExit; it gets only the cleanup here.
    if (scene->isRunning()) {
        scene->onExit();
    }
    scene->cleanup();
}

void Director::applySceneOp(SceneOp& op) {
    const bool adds = op.kind == SceneOpKind::Replace || op.kind == SceneOpKind::ReplaceFade ||
                      op.kind == SceneOpKind::Push;
    if (adds && sceneStack_.contains(op.scene.get())) {
        // It would exit and enter again (with a fade: be paused and never resumed), or sit on the
        // stack twice and come back from a pop with every schedule dropped. Refused before
        // anything changes, so a running fade goes on.
        const char* what = op.kind == SceneOpKind::Push ? "pushScene" : "replaceScene";
        writeLog(LogLevel::Warning, "engine: ", what,
                 op.scene.get() == getRunningScene()
                     ? " with the running scene ignored"
                     : " with a scene already on the stack ignored");
        return;
    }
    // Cuts a running fade short, so that both its scenes have settled before the stack changes
    // again. This holds for pop and end as well.
    finishTransition();
    switch (op.kind) {
        case SceneOpKind::Replace:
        case SceneOpKind::ReplaceFade: {
            // Keeps the outgoing scene alive once it is off the stack. Replacing with C on a stack
            // of A, B gives A, C: A is neither entered nor exited.
            RefPtr<Scene> outgoing;
            if (!sceneStack_.empty()) {
                outgoing = sceneStack_.back();
                sceneStack_.popBack();
                thaw(outgoing.get());  // leaving: the fade or the exit pauses it
            }
            pushOnStack(op.scene.get());
            // A fade without a positive duration is a plain replace: the old scene exits and is
            // cleaned up, then the new one enters. With a fade, both scenes are handed to the
            // transition and neither call is made here.
            if (op.kind == SceneOpKind::ReplaceFade && op.duration > 0.0f) {
                transition_ = std::make_unique<TransitionFade>(outgoing.get(), op.scene.get(),
                                                               op.duration, op.color);
            } else {
                if (outgoing) {
                    exitAndRelease(outgoing.get());
                }
                op.scene->onEnter();
            }
            break;
        }
        case SceneOpKind::Push:
            if (Scene* below = getRunningScene()) {
                // Exit without cleanup: the scene stays on the stack and a later pop enters it
                // again.
                below->onExit();
            }
            pushOnStack(op.scene.get());
            op.scene->onEnter();
            break;
        case SceneOpKind::Pop: {
            if (sceneStack_.empty()) {
                break;
            }
            // The last scene is not popped here: endNow() empties the stack and marks the director
            // ended. A pop on an empty stack does nothing.
            if (sceneStack_.size() == 1) {
                endNow();
                break;
            }
            RefPtr<Scene> top = sceneStack_.back();
            sceneStack_.popBack();
            thaw(top.get());
            exitAndRelease(top.get());
            sceneStack_.back()->onEnter();
            break;
        }
        case SceneOpKind::End:
            endNow();
            break;
    }
}

// --- input --------------------------------------------------------------------------------

Touch* Director::getTouch(int id) const {
    auto it = touches_.find(id);
    return it == touches_.end() ? nullptr : it->second.touch.get();
}

void Director::handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
    dispatchTouches(TouchPhase::Began, count, ids, xs, ys);
}

void Director::handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    dispatchTouches(TouchPhase::Moved, count, ids, xs, ys);
}

void Director::handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
    dispatchTouches(TouchPhase::Ended, count, ids, xs, ys);
}

void Director::handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    dispatchTouches(TouchPhase::Cancelled, count, ids, xs, ys);
}

// Parents come before their children, in child order, and that is the order of delivery. A layer
// that is disabled is left out, but the search still goes on into its children.
void Director::collectInputLayers(Node* node, bool touch, std::vector<Layer*>& out) const {
    if (auto* layer = dynamic_cast<Layer*>(node)) {
        if (layer->isRunning() && (touch ? layer->isTouchEnabled() : layer->isKeypadEnabled())) {
            out.push_back(layer);
        }
    }
    for (Node* child : node->getChildren()) {
        collectInputLayers(child, touch, out);
    }
}

void Director::dispatchTouches(TouchPhase phase, int count, const int ids[], const float xs[],
                               const float ys[]) {
    Scene* scene = getInputScene();
    // A touch is delivered only to the scene it began in, and never during a fade.
    const uint64_t serial = scene && isAcceptingTouches() && !ended_ ? scene->getSerial() : 0;
    if (phase == TouchPhase::Began) {
        beginTouches(scene, serial, count, ids, xs, ys);
        return;
    }
    // Update the touch objects first, so that every layer sees the same locations. Copies keep
    // the touches (and their layers) alive through the delivery.
    std::vector<ActiveTouch> set;
    for (int i = 0; i < count; ++i) {
        auto it = touches_.find(ids[i]);
        if (it == touches_.end()) {
            continue;  // never began (or began before a reset)
        }
        it->second.touch->setTouchInfo(ids[i], xs[i], ys[i]);
        if (serial != 0 && it->second.sceneSerial == serial) {
            set.push_back(it->second);
        }
        // Erased before delivery, so getTouch() for this id already returns null inside the ended
        // or cancelled handler, and a new begin there starts a fresh touch.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
            touches_.erase(it);
        }
    }
    deliverToOwners(phase, scene, set);
}

void Director::beginTouches(Scene* scene, uint64_t serial, int count, const int ids[],
                            const float xs[], const float ys[]) {
    // A begin for a finger that is still down (a host missed its up event): the old touch is
    // cancelled first, for the layers that had it, so none keeps it as a drag for ever.
    std::vector<ActiveTouch> stale;
    for (int i = 0; i < count; ++i) {
        auto it = touches_.find(ids[i]);
        if (it != touches_.end()) {
            if (serial != 0 && it->second.sceneSerial == serial) {
                stale.push_back(std::move(it->second));
            }
            touches_.erase(it);
        }
    }
    if (!stale.empty()) {
        deliverToOwners(TouchPhase::Cancelled, scene, stale);
        if (getInputScene() != scene || ended_) {
            serial = 0;  // a cancel handler changed the scene at once (end): nothing to begin in
        }
    }

    std::vector<RefPtr<Touch>> fresh;
    for (int i = 0; i < count; ++i) {
        // After the first loop has removed the old entries, ids {4, 4} give one touch with the
        // first pair of coordinates.
        if (touches_.count(ids[i]) != 0) {
            continue;  // the same finger twice in one event
        }
        RefPtr<Touch> touch = Touch::create();
        touch->setTouchInfo(ids[i], xs[i], ys[i]);
        // Recorded even with serial 0: a finger that lands during a fade can be found with
        // getTouch(), but stays undelivered until it lifts, even if the fade ends first.
        touches_[ids[i]] = ActiveTouch{touch, serial, {}};
        fresh.push_back(touch);
    }
    if (serial == 0 || fresh.empty()) {
        return;
    }
    TouchSet touches;
    for (auto& t : fresh) {
        touches.push_back(t.get());
    }
    deliverToLayers(scene, true, [&](Layer* layer) {
        // A handler may disable or remove a later layer: check again before each call.
        if (!layer->isRunning() || !layer->isTouchEnabled() || getInputScene() != scene) {
            return;
        }
        // Recorded before the call: a handler that cancels the scene's touches (a modal opened
        // from it) cancels them for this layer too.
        for (auto& t : fresh) {
            auto it = touches_.find(t->getId());
            // The id alone is not enough: an earlier handler may have ended this finger and begun
            // another with the same id, which must not gain this layer.
            if (it != touches_.end() && it->second.touch == t) {
                it->second.layers.push_back(layer);
            }
        }
        layer->onTouchesBegan(touches);
    });
}

void Director::forgetTouchLayer(Layer* layer) {
    for (auto& [id, active] : touches_) {
        auto& layers = active.layers;
        layers.erase(std::remove(layers.begin(), layers.end(), layer), layers.end());
    }
}

// Each layer gets one call with just its own touches: if it had the begin of touch 1 but not of
// touch 2, a move of both reaches it as a set of one. Layers that had none are not called.
void Director::deliverToOwners(TouchPhase phase, Scene* scene,
                               const std::vector<ActiveTouch>& touches) {
    if (touches.empty() || !scene) {
        return;
    }
    deliverToLayers(scene, true, [&](Layer* layer) {
        // Checked again for each layer, since an earlier handler may have stopped or disabled it,
        // or opened a modal overlay.
        if (!layer->isRunning() || !layer->isTouchEnabled() || getInputScene() != scene) {
            return;
        }
        TouchSet mine;
        for (const ActiveTouch& t : touches) {
            if (std::find(t.layers.begin(), t.layers.end(), layer) != t.layers.end()) {
                mine.push_back(t.touch.get());
            }
        }
        if (mine.empty()) {
            return;
        }
        switch (phase) {
            // Begins go through beginTouches, which has to record the owners that this method
            // looks up.
            case TouchPhase::Began:
                break;
            case TouchPhase::Moved:
                layer->onTouchesMoved(mine);
                break;
            case TouchPhase::Ended:
                layer->onTouchesEnded(mine);
                break;
            case TouchPhase::Cancelled:
                layer->onTouchesCancelled(mine);
                break;
        }
    });
}

// The key is not consumed: each running layer with its keypad enabled gets it, whatever the layers
// before it did.
void Director::handleBackKey() {
    Scene* scene = getInputScene();
    if (!scene || !isAcceptingTouches() || ended_) {
        return;
    }
    deliverToLayers(scene, false, [](Layer* layer) {
        if (layer->isRunning() && layer->isKeypadEnabled()) {
            layer->onBackKey();
        }
    });
}

void Director::deliverToLayers(Scene* scene, bool touch,
                               const std::function<void(Layer*)>& deliver) {
    // The list is fixed and retained before the first call, so handlers may add or remove nodes
    // freely; a layer added meanwhile waits for the next event.
    std::vector<Layer*> layers;
    collectInputLayers(scene, touch, layers);
    RefVector<Layer> keep;
    for (Layer* layer : layers) {
        keep.pushBack(layer);
    }
    ++busy_;
    for (Layer* layer : layers) {
        deliver(layer);
    }
    --busy_;
    endIfAsked();
}

// Does nothing when the delivery came from inside a frame or another delivery, which settles the
// end itself. Otherwise a queued end takes effect now, ahead of changes queued before it, which
// are dropped.
void Director::endIfAsked() {
    if (busy_ > 0) {
        return;
    }
    for (const SceneOp& op : pendingOps_) {
        if (op.kind == SceneOpKind::End) {
            // endNow() clears pendingOps_, the list being walked, so the loop must be left
            // straight away.
            endNow();
            return;
        }
    }
}

}  // namespace engine
