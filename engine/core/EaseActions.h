#pragma once

#include "engine/core/Action.h"
#include "engine/core/Ref.h"

// Easing: the inner action runs over the same time with its progress reshaped.

namespace engine {

class EaseRateAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    float getRate() const { return rate_; }

protected:
    EaseRateAction(ActionInterval* inner, float rate);
    RefPtr<ActionInterval> inner_;
    float rate_;
};

// Progress t^rate: starts slowly.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    void update(float t) override;

private:
    using EaseRateAction::EaseRateAction;
};

// Progress t^(1/rate): ends slowly.
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    void update(float t) override;

private:
    using EaseRateAction::EaseRateAction;
};

}  // namespace engine
