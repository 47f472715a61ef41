#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/ActionManager.h"
#include "engine/core/Layer.h"
#include "engine/core/RefVector.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/Types.h"

namespace engine {

class Renderer;

// Runs the frames. One call of step(dt) is one whole frame, in this order:
//   1. functions queued with Scheduler::performInEngineThread;
//   2. running actions (ActionManager), then per-frame updates, then interval selectors;
//   3. scene changes asked for during the frame (replace, push, pop, end), and the fade;
//   4. drawing, when a renderer is set;
//   5. the autorelease pool is drained.
// Input (touches, back key) is delivered when it arrives, between frames.
class Director {
public:
    static Director* getInstance();
    // Back to a fresh state: scenes exited and released, schedules, actions, queued functions and
    // touches dropped, the autorelease pool drained, settings at their defaults. For tests.
    static void reset();

    // --- frames ---------------------------------------------------------------------------
    // One frame of dt seconds of game time. Nothing happens while animation is stopped or after
    // end().
    void step(float dt);
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    // Draws the current frame again without advancing anything: a window shown again or uncovered
    // while the animation is stopped (in the background) still shows the game. No-op headless.
    void redraw();
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    uint64_t getTotalFrames() const { return totalFrames_; }
    // Where the frame under way is: input that arrives during the updates (an update that plays
    // touches itself) comes after that frame's actions, input between frames before them.
    enum class FramePhase { Between, EngineFunctions, Actions, Updates, SceneChanges, Drawing };
    FramePhase getFramePhase() const { return framePhase_; }
    // Ends the director: every scene exits and is released at the end of the current frame or
    // input delivery (at once when called from outside both).
    void end();
    bool isEnded() const { return ended_; }

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actionManager_; }
    // Null: headless, nothing is drawn.
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }

    // --- screen ---------------------------------------------------------------------------
    // The design screen (320 x 480 points by default), shown whole in the window, centred, with
    // bars on two sides when the shapes differ (the only policy the game uses).
    enum class ResolutionPolicy { ShowAll };
    void setDesignResolutionSize(float width, float height,
                                 ResolutionPolicy policy = ResolutionPolicy::ShowAll);
    Size getWinSize() const { return designSize_; }
    Size getVisibleSize() const { return designSize_; }
    // Screen points (origin top left) to layer points (origin bottom left), and back.
    Vec2 convertToGL(const Vec2& uiPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;
    void setContentScaleFactor(float factor) { contentScaleFactor_ = factor; }
    float getContentScaleFactor() const { return contentScaleFactor_; }

    // --- scenes ---------------------------------------------------------------------------
    // The first scene: entered at once.
    void runWithScene(Scene* scene);
    // The changes below happen in stage 3 of the frame they are asked in (at the next step when
    // asked between frames), in the order asked. Replacing or pushing a scene with one already on
    // the stack (the running one included) is ignored (a message on stderr) and changes nothing:
    // a running fade goes on.
    void replaceScene(Scene* scene);
    // Replaces through a fade of `duration` seconds via `color` (see TransitionFade).
    void replaceScene(Scene* scene, float duration, const Color3B& color = Color3B::Black);
    // The running scene exits (and is kept); `scene` enters above it.
    void pushScene(Scene* scene);
    // The running scene exits and is released; the one below enters again. Popping the last
    // scene ends the director.
    void popScene();
    // The scene that has the focus: during a fade the incoming one, from the fade's start.
    Scene* getRunningScene() const;
    size_t getSceneStackSize() const { return sceneStack_.size(); }
    const TransitionFade* getTransition() const { return transition_.get(); }
    bool isInTransition() const { return transition_ != nullptr; }

    // --- modal overlay ----------------------------------------------------------------------
    // A scene shown over the running one (a question that must be answered first): from the
    // call, touches the running scene had are cancelled and every scene on the stack is frozen as
    // a tree pause (nodes added later and scenes that enter meanwhile start frozen too); touches
    // and the back key go to the overlay's layers only; it is drawn above the running scene.
    // Closing lifts that freeze alone: a node the game paused itself stays paused. One at a time:
    // opening another closes the first.
    void openModal(Scene* overlay);
    void closeModal();
    Scene* getModal() const { return modal_.get(); }

    // --- input (screen points, origin top left) -------------------------------------------
    // Each call is one event of `count` touches; ids identify fingers while they are down.
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);
    void handleBackKey();
    // Touches down, or null.
    Touch* getTouch(int id) const;
    // False during a fade: touches are not delivered.
    bool isAcceptingTouches() const { return transition_ == nullptr; }

private:
    friend class Layer;  // forgetTouchLayer

    Director();
    ~Director() = delete;

    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    enum class SceneOpKind { Replace, ReplaceFade, Push, Pop, End };
    struct SceneOp {
        SceneOpKind kind;
        RefPtr<Scene> scene;
        float duration;
        Color3B color;
    };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        uint64_t sceneSerial;  // 0: not delivered (began during a fade or with no scene)
        // The layers its begin was delivered to: the only ones that get its moves and end. Not
        // retained: a layer leaves the list when it leaves the scene.
        std::vector<Layer*> layers;
    };

    void clearState();
    void requestSceneOp(SceneOp op);
    void applySceneOps();
    void applySceneOp(SceneOp& op);
    void finishTransition();
    void dropAllScenes();
    void exitAndRelease(Scene* scene);
    void endNow();
    void endIfAsked();
    void draw();
    void dispatchTouches(TouchPhase phase, int count, const int ids[], const float xs[],
                         const float ys[]);
    // The scene that takes input: the modal overlay, else the running scene.
    Scene* getInputScene() const;
    // Puts `scene` on the stack, frozen while the modal overlay is open.
    void pushOnStack(Scene* scene);
    void freeze(Scene* scene);
    void thaw(Scene* scene);
    // A layer that leaves its scene gets no more of the touches it had.
    void forgetTouchLayer(Layer* layer);
    void cancelSceneTouches(Scene* scene);
    void beginTouches(Scene* scene, uint64_t serial, int count, const int ids[], const float xs[],
                      const float ys[]);
    // Moves, ends or cancels: each layer of the scene that had the begin of some of `touches`
    // gets those, as one set.
    void deliverToOwners(TouchPhase phase, Scene* scene, const std::vector<ActiveTouch>& touches);
    void collectInputLayers(Node* node, bool touch, std::vector<Layer*>& out) const;
    // Hands each input layer of the scene (touch or keypad) to `deliver`, the layers kept alive and
    // scene changes held back meanwhile; an end asked for by a handler happens after.
    void deliverToLayers(Scene* scene, bool touch, const std::function<void(Layer*)>& deliver);

    Scheduler scheduler_;
    ActionManager actionManager_;
    Renderer* renderer_ = nullptr;
    Size designSize_{320.0f, 480.0f};
    float contentScaleFactor_ = 1.0f;
    double animationInterval_ = 1.0 / 60.0;
    bool animating_ = true;
    bool ended_ = false;
    int busy_ = 0;  // inside a frame or an input delivery: end() waits for its end
    uint64_t totalFrames_ = 0;
    FramePhase framePhase_ = FramePhase::Between;

    RefVector<Scene> sceneStack_;  // back() is the running scene
    std::vector<SceneOp> pendingOps_;
    std::unique_ptr<TransitionFade> transition_;
    std::map<int, ActiveTouch> touches_;
    RefPtr<Scene> modal_;
    RefVector<Scene> frozen_;  // scenes holding a tree pause for the modal overlay
};

}  // namespace engine
