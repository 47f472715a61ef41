#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

namespace {

// Stops an action the manager has let go of. Its reference goes to the autorelease pool instead
// of away at once, so `stopAction(a)` then `runAction(a)` in one frame needs no retain.
void retire(const RefPtr<Action>& action) {
    action->stop();
    action->retain();
    action->autorelease();
}

}  // namespace

ActionManager::~ActionManager() {
    removeAllActions();
}

bool ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        return false;
    }
    if (action->getTarget()) {
        writeLog(LogLevel::Warning,
                 "engine: runAction of an action that is already running (on this or another "
                 "node) refused: an action object runs on one node at a time");
        return false;
    }
    std::unique_ptr<Element>& slot = elements_[target];
    if (!slot) {
        slot = std::make_unique<Element>();
        slot->target = target;
        order_.push_back(slot.get());
    }
    // The caller knows whether the target runs; an element left empty in this frame may even
    // belong to an earlier node at the same address.
    slot->paused = paused;
    slot->actions.push_back(Slot{RefPtr<Action>(action), pass_});
    ++slot->live;
    action->startWithTarget(target);
    return true;
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getTarget()) {
        return;
    }
    auto it = elements_.find(action->getTarget());
    if (it == elements_.end()) {
        return;
    }
    for (Slot& slot : it->second->actions) {
        if (slot.action == action) {
            RefPtr<Action> keep = slot.action;  // the action may be the one now stepping
            slot.action.reset();
            --it->second->live;
            retire(keep);
            needsSweep_ = true;
            break;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* action = getActionByTag(tag, target)) {
        removeAction(action);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return;
    }
    std::vector<RefPtr<Action>> removed;
    for (Slot& slot : it->second->actions) {
        if (slot.action) {
            removed.push_back(std::move(slot.action));
            slot.action.reset();
        }
    }
    it->second->live = 0;
    needsSweep_ = true;
    for (RefPtr<Action>& action : removed) {
        retire(action);
    }
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (Element* e : order_) {
        targets.push_back(e->target);
    }
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
    sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return nullptr;
    }
    for (const Slot& slot : it->second->actions) {
        if (slot.action && slot.action->getTag() == tag) {
            return slot.action.get();
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return 0;
    }
    return it->second->live;
}

void ActionManager::pauseTarget(Node* target) {
    auto it = elements_.find(target);
    if (it != elements_.end()) {
        it->second->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    auto it = elements_.find(target);
    if (it != elements_.end()) {
        it->second->paused = false;
    }
}

bool ActionManager::isTargetPaused(const Node* target) const {
    auto it = elements_.find(target);
    return it != elements_.end() && it->second->paused;
}

void ActionManager::update(float dt) {
    ++pass_;
    inUpdate_ = true;
    const size_t targetCount = order_.size();  // targets added during the pass wait a frame
    for (size_t i = 0; i < targetCount; ++i) {
        Element* e = order_[i];
        if (e->paused || e->live == 0) {
            continue;  // also: the target may be gone (its destructor emptied the element)
        }
        RefPtr<Node> keep(e->target);  // a call-back may remove the node from its parent
        const size_t actionCount = e->actions.size();
        for (size_t j = 0; j < actionCount && !e->paused; ++j) {
            if (e->actions[j].pass == pass_) {
                continue;  // run from inside this pass: its first step is next frame's
            }
            RefPtr<Action> action = e->actions[j].action;
            if (!action) {
                continue;
            }
            action->step(dt);
            // Still ours (not removed by its own step)? Then finish it if it is done.
            if (e->actions[j].action == action && action->isDone()) {
                e->actions[j].action.reset();
                --e->live;
                retire(action);
                needsSweep_ = true;
            }
        }
        // Dropping `keep` may destroy the node; its destructor only nulls slots of `e`.
    }
    inUpdate_ = false;
    sweep();
}

void ActionManager::sweep() {
    if (!needsSweep_ || inUpdate_) {
        return;
    }
    needsSweep_ = false;
    std::vector<Element*> kept;
    kept.reserve(order_.size());
    for (Element* e : order_) {
        auto& list = e->actions;
        list.erase(
            std::remove_if(list.begin(), list.end(), [](const Slot& slot) { return !slot.action; }),
            list.end());
        if (list.empty()) {
            elements_.erase(e->target);  // frees e
        } else {
            kept.push_back(e);
        }
    }
    order_.swap(kept);
}

}  // namespace engine
