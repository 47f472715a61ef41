#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;

// Steps the running actions of every node, first stage of each frame's scheduler pass. Targets
// are stepped in the order they got their first action, and each target's actions in the order
// they were run. Adding and removing actions from inside an action (a call-back) is safe: a
// removed action is not stepped again, an added one first steps in the next frame. Targets are
// not retained by the manager (a node removes its actions when it is destroyed) but are kept
// alive while their actions step. Removed actions are stopped and released at once; their
// bookkeeping is swept after the next update, so removing many targets stays linear.
class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains and starts `action` on `target`. Refused (false, a message on stderr) while the
    // action runs, on this target or another. A removed or finished action is stopped at once
    // and let go at the end of the frame, so it may be run again meanwhile without a retain.
    bool addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Slot {
        RefPtr<Action> action;  // null: removed, swept later
        uint64_t pass;          // the update pass it was added in (or the last one before it)
    };
    struct Element {
        Node* target = nullptr;
        std::vector<Slot> actions;
        size_t live = 0;  // non-null slots
        bool paused = false;
    };
    void sweep();

    std::unordered_map<const Node*, std::unique_ptr<Element>> elements_;
    std::vector<Element*> order_;
    uint64_t pass_ = 0;
    bool inUpdate_ = false;
    bool needsSweep_ = false;
};

}  // namespace engine
